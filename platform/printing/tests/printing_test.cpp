/*
 * Checks the COM side of the printing engine: both program ids resolve to classes, the engine
 * answers its version and counts as a live object until released, the text object refuses the
 * engine's interface, and the test seams can make creation fail.
 */
#include <gtest/gtest.h>

#include "platform/printing/printing.h"

namespace {

TEST(Printing, EngineByProgramIdAnswersItsVersionAndIsReleased) {
  corvane::printing::RegisterPrintingClasses();
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(L"PrEngineCE.PrinterCE", &clsid), S_OK);
  IPrinterCE* engine = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IPrinterCE,
                             reinterpret_cast<void**>(&engine)),
            S_OK);
  LONG version = 0;
  EXPECT_EQ(engine->get_Version(&version), S_OK);
  // The engine answers kEngineVersion (1700) unless a test seam sets another value.
  EXPECT_GT(version, 1602);
  EXPECT_EQ(corvane::printing::LivePrintingObjects(), 1);
  engine->Release();
  EXPECT_EQ(corvane::printing::LivePrintingObjects(), 0);

  IAsciiCE* text = nullptr;
  ASSERT_EQ(CLSIDFromProgID(L"PrEngineCE.AsciiCE2", &clsid), S_OK);
  EXPECT_EQ(
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPrinterCE, reinterpret_cast<void**>(&text)),
      E_NOINTERFACE);
  ASSERT_EQ(
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAsciiCE, reinterpret_cast<void**>(&text)),
      S_OK);
  text->Release();
  EXPECT_EQ(CLSIDFromProgID(L"No.Such", &clsid), CO_E_CLASSSTRING);
}

TEST(Printing, TestsCanMakeCreationFailOrTheVersionOld) {
  corvane::printing::RegisterPrintingClasses();
  // Brace order sets engine_fails, text_fails and version; the other seams keep their defaults.
  // Creation fails first, so the old version is never asked.
  corvane::printing::SetPrintingOptions({true, false, 1602});
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(L"PrEngineCE.PrinterCE", &clsid), S_OK);
  void* p = nullptr;
  EXPECT_TRUE(FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPrinterCE, &p)));
  EXPECT_EQ(p, nullptr);
  // Registering again clears the seams, so later tests get a working engine.
  corvane::printing::RegisterPrintingClasses();
}

}  // namespace

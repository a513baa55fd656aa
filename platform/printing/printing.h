// Our printing layer, reached as COM objects by the program ids the handheld uses:
// "PrEngineCE.PrinterCE" (the printing engine) and "PrEngineCE.AsciiCE2" (the text printing
// object). So far the engine answers its version and both are released; pages follow.
#pragma once

#include "platform/win32/com/com.h"

extern const IID IID_IPrinterCE;  // {5642FB84-113D-11D3-9FBA-00A0CC275E38}
extern const IID IID_IAsciiCE;    // {BF03F317-6033-4E3E-89D8-D7CC62D47D6B}
extern const CLSID CLSID_PrinterCE;
extern const CLSID CLSID_AsciiCE;

struct IPrinterCE : IUnknown {
  virtual HRESULT get_Version(LONG* version) = 0;
};
struct IAsciiCE : IUnknown {};

namespace corvane::printing {

constexpr LONG kEngineVersion = 1700;

// Registers the two classes (done once; calling again restores them after a test).
void RegisterPrintingClasses();

// Test seams: the engine or the text object cannot be created, or the engine answers
// another version. Reset by RegisterPrintingClasses().
struct PrintingOptions {
  bool engine_fails = false;
  bool text_fails = false;
  LONG version = kEngineVersion;
};
void SetPrintingOptions(const PrintingOptions& options);
// Objects created and not yet released.
int LivePrintingObjects();

}  // namespace corvane::printing

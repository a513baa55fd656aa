// The program-wide record: Reset puts back everything a run leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "handheld/driver/driver_ui.h"
#include "handheld/odbc/message_sink.h"
#include "handheld/program/program.h"

using corvane::handheld::State;

namespace {

// A run cut off anywhere leaves its state and its hooks installed; the next start (and each
// test fixture) begins from none of it.
TEST(ProgramState, ResetLeavesNothingOfTheRunBefore) {
  int driver_boxes = 0, database_boxes = 0;
  corvane::driver::SetDriverMessageBoxHook([&](const wchar_t*, const wchar_t*, unsigned) {
    ++driver_boxes;
    return 7;
  });
  corvane::handheld::SetMessageSink(
      [&](const std::wstring&, const std::wstring&, unsigned) { ++database_boxes; });
  State().scan.Purpose = corvane::scan::ScanPurpose::kWrite;
  State().scan.ScanText = reinterpret_cast<HWND>(1);
  State().form.Reposition = true;
  State().form.WhiteBrush = reinterpret_cast<HBRUSH>(1);
  State().tags.WindowForm = [] { return static_cast<corvane::tagio::FormFields*>(nullptr); };
  State().camera.JpegRowHook = [](int) { return false; };
  std::strcpy(State().dialogs.StatusText, "Uploading...");

  corvane::handheld::Reset();

  EXPECT_FALSE(State().scan.Purpose);
  EXPECT_FALSE(State().scan.ScanWrite());
  EXPECT_EQ(State().scan.ScanText, nullptr);
  EXPECT_FALSE(State().form.Reposition);
  EXPECT_EQ(State().form.WhiteBrush, nullptr);
  EXPECT_EQ(State().tags.WindowForm, nullptr);
  EXPECT_FALSE(State().camera.JpegRowHook);
  EXPECT_STREQ(State().dialogs.StatusText, "");
  // The hooks of the units below the record are back to their defaults (stderr, OK).
  EXPECT_EQ(corvane::driver::DriverMessageBox(L"text", L"caption", 0), corvane::driver::kMessageBoxAnswerOk);
  corvane::handheld::ShowMessageBox(L"text", L"caption", 0);
  EXPECT_EQ(driver_boxes, 0);
  EXPECT_EQ(database_boxes, 0);
}

}  // namespace

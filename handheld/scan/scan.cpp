/*
 * Runs a tag scan. StartScan opens the reader, arms the one-shot scan timer on the form window and
 * shows the modal scan dialog. Each ScanTimerProc tick polls for a tag; when one answers,
 * HandleTag reads its ids and then reads, clears or writes it according to the scan's purpose.
 * Otherwise the tick blinks the prompt and LED and rearms until the tick limit closes the dialog.
 * A separate idle timer, armed the first time the port stays open, closes the reader once enough
 * idle ticks pass. ReaderBusy and an open scan dialog keep that count at zero.
 */
#include "handheld/scan/scan.h"

#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/tagio/scan_ui.h"
#include "handheld/tagio/tag_io.h"
#include "platform/base/clock.h"
#include "platform/text/cp1252.h"
#include "platform/win32/ui/gdi.h"
#include "readers/coupler/status_codes.h"

using corvane::handheld::State;

using namespace corvane::tagio;
using namespace corvane::scan;

namespace {

// Pause taken inside the scan tick before the ids of an answering tag are read.
constexpr std::uint64_t kIdReadSettleMs = 100;

bool ReaderActive() { return State().reader.g_Reader && State().reader.g_Reader->Active(); }

void ReleaseBrushes() {
  if (State().scan.YellowBrush) DeleteObject(State().scan.YellowBrush);
  if (State().scan.WhiteBrush) DeleteObject(State().scan.WhiteBrush);
  State().scan.YellowBrush = State().scan.WhiteBrush = nullptr;
}

// Marks a use of the reader for its scope. The idle timer does not count while ReaderUses is above
// zero, and ending a use restarts the idle count.
class ReaderBusy {
 public:
  ReaderBusy() { ++State().reader.ReaderUses; }
  ~ReaderBusy() {
    --State().reader.ReaderUses;
    State().reader.ReaderIdleSeconds = 0;  // the idle time counts from the end of this use
  }
  ReaderBusy(const ReaderBusy&) = delete;
  ReaderBusy& operator=(const ReaderBusy&) = delete;
};

// Writes a user area of zeros to the scanned tag's record page. The purpose is reset first so no
// later tick acts on the tag again. On failure the code and message are read before the dialog
// closes.
void ClearTag() {
  SetReaderLed(kLedTagHandled);
  State().scan.Purpose.reset();
  const std::uint8_t zeros[corvane::records::kTagUserAreaSize] = {};
  State().reader.g_Reader->WriteTagStruct(zeros, sizeof zeros, kRecordPage);
  if (State().reader.g_Reader->Error() == 0) {
    PlayFile(L"\\WINDOWS\\GoodWrite.wav");
    SetReaderLed(kLedOff);
  } else {
    const int error = State().reader.g_Reader->Error();
    const std::wstring message = State().reader.g_Reader->ErrorMsg();
    CloseScanDialog();
    PlayFile(L"\\WINDOWS\\Error.wav");
    SetReaderLed(kLedFailure);
    ScanMessageBox(ErrorText(L"Write Failed!", error, message), L"Error");
  }
  CloseScanDialog();
}

// A tag answered: its ids are read and the scan's operation runs. False when nothing
// applied and the tick goes on as an idle one.
bool HandleTag(HWND form) {
  corvane::base::SleepMs(kIdReadSettleMs);
  std::int32_t first = 0, second = 0;
  State().reader.g_Reader->ReadTagIDs(first, second);
  State().tags.LastScanFirstTagID = first;
  State().tags.ScannedTagID = second;
  const int error = State().reader.g_Reader->Error();
  // These two codes are passed over like success. If ScannedTagID is then 0, the tick runs as an
  // idle one.
  if (error != 0 && error != corvane::readers::kStatusNoTagDetected &&
      error != corvane::readers::kStatusNoListeningWindow) {
    CloseScanDialog();
    ScanMessageBox(ErrorText(L"Read TagID Error!", error, State().reader.g_Reader->ErrorMsg()), L"Error");
    return true;
  }
  if (State().tags.ScannedTagID == 0) return false;
  // Read and clear act on any tag. A write goes only to the current inspection or comment tag; any
  // other tag gets the mismatch box and closes the scan.
  if (State().scan.ScanRead()) {
    SetReaderLed(kLedTagHandled);
    ReadTagToForm(form);
    return true;
  }
  if (State().scan.ScanClear()) {
    ClearTag();
    return true;
  }
  if (!State().scan.ScanWrite()) return false;
  if (State().tags.ScannedTagID == State().tags.CurrentInspectionTagID ||
      State().tags.ScannedTagID == State().tags.CurrentCommentTagID) {
    SetReaderLed(kLedTagHandled);
    WriteFormToTag();
    return true;
  }
  SetReaderLed(kLedFailure);
  CloseScanDialog();
  PlayFile(L"\\WINDOWS\\Error.wav");
  ScanMessageBox(L"TagID Mismatch!\r\n\r\nPlease Re-Scan The Current Tag...", L"Attention...");
  return true;
}

}  // namespace

namespace corvane::scan {

// Returns nullopt when the reader will not open, after the error sound and a box with the reader's
// code and message (-1 and empty text with no reader object). Otherwise returns what DialogBox
// returns.
std::optional<INT_PTR> StartScan(HWND owner, ScanPurpose purpose) {
  if (EnsureReaderOpen() != 0) {
    const auto& reader = State().reader.g_Reader;
    const int error = reader ? reader->Error() : -1;
    const std::wstring message = reader ? reader->ErrorMsg() : L"";
    PlayFile(L"\\WINDOWS\\Error.wav");
    MessageBox(nullptr, ErrorText(L"Failed To Open COM Port!", error, message).c_str(), L"Error",
               MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
    return std::nullopt;
  }
  auto& scan = State().scan;
  scan.ScanTickCount = 0;
  // Armed before the modal DialogBox call, which does not return until the scan ends. The tick
  // count restarts at 0 for each scan.
  SetTimer(State().objects.g_hwndForm, kScanTimer, kScanTickMs, ScanTimerProc);
  scan.Purpose = purpose;
  return DialogBox(State().objects.g_hInst, MAKEINTRESOURCE(IDD_SCAN), owner, ScanDlgProc);
}

}  // namespace corvane::scan

// Returns 0 when the reader is or becomes open, -1 with no reader object, else the error from
// SetActive(true). Every call resets the idle count, and the LED is turned off only after a clean
// open.
int EnsureReaderOpen() {
  if (!State().reader.g_Reader) return -1;
  State().reader.ReaderIdleSeconds = 0;
  if (State().reader.g_Reader->Active()) return 0;
  State().reader.g_Reader->SetActive(true);
  const int result = State().reader.g_Reader->Error();
  // A port can stay open although its opening reported a failure (the coupler did not
  // answer the RF-on): the idle count must close it all the same.
  if (State().reader.g_Reader->Active() && !State().reader.IdleTimerStarted) {
    // Not cleared here, so later opens reuse the idle timer that is already running instead of
    // arming a second one.
    State().reader.IdleTimerStarted = true;
    SetTimer(State().objects.g_hwndForm, kIdleTimer, kIdleTickMs, ReaderIdleTimerProc);
  }
  if (result != 0) return result;
  SetReaderLed(kLedOff);
  return 0;
}

// Counts one tick per kIdleTickMs in ReaderIdleSeconds while the reader is open and unused. At
// kIdleCloseSeconds it turns the LED off and closes the port; the timer itself keeps running.
void ReaderIdleTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (!ReaderActive()) return;
  // An open scan is a use of the reader from its start to its end.
  if (ScanDialog() || State().reader.ReaderUses > 0) {
    State().reader.ReaderIdleSeconds = 0;
    return;
  }
  if (++State().reader.ReaderIdleSeconds < kIdleCloseSeconds) return;
  SetReaderLed(kLedOff);
  State().reader.g_Reader->SetActive(false);
  State().reader.ReaderIdleSeconds = 0;
}

// Brushes are made fresh on each WM_INITDIALOG and released on WM_DESTROY. OK or Cancel stops the
// scan timer and drops the purpose before ending the dialog.
INT_PTR ScanDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetScanDialog(dialog);
      State().scan.ScanText = GetDlgItem(dialog, IDC_SCAN_TEXT);
      ReleaseBrushes();
      State().scan.YellowBrush = CreateSolidBrush(RGB(255, 255, 0));
      State().scan.WhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        KillTimer(State().objects.g_hwndForm, kScanTimer);
        State().scan.Purpose.reset();
        // The shared handle is cleared only if it still names this dialog.
        if (ScanDialog() == dialog) SetScanDialog(nullptr);
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORBTN:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      return reinterpret_cast<INT_PTR>(State().scan.YellowBrush);
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(State().scan.WhiteBrush);
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX: return reinterpret_cast<INT_PTR>(State().scan.WhiteBrush);
    case WM_DESTROY:
      ReleaseBrushes();
      State().scan.ScanText = nullptr;
      return FALSE;
    default: (void)lParam; return FALSE;
  }
}

// The timer is one-shot: it is killed on entry and rearmed only at the end of an idle tick, so a
// slow tag operation never overlaps the next tick. With no purpose or a closed reader, the tick is
// idle.
void ScanTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD) {
  KillTimer(hwnd, kScanTimer);
  ReaderBusy busy;
  bool present = false;
  if (State().scan.Purpose && ReaderActive()) present = State().reader.g_Reader->CheckTagPresent();
  // A handled tag ends the tick without rearming the timer.
  if (present && HandleTag(hwnd)) return;

  // The phase alternates on each idle tick: hidden text with the LED off, then shown text with the
  // searching LED.
  State().scan.BlinkPhase = !State().scan.BlinkPhase;
  PlayFile(L"\\WINDOWS\\Scanner.wav");
  if (State().scan.BlinkPhase) {
    if (State().scan.ScanText) ShowWindow(State().scan.ScanText, SW_HIDE);
    SetReaderLed(kLedOff);
  } else {
    if (State().scan.ScanText) ShowWindow(State().scan.ScanText, SW_SHOW);
    SetReaderLed(kLedSearching);
  }
  // After kMaxScanTicks idle ticks the scan gives up and closes its dialog.
  if (++State().scan.ScanTickCount >= kMaxScanTicks) {
    CloseScanDialog();
    SetReaderLed(kLedOff);
  } else {
    SetTimer(hwnd, kScanTimer, kScanTickMs, ScanTimerProc);
  }
}

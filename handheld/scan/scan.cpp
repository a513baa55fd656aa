#include "handheld/scan/scan.h"

#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/tagio/scan_ui.h"
#include "handheld/tagio/tag_io.h"
#include "platform/base/clock.h"
#include "platform/text/cp1252.h"
#include "platform/win32/ui/gdi.h"
#include "readers/coupler/status_codes.h"

using namespace corvane::tagio;
using namespace corvane::scan;

bool BlinkPhase = false;
bool IdleTimerStarted = false;

namespace {

constexpr std::uint64_t kIdReadSettleMs = 100;

HWND g_scan_text = nullptr;
HBRUSH g_yellow_brush = nullptr;
HBRUSH g_white_brush = nullptr;
// Tag handling of a tick in progress (its boxes and dialogs run loops of their own).
int g_reader_busy = 0;

bool ReaderActive() { return g_Reader && g_Reader->Active(); }

void ReleaseBrushes() {
  if (g_yellow_brush) DeleteObject(g_yellow_brush);
  if (g_white_brush) DeleteObject(g_white_brush);
  g_yellow_brush = g_white_brush = nullptr;
}

class ReaderBusy {
 public:
  ReaderBusy() { ++g_reader_busy; }
  ~ReaderBusy() {
    --g_reader_busy;
    ReaderIdleSeconds = 0;  // the idle time counts from the end of this use
  }
  ReaderBusy(const ReaderBusy&) = delete;
  ReaderBusy& operator=(const ReaderBusy&) = delete;
};

void ClearTag() {
  SetReaderLed(kLedTagHandled);
  ScanClear = false;
  const std::uint8_t zeros[corvane::records::kTagUserAreaSize] = {};
  g_Reader->WriteTagStruct(zeros, sizeof zeros, kRecordPage);
  if (g_Reader->Error() == 0) {
    PlayFile(L"\\WINDOWS\\GoodWrite.wav");
    SetReaderLed(kLedOff);
  } else {
    const int error = g_Reader->Error();
    const std::wstring message = g_Reader->ErrorMsg();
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
  g_Reader->ReadTagIDs(first, second);
  LastScanFirstTagID = first;
  ScannedTagID = second;
  const int error = g_Reader->Error();
  if (error != 0 && error != corvane::readers::kStatusNoTagDetected &&
      error != corvane::readers::kStatusNoListeningWindow) {
    CloseScanDialog();
    ScanMessageBox(ErrorText(L"Read TagID Error!", error, g_Reader->ErrorMsg()), L"Error");
    return true;
  }
  if (ScannedTagID == 0) return false;
  if (ScanRead) {
    SetReaderLed(kLedTagHandled);
    ReadTagToForm(form);
    return true;
  }
  if (ScanClear) {
    ClearTag();
    return true;
  }
  if (!ScanWrite) return false;
  if (ScannedTagID == CurrentInspectionTagID || ScannedTagID == CurrentCommentTagID) {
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

void ResetScanState() {
  ScanRead = ScanWrite = ScanClear = false;
  ScanTickCount = 0;
  ReaderIdleSeconds = 0;
  ScannedTagID = LastScanFirstTagID = 0;
  CurrentInspectionTagID = CurrentCommentTagID = 0;
  BlinkPhase = false;
  IdleTimerStarted = false;
  g_reader_busy = 0;
  SetScanDialog(nullptr);
  CurrentTagKind = 0;
  InspectionImage = {};
  CommentImage = {};
}

}  // namespace corvane::scan

int EnsureReaderOpen() {
  if (!g_Reader) return -1;
  ReaderIdleSeconds = 0;
  if (g_Reader->Active()) return 0;
  g_Reader->SetActive(true);
  const int result = g_Reader->Error();
  // A port can stay open although its opening reported a failure (the coupler did not
  // answer the RF-on): the idle count must close it all the same.
  if (g_Reader->Active() && !IdleTimerStarted) {
    IdleTimerStarted = true;
    SetTimer(g_hwndForm, kIdleTimer, kIdleTickMs, ReaderIdleTimerProc);
  }
  if (result != 0) return result;
  SetReaderLed(kLedOff);
  return 0;
}

void ReaderIdleTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (!ReaderActive()) return;
  // An open scan is a use of the reader from its start to its end.
  if (ScanDialog() || g_reader_busy > 0) {
    ReaderIdleSeconds = 0;
    return;
  }
  if (++ReaderIdleSeconds < kIdleCloseSeconds) return;
  SetReaderLed(kLedOff);
  g_Reader->SetActive(false);
  ReaderIdleSeconds = 0;
}

INT_PTR ScanDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetScanDialog(dialog);
      g_scan_text = GetDlgItem(dialog, IDC_SCAN_TEXT);
      ReleaseBrushes();
      g_yellow_brush = CreateSolidBrush(RGB(255, 255, 0));
      g_white_brush = CreateSolidBrush(RGB(255, 255, 255));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        KillTimer(g_hwndForm, kScanTimer);
        ScanRead = ScanWrite = ScanClear = false;
        if (ScanDialog() == dialog) SetScanDialog(nullptr);
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORBTN:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      return reinterpret_cast<INT_PTR>(g_yellow_brush);
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(g_white_brush);
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX: return reinterpret_cast<INT_PTR>(g_white_brush);
    case WM_DESTROY:
      ReleaseBrushes();
      g_scan_text = nullptr;
      return FALSE;
    default: (void)lParam; return FALSE;
  }
}

void ScanTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD) {
  KillTimer(hwnd, kScanTimer);
  ReaderBusy busy;
  bool present = false;
  if ((ScanRead || ScanWrite || ScanClear) && ReaderActive()) present = g_Reader->CheckTagPresent();
  if (present && HandleTag(hwnd)) return;

  BlinkPhase = !BlinkPhase;
  PlayFile(L"\\WINDOWS\\Scanner.wav");
  if (BlinkPhase) {
    if (g_scan_text) ShowWindow(g_scan_text, SW_HIDE);
    SetReaderLed(kLedOff);
  } else {
    if (g_scan_text) ShowWindow(g_scan_text, SW_SHOW);
    SetReaderLed(kLedSearching);
  }
  if (++ScanTickCount >= kMaxScanTicks) {
    CloseScanDialog();
    SetReaderLed(kLedOff);
  } else {
    SetTimer(hwnd, kScanTimer, kScanTickMs, ScanTimerProc);
  }
}

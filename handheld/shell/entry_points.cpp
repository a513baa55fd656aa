#include "handheld/shell/entry_points.h"

#include "handheld/shell/resource_ids.h"
#include "handheld/shell/shell.h"

bool ScanRead = false;
bool ScanWrite = false;
bool ScanClear = false;
int ScanTickCount = 0;
unsigned ReaderIdleSeconds = 0;
LONG ScannedTagID = 0;
LONG LastScanFirstTagID = 0;
LONG CurrentInspectionTagID = 0;
LONG CurrentCommentTagID = 0;

namespace corvane::handheld {
std::vector<std::string>& EntryPointCalls() {
  static std::vector<std::string> calls;
  return calls;
}
}  // namespace corvane::handheld

using corvane::handheld::EntryPointCalls;

namespace {
HWND g_scan_dialog = nullptr;
}

int EnsureReaderOpen() {
  if (!g_Reader) return -1;
  if (!g_Reader->Active()) {
    ReaderIdleSeconds = 0;
    g_Reader->SetActive(true);
    if (g_Reader->Error() != 0) return g_Reader->Error();
    g_Reader->SetLED(0);
    return 0;
  }
  ReaderIdleSeconds = 0;
  return 0;
}

// Without the scan itself a scan ends after its 31st tick, as one that finds no tag.
void ScanTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD) {
  KillTimer(hwnd, IDT_SCAN);
  if (++ScanTickCount > 30) {
    if (g_scan_dialog) SendDlgItemMessage(g_scan_dialog, IDCANCEL, BM_CLICK, 0, 0);
    return;
  }
  SetTimer(hwnd, IDT_SCAN, 50, ScanTimerProc);
}

INT_PTR ScanDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      g_scan_dialog = dialog;
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        KillTimer(g_hwndForm, IDT_SCAN);
        ScanRead = ScanWrite = ScanClear = false;
        g_scan_dialog = nullptr;
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void PrintReports(HWND) { EntryPointCalls().push_back("PrintReports"); }
void UploadReports(HWND) { EntryPointCalls().push_back("UploadReports"); }
void DownloadLists(HWND) { EntryPointCalls().push_back("DownloadLists"); }

FrameBuffer* CreateFrameBuffer(int width, int height) {
  auto* f = new FrameBuffer{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), nullptr};
  f->pixels = new BYTE[static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3];
  return f;
}

void FreeFrameBuffer(FrameBuffer* frame) {
  if (!frame) return;
  delete[] frame->pixels;
  delete frame;
}

INT_PTR CameraDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_CAMERA_EXIT || LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL Deinitial_FLY_AV() {
  EntryPointCalls().push_back("Deinitial_FLY_AV");
  return TRUE;
}

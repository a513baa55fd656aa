#include "handheld/shell/entry_points.h"

#include "handheld/shell/resource_ids.h"
#include "handheld/shell/shell.h"

// The scan state and the scan itself are in handheld/scan.

namespace corvane::handheld {
std::vector<std::string>& EntryPointCalls() {
  static std::vector<std::string> calls;
  return calls;
}
}  // namespace corvane::handheld

using corvane::handheld::EntryPointCalls;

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

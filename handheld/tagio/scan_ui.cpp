#include "handheld/tagio/scan_ui.h"

#include "handheld/program/program.h"
#include "platform/text/cp1252.h"
#include "platform/win32/sound/sound.h"

namespace corvane::tagio {
namespace {

HWND g_scan_dialog = nullptr;

// Disables the program's top-level windows for as long as it lives.
class ProgramBlocked {
 public:
  ProgramBlocked() {
    for (HWND w : {g_hwndMain, g_hwndMenuBar}) {
      if (w && IsWindow(w) && IsWindowEnabled(w)) {
        EnableWindow(w, FALSE);
        disabled_[count_++] = w;
      }
    }
  }
  ~ProgramBlocked() {
    for (int i = 0; i < count_; ++i)
      if (IsWindow(disabled_[i])) EnableWindow(disabled_[i], TRUE);
  }
  ProgramBlocked(const ProgramBlocked&) = delete;
  ProgramBlocked& operator=(const ProgramBlocked&) = delete;

 private:
  HWND disabled_[2] = {};
  int count_ = 0;
};

}  // namespace

HWND ScanDialog() { return g_scan_dialog; }
void SetScanDialog(HWND dialog) { g_scan_dialog = dialog; }

void CloseScanDialog() {
  if (g_scan_dialog && IsWindow(g_scan_dialog)) SendDlgItemMessage(g_scan_dialog, IDCANCEL, BM_CLICK, 0, 0);
}

void SetReaderLed(int value) {
  if (g_Reader) g_Reader->SetLED(value);
}

void PlayFile(const wchar_t* device_path) {
  PlaySound(device_path, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

int ScanMessageBox(const std::wstring& text, const wchar_t* caption, UINT buttons) {
  ProgramBlocked blocked;
  return MessageBox(nullptr, text.c_str(), caption, buttons | MB_TOPMOST | MB_SETFOREGROUND);
}

INT_PTR ScanDialogBox(int template_id, HWND owner, DLGPROC proc) {
  ProgramBlocked blocked;
  return DialogBox(g_hInst, MAKEINTRESOURCE(template_id), owner, proc);
}

std::wstring ErrorText(const wchar_t* first_line, int error, const std::wstring& message) {
  return std::wstring(first_line) + L"\r\n\r\nError Number: " + std::to_wstring(error) +
         L"\r\nError Message: " + message;
}

}  // namespace corvane::tagio

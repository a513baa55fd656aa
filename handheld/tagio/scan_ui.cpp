#include "handheld/tagio/scan_ui.h"

#include "handheld/program/program.h"
#include "platform/text/cp1252.h"
#include "platform/win32/sound/sound.h"

using corvane::handheld::State;

namespace corvane::tagio {

HWND ScanDialog() { return State().scan.hwndScanDialog; }
void SetScanDialog(HWND dialog) { State().scan.hwndScanDialog = dialog; }

void CloseScanDialog() {
  if (State().scan.hwndScanDialog && IsWindow(State().scan.hwndScanDialog))
    SendDlgItemMessage(State().scan.hwndScanDialog, IDCANCEL, BM_CLICK, 0, 0);
}

void SetReaderLed(int value) {
  if (State().reader.g_Reader) State().reader.g_Reader->SetLED(value);
}

void PlayFile(const wchar_t* device_path) {
  PlaySound(device_path, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

// The window layer holds the rest of the program for as long as these are open: a box
// without an owner every window of the handheld, a dialog the top-level windows up its
// owner's chain (the main window among them) with their menu bars.
int ScanMessageBox(const std::wstring& text, const wchar_t* caption, UINT buttons) {
  return MessageBox(nullptr, text.c_str(), caption, buttons | MB_TOPMOST | MB_SETFOREGROUND);
}

INT_PTR ScanDialogBox(int template_id, HWND owner, DLGPROC proc) {
  return DialogBox(State().objects.g_hInst, MAKEINTRESOURCE(template_id), owner, proc);
}

std::wstring ErrorText(const wchar_t* first_line, int error, const std::wstring& message) {
  return std::wstring(first_line) + L"\r\n\r\nError Number: " + std::to_wstring(error) +
         L"\r\nError Message: " + message;
}

}  // namespace corvane::tagio

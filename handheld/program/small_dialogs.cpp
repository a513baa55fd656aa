/*
 * Dialog procedures for the tag-kind question, the two tag notices and the modeless status window,
 * all sharing State().dialogs. TagKindDlgProc leaves its answer in TagKindInspection.
 * ShowStatusWindow copies 8-bit text into StatusText and sends WM_SETTEXT; StatusDlgProc then
 * converts that buffer to wide text for its edit field. Every answer button plays the button-press
 * sound before the dialog closes.
 */
#include "handheld/program/small_dialogs.h"

#include <cstring>
#include <string>

#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "platform/text/cp1252.h"
#include "platform/win32/sound/sound.h"

using corvane::handheld::State;

namespace {

// The buffer's last byte holds the terminator, so at most kStatusTextSize - 1 characters are kept.
constexpr std::size_t kStatusTextSize = sizeof State().dialogs.StatusText;
constexpr std::size_t kShownTextSize = 256;

void PlayButtonPress() {
  // SND_ASYNC returns at once, and SND_NODEFAULT plays nothing if the file is missing.
  PlaySound(L"\\WINDOWS\\ButtonPress.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

INT_PTR NoticeDlgProc(HWND dialog, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      // OK and Cancel (Escape) both close, and the button id becomes the DialogBox result.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        PlayButtonPress();
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR TagKindDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // Inspection is preselected, so Enter alone answers 1.
      CheckRadioButton(dialog, IDC_TAG_KIND_INSPECTION, IDC_TAG_KIND_COMMENT, IDC_TAG_KIND_INSPECTION);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        PlayButtonPress();
        // The flag is cleared first and set only when the inspection button is checked, so Cancel
        // still records the current choice; only the dialog result tells OK from Cancel.
        State().dialogs.TagKindInspection = 0;
        if (IsDlgButtonChecked(dialog, IDC_TAG_KIND_INSPECTION) == BST_CHECKED)
          State().dialogs.TagKindInspection = 1;
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

INT_PTR InspectionTagNoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return NoticeDlgProc(dialog, message, wParam);
}

INT_PTR CommentTagNoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return NoticeDlgProc(dialog, message, wParam);
}

void ShowStatusWindow(HWND parent, HINSTANCE instance, char mode, const char* text) {
  switch (mode) {
    case 'C':
      // A window already shown is reused: a second 'C' only changes the text.
      if (!State().dialogs.g_hwndStatus || !IsWindow(State().dialogs.g_hwndStatus)) {
        State().dialogs.g_hwndStatus =
            CreateDialog(instance, MAKEINTRESOURCE(IDD_STATUS), parent, StatusDlgProc);
        State().dialogs.g_hwndStatusText = State().dialogs.g_hwndStatus
                                               ? GetDlgItem(State().dialogs.g_hwndStatus, IDC_STATUS_TEXT)
                                               : nullptr;
      }
      [[fallthrough]];
    case 'U': {
      if (!State().dialogs.g_hwndStatus || !IsWindow(State().dialogs.g_hwndStatus)) return;
      // Longer texts are cut to what the buffer holds.
      std::size_t n = text ? std::strlen(text) : 0;
      // A 100-character text is cut to kStatusTextSize - 1 characters; a null or empty text leaves
      // an empty string.
      if (n > kStatusTextSize - 1) n = kStatusTextSize - 1;
      if (n) std::memcpy(State().dialogs.StatusText, text, n);
      State().dialogs.StatusText[n] = 0;
      // The null lParam carries no text. StatusDlgProc reads StatusText itself and returns TRUE,
      // so the window caption stays unchanged.
      SendMessage(State().dialogs.g_hwndStatus, WM_SETTEXT, 0, 0);
      // A null window invalidates every window, so the whole screen repaints.
      InvalidateRect(nullptr, nullptr, TRUE);
      return;
    }
    case 'D':
      // Without a window, 'D' only clears the two handles.
      if (State().dialogs.g_hwndStatus) DestroyWindow(State().dialogs.g_hwndStatus);
      State().dialogs.g_hwndStatus = nullptr;
      State().dialogs.g_hwndStatusText = nullptr;
      InvalidateRect(nullptr, nullptr, TRUE);
      return;
    default: return;
  }
}

INT_PTR StatusDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      RECT rc;
      GetWindowRect(dialog, &rc);
      int width = rc.right - rc.left;
      int height = rc.bottom - rc.top;
      // Centres the dialog on the screen; on a 240 x 320 screen, a dialog w wide gets left = 120 -
      // w / 2.
      SetWindowPos(dialog, nullptr, GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2,
                   GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
      return TRUE;
    }
    case WM_SETTEXT: {
      std::wstring wide = corvane::text::ToWide(State().dialogs.StatusText);
      wchar_t shown[kShownTextSize];
      // The wide copy is cut to kShownTextSize - 1 characters, keeping room for the terminator.
      std::size_t n = std::min(wide.size(), kShownTextSize - 1);
      std::wmemcpy(shown, wide.data(), n);
      shown[n] = 0;
      SetDlgItemText(dialog, IDC_STATUS_TEXT, shown);
      return TRUE;
    }
    default: return FALSE;
  }
}

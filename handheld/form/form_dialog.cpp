// The form container dialog (104): it hosts the inspection form's controls, keeps the
// vertical scroll bar and position, moves every control to its place when the form has
// scrolled, colours the buttons and fields, cycles the checklist marks and starts the Read
// and Write scans. ClearForm empties the form before a record is shown.
#include <algorithm>
#include <string>

#include "handheld/form/form.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/scan/scan.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/scrollbar.h"
#include "platform/win32/ui/shell.h"

using corvane::handheld::State;
using corvane::scan::ScanPurpose;
using corvane::scan::StartScan;

namespace {

HBRUSH g_blue_brush = nullptr;
HBRUSH g_red_brush = nullptr;
HBRUSH g_white_brush = nullptr;
HBITMAP g_blank_bitmap = nullptr;
HBITMAP g_check_bitmap = nullptr;
HBITMAP g_star_bitmap = nullptr;
HBITMAP g_top_bitmap = nullptr;
LONG g_step = 25;
LONG g_delta = 0;
bool g_reposition = false;

void Play(const wchar_t* file) { PlaySound(file, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT); }

HBITMAP BitmapForState(int state) {
  switch (state) {
    case 0: return g_blank_bitmap;
    case 1: return g_check_bitmap;
    case 2: return g_star_bitmap;
    default: return nullptr;
  }
}

void SetPicture(HWND picture, HBITMAP bitmap) {
  SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

bool IsChecklistIndex(int index) {
  return index >= kFormFirstChecklist && index < kFormFirstChecklist + 2 * kChecklistItems &&
         (index - kFormFirstChecklist) % 2 == 0;
}

// The largest position that still fills the window with form.
LONG LastPosition() { return std::max<LONG>(0, State().form.FormHeight - State().form.FormPage); }

void UpdateScrollBar(HWND dialog, UINT mask) {
  SCROLLINFO si;
  si.fMask = mask;
  si.nMin = 0;
  si.nMax = State().form.FormHeight;
  si.nPage = static_cast<UINT>(std::max<LONG>(State().form.FormPage, 0));
  si.nPos = State().form.FormScrollPosition;
  SetScrollInfo(dialog, SB_VERT, &si, TRUE);
}

void OnPaint(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  if (g_reposition) {
    g_reposition = false;
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(dc, &client, g_white_brush);
    for (int i = 0; i < State().form.FormControlCount; ++i) {
      FormControlEntry& e = State().form.FormControls[i];
      MoveWindow(e.window, e.x, e.y - State().form.FormScrollPosition, e.width, e.height, FALSE);
      if (e.kind == kFormChecklistPicture) {
        if (HBITMAP b = BitmapForState(e.state)) SetPicture(e.window, b);
      } else if (e.kind == kFormBackToTop) {
        SetPicture(e.window, g_top_bitmap);
      }
    }
  }
  EndPaint(dialog, &ps);
}

void OnVScroll(HWND dialog, WPARAM wParam) {
  LONG p = State().form.FormScrollPosition, h = State().form.FormPage, height = State().form.FormHeight;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: g_delta = p > 30 ? -30 : 0; break;
    case SB_LINEDOWN: g_delta = p < height - h ? 30 : 0; break;
    case SB_PAGEUP: g_delta = -std::max<LONG>(h, 1); break;
    case SB_PAGEDOWN: g_delta = std::max<LONG>(h, 1); break;
    case SB_THUMBPOSITION: g_delta = 1; break;
    case SB_THUMBTRACK: g_delta = static_cast<LONG>(HIWORD(wParam)) - p; break;
    case SB_TOP: g_delta = -p; break;
    case SB_BOTTOM: g_delta = height - h - 15; break;
    default: g_delta = 0; break;
  }
  // The form never scrolls past its end: the last position still fills the window.
  g_delta = std::clamp<LONG>(g_delta, -p, std::max<LONG>(LastPosition() - p, -p));
  if (g_delta == 0) return;
  g_reposition = true;
  State().form.FormScrollPosition = p + g_delta;
  ScrollWindowEx(dialog, 0, -(g_step * g_delta), nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  UpdateScrollBar(dialog, SIF_POS);
  UpdateWindow(dialog);
}

void OnCommand(HWND dialog, WPARAM wParam) {
  int index = -1;
  for (int i = 0; i < State().form.FormControlCount; ++i) {
    if (State().form.FormControls[i].id == LOWORD(wParam)) {
      index = i;
      break;
    }
  }
  if (index < 0) return;
  if (index == 0) {
    Play(L"\\WINDOWS\\ButtonPress.wav");
    if (!StartScan(dialog, ScanPurpose::kRead)) return;
  } else if (IsChecklistIndex(index)) {
    FormControlEntry& e = State().form.FormControls[index];
    if (e.state >= 0 && e.state <= 2) {
      e.state = (e.state + 1) % 3;
      SetPicture(e.window, BitmapForState(e.state));
    }
  } else if (index == kFormWriteTag) {
    Play(L"\\WINDOWS\\ButtonPress.wav");
    if (!StartScan(dialog, ScanPurpose::kWrite)) return;
  } else if (index == kFormTop) {
    Play(L"\\WINDOWS\\ButtonPress.wav");
    SendMessage(dialog, WM_VSCROLL, SB_TOP, 0);
  }
  UpdateWindow(State().objects.g_hwndMain);
}

INT_PTR Brush(HBRUSH brush) { return reinterpret_cast<INT_PTR>(brush); }

}  // namespace

INT_PTR FormDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_blue_brush = CreateSolidBrush(RGB(0, 0, 255));
      g_red_brush = CreateSolidBrush(RGB(255, 0, 0));
      g_white_brush = CreateSolidBrush(RGB(255, 255, 255));
      g_blank_bitmap = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(IDB_BLANK));
      g_check_bitmap = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(IDB_CHECK));
      g_star_bitmap = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(IDB_STAR));
      g_top_bitmap = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(IDB_BACKTOTOP));
      RECT client;
      GetClientRect(dialog, &client);
      State().form.FormPage = client.bottom - client.top;
      g_step = 25;
      BuildInspectionForm(dialog);
      g_reposition = true;
      State().form.FormDialog = dialog;
      corvane::tagio::SetWindowFormFields(corvane::form::DialogFormFields);
      // The form has no Done button of its own.
      SHDoneButton(dialog, SHDB_HIDE);
      return TRUE;
    }
    case WM_SIZE:
      State().form.FormPage = HIWORD(static_cast<std::uintptr_t>(lParam));
      g_step = 25;
      State().form.FormScrollPosition = std::min(State().form.FormScrollPosition, LastPosition());
      UpdateScrollBar(dialog, SIF_RANGE | SIF_PAGE | SIF_POS);
      return TRUE;
    case WM_PAINT: OnPaint(dialog); return TRUE;
    case WM_VSCROLL: OnVScroll(dialog, wParam); return TRUE;
    case WM_COMMAND: OnCommand(dialog, wParam); return TRUE;
    case WM_CTLCOLOREDIT:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      return Brush(g_white_brush);
    case WM_CTLCOLORLISTBOX:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 128, 0));
      return Brush(g_white_brush);
    case WM_CTLCOLORBTN: {
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      auto button = reinterpret_cast<HWND>(lParam);
      if (button && button == State().form.FormControls[0].window) return Brush(g_blue_brush);
      if (button && button == State().form.FormControls[kFormWriteTag].window) return Brush(g_red_brush);
      return Brush(g_white_brush);
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX: return Brush(g_white_brush);
    case WM_CTLCOLORSCROLLBAR:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(150, 0, 150));
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(150, 0, 150));
      return Brush(g_white_brush);
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return Brush(g_white_brush);
    case WM_LBUTTONUP: Play(L"\\WINDOWS\\Scanner.wav"); return TRUE;
    case WM_NOTIFY: return TRUE;
    case WM_DESTROY:
      // The form's brushes and pictures go with it; its controls are never re-created.
      for (HGDIOBJ o : {static_cast<HGDIOBJ>(g_blue_brush), static_cast<HGDIOBJ>(g_red_brush),
                        static_cast<HGDIOBJ>(g_white_brush), static_cast<HGDIOBJ>(g_blank_bitmap),
                        static_cast<HGDIOBJ>(g_check_bitmap), static_cast<HGDIOBJ>(g_star_bitmap),
                        static_cast<HGDIOBJ>(g_top_bitmap)})
        if (o) DeleteObject(o);
      g_blue_brush = g_red_brush = g_white_brush = nullptr;
      g_blank_bitmap = g_check_bitmap = g_star_bitmap = g_top_bitmap = nullptr;
      if (State().form.FormDialog == dialog) State().form.FormDialog = nullptr;
      return FALSE;
    default: return FALSE;
  }
}

void ClearForm() {
  // The fields are emptied by selecting their whole text and clearing the selection.
  for (int index :
       {kFormTagId, kFormStateNumber, kFormDatedTagNumber, kFormCapacity, kFormSpeed, kFormInspectorBadge,
        kFormDateInspected, kFormComplianceDate, kFormClearanceDate, kFormComments, kFormSecondTagComments}) {
    HWND field = State().form.FormControls[index].window;
    SendMessage(field, EM_SETSEL, 0, -1);
    SendMessage(field, WM_CLEAR, 0, 0);
  }
  // The three device lists lose their selection too, so no name of the previous record
  // reaches the next tag. The Inspection Type is not on the tag but the inspector's choice:
  // it stays chosen and shown from one record to the next.
  for (int index : {kFormDeviceName, kFormDeviceManufacturer, kFormOwner}) {
    HWND combo = State().form.FormControls[index].window;
    SendMessage(combo, EM_SETSEL, 0, -1);
    SendMessage(combo, WM_CLEAR, 0, 0);
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  // Every checklist mark goes back to blank, its state with its picture.
  for (int k = 0; k < kChecklistItems; ++k) {
    FormControlEntry& e = State().form.FormControls[kFormFirstChecklist + 2 * k];
    e.state = 0;
    SetPicture(e.window, g_blank_bitmap);
  }
}

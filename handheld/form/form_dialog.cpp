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
#include "platform/win32/ui/image_file.h"
#include "platform/win32/ui/scrollbar.h"
#include "platform/win32/ui/shell.h"

using corvane::handheld::State;
using corvane::scan::ScanPurpose;
using corvane::scan::StartScan;
using namespace corvane::tagio;

namespace {

// The window scrolls by this many pixels for each unit the scroll position moves.
constexpr LONG kScrollStep = 25;

void Play(const wchar_t* file) { PlaySound(file, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT); }

HBITMAP BitmapForState(int state) {
  switch (state) {
    case 0: return State().form.BlankBitmap;
    case 1: return State().form.CheckBitmap;
    case 2: return State().form.StarBitmap;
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

// Where the form ends: its height, or the foot of the back-to-top picture where that lies
// lower (the height ends 30 pixels below the top of a picture 33 pixels tall).
LONG FormEnd() {
  LONG end = State().form.FormHeight;
  BITMAP top;
  if (State().form.FormControlCount > kFormTop && State().form.TopBitmap &&
      GetObject(State().form.TopBitmap, sizeof top, &top))
    end = std::max<LONG>(end, State().form.FormControls[kFormTop].y + top.bmHeight);
  return end;
}

// The largest position that still fills the window with form.
LONG LastPosition() { return std::max<LONG>(0, FormEnd() - State().form.FormPage); }

void UpdateScrollBar(HWND dialog, UINT mask) {
  SCROLLINFO si;
  si.fMask = mask;
  si.nMin = 0;
  si.nMax = FormEnd();
  si.nPage = static_cast<UINT>(std::max<LONG>(State().form.FormPage, 0));
  si.nPos = State().form.FormScrollPosition;
  SetScrollInfo(dialog, SB_VERT, &si, TRUE);
}

void OnPaint(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  if (State().form.Reposition) {
    State().form.Reposition = false;
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(dc, &client, State().form.WhiteBrush);
    for (int i = 0; i < State().form.FormControlCount; ++i) {
      FormControlEntry& e = State().form.FormControls[i];
      MoveWindow(e.window, e.x, e.y - State().form.FormScrollPosition, e.width, e.height, FALSE);
      if (e.kind == kFormChecklistPicture) {
        if (HBITMAP b = BitmapForState(e.state)) SetPicture(e.window, b);
      } else if (e.kind == kFormBackToTop) {
        SetPicture(e.window, State().form.TopBitmap);
      }
    }
  }
  EndPaint(dialog, &ps);
}

void OnVScroll(HWND dialog, WPARAM wParam) {
  LONG p = State().form.FormScrollPosition, h = State().form.FormPage, height = State().form.FormHeight;
  LONG delta = 0;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: delta = p > 30 ? -30 : 0; break;
    case SB_LINEDOWN: delta = p < LastPosition() ? 30 : 0; break;
    case SB_PAGEUP: delta = -std::max<LONG>(h, 1); break;
    case SB_PAGEDOWN: delta = std::max<LONG>(h, 1); break;
    case SB_THUMBPOSITION: delta = 1; break;
    case SB_THUMBTRACK: delta = static_cast<LONG>(HIWORD(wParam)) - p; break;
    case SB_TOP: delta = -p; break;
    case SB_BOTTOM: delta = height - h - 15; break;
    default: delta = 0; break;
  }
  // The form never scrolls past its end, the foot of the back-to-top picture: the last
  // position still fills the window.
  delta = std::clamp<LONG>(delta, -p, std::max<LONG>(LastPosition() - p, -p));
  if (delta == 0) return;
  State().form.Reposition = true;
  State().form.FormScrollPosition = p + delta;
  ScrollWindowEx(dialog, 0, -(kScrollStep * delta), nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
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
      State().form.BlueBrush = CreateSolidBrush(RGB(0, 0, 255));
      State().form.RedBrush = CreateSolidBrush(RGB(255, 0, 0));
      State().form.WhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
      State().form.BlankBitmap = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(IDB_BLANK));
      State().form.CheckBitmap = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(IDB_CHECK));
      State().form.StarBitmap = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(IDB_STAR));
      State().form.TopBitmap = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(IDB_BACKTOTOP));
      RECT client;
      GetClientRect(dialog, &client);
      State().form.FormPage = client.bottom - client.top;
      BuildInspectionForm(dialog);
      State().form.Reposition = true;
      State().form.FormDialog = dialog;
      corvane::tagio::SetWindowFormFields(corvane::form::DialogFormFields);
      // The form has no Done button of its own.
      SHDoneButton(dialog, SHDB_HIDE);
      return TRUE;
    }
    case WM_SIZE:
      State().form.FormPage = HIWORD(static_cast<std::uintptr_t>(lParam));
      State().form.FormScrollPosition = std::min(State().form.FormScrollPosition, LastPosition());
      UpdateScrollBar(dialog, SIF_RANGE | SIF_PAGE | SIF_POS);
      return TRUE;
    case WM_PAINT: OnPaint(dialog); return TRUE;
    case WM_VSCROLL: OnVScroll(dialog, wParam); return TRUE;
    case WM_COMMAND: OnCommand(dialog, wParam); return TRUE;
    case WM_CTLCOLOREDIT:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      return Brush(State().form.WhiteBrush);
    case WM_CTLCOLORLISTBOX:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 128, 0));
      return Brush(State().form.WhiteBrush);
    case WM_CTLCOLORBTN: {
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      auto button = reinterpret_cast<HWND>(lParam);
      if (button && button == State().form.FormControls[0].window) return Brush(State().form.BlueBrush);
      if (button && button == State().form.FormControls[kFormWriteTag].window)
        return Brush(State().form.RedBrush);
      return Brush(State().form.WhiteBrush);
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX: return Brush(State().form.WhiteBrush);
    case WM_CTLCOLORSCROLLBAR:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(150, 0, 150));
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(150, 0, 150));
      return Brush(State().form.WhiteBrush);
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return Brush(State().form.WhiteBrush);
    case WM_LBUTTONUP: Play(L"\\WINDOWS\\Scanner.wav"); return TRUE;
    case WM_NOTIFY: return TRUE;
    case WM_DESTROY:
      // The form's brushes and pictures go with it; its controls are never re-created.
      for (HGDIOBJ o :
           {static_cast<HGDIOBJ>(State().form.BlueBrush), static_cast<HGDIOBJ>(State().form.RedBrush),
            static_cast<HGDIOBJ>(State().form.WhiteBrush), static_cast<HGDIOBJ>(State().form.BlankBitmap),
            static_cast<HGDIOBJ>(State().form.CheckBitmap), static_cast<HGDIOBJ>(State().form.StarBitmap),
            static_cast<HGDIOBJ>(State().form.TopBitmap)})
        if (o) DeleteObject(o);
      State().form.BlueBrush = State().form.RedBrush = State().form.WhiteBrush = nullptr;
      State().form.BlankBitmap = State().form.CheckBitmap = nullptr;
      State().form.StarBitmap = State().form.TopBitmap = nullptr;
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
    SetPicture(e.window, State().form.BlankBitmap);
  }
}

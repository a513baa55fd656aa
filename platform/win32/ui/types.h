// Window-system types and constants of our Win32 / Windows CE layer: handles, messages,
// styles, notifications and the records passed with them. Global, like the code written
// against them. Only what the programs call is here; later windows add what they need.
#pragma once

#include <cstdint>

#include "platform/win32/kernel/handles.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/types.h"

// Each handle points to its own incomplete tag type, so passing an HWND where an HMENU is wanted
// does not compile. HGDIOBJ is void*, so any of these handles converts to it without a cast.
struct HWND_Tag;
struct HMENU_Tag;
struct HICON_Tag;
struct HBRUSH_Tag;
struct HBITMAP_Tag;
struct HDC_Tag;
struct HFONT_Tag;
struct HCURSOR_Tag;
struct HRGN_Tag;
using HWND = HWND_Tag*;
using HMENU = HMENU_Tag*;
using HICON = HICON_Tag*;
using HBRUSH = HBRUSH_Tag*;
using HBITMAP = HBITMAP_Tag*;
using HDC = HDC_Tag*;
using HFONT = HFONT_Tag*;
using HCURSOR = HCURSOR_Tag*;
using HRGN = HRGN_Tag*;
using HGDIOBJ = void*;
using ATOM = WORD;
using INT_PTR = std::intptr_t;
using COLORREF = DWORD;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);  // TRUE when handled, or a brush
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct POINT {
  LONG x = 0;
  LONG y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
// Right and bottom are outside the rectangle, as in Win32.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
using LPRECT = RECT*;

// GetMessage fills this in. A message posted to the thread, such as WM_QUIT, has a null hwnd.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};
using LPMSG = MSG*;

// With the default member initializers, both `WNDCLASS wc;` and `WNDCLASS wc{}` start with every
// field zero or null.
struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  LPCWSTR lpszMenuName = nullptr;
  LPCWSTR lpszClassName = nullptr;
};
using WNDCLASSW = WNDCLASS;

// The fields run in reverse of CreateWindowEx's arguments (cy, cx, y, x), as in Win32.
// lpCreateParams carries the last argument of CreateWindowEx.
struct CREATESTRUCT {
  LPVOID lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  LPCWSTR lpszName = nullptr;
  LPCWSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
};

// dwSize is set to the size of this record by the caller; dwICC holds ICC_ flags.
struct INITCOMMONCONTROLSEX {
  DWORD dwSize = 0;
  DWORD dwICC = 0;
};

// Resource names: an integer id travels in a pointer, as in Win32.
inline LPCWSTR MAKEINTRESOURCE(int id) {
  // The id is cut to 16 bits and put in the pointer's value, so MAKEINTRESOURCE(300) is the
  // pointer 0x012C and an id of 0x10001 becomes 1.
  return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
// Any value up to 0xFFFF counts as an integer id, null included, and anything above it is read as
// a string pointer.
inline bool IS_INTRESOURCE(LPCWSTR name) { return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF; }

// For a WM_COMMAND wParam of 0x03000005, LOWORD gives the id 5 and HIWORD gives the notification
// 0x0300, which is EN_CHANGE.
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// MAKEWPARAM(5, EN_CHANGE) builds the 0x03000005 above. The high word is shifted in after
// widening, so no bits are lost.
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
  return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16);
}
// The two words are joined as a DWORD before the conversion, so the result never holds more than
// 32 bits of data.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// Red goes in the low byte: RGB(10, 200, 30) is 0x001EC80A. Each part is masked to 8 bits, so 256
// gives 0.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// These take the bytes back apart: GetRValue(0x001EC80A) is 10, GetGValue gives 200 and GetBValue
// gives 30.
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// The cast turns the value into the most negative int, so it cannot be mistaken for a small
// coordinate.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
// A dialog procedure returns TRUE here to let the usual first focus be set, as ModalProc does.
constexpr UINT WM_INITDIALOG = 0x0110;
// The low word of wParam is the command or control id, the high word is the notification code, and
// lParam is the control's window.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
// Seven consecutive values, one per control kind. A dialog procedure answers them with a brush
// cast to INT_PTR.
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_HIBERNATE = 0x03FF;  // Windows CE: the device is short of memory
// A window class numbers its own messages from WM_USER, and a program numbers its private messages
// from WM_APP.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is zero, so a window is overlapped exactly when neither WS_POPUP nor WS_CHILD is
// set.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
// WS_CAPTION is WS_BORDER together with WS_DLGFRAME (0x00800000 | 0x00400000), so a test for a
// caption must check that both bits are set.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;  // top-level windows (children: WS_GROUP)
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;  // top-level windows (children: WS_TABSTOP)
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000;  // Windows CE: OK button in the caption
// Class styles go in WNDCLASS::style, not in a window's style.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CENTER = 0x0800;

// Button styles and messages.
constexpr DWORD BS_PUSHBUTTON = 0x0;
// A dialog's Enter key acts on the BS_DEFPUSHBUTTON button.
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_OWNERDRAW = 0xB;
// The button kind is a number in the low four bits, not a set of flags. BS_AUTOCHECKBOX (0x3) &
// BS_CHECKBOX (0x2) is nonzero, so compare (style & BS_TYPEMASK) with the kind.
constexpr DWORD BS_TYPEMASK = 0xF;
// BM_GETCHECK answers with BST_UNCHECKED or BST_CHECKED, and BM_SETCHECK takes one of them in
// wParam.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WORD BN_CLICKED = 0;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// Edit styles, messages and notifications.
constexpr DWORD ES_LEFT = 0x0000;
// The alignment is a value, not a flag: ES_LEFT is 0, so it shows only as the absence of ES_CENTER
// and ES_RIGHT.
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT WM_CLEAR = 0x0303;
// Edit notifications arrive in the high word of the WM_COMMAND wParam.
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;

// Static styles, messages and notifications.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_BITMAP = 0x000E;
// SS_ICON (0x3) and SS_BITMAP (0xE) share the 0x2 bit, so the kind must be masked with SS_TYPEMASK
// and compared, not tested bit by bit.
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
// wParam names the kind (IMAGE_BITMAP or IMAGE_ICON), lParam carries the handle, and the result is
// the image shown before, as the picture test expects.
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
// A static sends STN_CLICKED only when it has SS_NOTIFY.
constexpr WORD STN_CLICKED = 0;

// Dialog command ids.
constexpr int IDOK = 1;
// A dialog receives WM_COMMAND with IDCANCEL when Escape is pressed. EndDialog and MessageBox hand
// these ids back as their results.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Message boxes.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
// The button set is a number in the low four bits: MB_OKCANCEL is 1 and MB_YESNO is 4.
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
// MB_ICONEXCLAMATION (0x30) holds the bits of both MB_ICONHAND and MB_ICONQUESTION, so mask with
// MB_ICONMASK and compare.
constexpr UINT MB_ICONMASK = 0x000000F0;
// MB_OK and MB_APPLMODAL are both zero, so they are the defaults when no other flag is given.
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// ShowWindow.
constexpr int SW_HIDE = 0;
// ShowWindow commands are single values, not flags, and cannot be combined.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// WM_SIZE.
constexpr WPARAM SIZE_RESTORED = 0;
// Passed as the WM_SIZE wParam; lParam carries the new width and height.
constexpr WPARAM SIZE_MINIMIZED = 1;

// WM_ACTIVATE: the low word of wParam; lParam is the window losing or gaining activation.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
// These SWP_ flags are bits and combine with |.
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline HWND const HWND_TOP = nullptr;
// HWND_TOPMOST and HWND_NOTOPMOST are the pointer values -1 and -2, passed to SetWindowPos as the
// window to insert after.
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

// GetWindowLong / SetWindowLong.
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_ID = -12;
// The offsets are negative, and the DWL_ offsets below index a dialog's own data.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
// A dialog procedure that returns TRUE for a message puts that message's result here.
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_USER = 8;

// GetSystemMetrics. The frame and caption sizes are those of the desktop; on the handheld
// windows have no frame and they are 0.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
// The fixed-frame metrics are other names for the dialog-frame ones.
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CYSMCAPTION = 51;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
// These are indices for GetStockObject, whose result is cast to HBRUSH as MakeWindows does with
// WHITE_BRUSH.
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;

// SetBkMode.
constexpr int TRANSPARENT = 1;
// SetBkMode takes one of these two values; OPAQUE fills behind text with the background colour.
constexpr int OPAQUE = 2;

// Common controls (accepted; our controls need no initialisation).
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_COOL_CLASSES = 0x00000400;
constexpr DWORD ICC_DATE_CLASSES = 0x00000100;

// Cursors.
inline LPCWSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
// Cursor ids lie in the integer range, so IS_INTRESOURCE holds for them.
inline LPCWSTR const IDC_WAIT = MAKEINTRESOURCE(32514);

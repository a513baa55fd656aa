// The window calls of our Win32 / Windows CE layer: window classes and windows, messages
// and the message loop, dialogs from resource templates, standard controls, window timers,
// message boxes, resources. Texts are wide (wchar_t), as on Windows CE. Drawing is in
// gdi.h, the combo box in combobox.h, a window's scroll bar in scrollbar.h.
//
// Everything runs on the program's one user-interface thread, on Qt 6 Widgets, and on the
// system clock of platform/base: on a virtual clock (tests) an idle message loop jumps time
// to the next due timer instead of waiting.
#pragma once

#include "platform/win32/ui/keyboard.h"
#include "platform/win32/ui/types.h"

// Window classes and windows.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCWSTR class_name, HINSTANCE instance);
HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID param);
inline HWND CreateWindow(LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
BOOL SetWindowText(HWND hwnd, LPCWSTR text);
int GetWindowText(HWND hwnd, LPWSTR buffer, int max_count);
int GetWindowTextLength(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// The active top-level window. On the desktop, activation sends WM_ACTIVATE to the window
// losing it and the window gaining it (WM_ACTIVATEAPP to every top-level window when the
// program as a whole becomes active or inactive); DefWindowProc gives the activated window
// the focus. On the handheld the active window is the one in front and no message is sent.
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL IsIconic(HWND hwnd);
// The window rectangle for a client rectangle: the frame and caption a top-level window of
// these styles has on the desktop (none on the handheld, none for children).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// A window's shape, in window coordinates (the frame's top left is 0, 0). After a successful
// SetWindowRgn the region belongs to the window and its handle is no longer valid; null
// gives the window back its rectangle. GetWindowRgn copies the shape into an existing region
// and returns its kind (gdi.h: NULLREGION, SIMPLEREGION, COMPLEXREGION, or RGN_ERROR when
// the window has no shape).
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN region);
// Finds a top-level window by class and title (either may be null), in this process and
// then in other processes of the same user; a window of another process can be brought
// to the front with SetForegroundWindow.
HWND FindWindow(LPCWSTR class_name, LPCWSTR title);
UINT RegisterWindowMessage(LPCWSTR name);
int GetSystemMetrics(int index);

// Messages.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exit_code);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min_filter, UINT max_filter);
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min_filter, UINT max_filter, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

// Window timers. A timer with a procedure calls it at dispatch; one without posts WM_TIMER
// to its window. A destroyed window loses its timers. As the platform's, a timer fires no
// faster than every USER_TIMER_MINIMUM ms: a shorter interval (0 included) is raised to it.
constexpr UINT USER_TIMER_MINIMUM = 10;
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
DWORD GetTickCount();

// Dialogs.
INT_PTR DialogBox(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc);
INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialog(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc, LPARAM param);
// Hides the dialog at once; a modal dialog's loop returns result when control is back in it.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int max_count);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// Dialog units to pixels (the handheld's fixed dialog base units).
BOOL MapDialogRect(HWND dialog, RECT* rect);

// Message boxes: modal, with their own loop (timers keep firing).
int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Resources (C++ tables registered per instance, platform/win32/ui/resources.h).
HINSTANCE GetModuleHandle(LPCWSTR module_name);
int LoadString(HINSTANCE instance, UINT id, LPWSTR buffer, int max_count);
HICON LoadIcon(HINSTANCE instance, LPCWSTR name);
HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

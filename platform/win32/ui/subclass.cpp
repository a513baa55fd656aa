// Window procedures replaced at run time.
#include "platform/win32/ui/subclass.h"

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

using namespace corvane::win32::detail;

// Only GWLP_WNDPROC is read from the window record here; every other index goes to GetWindowLong,
// and a handle that finds no window gives 0.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  if (index != GWLP_WNDPROC) return GetWindowLong(hwnd, index);
  Window* w = Find(hwnd);
  return w ? reinterpret_cast<LONG_PTR>(w->proc) : 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  if (index != GWLP_WNDPROC) return SetWindowLong(hwnd, index, static_cast<LONG>(value));
  Window* w = Find(hwnd);
  // An unknown window or a null procedure is refused, leaving the window's procedure as it was.
  if (!w || !value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The old procedure goes back to the caller, so the new one can hand messages on to it with
  // CallWindowProc.
  WNDPROC old = w->proc;
  w->proc = reinterpret_cast<WNDPROC>(value);
  return reinterpret_cast<LONG_PTR>(old);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null procedure yields 0 instead of a call.
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

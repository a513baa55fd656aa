// Replacing a window's procedure, as a class library on this layer does with every window
// it makes (its own and the standard controls): the new procedure sees each message first
// and hands on what it does not handle with CallWindowProc.
#pragma once

#include "platform/win32/ui/types.h"

constexpr int GWLP_WNDPROC = -4;

// GWLP_WNDPROC: the window's procedure. Other indexes as GetWindowLong.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Returns the previous value; 0 for a window that does not exist.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

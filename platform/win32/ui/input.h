// The whole mouse input of a window, as Win32 gives it: moves with and without a button
// held, the three buttons with double clicks, the leaving of the pointer, and focus that
// follows the user's clicks. Plain windows of this layer report only left-button presses
// and releases; a window asks for the rest with TrackWindowInput (the class library asks
// for every window it makes).
#pragma once

#include "platform/win32/ui/types.h"

constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELEAVE = 0x02A3;

// The state of the buttons and keys in wParam of the mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// The point of a mouse message: signed 16-bit client coordinates in lParam (negative while
// the button held since a press inside the window is released outside it).
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(l))); }

namespace corvane::win32 {

// From now on the window posts itself WM_MOUSEMOVE, WM_[LRM]BUTTON(DOWN|UP|DBLCLK) and
// WM_MOUSELEAVE for the user's mouse (a press holds the mouse until its release, as
// capture does), and a click that gives a control the focus is a SetFocus of it
// (WM_KILLFOCUS to the old focus, WM_SETFOCUS to it). A standard control goes on
// working as before; its messages come in addition.
void TrackWindowInput(HWND hwnd);

}  // namespace corvane::win32

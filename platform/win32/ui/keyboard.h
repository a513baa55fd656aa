// The keyboard as Win32 gives it. A key pressed or released on a window of the layer is
// posted to that window (the one with the focus) as WM_KEYDOWN / WM_KEYUP, or
// WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is held, with its virtual-key code and the usual
// lParam (repeat count, scan code, extended key, Alt, previous state, transition).
// TranslateMessage makes the character of a key down into WM_CHAR (WM_SYSCHAR with Alt)
// in the program's code page: Windows-1252 on the desktop, UTF-16 units on the handheld.
//
// The Qt control behind a window sees a key only when the window procedure passes the
// message to the default procedure: keys that type a character at WM_CHAR (the character
// the procedure passes on, which may be another one), the others at WM_KEYDOWN, and the
// release at WM_KEYUP. What a procedure swallows never reaches the control.
#pragma once

#include "platform/win32/ui/types.h"

constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;

// Virtual-key codes ('0'-'9' and 'A'-'Z' are their own characters).
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_OEM_1 = 0xBA;  // ; :
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;  // / ?
constexpr UINT VK_OEM_3 = 0xC0;  // ` ~
constexpr UINT VK_OEM_4 = 0xDB;  // [ {
constexpr UINT VK_OEM_5 = 0xDC;  // \ |
constexpr UINT VK_OEM_6 = 0xDD;  // ] }
constexpr UINT VK_OEM_7 = 0xDE;  // ' "

// What a control keeps of the dialog keys (WM_GETDLGCODE).
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;  // Return and Escape too
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// A dialog's default push button: DM_GETDEFID answers MAKELRESULT(id, DC_HASDEFID), or 0
// when it has none (Enter then means IDOK).
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// The parts of a key message's lParam.
constexpr LPARAM KF_EXTENDED_BIT = 1 << 24;
constexpr LPARAM KF_ALTDOWN_BIT = 1 << 29;
constexpr LPARAM KF_REPEAT_BIT = 1 << 30;  // the key was down before
constexpr LPARAM KF_UP_BIT = static_cast<LPARAM>(1u << 31);
constexpr int KeyRepeatCount(LPARAM l) { return static_cast<int>(l & 0xFFFF); }
constexpr int KeyScanCode(LPARAM l) { return static_cast<int>((l >> 16) & 0xFF); }

// The state of a key as of the key message being handled (the one dispatched last): bit 15
// (negative) while it is down, bit 0 while a toggle key (Caps Lock, Num Lock) is on.
// GetAsyncKeyState: bit 15 as the keyboard is now, with the keys still queued.
SHORT GetKeyState(int virtual_key);
SHORT GetAsyncKeyState(int virtual_key);

// The dialog keys of dialog for a message it or one of its controls received: Tab and
// Shift+Tab move the focus over the controls with WS_TABSTOP (in their order), the arrow
// keys within a group (WS_GROUP starts one; a radio button that takes the focus is
// checked), Enter presses the default push button and Escape IDCANCEL, unless the control
// keeps the key (WM_GETDLGCODE). TRUE: the message was handled (dispatched if it was not
// a dialog key); FALSE: it is not for the dialog.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// The next (or previous) visible, enabled control with WS_TABSTOP after control; control
// itself when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled control of control's group.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

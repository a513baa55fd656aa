// The handheld's small windows: the tag-kind question (126), the two tag notices (129
// "INSPECTION TAG", 128 "COMMENT TAG") and the modeless status window (115) with one or two
// lines of progress text.
#pragma once

#include "platform/win32/ui/user.h"

INT_PTR TagKindDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR InspectionTagNoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CommentTagNoticeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// mode 'C' creates the status window (or reuses the one shown) and shows text, 'U' shows a
// new text, 'D' destroys it; anything else does nothing. text is 8-bit, at most 71
// characters are kept; parent and instance are used by 'C' only.
void ShowStatusWindow(HWND parent, HINSTANCE instance, char mode, const char* text);
INT_PTR StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

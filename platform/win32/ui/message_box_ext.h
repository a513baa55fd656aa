// Further message box flags. A task-modal box is modal to its owner, as every box of this
// layer is; the class library disables its other forms around it itself.
#pragma once

#include "platform/win32/ui/types.h"

constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_TASKMODAL = 0x00002000;

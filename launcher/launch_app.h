// The launcher library's one export: opens a program or document by its handheld path
// through the shell's execute call, whatever the case of the path's letters, as the
// handheld's file system finds it.
#pragma once

#include "platform/win32/kernel/types.h"

extern "C" {
// Non-zero when the shell started the program or opened the file. A path of more than 255
// characters is refused (0, ERROR_FILENAME_EXCED_RANGE, nothing started), as the shell
// refuses a name that is no valid text or whose real location is outside the device
// root; a null path counts as an empty one.
__attribute__((visibility("default"))) BOOL LaunchApp(LPCWSTR path);
}

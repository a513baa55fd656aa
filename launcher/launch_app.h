// The launcher library's one export: opens a program or document by its handheld path
// through the shell's execute call.
#pragma once

#include "platform/win32/kernel/types.h"

extern "C" {
// Non-zero when the shell started the program or opened the file. At most the first 255
// characters of path are used; a null path counts as an empty one.
__attribute__((visibility("default"))) BOOL LaunchApp(LPCWSTR path);
}

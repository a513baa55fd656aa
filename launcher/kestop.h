/* libkestop.so: opens a program or document by its handheld path (for example
   L"\\Program Files\\Tool", at most 255 characters), mapped below the device root. An
   executable file is started directly (no shell, no arguments), any other file or folder is
   opened with xdg-open. Non-zero when it was started or opened; 0 for an empty path, a
   missing file, a path with "..", or a document when xdg-open is not installed.
   Link with -lkestop. */
#ifndef KESTOP_H
#define KESTOP_H

#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

int LaunchApp(const wchar_t* path);

#ifdef __cplusplus
}
#endif

#endif

// Pictures from files: LoadImageA with LR_LOADFROMFILE makes a bitmap of a picture file
// named by its path on this machine (the file system's bytes). Besides BMP it reads what
// Qt reads (GIF, PNG, JPEG, ...); an animated picture gives its first frame.
//
// Only a regular file of at most kMaxPictureFileBytes is read (a pipe or a device would
// block, a huge file would exhaust memory), and only a picture of at most
// kMaxPictureSide pixels each way is decoded; anything else, and a file that does not
// decode, gives a null handle.
#pragma once

#include "platform/win32/ui/types.h"

using LPCSTR = const char*;

constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr int kMaxPictureSide = 4096;
constexpr long long kMaxPictureFileBytes = 32ll << 20;

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT load);

// The size of a bitmap in pixels.
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 32;
  LPVOID bmBits = nullptr;
};
int GetObject(HGDIOBJ object, int size, LPVOID out);

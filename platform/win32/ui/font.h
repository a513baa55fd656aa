// Fonts: CreateFontIndirect makes a font from a LOGFONT (face, height in pixels, weight,
// italic); WM_SETFONT gives it to a push button, WM_GETFONT tells which it has. A
// negative height is the character height, a positive one the cell height; both are taken
// as the font's pixel size. A face the machine lacks is replaced by a similar one.
#pragma once

#include <string>

#include "platform/win32/ui/types.h"

constexpr UINT WM_GETFONT = 0x0031;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  WCHAR lfFaceName[LF_FACESIZE] = {};
};

HFONT CreateFontIndirect(const LOGFONT* font);

// The face and pixel size a font was made with (tests, layout).
struct FontInfo {
  std::wstring face;
  int pixel_height = 0;
  bool bold = false;
};
bool GetFontInfo(HFONT font, FontInfo* info);

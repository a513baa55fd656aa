// The drawing calls of our Win32 / Windows CE layer, on QPainter: paint cycles on a
// window's surface, device contexts (memory ones too), brushes and stock objects, text and
// background colours, bitmaps, and regions.
#pragma once

#include "platform/win32/ui/types.h"

// Paint cycles and a window's device context.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HGDIOBJ GetStockObject(int object);
HBRUSH CreateSolidBrush(COLORREF color);
BOOL DeleteObject(HGDIOBJ object);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

// Regions (deleted with DeleteObject). Coordinates are kept within +-32767.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
// A rectangle with rounded corners; each corner is a quarter of a width x height ellipse.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
// A polygon of count points (fewer than three enclose nothing) filled by the fill mode.
HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode);
// dest = src1 combined with src2 (src2 unused for RGN_COPY); dest must exist. Returns the
// kind of the result, or RGN_ERROR.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);

// A device context that belongs to no window (for measuring and colour queries).
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Bitmaps drawn through a memory context: a 24-bit bitmap from rows of blue, green, red
// bytes (rows padded to an even length), selected into a memory context and stretch-copied
// onto a window's context.
constexpr DWORD SRCCOPY = 0x00CC0020;
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                int sheight, DWORD rop);

// What a class library on this layer draws with: the Qt painter behind a device context
// of BeginPaint or GetDC, already begun on the window's surface. Drawing through it
// shows in the window as GDI drawing does.
#pragma once

#include "platform/win32/ui/types.h"

class QPainter;

namespace corvane::win32 {
// Null for a context that is not open or draws on no window (a memory context).
QPainter* PainterOfDc(HDC dc);
}  // namespace corvane::win32

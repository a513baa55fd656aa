// Device-independent pixel rows of a bitmap, and the two drawings the canvas has no call
// for: captions turned by an angle, and many shapes drawn in one go.
//
// Rows are 32-bit, top-down: blue in the low byte, then green, then red; the high byte
// reads as 0 and is ignored when written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"

class QPainter;

namespace corvane::vcl {

// Width x height pixels of the bitmap into rows (resized to fit); an empty bitmap gives none.
void GetDIBRows(const TBitmap& bitmap, std::vector<std::uint32_t>& rows);
// Rows back into the bitmap; false (and nothing written) when rows do not hold
// width x height pixels.
bool SetDIBRows(TBitmap& bitmap, const std::vector<std::uint32_t>& rows);

// Draws on the bitmap's pixels with one painter (no antialiasing), for drawings of many
// shapes; nothing happens on an empty bitmap.
void PaintBitmap(TBitmap& bitmap, const std::function<void(QPainter&)>& paint);

// The text in font with its top left at x, y, turned counter-clockwise by angle tenths of
// a degree (900: reading upwards, 2700: reading downwards); background left as it is.
void TextOutAngle(TBitmap& bitmap, int x, int y, const std::string& text, const TFont& font, int angle);

}  // namespace corvane::vcl

/*
 * Reads and writes a bitmap's pixels as 32-bit rows, and draws on them with one painter. Writers
 * take the image out of the bitmap, change it and put it back. OnChange is moved aside around each
 * SetImage call in those swaps and restored after it.
 */
#include "platform/vcl/dib.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstring>

#include "platform/text/cp1252.h"

namespace corvane::vcl {
namespace {

// Takes the bitmap's picture out without copying it, so a painter can draw on it; the
// picture goes back with PutBack.
QImage Take(TBitmap& bitmap) {
  // The copy shares the bitmap's data, and emptying the bitmap leaves this copy as the only user,
  // so later writes to it do not force a deep copy.
  QImage image = bitmap.Image();
  auto on_change = std::move(bitmap.OnChange);
  bitmap.OnChange = nullptr;
  bitmap.SetImage(QImage());
  bitmap.OnChange = std::move(on_change);
  return image;
}

void PutBack(TBitmap& bitmap, QImage image) {
  auto on_change = std::move(bitmap.OnChange);
  bitmap.OnChange = nullptr;
  bitmap.SetImage(image);
  bitmap.OnChange = std::move(on_change);
}

}  // namespace

void GetDIBRows(const TBitmap& bitmap, std::vector<std::uint32_t>& rows) {
  const QImage& image = bitmap.Image();
  // A 3x2 image gives 6 entries: row 0 at indices 0 to 2, row 1 at 3 to 5.
  rows.resize(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    std::uint32_t* out = rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width());
    // The mask clears the top byte, so every pixel reads with a zero high byte.
    for (int x = 0; x < image.width(); ++x) out[x] = line[x] & 0x00FFFFFFu;
  }
}

bool SetDIBRows(TBitmap& bitmap, const std::vector<std::uint32_t>& rows) {
  std::size_t w = static_cast<std::size_t>(bitmap.Width()), h = static_cast<std::size_t>(bitmap.Height());
  // A zero-size bitmap gives empty rows and is refused too, as there is nothing to write.
  if (rows.size() != w * h || rows.empty()) return false;
  QImage image = Take(bitmap);
  for (std::size_t y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(static_cast<int>(y)));
    const std::uint32_t* in = rows.data() + y * w;
    // The high byte is forced to opaque whatever the caller put there.
    for (std::size_t x = 0; x < w; ++x) line[x] = in[x] | 0xFF000000u;
  }
  PutBack(bitmap, std::move(image));
  return true;
}

void PaintBitmap(TBitmap& bitmap, const std::function<void(QPainter&)>& paint) {
  if (bitmap.Empty()) return;
  QImage image = Take(bitmap);
  {
    // The painter lives in its own scope, so it has finished with the image before the image goes
    // back into the bitmap.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    paint(p);
  }
  PutBack(bitmap, std::move(image));
}

void TextOutAngle(TBitmap& bitmap, int x, int y, const std::string& text, const TFont& font, int angle) {
  if (text.empty()) return;
  PaintBitmap(bitmap, [&](QPainter& p) {
    QFont f = font.ToQFont();
    p.setFont(f);
    p.setPen(ToQColor(font.Color()));
    p.translate(x, y);
    // Angle is in tenths of a degree: 900 becomes a Qt rotation of -90, so the text reads upward.
    p.rotate(-angle / 10.0);  // Win32 turns counter-clockwise, Qt clockwise
    QString q = QString::fromStdWString(text::ToWide(text));
    // Qt places text by its baseline, so moving down by the ascent puts the top of the text at x,
    // y.
    p.drawText(QPoint(0, p.fontMetrics().ascent()), q);
  });
}

}  // namespace corvane::vcl

/*
 * Draws the text as lit dots. Shown() fixes the text at exactly cells_ characters. Paint renders
 * it white on black into an image with one pixel per dot, then scales each pixel up to a dot
 * rectangle on the canvas, in the on or off colour by its brightness.
 */
#include "platform/vcl/packs/matrix.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace corvane::vcl::packs {

TVrMatrix::TVrMatrix(TComponent* owner) : TGraphicControl(owner) { SetColor(clBlack); }

void TVrMatrix::SetCells(int cells) {
  // At least 1, so Shown() and the dot image are never empty.
  cells_ = cells < 1 ? 1 : cells;
  Invalidate();
}

void TVrMatrix::SetDots(int width, int height) {
  char_width_ = width < 1 ? 1 : width;
  char_height_ = height < 1 ? 1 : height;
  Invalidate();
}

void TVrMatrix::SetColors(TColor off, TColor on) {
  off_ = off;
  on_ = on;
  Invalidate();
}

void TVrMatrix::SetText(const std::string& text) { TGraphicControl::SetText(text); }

std::string TVrMatrix::Shown() const {
  std::string t = GetText();
  // Bytes from 0x80 up are kept; only bytes below 0x20 and DEL become spaces.
  for (char& c : t)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  t.resize(static_cast<std::size_t>(cells_), ' ');
  return t;
}

void TVrMatrix::Paint() {
  // Render the text into a bitmap of one pixel per dot, then draw each dot as a square.
  std::string shown = Shown();
  QImage dots(cells_ * char_width_, char_height_, QImage::Format_RGB32);
  dots.fill(Qt::black);
  {
    QPainter p(&dots);
    QFont f("Monospace");
    f.setStyleHint(QFont::TypeWriter);
    // Two pixels under the cell height, so a 13-dot cell takes an 11-pixel glyph.
    f.setPixelSize(char_height_ - 2);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    for (int i = 0; i < cells_; ++i)
      p.drawText(QRect(i * char_width_, 0, char_width_, char_height_), Qt::AlignCenter,
                 QString(QChar(static_cast<unsigned char>(shown[static_cast<std::size_t>(i)]))));
  }
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(Rect(0, 0, Width(), Height()));
  // Whole pixels per dot: a control 288 wide with 16 cells of 9 dots gives dw = 2. Pixels left
  // over to the right and below keep the control's Color.
  int dw = std::max(1, Width() / (cells_ * char_width_));
  int dh = std::max(1, Height() / char_height_);
  for (int y = 0; y < char_height_; ++y)
    for (int x = 0; x < cells_ * char_width_; ++x) {
      c->Brush()->SetColor(qGray(dots.pixel(x, y)) > 96 ? on_ : off_);
      // Above one pixel, a dot gives up its last column and row, so one-pixel gaps show Color.
      // With dw = 1 the dot fills its pixel, and glyph edges with grey above 96 count as lit.
      c->FillRect(
          Rect(x * dw, y * dh, x * dw + std::max(1, dw - (dw > 1)), y * dh + std::max(1, dh - (dh > 1))));
    }
}

}  // namespace corvane::vcl::packs

/*
 * Maps the program's colours, fonts, canvases and bitmaps onto Qt's QColor, QFont, QPainter and
 * RGB32 QImage. Drawing calls that need a painter open a Scope. The Scope asks the canvas's Begin
 * for a target (painter, image, clip and origin), applies the origin and clip, then puts the
 * painter back and calls End when it closes. When OwnImage yields an image, as BitmapCanvas does
 * with its bitmap's pixels, fills, copies and grabs write pixels directly without any painter.
 * Text measuring goes through a per-canvas Measure, rebuilt whenever the font's name, height or
 * style changes. TBitmap keeps its pixels as RGB32, makes its canvas on first use, and fires
 * OnChange when SetSize changes its size or SetImage replaces its image.
 */
#include "platform/vcl/graphics.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "platform/base/files.h"
#include "platform/text/cp1252.h"

namespace corvane::vcl {
namespace {

// Converts between point sizes and pixel heights: 9 points is MulDivRound(9, 96, 72) = 12 pixels.
constexpr int kPixelsPerInch = 96;

// Every string that Qt measures or draws here goes through text::ToUtf16, so all text is converted
// the same way.
QString Q(const std::string& s) {
  std::u16string u = text::ToUtf16(s);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

QRect ToQRect(const TRect& r) {
  // A negative width or height is clamped to 0, so a reversed rectangle becomes an empty QRect
  // that Qt draws nothing into.
  return QRect(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
}

// Multiplies in double, so a * b cannot overflow int, and rounds half away from zero:
// MulDivRound(8, 96, 72) = round(10.67) = 11, and MulDivRound(-12, 72, 96) = -9.
int MulDivRound(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

QRgb Rgb(TColor c) {
  TColor p = ColorToRGB(c);
  // TColor keeps red in its low byte and blue in bits 16 to 23, so 0x00FF0000 becomes qRgb(0, 0,
  // 255); qRgb makes the pixel opaque.
  return qRgb(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
}

// One pixel of a raster operation on 24-bit colours.
QRgb Combine(TCopyMode mode, QRgb src, QRgb dst) {
  QRgb v = 0;
  // Only the three combining modes are computed, and every other mode takes the source. For
  // example, cmSrcErase with source 0xFFFF00 and destination 0x00FF00 gives 0xFF0000 in the colour
  // bits.
  switch (mode) {
    case cmSrcAnd: v = src & dst; break;
    case cmSrcPaint: v = src | dst; break;
    case cmSrcErase: v = src & ~dst; break;
    default: v = src; break;
  }
  // Alpha is forced to 0xFF, so combined pixels stay opaque in the RGB32 images.
  return 0xFF000000u | (v & 0x00FFFFFFu);
}

// The text as shown: "&x" is x, "&&" is "&".
QString WithoutPrefixes(const QString& q) {
  QString out;
  for (qsizetype i = 0; i < q.size(); ++i) {
    // An ampersand before any character is dropped and that character kept, so "&&x" becomes "&x"
    // and "&Open" becomes "Open"; a lone trailing '&' stays.
    if (q[i] == u'&' && i + 1 < q.size()) ++i;
    out += q[i];
  }
  return out;
}

bool KnownCopyMode(TCopyMode mode) {
  // Blit and CopyRect throw EInvalidOperation for any copy mode outside these four.
  return mode == cmSrcCopy || mode == cmSrcAnd || mode == cmSrcPaint || mode == cmSrcErase;
}

// The pixel rows of an RGB32 image, for writing (a shared image detaches first).
class Rows {
 public:
  // The stride is bytesPerLine, which can be larger than width times four, so rows are addressed
  // by bytes, not by pixel counts.
  explicit Rows(QImage& image) : bits_(image.bits()), stride_(image.bytesPerLine()) {}
  // Has no bounds check: callers clip to image.rect() before indexing.
  QRgb* operator[](int y) const { return reinterpret_cast<QRgb*>(bits_ + y * stride_); }

 private:
  uchar* bits_;
  qsizetype stride_;
};

// The rectangle filled with one colour, as far as it lies on the image. A shared image
// that is filled whole gets pixels of its own without copying the old ones first.
void FillPixels(QImage& image, const QRect& r, QRgb colour) {
  // Clipped to the image first: r = (-5, -5, 10, 10) on a 100x100 image leaves (0, 0, 5, 5).
  QRect part = r & image.rect();
  if (part.isEmpty()) return;
  if (part == image.rect()) {
    if (!image.isDetached()) image = QImage(image.size(), image.format());
    image.fill(colour);
    return;
  }
  Rows rows(image);
  // Fills the first row once, then copies that row into each later row of the part.
  QRgb* first = rows[part.top()] + part.left();
  std::fill_n(first, part.width(), colour);
  for (int y = part.top() + 1; y <= part.bottom(); ++y)
    std::copy_n(first, part.width(), rows[y] + part.left());
}

// source (RGB32) at x, y through the copy mode, as far as it lies on the image.
void CopyPixels(QImage& image, int x, int y, const QImage& source, TCopyMode mode) {
  // The source is placed at x, y and clipped to the image; with x = -3, copying starts at the
  // source's column 3.
  QRect part = QRect(x, y, source.width(), source.height()) & image.rect();
  if (part.isEmpty()) return;
  Rows rows(image);
  for (int iy = part.top(); iy <= part.bottom(); ++iy) {
    // Converts image coordinates back to source coordinates: row iy - y, column part.left() - x.
    const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(iy - y)) + (part.left() - x);
    QRgb* to = rows[iy] + part.left();
    // cmSrcCopy copies whole rows; the other modes combine pixel by pixel with what is already
    // there.
    if (mode == cmSrcCopy) {
      std::copy_n(from, part.width(), to);
    } else {
      for (int i = 0; i < part.width(); ++i) to[i] = Combine(mode, from[i], to[i]);
    }
  }
}

}  // namespace

TColor ColorToRGB(TColor color) {
  // A colour whose high byte is exactly 0x80 is looked up by its low byte in the table below. Any
  // other value keeps only its low 24 bits, so a high byte is dropped. Low bytes not listed give
  // black.
  if ((static_cast<std::uint32_t>(color) & 0xFF000000u) != 0x80000000u) return color & 0x00FFFFFF;
  switch (static_cast<std::uint32_t>(color) & 0xFF) {
    case 2: return clNavy;     // active caption
    case 5: return clWhite;    // window
    case 8: return clBlack;    // window text
    case 9: return clWhite;    // caption text
    case 13: return clNavy;    // highlight
    case 14: return clWhite;   // highlight text
    case 15: return clSilver;  // button face
    case 16:                   // button shadow
    case 17: return clGray;    // grey text
    case 18: return clBlack;   // button text
    case 20: return clWhite;   // button highlight
    case 23: return clBlack;   // hint text
    case 24: return 0xE1FFFF;  // hint background (pale yellow)
    default: return clBlack;
  }
}

QColor ToQColor(TColor color) {
  TColor p = ColorToRGB(color);
  // Uses the same byte order as Rgb: low byte red, then green, then blue.
  return QColor(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
}

// Reverses ToQColor's byte layout; alpha is dropped, and a mapped system colour comes back as its
// plain RGB value.
TColor FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Fonts.

TFont::TFont() = default;

void TFont::SetName(const std::string& name) {
  // Setting the same value changes nothing, so OnChange fires only on a real change. The cached
  // QFont is dropped so that ToQFont rebuilds it.
  if (name == name_) return;
  name_ = name;
  qfont_.reset();
  Changed();
}

// Height is kept in pixels, negative for a point-based size. SetSize(10) stores -round(13.33) =
// -13, and Size then gives -round(-9.75) = 10.
int TFont::Size() const { return -MulDivRound(height_, 72, kPixelsPerInch); }

void TFont::SetSize(int points) { SetHeight(-MulDivRound(points, kPixelsPerInch, 72)); }

void TFont::SetHeight(int pixels) {
  if (pixels == height_) return;
  height_ = pixels;
  qfont_.reset();
  Changed();
}

void TFont::SetColor(TColor color) {
  // Colour is not part of the QFont, so the cached qfont_ stays; text colour is applied through
  // the painter's pen instead.
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  qfont_.reset();
  Changed();
}

void TFont::Assign(const TFont& other) {
  if (&other == this) return;
  name_ = other.name_;
  height_ = other.height_;
  color_ = other.color_;
  style_ = other.style_;
  // Shares the other font's cached QFont. This works because a cached QFont here is only ever
  // replaced, never changed in place. OnChange fires even when nothing differed.
  qfont_ = other.qfont_;
  Changed();
}

QFont TFont::ToQFont() const {
  // Built lazily and kept until the name, height or style changes.
  if (!qfont_) {
    auto f = std::make_shared<QFont>(Q(name_));
    // The height's sign is dropped and 0 becomes 1, because Qt needs a positive pixel size;
    // heights of 12 and -12 give the same font.
    f->setPixelSize(std::max(1, std::abs(height_)));
    f->setBold(style_.Contains(fsBold));
    f->setItalic(style_.Contains(fsItalic));
    f->setUnderline(style_.Contains(fsUnderline));
    f->setStrikeOut(style_.Contains(fsStrikeOut));
    qfont_ = std::move(f);
  }
  return *qfont_;
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

// Canvases.

// One drawing: the target begun, the canvas's origin and clip set, undone at the end. A
// drawing that says where it stays (extent, canvas coordinates) and stays inside the clip
// needs no clip: the painter's state is then set and put back by hand, without saving it
// whole.
class TCanvas::Scope {
 public:
  explicit Scope(TCanvas* canvas, const QRect* extent = nullptr) : canvas_(canvas) {
    // A target without a painter or an image counts as a failure. End is still called if Begin
    // succeeded, so the canvas's begin and end calls stay paired.
    bool began = canvas->Begin(&target_);
    ok_ = began && target_.painter && target_.image;
    if (!ok_) {
      if (began) canvas->End();
      return;
    }
    QPainter* p = target_.painter;
    // For example, an extent (10, 10, 20, 20) inside a clip (0, 0, 100, 100) takes the light path;
    // an extent reaching x = 105 saves the whole painter state and clips.
    light_ = extent && ToQRect(target_.clip).contains(*extent);
    if (light_) {
      antialiased_ = p->testRenderHint(QPainter::Antialiasing);
      mode_ = p->compositionMode();
    } else {
      p->save();
    }
    // Every drawing is aliased and source-over, whatever the painter held before, so one-pixel
    // lines and edges land on whole pixels.
    p->setRenderHint(QPainter::Antialiasing, false);
    // The origin maps canvas coordinates onto the image. The clip is in canvas coordinates, which
    // is why it is set after translating.
    if (target_.origin_x || target_.origin_y) p->translate(target_.origin_x, target_.origin_y);
    if (!light_) p->setClipRect(ToQRect(target_.clip), Qt::IntersectClip);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  ~Scope() {
    if (!ok_) return;
    QPainter* p = target_.painter;
    // Undone in reverse order: first the translation, then the saved mode and hint (or a full
    // restore), and End only once the painter is back in its state.
    if (light_) {
      if (target_.origin_x || target_.origin_y) p->translate(-target_.origin_x, -target_.origin_y);
      p->setCompositionMode(mode_);
      p->setRenderHint(QPainter::Antialiasing, antialiased_);
    } else {
      p->restore();
    }
    canvas_->End();
  }
  explicit operator bool() const { return ok_; }
  QPainter* operator->() { return target_.painter; }
  QPainter* painter() { return target_.painter; }
  const Target& target() const { return target_; }
  // The image pixel of canvas point x, y, when it is inside the clip and the image.
  QRgb* At(int x, int y) {
    if (!target_.clip.Contains(x, y)) return nullptr;
    // The clip is checked in canvas coordinates and the image bounds after adding the origin; an
    // origin of (4, 2) maps canvas (0, 0) to image pixel (4, 2).
    int ix = x + target_.origin_x, iy = y + target_.origin_y;
    QImage* img = target_.image;
    if (ix < 0 || iy < 0 || ix >= img->width() || iy >= img->height()) return nullptr;
    return reinterpret_cast<QRgb*>(img->scanLine(iy)) + ix;
  }

 private:
  TCanvas* canvas_;
  Target target_;
  bool ok_ = false;
  bool light_ = false;
  bool antialiased_ = false;
  QPainter::CompositionMode mode_ = QPainter::CompositionMode_SourceOver;
};

// The canvas font as Qt measures it, for the font's name, height and style; with the widths
// of the texts measured in it (a page of tabs measures the same captions on every paint).
struct TCanvas::Measure {
  // Keeps the name, height and style so that Fits can tell whether the canvas font still matches.
  // Colour is left out because it does not change measurements.
  explicit Measure(const TFont& f)
      : name(f.Name()), height(f.Height()), style(f.Style()), font(f.ToQFont()), metrics(font) {}
  bool Fits(const TFont& f) const { return f.Name() == name && f.Height() == height && f.Style() == style; }
  static constexpr std::size_t kWidths = 64;
  static constexpr std::size_t kLongestKept = 256;  // longer texts are measured every time
  std::string name;
  int height;
  TFontStyles style;
  QFont font;
  QFontMetrics metrics;
  std::unordered_map<std::string, int> widths;
};

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

TCanvas::Measure& TCanvas::Measured() {
  // Rebuilt whole, including its widths, whenever the font's name, height or style differs from
  // the measured one.
  if (!measure_ || !measure_->Fits(font_)) measure_ = std::make_unique<Measure>(font_);
  return *measure_;
}

// Returns the cached width of a text seen before under the same font. New texts of up to 256 bytes
// are stored, and the 65th distinct text empties the table before it is added.
int TCanvas::MeasuredWidth(const std::string& text) {
  Measure& m = Measured();
  auto it = m.widths.find(text);
  if (it != m.widths.end()) return it->second;
  int width = m.metrics.horizontalAdvance(Q(text));
  if (text.size() <= Measure::kLongestKept) {
    if (m.widths.size() >= Measure::kWidths) m.widths.clear();
    m.widths.emplace(text, width);
  }
  return width;
}

void TCanvas::MoveTo(int x, int y) { pen_pos_ = TPoint{x, y}; }

void TCanvas::LineTo(int x, int y) {
  // The pen position moves to the end point even when nothing is drawn (clear pen or failed
  // Scope), so the next LineTo starts there.
  TPoint from = pen_pos_;
  pen_pos_ = TPoint{x, y};
  if (pen_.Style() == psClear) return;
  Scope s(this);
  if (!s) return;
  QColor color = ToQColor(pen_.Color());
  // Wide or patterned pens are drawn by QPainter; only the solid one-pixel line is traced by hand
  // below.
  if (pen_.Width() > 1 || pen_.Style() != psSolid) {
    QPen qp(color, pen_.Width());
    qp.setStyle(pen_.Style() == psDash         ? Qt::DashLine
                : pen_.Style() == psDot        ? Qt::DotLine
                : pen_.Style() == psDashDot    ? Qt::DashDotLine
                : pen_.Style() == psDashDotDot ? Qt::DashDotDotLine
                                               : Qt::SolidLine);
    s->setPen(qp);
    s->drawLine(from.X, from.Y, x, y);
    return;
  }
  // A one-pixel line, every pixel from the start up to the end point, which stays out.
  int dx = std::abs(x - from.X), dy = -std::abs(y - from.Y);
  int sx = from.X < x ? 1 : -1, sy = from.Y < y ? 1 : -1;
  int err = dx + dy;
  int cx = from.X, cy = from.Y;
  QPolygon points;
  while (cx != x || cy != y) {
    points << QPoint(cx, cy);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      cx += sx;
    }
    if (e2 <= dx) {
      err += dx;
      cy += sy;
    }
  }
  s->setPen(QPen(color, 1));
  s->drawPoints(points);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Scope s(this);
  if (!s) return;
  // Corners are normalised, and a zero-width or zero-height rectangle draws nothing. The fill
  // covers x1 to x2 - 1, so x2 and y2 stay outside.
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  if (brush_.Style() != bsClear) s->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(brush_.Color()));
  if (pen_.Style() == psClear) return;
  s->setBrush(Qt::NoBrush);
  // Each pass of the loop below outlines one frame a pixel further in. Rectangle(0, 0, 10, 10)
  // with width 2 outlines (0,0)-(9,9), then (1,1)-(8,8). It stops before a frame would have no
  // inside.
  s->setPen(QPen(ToQColor(pen_.Color()), 1));
  // The edge on the rectangle's outermost pixels (a wider pen grows inwards).
  for (int i = 0; i < pen_.Width() && x1 + i < x2 - 1 - i && y1 + i < y2 - 1 - i; ++i)
    s->drawRect(QRect(x1 + i, y1 + i, x2 - x1 - 1 - 2 * i, y2 - y1 - 1 - 2 * i));
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Scope s(this);
  if (!s) return;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  s->setBrush(brush_.Style() == bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush_.Color())));
  s->setPen(pen_.Style() == psClear ? QPen(Qt::NoPen) : QPen(ToQColor(pen_.Color()), pen_.Width()));
  // The box shrinks by one pixel so the right and bottom edges stay outside, as in Rectangle.
  // Unlike Rectangle, the pen width goes to Qt, so a wide pen straddles the outline.
  s->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::FillRect(const TRect& r) {
  if (brush_.Style() == bsClear) return;
  // With an own image, the brush colour is written straight into the pixels; otherwise a painter
  // fills the rectangle.
  if (QImage* image = OwnImage()) return FillPixels(*image, ToQRect(r), Rgb(brush_.Color()));
  Scope s(this);
  if (s) s->fillRect(ToQRect(r), ToQColor(brush_.Color()));
}

void TCanvas::FrameRect(const TRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  Scope s(this);
  if (!s) return;
  QColor c = ToQColor(brush_.Color());
  // The frame is four one-pixel strips in the brush colour, not the pen colour, on the inside
  // edges: Left, Right - 1, Top and Bottom - 1.
  s->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  s->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  s->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  s->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  int width = MeasuredWidth(text);
  // The pen position moves past the text by its measured width even if drawing then fails. The
  // background box is exactly that width by one line height.
  pen_pos_ = TPoint{x + width, y};
  Scope s(this);
  if (!s) return;
  const Measure& m = Measured();
  QString q = Q(text);
  QRect box(x, y, width, m.metrics.height());
  if (brush_.Style() != bsClear) s->fillRect(box, ToQColor(brush_.Color()));
  s->setFont(m.font);
  s->setPen(ToQColor(font_.Color()));
  s->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, q);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  Scope s(this);
  if (!s) return;
  // Clips to r on top of the canvas clip, so text drawn at x, y that runs past r is cut off.
  s->setClipRect(ToQRect(r), Qt::IntersectClip);
  if (brush_.Style() != bsClear) s->fillRect(ToQRect(r), ToQColor(brush_.Color()));
  const Measure& m = Measured();
  const QFont& f = m.font;
  const QFontMetrics& fm = m.metrics;
  QString q = Q(text);
  s->setFont(f);
  s->setPen(ToQColor(font_.Color()));
  s->drawText(QRect(x, y, fm.horizontalAdvance(q), fm.height()),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, q);
}

int TCanvas::TextWidth(const std::string& text) { return MeasuredWidth(text); }

// Gives one line's height for the current font; the text itself is not looked at.
int TCanvas::TextHeight(const std::string&) { return Measured().metrics.height(); }

int TCanvas::DrawText(const std::string& text, TRect& r, unsigned format) {
  return DrawQText(Q(text), r, format);
}

int TCanvas::DrawText(const std::wstring& text, TRect& r, unsigned format) {
  return DrawQText(QString::fromStdWString(text), r, format);
}

int TCanvas::DrawQText(const QString& q, TRect& r, unsigned format) {
  const Measure& m = Measured();
  const QFont& f = m.font;
  const QFontMetrics& fm = m.metrics;
  // '&' marks a mnemonic unless DT_NOPREFIX is set.
  int flags = (format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    // Vertical alignment applies only to single lines. DT_BOTTOM wins over DT_VCENTER here, and
    // DT_RIGHT wins over DT_CENTER below.
    flags |= (format & DT_BOTTOM) ? Qt::AlignBottom : (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  flags |= (format & DT_RIGHT) ? Qt::AlignRight : (format & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
  QRect area = ToQRect(r);
  if (format & DT_SINGLELINE) {
    // A single-line DT_CALCRECT is answered from the advance alone, with prefixes removed, so
    // "&Open" is measured as "Open".
    int width = q.isEmpty() ? 0 : fm.horizontalAdvance((format & DT_NOPREFIX) ? q : WithoutPrefixes(q));
    int height = q.isEmpty() ? 0 : fm.height();
    if (format & DT_CALCRECT) {
      r.Right = r.Left + width;
      r.Bottom = r.Top + height;
      return height;
    }
  }
  // The lines' extent: word breaks within the rectangle's width, else as they come.
  QRect bound = fm.boundingRect(
      QRect(r.Left, r.Top, (format & DT_WORDBREAK) ? std::max(1, r.Width()) : 1 << 20, 1 << 20),
      (flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignBottom | Qt::AlignVCenter)) | Qt::AlignLeft |
          Qt::AlignTop,
      q);
  // Alignment is stripped for measuring, so bound is the text's own size. Without DT_WORDBREAK the
  // box is 1 << 20 wide, so only the text's own line breaks split it.
  int height = q.isEmpty() ? 0 : bound.height();
  // DT_CALCRECT only sets r's right and bottom and draws nothing; empty text gives a zero-sized
  // rectangle.
  if (format & DT_CALCRECT) {
    r.Right = r.Left + (q.isEmpty() ? 0 : bound.width());
    r.Bottom = r.Top + height;
    return height;
  }
  Scope s(this);
  if (!s) return height;
  s->setFont(f);
  // The brush fills only the box the text takes inside area, not the whole area.
  if (brush_.Style() != bsClear) s->fillRect(s->boundingRect(area, flags, q), ToQColor(brush_.Color()));
  s->setPen(ToQColor(font_.Color()));
  s->drawText(area, flags, q);
  // Returns the measured height, also when drawing could not begin.
  return height;
}

void TCanvas::Blit(const TRect& dest, const QImage& source) {
  // The copy mode is checked first, so an unknown mode throws even for an empty source.
  if (!KnownCopyMode(copy_mode_)) throw EInvalidOperation("Copy mode not supported");
  if (source.isNull() || dest.Width() == 0 || dest.Height() == 0) return;
  QImage src = source.convertToFormat(QImage::Format_RGB32);  // the same image when it is RGB32
  // Scaled to dest's absolute size by nearest pixel: a 10x10 bitmap into a dest 20 wide and -10
  // high becomes 20x10, flipped top to bottom.
  int w = std::abs(dest.Width()), h = std::abs(dest.Height());
  if (src.width() != w || src.height() != h)
    src = src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // A negative width or height mirrors, as a stretching copy does.
  if (dest.Width() < 0 || dest.Height() < 0) src = src.mirrored(dest.Width() < 0, dest.Height() < 0);
  // The top-left corner is the lesser of each pair, so a reversed rectangle lands on the same
  // pixels as a normal one.
  int left = std::min(dest.Left, dest.Right), top = std::min(dest.Top, dest.Bottom);
  if (QImage* image = OwnImage()) return CopyPixels(*image, left, top, src, copy_mode_);
  QRect extent(left, top, w, h);
  // Only cmSrcCopy tells Scope its extent, so only it can take the light path.
  Scope s(this, copy_mode_ == cmSrcCopy ? &extent : nullptr);
  if (!s) return;
  if (copy_mode_ == cmSrcCopy) {
    // Source composition replaces destination pixels outright instead of blending them.
    s->setCompositionMode(QPainter::CompositionMode_Source);
    s->drawImage(QPoint(left, top), src);
    return;
  }
  // Combining modes read and write each destination pixel through At, which skips pixels outside
  // the clip or the image.
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < w; ++x)
      if (QRgb* d = s.At(left + x, top + y)) *d = Combine(copy_mode_, line[x], *d);
  }
}

void TCanvas::Draw(int x, int y, const TBitmap* bitmap) {
  // A null or empty bitmap draws nothing; otherwise the bitmap is drawn at its own size.
  if (!bitmap || bitmap->Empty()) return;
  Blit(Bounds(x, y, bitmap->Width(), bitmap->Height()), bitmap->Image());
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) return;
  Blit(r, bitmap->Image());
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
  if (!source) return;
  // The mode is checked before grabbing, so an unsupported mode throws without reading the source.
  // Blit then scales the part to dest.
  if (!KnownCopyMode(copy_mode_)) throw EInvalidOperation("Copy mode not supported");
  QImage part = source->Grab(src);
  if (part.isNull()) return;
  Blit(dest, part);
}

QImage TCanvas::Grab(const TRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return QImage();
  // Outside the source counts as black, as a copy from beyond a bitmap's edge gives.
  if (const QImage* image = OwnImage()) {
    // A request for the whole image returns the image itself, shared by Qt until either side
    // writes.
    if (r.Left == 0 && r.Top == 0 && r.Width() == image->width() && r.Height() == image->height())
      return *image;
    QImage out(r.Width(), r.Height(), QImage::Format_RGB32);
    out.fill(Qt::black);
    // Placing the image at (-Left, -Top) puts its pixel (Left, Top) at out's (0,0); r = (-2, -2,
    // 5, 5) leaves out's first two rows and columns black.
    CopyPixels(out, -r.Left, -r.Top, *image, cmSrcCopy);
    return out;
  }
  Scope s(this);
  if (!s) return QImage();
  QImage out(r.Width(), r.Height(), QImage::Format_RGB32);
  out.fill(Qt::black);
  // Each pixel read through At is made opaque; pixels outside the clip or image stay black.
  for (int y = 0; y < r.Height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < r.Width(); ++x)
      if (QRgb* p = s.At(r.Left + x, r.Top + y)) line[x] = *p | 0xFF000000u;
  }
  return out;
}

TColor TCanvas::Pixel(int x, int y) {
  Scope s(this);
  // Returns -1 when the canvas cannot begin, or when the point is outside the clip or the image.
  if (!s) return -1;
  QRgb* p = s.At(x, y);
  if (!p) return -1;
  return FromQColor(QColor(*p));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  Scope s(this);
  if (!s) return;
  // Points outside the clip or the image are ignored.
  if (QRgb* p = s.At(x, y)) *p = Rgb(color);
}

TRect TCanvas::ClipRect() {
  // Opens a Scope only to read the target's clip; gives an empty TRect when the canvas cannot
  // begin.
  Scope s(this);
  if (!s) return TRect{};
  return s.target().clip;
}

// Bitmaps.

class BitmapCanvas : public TCanvas {
 public:
  explicit BitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}

 protected:
  bool Begin(Target* t) override {
    // A bitmap without pixels refuses to begin, so every Scope-based drawing on it does nothing.
    // The clip is the whole bitmap.
    if (bitmap_->image_.isNull()) return false;
    painter_.begin(&bitmap_->image_);
    t->painter = &painter_;
    t->image = &bitmap_->image_;
    t->clip = Bounds(0, 0, bitmap_->Width(), bitmap_->Height());
    return true;
  }
  void End() override {
    if (painter_.isActive()) painter_.end();
  }
  // Gives FillRect, Blit and Grab the bitmap's own pixels for their direct paths.
  QImage* OwnImage() override { return bitmap_->image_.isNull() ? nullptr : &bitmap_->image_; }

 private:
  TBitmap* bitmap_;
  QPainter painter_;
};

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

TCanvas* TBitmap::Canvas() {
  // Made on the first call and kept for the bitmap's lifetime.
  if (!canvas_) canvas_ = std::make_unique<BitmapCanvas>(this);
  return canvas_.get();
}

void TBitmap::SetSize(int width, int height) {
  // Negative sizes throw, and a zero dimension drops the pixels. Otherwise a new black image
  // receives the old pixels at its top-left, so growing keeps the picture and shrinking crops it.
  if (width < 0 || height < 0) throw EInvalidOperation("Invalid bitmap size");
  if (width == Width() && height == Height()) return;
  if (width == 0 || height == 0) {
    image_ = QImage();
  } else {
    QImage fresh(width, height, QImage::Format_RGB32);
    // Qt yields a null image when it cannot allocate one; that becomes an exception here.
    if (fresh.isNull())
      throw EInvalidOperation("Bitmap too large: " + std::to_string(width) + " x " + std::to_string(height));
    fresh.fill(Qt::black);
    if (!image_.isNull()) {
      QPainter p(&fresh);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, image_);
    }
    image_ = fresh;
  }
  if (OnChange) OnChange();
}

void TBitmap::SetImage(const QImage& image) {
  // Every format is stored as RGB32, the only layout that Rows, FillPixels and CopyPixels expect.
  image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
  if (OnChange) OnChange();
}

void TBitmap::Assign(const TBitmap& other) {
  if (&other == this) return;
  // copy() gives pixels of its own, so drawing on either bitmap later does not reach the other.
  SetImage(other.image_.copy());
}

void TBitmap::LoadFromFile(const std::string& path) {
  auto cannot = [&](const std::string& why) {
    return EFOpenError("Cannot open file \"" + path + "\": " + why);
  };
  // Empty names and names with an embedded NUL are refused before the filesystem is touched.
  if (path.empty() || path.find('\0') != std::string::npos) throw cannot("not a file name");
  std::error_code ec;
  std::filesystem::path p(path);
  // Error-code overloads keep filesystem failures as EFOpenError instead of letting filesystem
  // errors escape.
  if (!std::filesystem::is_regular_file(p, ec)) throw cannot("no such file");
  auto size = std::filesystem::file_size(p, ec);
  if (ec) throw cannot(ec.message());
  if (static_cast<long long>(size) > kMaxFileBytes) throw cannot("larger than a picture can be");
  std::string data;
  base::FileResult r = base::ReadFile(path, &data);
  if (!r) throw cannot(r.message);
  // The header's promise of the whole file's length: a cut-off bitmap is refused, not shown
  // half-drawn.
  if (data.size() < 14 || data[0] != 'B' || data[1] != 'M')
    throw EInvalidGraphic("Bitmap image is not valid: " + path);
  // Reads a little-endian length from bytes 2-5 and the pixel offset from bytes 10-13. A 1000-byte
  // file that declares 1200, or whose pixels start at byte 1000, is refused; a declared length of
  // 0 is not checked.
  std::uint32_t declared = static_cast<std::uint8_t>(data[2]) | (static_cast<std::uint8_t>(data[3]) << 8) |
                           (static_cast<std::uint8_t>(data[4]) << 16) |
                           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[5])) << 24);
  std::uint32_t pixels_at = static_cast<std::uint8_t>(data[10]) | (static_cast<std::uint8_t>(data[11]) << 8) |
                            (static_cast<std::uint8_t>(data[12]) << 16) |
                            (static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[13])) << 24);
  if ((declared != 0 && declared > data.size()) || pixels_at >= data.size())
    throw EInvalidGraphic("Bitmap image is cut off: " + path);
  QImage image;
  // Qt decodes the bytes as BMP whatever the file is named.
  if (!image.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()),
                          "BMP") ||
      image.isNull())
    throw EInvalidGraphic("Bitmap image is not valid: " + path);
  SetImage(image);
}

void TPicture::LoadFromFile(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos)
    throw EFOpenError("Cannot open file \"" + path + "\": not a file name");
  // The extension runs from the last '.' after the last '/' and is compared case-insensitively.
  // "a/pic.BMP" passes; "a.d/pic" has no extension and throws EInvalidGraphic.
  std::string ext;
  std::size_t dot = path.find_last_of('.');
  std::size_t slash = path.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot);
  std::string lower = ext;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != ".bmp") throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  bitmap_.LoadFromFile(path);
}

}  // namespace corvane::vcl

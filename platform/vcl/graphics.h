// Drawing: colours, fonts, pens and brushes, the canvas that draws with them, bitmaps and
// pictures. A canvas draws on Qt's raster images with Win32's rules: a rectangle's right
// and bottom edges lie outside it, a line stops short of its end point, and a copy between
// canvases honours the copy mode (SRCCOPY, SRCAND, SRCPAINT, SRCERASE). Texts are 8-bit
// (Windows-1252).
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/sysutils.h"

class QFont;
class QPainter;
class QString;

namespace corvane::vcl {

// A colour: red in the low byte, green in the second, blue in the third (a Win32
// COLORREF), or a system colour (0x80000000 + its index).
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clActiveCaption = static_cast<TColor>(0x80000002u);
constexpr TColor clWindow = static_cast<TColor>(0x80000005u);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
constexpr TColor clCaptionText = static_cast<TColor>(0x80000009u);
constexpr TColor clHighlight = static_cast<TColor>(0x8000000Du);
constexpr TColor clHighlightText = static_cast<TColor>(0x8000000Eu);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);
constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010u);
constexpr TColor clGrayText = static_cast<TColor>(0x80000011u);
constexpr TColor clBtnText = static_cast<TColor>(0x80000012u);
constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014u);
constexpr TColor clInfoText = static_cast<TColor>(0x80000017u);
constexpr TColor clInfoBk = static_cast<TColor>(0x80000018u);

// The plain colour of a system colour (the classic grey scheme); a plain colour as it is.
TColor ColorToRGB(TColor color);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// Size is in points, Height in pixels (negative: the height of the characters without
// their leading), at 96 pixels to the inch; setting one sets the other.
class TFont {
 public:
  TFont();  // "MS Sans Serif", 8 points, clWindowText
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  int Size() const;
  void SetSize(int points);
  int Height() const { return height_; }
  void SetHeight(int pixels);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  void Assign(const TFont& other);
  // Made once for the name, height and style, and kept until one of them changes.
  QFont ToQFont() const;
  // Called after every change.
  std::function<void()> OnChange;

 private:
  void Changed();
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_;
  mutable std::shared_ptr<const QFont> qfont_;  // shared by copies: it never changes
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
class TPen {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  int Width() const { return width_; }
  void SetWidth(int width) { width_ = width < 1 ? 1 : width; }
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style) { style_ = style; }
  void Assign(const TPen& o) { *this = o; }

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
};

enum TBrushStyle { bsSolid, bsClear };
class TBrush {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style) { style_ = style; }
  void Assign(const TBrush& o) { *this = o; }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// How a copy combines the source with what is there (Win32 raster operations).
using TCopyMode = std::uint32_t;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;   // source
constexpr TCopyMode cmSrcAnd = 0x008800C6;    // source AND destination
constexpr TCopyMode cmSrcPaint = 0x00EE0086;  // source OR destination
constexpr TCopyMode cmSrcErase = 0x00440328;  // source AND NOT destination

// DrawText formats.
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;  // with DT_SINGLELINE only, as on Win32
constexpr unsigned DT_BOTTOM = 0x0008;   // with DT_SINGLELINE only
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;

class TBitmap;

class TCanvas {
 public:
  TCanvas();
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  TFont* Font() { return &font_; }
  TCopyMode CopyMode() const { return copy_mode_; }
  void SetCopyMode(TCopyMode mode) { copy_mode_ = mode; }
  TPoint PenPos() const { return pen_pos_; }
  void SetPenPos(TPoint p) { pen_pos_ = p; }

  void MoveTo(int x, int y);
  // A line with the pen from the pen position to x, y, without the end point.
  void LineTo(int x, int y);
  // Inside filled with the brush, edge drawn with the pen, right and bottom outside.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& r);   // the brush
  void FrameRect(const TRect& r);  // a one-pixel frame in the brush's colour
  // The text with its top left at x, y in the font, on the brush's colour unless the
  // brush is clear; the pen position moves to its end.
  void TextOut(int x, int y, const std::string& text);
  // As TextOut, clipped to r, and r filled with the brush first unless it is clear.
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  // Win32's DrawText: the text laid out in r by format; with DT_CALCRECT nothing is drawn
  // and r's right and bottom are fitted to the text. Returns the text's height. A '&'
  // marks the next character (underlined; "&&" is one '&') unless DT_NOPREFIX.
  int DrawText(const std::string& text, TRect& r, unsigned format);
  // The same for a text that is not 8-bit (a locale's names: any script, as DrawTextW takes).
  int DrawText(const std::wstring& text, TRect& r, unsigned format);
  // The bitmap at x, y (stretched into r) through the copy mode.
  void Draw(int x, int y, const TBitmap* bitmap);
  void StretchDraw(const TRect& r, const TBitmap* bitmap);
  // source's rectangle src into dest (stretched when the sizes differ), through the copy
  // mode. An unknown copy mode raises EInvalidOperation.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& src);
  // The colour at x, y; -1 outside the canvas (as Win32's CLR_INVALID).
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);
  // What a drawing can reach now (the paint area while a control paints).
  TRect ClipRect();

  // A copy of a rectangle of what the canvas shows (for copies to other canvases).
  QImage Grab(const TRect& r);

 protected:
  // Where the canvas draws now: a painter begun on image, the canvas's origin in the
  // image, and the part of the canvas that may be drawn (canvas coordinates).
  struct Target {
    QPainter* painter = nullptr;
    QImage* image = nullptr;
    int origin_x = 0;
    int origin_y = 0;
    TRect clip;
  };
  // False when there is nothing to draw on now; End follows every successful Begin.
  virtual bool Begin(Target* target) = 0;
  virtual void End() = 0;
  // The image the canvas alone draws on (a bitmap's), canvas point x, y at its pixel x, y
  // and all of it drawable: fills and copies then go to its pixels without a painter.
  // Null where drawings go through a painter.
  virtual QImage* OwnImage() { return nullptr; }

 private:
  class Scope;
  struct Measure;
  void Blit(const TRect& dest, const QImage& source);
  // The font's Qt font and metrics, and a text's width in it (kept for repeats).
  Measure& Measured();
  int MeasuredWidth(const std::string& text);
  int DrawQText(const QString& text, TRect& r, unsigned format);

  TPen pen_;
  TBrush brush_;
  TFont font_;
  TCopyMode copy_mode_ = cmSrcCopy;
  TPoint pen_pos_;
  std::unique_ptr<Measure> measure_;
};

// A picture in memory of Width x Height pixels, drawn through its canvas. A new bitmap is
// empty (0 x 0); a bigger size keeps the old pixels at the top left and adds black ones.
class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  void SetWidth(int width) { SetSize(width, Height()); }
  void SetHeight(int height) { SetSize(Width(), height); }
  // Raises EInvalidOperation for a negative size or one too big to hold.
  void SetSize(int width, int height);
  bool Empty() const { return image_.isNull(); }
  TCanvas* Canvas();
  void Assign(const TBitmap& other);
  // Reads a Windows bitmap (.bmp) file. Raises EFOpenError when the file cannot be read
  // (missing, a folder, a NUL in the name, larger than kMaxFileBytes) and EInvalidGraphic
  // when it is not a bitmap or is cut off; the bitmap then stays as it was.
  void LoadFromFile(const std::string& path);
  static constexpr long long kMaxFileBytes = 64ll << 20;

  const QImage& Image() const { return image_; }
  void SetImage(const QImage& image);
  // Called after every change of the size or the picture (not after drawing).
  std::function<void()> OnChange;

 private:
  friend class BitmapCanvas;
  QImage image_;  // RGB32
  std::unique_ptr<TCanvas> canvas_;
};

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// A picture of a control (an image's, a button's glyph): a bitmap.
class TPicture {
 public:
  TBitmap* Bitmap() { return &bitmap_; }
  const TBitmap* Bitmap() const { return &bitmap_; }
  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }
  // By the file's extension: ".bmp" (any case) is a bitmap; any other raises
  // EInvalidGraphic. Errors as TBitmap::LoadFromFile.
  void LoadFromFile(const std::string& path);
  void Assign(const TPicture& other) { bitmap_.Assign(other.bitmap_); }
  std::function<void()>& OnChange() { return bitmap_.OnChange; }

 private:
  TBitmap bitmap_;
};

// The Qt colour of a colour (system colours resolved).
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

}  // namespace corvane::vcl

#include "platform/vcl/graphics.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/base/files.h"
#include "platform/testmain/test_env.h"
#include "platform/text/cp1252.h"

namespace corvane::vcl {
namespace {

// A bitmap of the given size filled with one colour.
struct Sheet {
  explicit Sheet(int w = 10, int h = 10, TColor fill = clWhite) {
    bmp.SetSize(w, h);
    c = bmp.Canvas();
    c->Brush()->SetColor(fill);
    c->FillRect(Rect(0, 0, w, h));
  }
  // The pixels of row y from x0 to x1 (inclusive) as one text: '.' for the fill,
  // otherwise the first letter of the colour's name.
  std::string Row(int y, int x0, int x1) {
    std::string out;
    for (int x = x0; x <= x1; ++x) out += Name(c->Pixel(x, y));
    return out;
  }
  static char Name(TColor p) {
    switch (p) {
      case clWhite: return '.';
      case clRed: return 'r';
      case clBlue: return 'b';
      case clLime: return 'g';
      case clBlack: return 'k';
      case -1: return '!';
      default: return '?';
    }
  }
  TBitmap bmp;
  TCanvas* c = nullptr;
};

TEST(Canvas, RectanglesAndLinesKeepOutTheirRightBottomAndEndPixels) {
  Sheet s;
  s.c->Brush()->SetColor(clRed);
  s.c->FillRect(Rect(2, 1, 5, 2));
  EXPECT_EQ(s.Row(1, 0, 6), "..rrr..");

  s.c->Pen()->SetColor(clBlue);
  s.c->Brush()->SetColor(clLime);
  s.c->Rectangle(1, 3, 6, 6);
  EXPECT_EQ(s.Row(3, 0, 6), ".bbbbb.");
  EXPECT_EQ(s.Row(4, 0, 6), ".bgggb.");
  EXPECT_EQ(s.Row(5, 0, 6), ".bbbbb.");
  EXPECT_EQ(s.Row(6, 0, 6), ".......");

  s.c->Brush()->SetColor(clBlack);
  s.c->FrameRect(Rect(7, 3, 10, 6));
  EXPECT_EQ(s.Row(4, 7, 9), "k.k");
  EXPECT_EQ(s.Row(5, 7, 9), "kkk");

  Sheet l;
  l.c->Pen()->SetColor(clRed);
  l.c->MoveTo(0, 0);
  l.c->LineTo(5, 0);
  l.c->LineTo(5, 3);  // down from the previous end, which this line now draws
  EXPECT_EQ(l.Row(0, 0, 6), "rrrrrr.");
  EXPECT_EQ(l.Row(2, 5, 5), "r");
  EXPECT_EQ(l.Row(3, 5, 5), ".");
  l.c->MoveTo(0, 5);
  l.c->LineTo(3, 8);  // a diagonal stops short as well
  EXPECT_EQ(l.Row(5, 0, 3) + l.Row(6, 0, 3) + l.Row(7, 0, 3) + l.Row(8, 0, 3),
            "r..."
            ".r.."
            "..r."
            "....");
  EXPECT_EQ(l.c->PenPos(), (TPoint{3, 8}));
  l.c->Pen()->SetStyle(psClear);
  l.c->LineTo(9, 8);
  EXPECT_EQ(l.Row(8, 3, 9), ".......") << "a clear pen draws nothing but moves";
  EXPECT_EQ(l.c->PenPos(), (TPoint{9, 8}));
}

TEST(Canvas, CopiesCombineSourceAndDestinationByTheCopyMode) {
  struct Case {
    TCopyMode mode;
    TColor src, dst, expected;
  } cases[] = {
      {cmSrcCopy, 0x123456, 0xABCDEF, 0x123456},
      {cmSrcAnd, 0x0F0FF0, 0xFF00FF, 0x0F00F0},
      {cmSrcPaint, 0x0F0FF0, 0xF00000, 0xFF0FF0},
      {cmSrcErase, 0xFFFFFF, 0x0F0F0F, 0xF0F0F0},  // source AND NOT destination
      {cmSrcErase, clBlack, clWhite, clBlack},
  };
  for (const auto& c : cases) {
    Sheet src(2, 2, c.src), dst(4, 4, c.dst);
    dst.c->SetCopyMode(c.mode);
    dst.c->CopyRect(Rect(1, 1, 3, 3), src.c, Rect(0, 0, 2, 2));
    EXPECT_EQ(dst.c->Pixel(1, 1), c.expected) << std::hex << c.mode;
    EXPECT_EQ(dst.c->Pixel(2, 2), c.expected);
    EXPECT_EQ(dst.c->Pixel(0, 0), c.dst) << "outside the destination rectangle";
    EXPECT_EQ(dst.c->Pixel(3, 3), c.dst);
  }
  // Stretched, and drawn as a bitmap; a copy from beyond the source is black.
  Sheet src(2, 1, clRed), dst(6, 3);
  src.c->SetPixel(1, 0, clBlue);
  dst.c->CopyRect(Rect(0, 0, 4, 1), src.c, Rect(0, 0, 2, 1));
  EXPECT_EQ(dst.Row(0, 0, 4), "rrbb.");
  dst.c->Draw(4, 1, &src.bmp);
  EXPECT_EQ(dst.Row(1, 3, 5), ".rb");
  dst.c->CopyRect(Rect(0, 2, 3, 3), src.c, Rect(1, 0, 4, 1));
  EXPECT_EQ(dst.Row(2, 0, 3), "bkk.");
  dst.c->SetCopyMode(0x00330008);  // not a mode the canvas knows
  EXPECT_THROW(dst.c->CopyRect(Rect(0, 0, 1, 1), src.c, Rect(0, 0, 1, 1)), EInvalidOperation);
  EXPECT_EQ(dst.Row(0, 0, 0), "r");
}

TEST(Canvas, FillsAndCopiesOnABitmapStayOnItAndLeaveCopiesOfItsPictureAlone) {
  // Fills reaching over every edge, and the whole bitmap: only the part on it is drawn.
  struct Fill {
    TRect r;
    std::vector<std::string> rows;  // rows 0 to 3, columns 0 to 4
  } fills[] = {
      {Rect(-3, -2, 2, 1), {"rr...", ".....", ".....", "....."}},
      {Rect(3, 2, 9, 9), {".....", ".....", "...rr", "...rr"}},
      {Rect(1, 1, 3, 3), {".....", ".rr..", ".rr..", "....."}},
      {Rect(-1, -1, 6, 5), {"rrrrr", "rrrrr", "rrrrr", "rrrrr"}},
      {Rect(3, 1, 1, 3), {".....", ".....", ".....", "....."}},  // turned round: nothing
      {Rect(5, 0, 9, 4), {".....", ".....", ".....", "....."}},  // beside the bitmap
  };
  for (const Fill& f : fills) {
    Sheet s(5, 4);
    QImage before = s.bmp.Image();
    s.c->Brush()->SetColor(clRed);
    s.c->FillRect(f.r);
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(s.Row(y, 0, 4), f.rows[static_cast<std::size_t>(y)]) << f.r.Left << "," << f.r.Top;
    EXPECT_EQ(before.pixel(0, 0), qRgb(255, 255, 255))
        << "a copy of the picture taken before keeps its pixels";
    EXPECT_EQ(s.bmp.Image().pixel(4, 3) >> 24, 0xFFu) << "pixels stay opaque";
  }
  // Copies in every mode over the edges: a 3 x 2 source of red and blue columns.
  Sheet src(3, 2, clRed);
  src.c->Brush()->SetColor(clBlue);
  src.c->FillRect(Rect(1, 0, 2, 2));
  struct Copy {
    TCopyMode mode;
    int x, y;
    std::string row0, row1;  // columns 0 to 4
  } copies[] = {
      {cmSrcCopy, -1, 0, "br...", "br..."}, {cmSrcCopy, 3, 1, ".....", "...rb"},
      {cmSrcAnd, -2, -1, "r....", "....."},  // red AND white is red
      {cmSrcPaint, 0, 0, ".....", "....."},  // anything OR white is white
      {cmSrcErase, 2, 0, "..kkk", "..kkk"},  // source AND NOT white is black
  };
  for (const Copy& c : copies) {
    Sheet dst(5, 2);
    QImage before = dst.bmp.Image();
    dst.c->SetCopyMode(c.mode);
    dst.c->Draw(c.x, c.y, &src.bmp);
    SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(dst.Row(0, 0, 4), c.row0);
    EXPECT_EQ(dst.Row(1, 0, 4), c.row1);
    EXPECT_EQ(before.pixel(2, 0), qRgb(255, 255, 255));
  }
  // Grabbing the whole bitmap, a part, and beyond its edge (black there).
  QImage whole = src.c->Grab(Rect(0, 0, 3, 2)), beyond = src.c->Grab(Rect(2, 1, 4, 3));
  ASSERT_EQ(whole.size(), QSize(3, 2));
  EXPECT_EQ(whole.pixel(1, 1), qRgb(0, 0, 255));
  ASSERT_EQ(beyond.size(), QSize(2, 2));
  EXPECT_EQ(beyond.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(beyond.pixel(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(beyond.pixel(0, 1), qRgb(0, 0, 0));
  src.c->FillRect(Rect(0, 0, 3, 2));
  EXPECT_EQ(whole.pixel(1, 1), qRgb(0, 0, 255)) << "a grab keeps what it took";
}

TEST(Canvas, PixelsOutsideAndBitmapSizes) {
  Sheet s(3, 2, clRed);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {3, 0}, {0, 2}, {0, -5}}) {
    EXPECT_EQ(s.c->Pixel(x, y), -1);
    s.c->SetPixel(x, y, clBlue);  // ignored
  }
  s.bmp.SetSize(4, 3);  // grows: the old pixels stay, the new ones are black
  EXPECT_EQ(s.Row(0, 0, 3), "rrrk");
  EXPECT_EQ(s.Row(2, 0, 3), "kkkk");
  EXPECT_EQ(s.c->ClipRect(), Rect(0, 0, 4, 3));
  EXPECT_THROW(s.bmp.SetSize(-1, 3), EInvalidOperation);
  EXPECT_EQ(s.bmp.Width(), 4);
  s.bmp.SetSize(0, 3);
  EXPECT_TRUE(s.bmp.Empty());
  s.c->FillRect(Rect(0, 0, 2, 2));  // nothing to draw on: nothing happens
  EXPECT_EQ(s.c->Pixel(0, 0), -1);
}

TEST(Canvas, TextMeasuresAndDrawTextFitsItsRectangle) {
  Sheet s(200, 100);
  s.c->Font()->SetHeight(-13);
  int one_line = s.c->TextHeight("Ag");
  EXPECT_GT(one_line, 10);
  EXPECT_LT(s.c->TextWidth("OK"), s.c->TextWidth("OK OK OK"));
  TRect r = Rect(10, 10, 60, 10);
  int height = s.c->DrawText("Connecting To Tag Reader", r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(height, r.Height());
  EXPECT_GT(r.Height(), one_line) << "wrapped into several lines";
  EXPECT_LE(r.Width(), 60 + s.c->TextWidth("Connecting"));
  TRect single = Rect(10, 10, 20, 10);
  s.c->DrawText("&Auto Config", single, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(single.Height(), one_line);
  EXPECT_EQ(single.Width(), s.c->TextWidth("Auto Config")) << "the '&' only marks a letter";
  TRect empty = Rect(5, 5, 50, 50);
  EXPECT_EQ(s.c->DrawText("", empty, DT_CALCRECT), 0);
  EXPECT_EQ(empty, Rect(5, 5, 5, 5));
  // Drawn text on a solid brush fills its box; the pen position follows TextOut.
  s.c->Brush()->SetColor(clLime);
  s.c->TextOut(100, 50, "W");
  EXPECT_EQ(s.c->PenPos(), (TPoint{100 + s.c->TextWidth("W"), 50}));
  EXPECT_EQ(s.c->Pixel(100, 50), clLime);
}

TEST(Canvas, TextWidthsFollowEveryChangeOfTheFont) {
  // Each width as Qt measures the text in the canvas font as it is then; the steps change
  // the font between repeats of the same texts.
  Sheet s(20, 20);
  std::string long_text(3000, 'W');
  const std::string texts[] = {"", "W", "iiii", std::string("a\0b", 3), "\t\x01\x7f", "\xe9t\xe9", long_text};
  auto qt_width = [&](const std::string& t) {
    std::u16string u = text::ToUtf16(t);
    QString q = QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
    return QFontMetrics(s.c->Font()->ToQFont()).horizontalAdvance(q);
  };
  struct Step {
    const char* what;
    std::function<void(TFont&)> change;
  } steps[] = {
      {"default", [](TFont&) {}},
      {"bold", [](TFont& f) { f.SetStyle({fsBold}); }},
      {"higher", [](TFont& f) { f.SetHeight(-24); }},
      {"other name", [](TFont& f) { f.SetName("Courier New"); }},
      {"colour only", [](TFont& f) { f.SetColor(clRed); }},
      {"assigned back", [](TFont& f) { f.Assign(TFont()); }},
      {"bold again", [](TFont& f) { f.SetStyle({fsBold}); }},
  };
  std::vector<int> seen;
  for (const Step& step : steps) {
    step.change(*s.c->Font());
    SCOPED_TRACE(step.what);
    for (int round = 0; round < 2; ++round)
      for (const std::string& t : texts) EXPECT_EQ(s.c->TextWidth(t), qt_width(t)) << t.size() << " bytes";
    seen.push_back(s.c->TextWidth("iiii"));
  }
  EXPECT_NE(seen[0], seen[2]) << "the steps do change the widths";
  EXPECT_EQ(seen[0], seen[5]);
  // More texts than are kept: each still measures right.
  for (int i = 0; i < 200; ++i) {
    std::string t(static_cast<std::size_t>(i % 40), static_cast<char>('a' + i % 26));
    ASSERT_EQ(s.c->TextWidth(t), qt_width(t)) << i;
  }
}

TEST(Font, SizeAndHeightAreOneSettingAndChangesAreTold) {
  TFont f;
  int changes = 0;
  f.OnChange = [&] { ++changes; };
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Height(), -11);
  f.SetHeight(-13);
  EXPECT_EQ(f.Size(), 10);
  f.SetSize(24);
  EXPECT_EQ(f.Height(), -32);
  f.SetSize(24);  // the same: no change
  f.SetStyle({fsBold});
  f.SetName("Comic Sans MS");
  EXPECT_EQ(changes, 4);
  EXPECT_TRUE(f.ToQFont().bold());
  EXPECT_EQ(f.ToQFont().pixelSize(), 32);
  // The Qt font follows every later change, of the font and of its copies, on its own.
  TFont copy = f;
  copy.SetStyle({fsItalic});
  EXPECT_TRUE(f.ToQFont().bold());
  EXPECT_FALSE(f.ToQFont().italic());
  EXPECT_TRUE(copy.ToQFont().italic());
  EXPECT_FALSE(copy.ToQFont().bold());
  f.SetHeight(-9);
  f.SetName("Courier New");
  EXPECT_EQ(f.ToQFont().pixelSize(), 9);
  EXPECT_EQ(f.ToQFont().family(), QString("Courier New"));
  EXPECT_EQ(copy.ToQFont().pixelSize(), 32);
  f.Assign(copy);
  EXPECT_TRUE(f.ToQFont().italic());
  EXPECT_EQ(f.ToQFont().family(), QString("Comic Sans MS"));
  copy.SetHeight(-5);
  EXPECT_EQ(f.ToQFont().pixelSize(), 32) << "an assigned font is not changed with its source";
  // clang-format off
  struct Case {
    TColor color, rgb;
  } cases[] = {{clBtnFace, clSilver}, {clBtnShadow, clGray}, {clBtnHighlight, clWhite}, {clWindowText, clBlack},
               {clHighlight, clNavy},  {14603982, 14603982}};
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
}

class BitmapFiles : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(base::WriteFileAtomic(Path(name), bytes));
  }
  // A 3 x 2 bitmap file with a red pixel at 1, 0.
  static std::string Bmp() {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(1, 0, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes.toStdString();
  }
  std::string dir_ = corvane::testing::TestTempDir() + "/bitmaps";
};

TEST_F(BitmapFiles, ABitmapLoadsAndEveryBadFileIsRefusedLeavingThePicture) {
  Write("face.bmp", Bmp());
  TPicture picture;
  int changes = 0;
  picture.OnChange() = [&] { ++changes; };
  picture.LoadFromFile(Path("face.bmp"));
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Bitmap()->Canvas()->Pixel(1, 0), clRed);
  EXPECT_EQ(changes, 1);

  std::string bmp = Bmp();
  Write("cut.bmp", bmp.substr(0, bmp.size() - 5));
  Write("header.bmp", bmp.substr(0, 10));
  Write("png.bmp", "\x89PNG\r\n\x1a\n rest");
  Write("anim.gif", "GIF89a");
  base::MakeDirs(Path("folder.bmp"));
  {
    std::ofstream huge(Path("huge.bmp"), std::ios::binary);
    huge.seekp(TBitmap::kMaxFileBytes + 1);
    huge.put('\0');
  }
  struct Case {
    std::string path;
    // clang-format off
    bool open_error;  // else not a bitmap
  } cases[] = {
      {Path("missing.bmp"), true}, {Path("folder.bmp"), true},       {Path("huge.bmp"), true},
      {Path("face.bmp") + std::string("\0x", 2), true},              {"", true},
      {Path("cut.bmp"), false},    {Path("header.bmp"), false},      {Path("png.bmp"), false},
      {Path("anim.gif"), false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.open_error) {
      EXPECT_THROW(picture.LoadFromFile(c.path), EFOpenError);
    } else {
      EXPECT_THROW(picture.LoadFromFile(c.path), EInvalidGraphic);
    }
  }
  EXPECT_EQ(picture.Bitmap()->Canvas()->Pixel(1, 0), clRed) << "the picture is still the one loaded";
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace corvane::vcl

// The page control and its sheets on windows of the layer, image lists, the canvas on a
// borrowed device context and the pixel rows of bitmaps.
#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dib.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/gdi_qt.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl {
namespace {

using win32::testkit::Session;

// A page control that records its owner-drawn tabs and its page changes.
class Recorder : public TPageControl {
 public:
  using TPageControl::TPageControl;
  // One owner-draw request as received: the tab index, whether its state had ODS_SELECTED, and the
  // rectangle to draw in.
  struct Drawn {
    int tab;
    bool selected;
    TRect rect;
  };
  std::vector<Drawn> drawn;
  int changes = 0;
  // Returned by CanChange, so a test can refuse page changes.
  bool allow = true;
  void Dispatch(TMessage& m) override {
    // Owner-drawn tabs arrive as CN_DRAWITEM with a draw-item structure in LParam. Each is
    // recorded, and its rectangle is filled red through a canvas on the given device context.
    if (m.Msg == CN_DRAWITEM) {
      auto* d = reinterpret_cast<TDrawItemStruct*>(m.LParam);
      drawn.push_back({d->itemID, (d->itemState & ODS_SELECTED) != 0, d->rcItem});
      TDcCanvas c;
      c.SetHandle(d->hDC);
      c.Brush()->SetColor(clRed);
      c.FillRect(d->rcItem);
      // The message stops here, so the base Dispatch never sees CN_DRAWITEM.
      return;
    }
    TPageControl::Dispatch(m);
  }

 protected:
  bool CanChange() override { return allow; }
  void Change() override { ++changes; }
};

class PageControls : public ::testing::Test {
 protected:
  // The three sheets are owned by the form but placed on the page control. The form is shown and
  // the loop pumped so that every window exists before a test runs.
  void SetUp() override {
    app.CreateForm(form);
    form->SetClientSize(300, 200);
    pc = new Recorder(form);
    pc->SetParent(form);
    pc->SetBounds(10, 10, 280, 180);
    for (const char* caption : {"One", "Two", "Three"}) {
      auto* sheet = new TTabSheet(form);
      sheet->SetCaption(caption);
      sheet->SetPageControl(pc);
      sheets.push_back(sheet);
    }
    form->Show();
    s.Pump();
  }
  // Declared first, so the window session is built before the application and destroyed after it.
  Session s{win32::ScreenMode::kDesktop};
  TApplication app;
  TForm* form = nullptr;
  Recorder* pc = nullptr;
  std::vector<TTabSheet*> sheets;
};

TEST_F(PageControls, HiddenTabsSeparateTabIndexesFromPageIndexes) {
  // Hiding the first tab keeps three pages but leaves two tabs. Tab indexes shift down by one
  // while page indexes stay, so the third sheet is page 2 but tab 1.
  sheets[0]->SetTabVisible(false);
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->TabCount(), 2);
  EXPECT_EQ(pc->PageOfTab(0), sheets[1]);
  EXPECT_EQ(pc->PageOfTab(1), sheets[2]);
  EXPECT_EQ(pc->PageOfTab(2), nullptr);
  EXPECT_EQ(sheets[2]->PageIndex(), 2);
  EXPECT_EQ(sheets[2]->TabIndex(), 1);
  EXPECT_EQ(sheets[0]->TabIndex(), -1);
  // With only two tabs, index 2 yields an empty rectangle.
  EXPECT_EQ(pc->TabRect(2).Width(), 0) << "no such tab";
  // The next page passes hidden tabs over only when asked.
  EXPECT_EQ(pc->FindNextPage(sheets[2], true, true), sheets[1]);
  // Without skipping, wrapping forward from the last sheet reaches the hidden first one, and so
  // does going backward from the second.
  EXPECT_EQ(pc->FindNextPage(sheets[2], true, false), sheets[0]);
  EXPECT_EQ(pc->FindNextPage(sheets[1], false, false), sheets[0]);
}

TEST_F(PageControls, AClickOnATabShowsItsPageUnlessCanChangeRefuses) {
  ASSERT_EQ(pc->ActivePage(), sheets[0]);
  TRect r = pc->TabRect(2);
  // A point just inside tab 2's corner maps to index 2; one far to its right hits no tab.
  EXPECT_EQ(pc->IndexOfTabAt(r.Left + 3, r.Top + 3), 2);
  EXPECT_EQ(pc->IndexOfTabAt(r.Right + 200, r.Top + 3), -1);
  // The press and release go to the page control's window at the tab's place; the page change
  // shows only after the pump.
  testkit::MousePress(pc, Qt::LeftButton, r.Left + 3, r.Top + 3);
  testkit::MouseRelease(pc, Qt::LeftButton, r.Left + 3, r.Top + 3);
  s.Pump();
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(pc->changes, 1);
  EXPECT_TRUE(sheets[2]->Visible());
  EXPECT_FALSE(sheets[0]->Visible());

  // With CanChange refusing, SetActivePage leaves the third sheet active and Change is not called.
  pc->allow = false;
  pc->SetActivePage(sheets[1]);
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(pc->changes, 1);
}

TEST_F(PageControls, OwnerDrawnTabsGetTheirRectangleStateAndTheScreen) {
  // The list is cleared after switching to owner draw, so the pump's repaint yields exactly one
  // request per tab.
  pc->SetOwnerDraw(true);
  pc->drawn.clear();
  s.Pump();
  ASSERT_EQ(pc->drawn.size(), 3u);
  EXPECT_TRUE(pc->drawn[0].selected);
  EXPECT_FALSE(pc->drawn[1].selected);
  EXPECT_EQ(pc->drawn[1].rect, pc->TabRect(1));
  TRect r = pc->TabRect(1);
  // The red fill made on the borrowed device context reaches the screen.
  EXPECT_EQ(testkit::ShownPixel(pc, r.Left + 4, r.Top + 4), QColor(Qt::red));
}

TEST_F(PageControls, RemovingTheActivePageShowsTheFirstAndFreeingTheControlFreesItsSheets) {
  // Deleting the active sheet makes the first remaining one, sheets[1], active.
  delete sheets[0];
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  // From here every pointer in sheets is freed and must not be used; the form owns nothing more,
  // so its count is zero.
  delete pc;  // the sheets are its child windows
  EXPECT_EQ(form->FindComponent(""), nullptr);
  EXPECT_EQ(form->ComponentCount(), 0);
}

TEST(ImageLists, MaskedImagesDrawOnlyTheirShape) {
  TBitmap glyph;
  glyph.SetSize(16, 16);
  glyph.Canvas()->Brush()->SetColor(clFuchsia);  // the see-through colour
  glyph.Canvas()->FillRect(Rect(0, 0, 16, 16));
  glyph.Canvas()->Brush()->SetColor(clBlue);
  glyph.Canvas()->FillRect(Rect(4, 4, 12, 12));
  TImageList list;
  EXPECT_EQ(list.AddMasked(&glyph, clFuchsia), 0);
  TBitmap target;
  target.SetSize(20, 20);
  target.Canvas()->Brush()->SetColor(clLime);
  target.Canvas()->FillRect(Rect(0, 0, 20, 20));
  // Drawn at 2, 2, target pixel 8, 8 is glyph pixel 6, 6 inside the blue square. Target 3, 3 is
  // glyph 1, 1, which is fuchsia and so masked out.
  list.Draw(target.Canvas(), 2, 2, 0);
  EXPECT_EQ(target.Canvas()->Pixel(8, 8), clBlue);
  EXPECT_EQ(target.Canvas()->Pixel(3, 3), clLime) << "a masked pixel keeps the background";
  EXPECT_EQ(target.Canvas()->CopyMode(), cmSrcCopy) << "the canvas's copy mode comes back";

  TBitmap image, mask;
  EXPECT_TRUE(list.GetImages(0, &image, &mask));
  // In the mask, white marks see-through pixels and black marks the shape.
  EXPECT_EQ(mask.Canvas()->Pixel(0, 0), clWhite);
  EXPECT_EQ(mask.Canvas()->Pixel(5, 5), clBlack);
  EXPECT_EQ(image.Canvas()->Pixel(0, 0), clBlack) << "hidden pixels are black in the image";
  // Only index 0 exists.
  EXPECT_FALSE(list.GetImages(1, &image, &mask));
  list.Draw(target.Canvas(), 0, 0, 7);  // out of range: nothing
  list.SetSize(32, 32);
  EXPECT_EQ(list.Count(), 0) << "a new size clears the list";
}

TEST(DibRows, RowsAreTopDownBlueLowAndCheckedForSize) {
  TBitmap b;
  b.SetSize(3, 2);
  b.Canvas()->SetPixel(2, 1, static_cast<TColor>(0x332211));  // red 0x11, green 0x22, blue 0x33
  std::vector<std::uint32_t> rows;
  GetDIBRows(b, rows);
  // A 3 by 2 bitmap gives 6 words, row after row from the top, so pixel 2, 1 sits at index 1 * 3 +
  // 2 = 5.
  ASSERT_EQ(rows.size(), 6u);
  // TColor keeps red in its low byte while a row word keeps blue there, so 0x332211 reads back as
  // 0x112233.
  EXPECT_EQ(rows[5], 0x112233u);
  EXPECT_EQ(rows[0], 0u);
  rows[0] = 0xFF0000FFu;  // a high byte is ignored
  EXPECT_TRUE(SetDIBRows(b, rows));
  // 0xFF0000FF loses its high byte and becomes blue 0xFF, which as a TColor is 0xFF0000.
  EXPECT_EQ(b.Canvas()->Pixel(0, 0), static_cast<TColor>(0xFF0000));
  rows.pop_back();
  // Five words for six pixels.
  EXPECT_FALSE(SetDIBRows(b, rows)) << "a short buffer writes nothing";
  TBitmap empty;
  GetDIBRows(empty, rows);
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(SetDIBRows(empty, rows));
}

TEST(DibRows, TurnedTextReadsUpwardsFromItsOrigin) {
  TBitmap b;
  b.SetSize(40, 80);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 40, 80));
  TFont f;
  f.SetColor(clBlack);
  f.SetHeight(-14);
  // The angle is in tenths of a degree, so 900 is a quarter turn and the text runs up from its
  // origin at 4, 70.
  TextOutAngle(b, 4, 70, "WWWW", f, 900);
  // Upwards from (4, 70): ink above the origin, none below it or to its left.
  std::vector<std::uint32_t> rows;
  GetDIBRows(b, rows);
  // True if any pixel in the half-open box from x0, y0 to x1, y1 is not white; rows index as y *
  // 40 + x for this 40-pixel-wide bitmap.
  auto ink = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (rows[static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)] != 0xFFFFFFu) return true;
    return false;
  };
  EXPECT_TRUE(ink(4, 30, 24, 70));
  EXPECT_FALSE(ink(0, 71, 40, 80));
  EXPECT_FALSE(ink(0, 0, 3, 80));
}

TEST(DcCanvas, ACopyOntoAWindowLeavesThePaintersStateAsItFoundIt) {
  Session s{win32::ScreenMode::kDesktop};
  TApplication app;
  TForm* form = nullptr;
  app.CreateForm(form);
  form->SetClientSize(60, 40);
  form->SetColor(clWhite);
  form->Show();
  s.Pump();
  HDC dc = GetDC(form->Handle());
  QPainter* painter = win32::PainterOfDc(dc);
  ASSERT_NE(painter, nullptr);
  // Non-default painter state is set first, so the checks below can tell whether Draw restores the
  // state or resets it to defaults.
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setCompositionMode(QPainter::CompositionMode_Multiply);
  const QTransform transform = painter->worldTransform();
  const bool clipping = painter->hasClipping();
  TBitmap red;
  red.SetSize(10, 5);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 10, 5));
  TDcCanvas c;
  c.SetHandle(dc);
  // One copy lies fully inside, one hangs off the top left and one lies far beyond the right edge;
  // each must leave the painter's state as it was.
  for (auto [x, y] : {std::pair{5, 5}, {-4, -2}, {100000, 5}}) {
    c.Draw(x, y, &red);
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_TRUE(painter->testRenderHint(QPainter::Antialiasing));
    EXPECT_EQ(painter->compositionMode(), QPainter::CompositionMode_Multiply);
    EXPECT_EQ(painter->worldTransform(), transform);
    EXPECT_EQ(painter->hasClipping(), clipping);
  }
  EXPECT_EQ(c.Pixel(5, 5), clRed);
  // The first copy covers x 5 to 14 and y 5 to 9, so 14, 9 is red and 15, 9 is not.
  EXPECT_EQ(c.Pixel(14, 9), clRed);
  EXPECT_EQ(c.Pixel(15, 9), clWhite);
  // The second copy, at -4, -2, covers x up to 5 and y up to 2, so 0, 0 is red and 6, 2 is white.
  EXPECT_EQ(c.Pixel(0, 0), clRed);
  EXPECT_EQ(c.Pixel(6, 2), clWhite);
  // The canvas lets go of the device context before the context is released.
  c.SetHandle(nullptr);
  ReleaseDC(form->Handle(), dc);
}

TEST(DcCanvas, WithoutADeviceContextItDrawsNothing) {
  TDcCanvas c;
  c.FillRect(Rect(0, 0, 10, 10));
  // With no device context, FillRect draws nothing and Pixel returns -1.
  EXPECT_EQ(c.Pixel(0, 0), -1);
}

}  // namespace
}  // namespace corvane::vcl

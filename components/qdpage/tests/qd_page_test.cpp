// The QD page control on windows of the layer, offscreen, on the virtual clock: the cloud's
// arithmetic, hovering and flashing with their sounds (through the sound layer's recorder),
// the glyph states on the screen, removal of a hovered page, the unit's tick and its end,
// the sheets' backgrounds, and the design-time editor on a fake designer.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "components/qdpage/qd_page.h"
#include "platform/testmain/test_env.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dib.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/gdi_qt.h"
#include "platform/win32/ui/user.h"

namespace corvane::components {
namespace {

using vcl::TBitmap;
using vcl::TColor;
using win32::testkit::Session;

// A sound that plays a file through the sound layer (so the session records it).
class FileSound : public TQDCustomSound {
 public:
  FileSound(vcl::TComponent* owner, std::wstring name, bool empty = false)
      : TQDCustomSound(owner), name_(std::move(name)), empty_(empty) {}
  void Play() override { PlaySound(name_.c_str(), nullptr, SND_ASYNC | SND_FILENAME); }
  bool Empty() override { return empty_; }

 private:
  std::wstring name_;
  bool empty_;
};

int R(std::uint32_t dib) { return static_cast<int>((dib >> 16) & 0xFF); }
int G(std::uint32_t dib) { return static_cast<int>((dib >> 8) & 0xFF); }
int B(std::uint32_t dib) { return static_cast<int>(dib & 0xFF); }

std::uint32_t PixelAt(const TBitmap& b, int x, int y) {
  std::vector<std::uint32_t> rows;
  vcl::GetDIBRows(b, rows);
  return rows.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(b.Width()) +
                 static_cast<std::size_t>(x));
}

void Fill(TBitmap& b, int w, int h, TColor c) {
  b.SetSize(w, h);
  b.Canvas()->Brush()->SetColor(c);
  b.Canvas()->FillRect(vcl::Rect(0, 0, w, h));
}

// Ring i of the gradient has red = r + dr x i / 50 (towards zero), each channel's low 8 bits.
int Channel(int start, int change, int i) { return (start + change * i / 50) & 0xFF; }

TEST(Cloud, GradientRingsFollowTheirArithmetic) {
  // Start red 201 falling by 201 (truncation towards zero shows at ring 49), green 10 rising
  // by 250 (its low 8 bits wrap no further than 255), blue 0 rising by 255.
  const int r = 201, g = 10, b = 0, dr = -201, dg = 245, db = 255;
  struct Case {
    int phase;
    vcl::TRect rect;
    int x;     // on row 74, the middle of every ring
    int ring;  // the innermost ring there
  } cases[] = {
      {0, vcl::Rect(50, 25, 250, 125), 51, 0},  // unchanged rectangle, rings 2 px apart
      {0, vcl::Rect(50, 25, 250, 125), 131, 40},
      {3, vcl::Rect(90, 45, 210, 105), 51, 0},  // grown by a third: from x 50
      {1, vcl::Rect(90, 45, 210, 105), 71, 10},
      {2, vcl::Rect(100, 50, 200, 100), 108, 50},  // grown by a half, divisor 175: ring 50 stays
      {2, vcl::Rect(100, 50, 200, 100), 105, 48},
      {7, vcl::Rect(50, 25, 250, 125), 131, 40},  // any other phase is phase 0
  };
  for (const Case& c : cases) {
    TBitmap bmp;
    Fill(bmp, 300, 150, vcl::clBlack);
    DrawCloudGradient(bmp, r, g, b, dr, dg, db, c.rect, c.phase);
    std::uint32_t p = PixelAt(bmp, c.x, 74);
    SCOPED_TRACE("phase " + std::to_string(c.phase) + " x " + std::to_string(c.x));
    EXPECT_EQ(R(p), Channel(r, dr, c.ring));
    EXPECT_EQ(G(p), Channel(g, dg, c.ring));
    EXPECT_EQ(B(p), Channel(b, db, c.ring));
  }
  // Ring 49 of the falling red: 201 - 196 = 5 (a rounding towards minus infinity gives 4).
  EXPECT_EQ(Channel(r, dr, 49), 5);
  // Outside the outermost ring nothing is drawn.
  TBitmap bmp;
  Fill(bmp, 300, 150, vcl::clBlack);
  DrawCloudGradient(bmp, r, g, b, dr, dg, db, vcl::Rect(50, 25, 250, 125), 0);
  EXPECT_EQ(PixelAt(bmp, 48, 74), 0u);
  EXPECT_EQ(PixelAt(bmp, 52, 26), 0u) << "the corner of the rectangle lies outside the ellipse";
}

TEST(Cloud, BlendMixesTheRawCloudColourByTheMaskAndStaysInsideTheBitmap) {
  const TColor base = static_cast<TColor>(0x204060);  // red 0x60, green 0x40, blue 0x20
  // A system colour's raw bytes: red 0x0D, green 0, blue 0 (no conversion to a plain colour).
  const TColor cloud = vcl::clHighlight;
  auto mixed = [](int old, int with, int m) { return old * (256 - m) / 256 + with * m / 256; };
  struct Case {
    int cx, cy;
    int x, y;  // pixel of the bitmap
    int m;     // the mask there: 255 x ring / 50
  } cases[] = {
      {0, 0, 1, 74, 0},  // ring 0 of a 300 x 150 mask: black, nothing mixed
      {0, 0, 31, 74, 255 * 10 / 50},
      {-30, 0, 0, 74, 255 * 9 / 50},    // a mask left of the bitmap (side tabs): x 30 of the mask
      {-30, 0, 269, 74, 255 * 9 / 50},  // and its right side is mirrored in the bitmap
      {-30, 0, 299, 73, 0},             // the columns left of the bitmap land nowhere
  };
  for (const Case& c : cases) {
    TBitmap bmp;
    Fill(bmp, 300, 150, base);
    BlendCloud(bmp, c.cx, c.cy, cloud, 0);
    std::uint32_t p = PixelAt(bmp, c.x, c.y);
    SCOPED_TRACE("cx " + std::to_string(c.cx) + " x " + std::to_string(c.x));
    EXPECT_EQ(R(p), mixed(0x60, 0x0D, c.m));
    EXPECT_EQ(G(p), mixed(0x40, 0x00, c.m));
    EXPECT_EQ(B(p), mixed(0x20, 0x00, c.m));
  }
  // A mask that starts beyond the bitmap changes nothing; one far above and left mixes
  // only its part over the bitmap.
  TBitmap bmp;
  Fill(bmp, 40, 20, base);
  BlendCloud(bmp, 40, 0, cloud, 0);
  BlendCloud(bmp, 0, 20, cloud, 2);
  BlendCloud(bmp, 9999, -3, cloud, 1);
  for (auto [x, y] : {std::pair{0, 0}, {39, 19}, {20, 10}}) EXPECT_EQ(PixelAt(bmp, x, y), 0x604020u);
  BlendCloud(bmp, -5000, -5000, cloud, 1);
  EXPECT_EQ(bmp.Width(), 40);
}

// A form with a page control of four QD sheets; the unit runs.
class PageControl : public ::testing::Test {
 protected:
  void SetUp() override {
    app.CreateForm(form);
    form->SetClientSize(420, 200);
    form->SetColor(vcl::clWhite);
    pc = new TQDPageControl(form);
    pc->SetName("Pages");
    pc->SetParent(form);
    pc->SetBounds(10, 10, 400, 180);
    pc->SetHotTrack(true);
    pc->SetTabColorization(tcActive);
    pc->SetColorSelected(vcl::clSilver);
    pc->SetColorUnselected(vcl::clGray);
    for (const char* caption : {"General", "Rides", "Checks", "Notes"}) {
      auto* sheet = new TQDTabSheet(form);
      sheet->SetCaption(caption);
      sheet->SetPageControl(pc);
      sheets.push_back(sheet);
    }
    form->Show();
    s.Pump();
    // The pointer starts outside the tabs (a move to where it already is sends nothing).
    vcl::testkit::MouseMove(form, 1, 1);
    s.Pump();
  }
  // Lets n ticks of the unit pass (10 ms each on the virtual clock).
  void Ticks(int n) {
    std::uint64_t target = QDPageTicks() + static_cast<std::uint64_t>(n);
    while (QDPageTicks() < target) s.Advance(1);
  }
  void HoverTab(int tab) {
    vcl::TRect r = pc->TabRect(tab);
    vcl::testkit::MouseMove(pc, r.Left + 5, r.Top + 5);
    s.Pump();
  }
  std::vector<std::wstring> Sounds() { return s.SoundNames(); }
  // A 16 x 16 glyph: a blue square on a fuchsia ground (the ground is see-through).
  static void BlueGlyph(TBitmap& g) {
    Fill(g, 16, 16, vcl::clFuchsia);
    g.Canvas()->Brush()->SetColor(vcl::clBlue);
    g.Canvas()->FillRect(vcl::Rect(4, 4, 12, 12));
  }

  Session s{win32::ScreenMode::kDesktop};
  TLocalStarter unit;
  vcl::TApplication app;
  vcl::TForm* form = nullptr;
  TQDPageControl* pc = nullptr;
  std::vector<TQDTabSheet*> sheets;
};

TEST_F(PageControl, DefaultsAndTheDelayFloor) {
  EXPECT_EQ(pc->FlashedDelay(), 6) << "the constructed default lies below the floor";
  EXPECT_EQ(pc->FlashingDelay(), 6);
  EXPECT_EQ(pc->UnFlashedDelay(), 200);
  pc->SetFlashedDelay(3);
  EXPECT_EQ(pc->FlashedDelay(), 10);
  pc->SetUnFlashedDelay(9);
  EXPECT_EQ(pc->UnFlashedDelay(), 10);
  EXPECT_EQ(pc->HotTrackCloudColor(), 65535);
  EXPECT_TRUE(pc->Styles() == TQDTabStyles{});
  sheets[0]->SetTransparentLevel(0);
  EXPECT_EQ(sheets[0]->TransparentLevel(), 1);
  sheets[0]->SetTransparentLevel(250);
  EXPECT_EQ(sheets[0]->TransparentLevel(), 100);
  // Right-justified tabs need several lines; a single-line window drops them again.
  pc->SetTabStyles({tabRightJustify});
  EXPECT_TRUE(pc->MultiLine());
  pc->SetMultiLine(false);
  pc->RecreateWnd();
  EXPECT_FALSE(pc->Styles().Contains(tabRightJustify));
}

TEST_F(PageControl, HoverFlashesInFourPhasesWithItsSounds) {
  auto* highlight = new FileSound(form, L"highlight.wav");
  auto* pulse = new FileSound(form, L"pulse.wav");
  pc->SetHighlightSound(highlight);
  pc->SetPulseSound(pulse);
  HoverTab(1);
  ASSERT_EQ(pc->HotTabIndex(), 1);
  EXPECT_EQ(Sounds(), std::vector<std::wstring>{L"highlight.wav"});
  EXPECT_EQ(pc->TickCountdown(), 12);
  EXPECT_TRUE(pc->Painted()) << "the hot tab was painted";
  // 13 ticks to phase 1, 7 to phase 2 (its pulse is the one the highlight stands for),
  // 7 each to 3 and 0, 201 in phase 0, 7 to 1, 7 to 2 with its pulse: 222 a cycle.
  Ticks(12);
  EXPECT_EQ(pc->FlashPhase(), 0);
  Ticks(1);
  EXPECT_EQ(pc->FlashPhase(), 1);
  Ticks(7);
  EXPECT_EQ(pc->FlashPhase(), 2);
  EXPECT_EQ(Sounds().size(), 1u) << "no pulse right after a highlight";
  Ticks(14);
  EXPECT_EQ(pc->FlashPhase(), 0);
  Ticks(200);
  EXPECT_EQ(pc->FlashPhase(), 0);
  Ticks(1);
  EXPECT_EQ(pc->FlashPhase(), 1);
  Ticks(7);
  EXPECT_EQ(pc->FlashPhase(), 2);
  EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"highlight.wav", L"pulse.wav"}));

  // Without flashing the state stands still and no pulse plays.
  pc->SetFlashing(false);
  int phase = pc->FlashPhase();
  Ticks(500);
  EXPECT_EQ(pc->FlashPhase(), phase);
  EXPECT_EQ(Sounds().size(), 2u);

  // Leaving ends the hover.
  vcl::testkit::MouseLeave(pc);
  s.Pump();
  EXPECT_EQ(pc->HotTabIndex(), -1);
}

// A flash step repaints the hot tab shrunk by 2 on three sides, and on top too unless the
// hot tab has the tab control's focus. In button style the focus can sit on a tab that is
// not the selected one: the focus decides, not the selection.
TEST_F(PageControl, AFlashStepKeepsTheTopOfTheFocusedTab) {
  struct {
    vcl::TTabStyle style;
    int selected, focus, hot;
    bool top_kept;
  } cases[] = {
      {vcl::tsTabs, 1, 1, 1, true},     {vcl::tsTabs, 0, 0, 2, false},   {vcl::tsButtons, 0, 2, 2, true},
      {vcl::tsButtons, 2, 0, 2, false}, {vcl::tsButtons, 1, 3, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("hot " + std::to_string(c.hot) + " focus " + std::to_string(c.focus));
    pc->SetStyle(c.style);
    pc->SetActivePage(sheets[static_cast<std::size_t>(c.selected)]);
    pc->SetTabFocus(c.focus);
    ASSERT_EQ(pc->TabIndex(), c.selected);
    ASSERT_EQ(pc->TabFocus(), c.focus);
    vcl::testkit::MouseMove(form, 1, 1);
    s.Pump();
    HoverTab(c.hot);
    ASSERT_TRUE(pc->Painted());
    RECT pending;
    ASSERT_FALSE(GetUpdateRect(pc->Handle(), &pending, FALSE)) << "all painted before the step";
    int phase = pc->FlashPhase();
    while (pc->FlashPhase() == phase) pc->UpdateHighlighted();
    vcl::TRect tab = pc->TabRect(c.hot);
    RECT r;
    ASSERT_TRUE(GetUpdateRect(pc->Handle(), &r, FALSE));
    EXPECT_EQ(r.left, tab.Left + 2);
    EXPECT_EQ(r.right, tab.Right - 2);
    EXPECT_EQ(r.bottom, tab.Bottom - 2);
    EXPECT_EQ(r.top, c.top_kept ? tab.Top : tab.Top + 2);
  }
}

// Painting a sheet (without erasing it) asks the page control to repaint the border
// strips around the sheet, as erasing it does.
TEST_F(PageControl, PaintingASheetRefreshesTheBorderAroundIt) {
  s.Pump();
  TQDTabSheet* sheet = sheets[0];
  RECT r;
  ASSERT_FALSE(GetUpdateRect(pc->Handle(), &r, FALSE));
  InvalidateRect(sheet->Handle(), nullptr, FALSE);
  UpdateWindow(sheet->Handle());
  ASSERT_TRUE(GetUpdateRect(pc->Handle(), &r, FALSE));
  const int L = sheet->Left(), T = sheet->Top(), H = sheet->Height(), PW = pc->Width();
  EXPECT_EQ(r.left, L - 2);
  EXPECT_EQ(r.top, T - 2);
  EXPECT_EQ(r.right, PW - 2);
  EXPECT_EQ(r.bottom, T + H + 2);
  // The page control's repaint does not come back to the sheet: the screen settles.
  s.Pump();
  EXPECT_FALSE(GetUpdateRect(pc->Handle(), &r, FALSE));
  EXPECT_FALSE(GetUpdateRect(sheet->Handle(), &r, FALSE));
}

TEST_F(PageControl, SheetSoundsOverrideTheControlsAndAPageChangeFallsBackToThePulse) {
  pc->SetHighlightSound(new FileSound(form, L"control.wav"));
  pc->SetPulseSound(new FileSound(form, L"pulse.wav"));
  sheets[2]->SetHighlightSound(new FileSound(form, L"sheet.wav"));
  sheets[3]->SetHighlightSound(new FileSound(form, L"silent.wav", /*empty=*/true));
  HoverTab(2);
  HoverTab(3);
  HoverTab(1);
  EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"sheet.wav", L"control.wav", L"control.wav"}));
  // No select sound anywhere: the click on the hot tab plays the pulse.
  vcl::TRect r = pc->TabRect(1);
  vcl::testkit::MousePress(pc, Qt::LeftButton, r.Left + 5, r.Top + 5);
  vcl::testkit::MouseRelease(pc, Qt::LeftButton, r.Left + 5, r.Top + 5);
  s.Pump();
  ASSERT_EQ(pc->ActivePage(), sheets[1]);
  EXPECT_EQ(Sounds().back(), L"pulse.wav");
  // A select sound of the control takes over.
  pc->SetSelectSound(new FileSound(form, L"select.wav"));
  pc->SetActivePage(sheets[2]);
  EXPECT_EQ(Sounds().back(), L"select.wav");
  // Sounds off: silence.
  pc->SetEnableSounds(false);
  std::size_t n = Sounds().size();
  HoverTab(0);
  pc->SetActivePage(sheets[0]);
  EXPECT_EQ(Sounds().size(), n);
}

TEST_F(PageControl, HiddenTabsAndForeignPagesMapTabIndexesToTheRightSheet) {
  sheets[1]->SetHighlightSound(new FileSound(form, L"second.wav"));
  sheets[0]->SetHighlightSound(new FileSound(form, L"first.wav"));
  sheets[0]->SetTabVisible(false);
  s.Pump();
  // Tab 0 now is the second sheet.
  HoverTab(0);
  EXPECT_EQ(Sounds(), std::vector<std::wstring>{L"second.wav"});
  EXPECT_EQ(pc->GetPageCount(), 3);
  // A page that is not a QD sheet is painted, hovered and counted without its QD parts.
  auto* plain = new vcl::TTabSheet(form);
  plain->SetCaption("Plain");
  plain->SetPageControl(pc);
  pc->UpdateGlyphs();
  s.Pump();
  EXPECT_EQ(pc->GetPage(4), nullptr);
  HoverTab(3);
  EXPECT_EQ(pc->HotTabIndex(), 3);
  Ticks(30);
  EXPECT_EQ(pc->GlyphList(0)->Count(), 4) << "one image per visible tab";
}

TEST_F(PageControl, RemovingTheHoveredPageLeavesNoHotTabBehind) {
  pc->SetPulseSound(new FileSound(form, L"pulse.wav"));
  HoverTab(3);
  ASSERT_EQ(pc->HotTabIndex(), 3);
  delete sheets[3];
  sheets.pop_back();
  Ticks(40);  // a flash step would ask for the fourth tab
  EXPECT_EQ(pc->HotTabIndex(), -1);
  EXPECT_TRUE(Sounds().empty());
  s.Pump();
  HoverTab(2);
  EXPECT_EQ(pc->HotTabIndex(), 2);
}

TEST_F(PageControl, AFreedSoundIsDroppedByTheControlAndItsSheets) {
  auto* sound = new FileSound(form, L"gone.wav");
  pc->SetHighlightSound(sound);
  pc->SetSelectSound(sound);
  sheets[1]->SetPulseSound(sound);
  pc->SetPulseSound(new FileSound(form, L"other.wav"));
  pc->SetPulseSound(nullptr);  // replacing one slot keeps the others' notice
  vcl::Free(sound);
  EXPECT_EQ(pc->HighlightSound(), nullptr);
  EXPECT_EQ(pc->SelectSound(), nullptr);
  EXPECT_EQ(sheets[1]->PulseSound(), nullptr);
  HoverTab(1);
  pc->SetActivePage(sheets[1]);
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(PageControl, GlyphsShowInTheirFourStates) {
  TBitmap glyph;
  BlueGlyph(glyph);
  for (int i = 0; i < 3; ++i) sheets[static_cast<std::size_t>(i)]->SetGlyph(&glyph);
  pc->SetHotTrackGlyphtStyle(dsNormal);
  s.Pump();
  // The glyph's middle on the screen: glyph at x 2, y 4 of the tab buffer; a selected tab's
  // buffer starts 2 px right of its (widened) rectangle.
  auto middle = [&](int tab) {
    vcl::TRect r = pc->TabRect(tab);
    bool selected = tab == pc->TabIndex();
    int x = selected ? r.Left - 2 + 2 : r.Left;
    int y = selected ? r.Top - 2 : r.Top;
    return vcl::testkit::ShownPixel(pc, x + 2 + 8, y + 4 + 8);
  };
  EXPECT_EQ(middle(0), QColor(0, 0, 255)) << "selected: the glyph itself";
  int grey = (29 * 255) >> 8;
  EXPECT_EQ(middle(1), QColor(grey, grey, grey)) << "unselected: grey";
  HoverTab(1);
  EXPECT_EQ(middle(1), QColor(50, 50, 255)) << "hovered: brightened (0 becomes 50)";
  HoverTab(0);
  EXPECT_EQ(middle(0), QColor(50, 50, 255)) << "selected and hovered: brightened";
  EXPECT_EQ(middle(3), QColor(128, 128, 128)) << "a page without glyph shows the tab's colour";
  // Without GrayInactive an unselected tab shows the glyph itself.
  pc->SetGrayInactive(false);
  s.Pump();
  EXPECT_EQ(middle(2), QColor(0, 0, 255));
  // Clearing the glyph again: nothing shows.
  sheets[2]->SetGlyph(nullptr);
  s.Pump();
  EXPECT_EQ(middle(2), QColor(128, 128, 128));
}

TEST_F(PageControl, TheHotTabCarriesItsCloudAndAScreenshotShowsIt) {
  TBitmap glyph;
  BlueGlyph(glyph);
  for (auto* sheet : sheets) sheet->SetGlyph(&glyph);
  pc->SetFlashing(false);  // the cloud keeps its phase-1 shape
  HoverTab(2);
  vcl::TRect r = pc->TabRect(2);
  // The middle of the cloud, below the caption's line: the cloud colour (yellow) there.
  QColor mid = vcl::testkit::ShownPixel(pc, r.Left + r.Width() / 2 - 2, r.Bottom - 3);
  EXPECT_GT(mid.red(), 170);
  EXPECT_GT(mid.green(), 170);
  EXPECT_LT(mid.blue(), 120);
  QColor cold = vcl::testkit::ShownPixel(pc, pc->TabRect(1).Left + pc->TabRect(1).Width() / 2, r.Bottom - 3);
  EXPECT_EQ(cold, QColor(128, 128, 128)) << "no cloud on a tab that is not hot";

  std::string dir = corvane::testing::TestTempDir() + "/qdpage";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(s.Screenshot(form->Handle(), dir + "/qdpage.png"));
  EXPECT_FALSE(QImage(QString::fromStdString(dir + "/qdpage.png")).isNull());
  if (const char* keep = std::getenv("CORVANE_SCREENSHOT_DIR"))
    s.Screenshot(form->Handle(), std::string(keep) + "/qdpage.png");
}

// The pixels one tab paints through the control's own message, read from the window's
// surface around the tab's rectangle (a widened rectangle included).
QImage PaintedTab(TQDPageControl* pc, int tab) {
  vcl::TRect r = pc->TabRect(tab);
  HWND h = pc->Handle();
  HDC dc = GetDC(h);
  QPainter* painter = win32::PainterOfDc(dc);
  if (!painter || painter->device()->devType() != QInternal::Image) {
    ReleaseDC(h, dc);
    ADD_FAILURE() << "no image behind the window's painter";
    return QImage();
  }
  vcl::TDrawItemStruct dis;
  dis.itemID = tab;
  dis.itemState = tab == pc->TabIndex() ? 1u << vcl::odSelected : 0u;
  dis.hDC = dc;
  dis.rcItem = r;
  pc->Perform(vcl::CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  auto* surface = static_cast<QImage*>(painter->device());
  QRect area =
      painter->deviceTransform().mapRect(QRect(r.Left - 4, r.Top - 4, r.Width() + 8, r.Height() + 8));
  QImage out = surface->copy(area & surface->rect());
  ReleaseDC(h, dc);
  return out;
}

TEST_F(PageControl, TheTabPaintMemoKeepsEveryPixel) {
  TBitmap glyph, other;
  BlueGlyph(glyph);
  Fill(other, 16, 16, vcl::clFuchsia);
  other.Canvas()->Brush()->SetColor(vcl::clRed);
  other.Canvas()->FillRect(vcl::Rect(2, 6, 14, 10));
  for (auto* sheet : sheets) sheet->SetGlyph(&glyph);
  TBitmap tile;
  Fill(tile, 5, 5, vcl::clTeal);
  tile.Canvas()->SetPixel(1, 2, vcl::clYellow);
  HoverTab(1);
  ASSERT_EQ(pc->HotTabIndex(), 1);
  // Each step changes what the hot tab shows; the memo, warm from all steps before, must
  // give what a fresh drawing gives, for the hot tab and its cold neighbour.
  struct Step {
    const char* what;
    std::function<void()> apply;
  } steps[] = {
      {"phase 1", [&] { Ticks(13); }},
      {"phase 2", [&] { Ticks(7); }},
      {"phase 3", [&] { Ticks(7); }},
      {"phase 0", [&] { Ticks(7); }},
      {"still, phase 1", [&] { pc->SetFlashing(false); }},
      {"cloud colour", [&] { pc->SetHotTrackCloudColor(vcl::clRed); }},
      {"hot text colour", [&] { pc->SetHotTrackColor(vcl::clLime); }},
      {"longer caption", [&] { sheets[1]->SetCaption("Rides and rounds"); }},
      {"same length caption", [&] { sheets[1]->SetCaption("Rides and roundz"); }},
      {"bold font", [&] { pc->Font()->SetStyle({vcl::fsBold}); }},
      {"bigger font", [&] { pc->Font()->SetHeight(-15); }},
      {"inset text", [&] { pc->SetHotTrackTextStyle(dsInset); }},
      {"shadow text", [&] { pc->SetHotTrackTextStyle(dsShadow); }},
      {"inset glyph", [&] { pc->SetHotTrackGlyphtStyle(dsInset); }},
      {"other glyph", [&] { sheets[1]->SetGlyph(&other); }},
      {"tab colour", [&] { pc->SetColorUnselected(vcl::clNavy); }},
      {"picture: blended cloud",
       [&] {
         pc->SetTabColorization(tcPage);
         sheets[1]->SetBackgroundStyle(bgsTailed);
         sheets[1]->SetBackgroundBitmap(&tile);
       }},
      {"picture changed",
       [&] {
         tile.Canvas()->SetPixel(3, 3, vcl::clBlack);
         sheets[1]->SetBackgroundBitmap(&tile);
       }},
      {"tabs on the left", [&] { pc->SetTabPosition(vcl::tpLeft); }},
      {"tabs on the right", [&] { pc->SetTabPosition(vcl::tpRight); }},
      {"buttons",
       [&] {
         pc->SetTabPosition(vcl::tpTop);
         pc->SetStyle(vcl::tsButtons);
       }},
      {"the selected tab hot", [&] { HoverTab(0); }},
  };
  for (const Step& step : steps) {
    step.apply();
    s.Pump();
    SCOPED_TRACE(step.what);
    int hot = pc->HotTabIndex();
    ASSERT_GE(hot, 0);
    for (int tab : {hot, hot == 0 ? 1 : 0}) {
      pc->SetTabPaintMemo(false);
      QImage fresh = PaintedTab(pc, tab);
      pc->SetTabPaintMemo(true);
      QImage first = PaintedTab(pc, tab), again = PaintedTab(pc, tab);
      ASSERT_FALSE(fresh.isNull());
      EXPECT_TRUE(first == fresh) << "tab " << tab;
      EXPECT_TRUE(again == fresh) << "tab " << tab << ", repeated";
    }
  }
}

TEST_F(PageControl, SheetBackgroundsTileFromTheControlsCornerAndMixTowardsTheColour) {
  // A 3 x 3 picture with a red top-left pixel, tiled: red at every multiple of 3 in the
  // page-control-sized buffer.
  TBitmap tile;
  Fill(tile, 3, 3, vcl::clWhite);
  tile.Canvas()->SetPixel(0, 0, vcl::clRed);
  sheets[0]->SetBackgroundStyle(bgsTailed);
  sheets[0]->SetBackgroundBitmap(&tile);
  TBitmap* buffer = sheets[0]->RefreshBuffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->Width(), pc->Width());
  EXPECT_EQ(buffer->Canvas()->Pixel(0, 0), vcl::clRed);
  EXPECT_EQ(buffer->Canvas()->Pixel(sheets[0]->Left() / 3 * 3 + 3, 3), vcl::clRed);
  EXPECT_EQ(buffer->Canvas()->Pixel(1, 0), vcl::clWhite);
  EXPECT_EQ(sheets[0]->RefreshBuffer(), buffer) << "kept until a change";
  // An empty picture is never tiled (it would not step on).
  TBitmap empty;
  sheets[1]->SetBackgroundStyle(bgsTailed);
  sheets[1]->SetBackgroundBitmap(&empty);
  EXPECT_EQ(sheets[1]->RefreshBuffer(), nullptr);
  tile.SetSize(0, 3);
  sheets[0]->SetBackgroundBitmap(&tile);
  EXPECT_EQ(sheets[0]->RefreshBuffer(), nullptr);

  // Transparent without picture at level 50: the parent's white mixed with black, k = 127.
  sheets[2]->SetColor(vcl::clBlack);
  sheets[2]->SetTransparent(true);
  sheets[2]->SetTransparentLevel(50);
  buffer = sheets[2]->RefreshBuffer();
  ASSERT_NE(buffer, nullptr);
  int v = 255 * (256 - 127) / 256;
  EXPECT_EQ(buffer->Canvas()->Pixel(5, 5), static_cast<TColor>(v | (v << 8) | (v << 16)));
  sheets[2]->SetTransparentLevel(100);
  EXPECT_EQ(sheets[2]->RefreshBuffer()->Canvas()->Pixel(5, 5), vcl::clWhite)
      << "level 100: the parent unchanged";
}

TEST_F(PageControl, ABigGlyphGivesItsTopLeftAndAnIdleSeeThroughControlRestsQuiet) {
  TBitmap big;
  Fill(big, 32, 32, vcl::clRed);
  big.Canvas()->Brush()->SetColor(vcl::clBlue);
  big.Canvas()->FillRect(vcl::Rect(0, 0, 16, 16));
  sheets[1]->SetGlyph(&big);
  EXPECT_EQ(sheets[1]->GlyphCopy(0)->Width(), 16);
  EXPECT_EQ(sheets[1]->GlyphCopy(0)->Canvas()->Pixel(15, 15), vcl::clBlue);

  int draws = 0;
  pc->OnDrawItem = [&](vcl::TWinControl*, int, const vcl::TRect&, vcl::TOwnerDrawState) { ++draws; };
  pc->SetTransparent(true);
  sheets[0]->SetTransparent(true);
  s.Pump();
  ASSERT_GT(draws, 0);
  EXPECT_TRUE(pc->Painted()) << "a tab drawn by OnDrawItem still counts as painted";
  int settled = draws;
  s.Advance(2000);
  EXPECT_EQ(draws, settled) << "nothing asks for paint while nothing changes";
}

TEST_F(PageControl, TinyControlsPaintWithoutHarm) {
  pc->SetTransparent(true);
  for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {3, 40}, {40, 3}}) {
    pc->SetBounds(10, 10, w, h);
    pc->Invalidate();
    s.Pump();
    HoverTab(0);
    Ticks(20);
  }
  pc->SetBounds(10, 10, 400, 180);
  s.Pump();
  EXPECT_EQ(pc->PageCount(), 4);
}

TEST(Unit, TheTickRunsWhileControlsAreListedAndStopsAtShutdown) {
  Session s{win32::ScreenMode::kDesktop};
  vcl::TApplication app;
  vcl::TForm* form;
  app.CreateForm(form);
  std::uint64_t before = QDPageTicks();
  {
    TLocalStarter unit;
    EXPECT_TRUE(QDPageUnitRunning());
    EXPECT_EQ(QDPageControlCount(), 0);
    s.Advance(1000);
    EXPECT_EQ(QDPageTicks(), before) << "a tick with no control to walk";
    auto* pc = new TQDPageControl(form);
    s.Advance(1000);
    std::uint64_t ticked = QDPageTicks() - before;
    EXPECT_GE(ticked, 99u);
    EXPECT_LE(ticked, 100u);
    delete pc;
    before = QDPageTicks();
    s.Advance(1000);
    EXPECT_EQ(QDPageTicks(), before) << "a tick after the last control went";
    pc = new TQDPageControl(form);
    s.Advance(100);
    EXPECT_GE(QDPageTicks() - before, 9u) << "no tick for a control made later";
    delete pc;
  }
  EXPECT_FALSE(QDPageUnitRunning());
  std::uint64_t stopped = QDPageTicks();
  s.Advance(1000);
  EXPECT_EQ(QDPageTicks(), stopped) << "no tick after shutdown";

  // A control that outlives the unit goes without touching it.
  {
    auto* pc = new TQDPageControl(form);
    EXPECT_EQ(QDPageControlCount(), 1);
    delete pc;
    EXPECT_EQ(QDPageControlCount(), 0);
  }
}

// A designer that records what the editor asks of it.
class FakeDesigner : public TQDDesigner {
 public:
  explicit FakeDesigner(vcl::TComponent* root) : root_(root) {}
  vcl::TComponent* Root() override { return root_; }
  std::string UniqueName(const std::string& class_name) override {
    if (refuse) throw vcl::EComponentError("no name");
    return class_name.substr(1) + std::to_string(++names);
  }
  void SelectComponent(vcl::TComponent* c) override { selected.push_back(c); }
  void Modified() override { ++modified; }
  bool refuse = false;
  int names = 0;
  int modified = 0;
  std::vector<vcl::TComponent*> selected;

 private:
  vcl::TComponent* root_;
};

TEST_F(PageControl, EditorVerbsOnAFakeDesigner) {
  FakeDesigner designer(form);
  TQDPageControlEditor editor(pc, &designer);
  EXPECT_EQ(editor.GetVerbCount(), 3);
  EXPECT_EQ(editor.GetVerb(0), "New (QD)page");
  EXPECT_EQ(editor.GetVerb(1), "Next page");
  EXPECT_EQ(editor.GetVerb(7), "Previous page");

  editor.ExecuteVerb(0);
  ASSERT_EQ(pc->PageCount(), 5);
  auto* added = pc->GetPage(4);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Name(), "QDTabSheet1");
  EXPECT_EQ(added->Owner(), form);
  EXPECT_EQ(pc->ActivePage(), added);
  EXPECT_EQ(designer.selected.back(), added);
  EXPECT_EQ(designer.modified, 1);

  // From a sheet: the page goes to that sheet's control; forward and back wrap.
  TQDPageControlEditor on_sheet(sheets[0], &designer);
  on_sheet.ExecuteVerb(0);
  EXPECT_EQ(pc->PageCount(), 6);
  on_sheet.ExecuteVerb(1);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  on_sheet.ExecuteVerb(2);
  EXPECT_EQ(pc->ActivePage(), pc->Pages(5));
  EXPECT_EQ(designer.modified, 4);

  // A name the designer refuses: the new sheet is freed, the error passes on.
  designer.refuse = true;
  int owned = form->ComponentCount();
  EXPECT_THROW(editor.ExecuteVerb(0), vcl::EComponentError);
  EXPECT_EQ(pc->PageCount(), 6);
  EXPECT_EQ(form->ComponentCount(), owned);
  EXPECT_EQ(designer.modified, 4);

  // A component that is neither: nothing.
  TQDPageControlEditor stray(form, &designer);
  stray.ExecuteVerb(1);
  EXPECT_EQ(designer.modified, 4);
}

TEST(Editor, NextPageOnASinglePageStillSelectsAndMarksModified) {
  Session s{win32::ScreenMode::kDesktop};
  vcl::TApplication app;
  vcl::TForm* form;
  app.CreateForm(form);
  auto* pc = new TQDPageControl(form);
  pc->SetParent(form);
  auto* only = new TQDTabSheet(form);
  only->SetPageControl(pc);
  FakeDesigner designer(form);
  TQDPageControlEditor editor(pc, &designer);
  editor.ExecuteVerb(1);
  EXPECT_EQ(pc->ActivePage(), only);
  ASSERT_EQ(designer.selected.size(), 1u);
  EXPECT_EQ(designer.selected[0], only);
  EXPECT_EQ(designer.modified, 1);
}

TEST(Registration, OnePageOneEditorForTwoClasses) {
  RegisterQDPage();
  EXPECT_EQ(vcl::RegisteredPage("TQDPageControl"), "Tessaly");
  const QDPageRegistration& r = QDPageRegistrationData();
  EXPECT_EQ(r.streamed_classes, std::vector<std::string>{"TQDTabSheet"});
  EXPECT_EQ(r.editor, "TQDPageControlEditor");
  EXPECT_EQ(r.edited_classes, (std::vector<std::string>{"TQDPageControl", "TQDTabSheet"}));
}

}  // namespace
}  // namespace corvane::components

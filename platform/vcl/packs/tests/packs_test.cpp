// The component packs on the desktop screen: what they show, and how they take the user's
// clicks, keys and the clock.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <fstream>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/packs/adv_edit.h"
#include "platform/vcl/packs/caption_btn.h"
#include "platform/vcl/packs/check_radio_box.h"
#include "platform/vcl/packs/cool_btn.h"
#include "platform/vcl/packs/credit_scroll.h"
#include "platform/vcl/packs/date_picker.h"
#include "platform/vcl/packs/form_shape.h"
#include "platform/vcl/packs/gif_image.h"
#include "platform/vcl/packs/gradient_form.h"
#include "platform/vcl/packs/led.h"
#include "platform/vcl/packs/lu_combo.h"
#include "platform/vcl/packs/matrix.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/layer.h"

namespace corvane::vcl::packs {
namespace {

using win32::ScreenMode;
using win32::testkit::Session;

// Maps a TColor (red in the low byte, blue in the third) to the QColor that screen reads are
// compared with, so Qc(clRed) is (255, 0, 0).
QColor Qc(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Each test gets a fresh desktop-mode session and application, plus a gradient form with a 400 x
// 300 black client area. s is declared first, so it is built before app and destroyed after it.
class Packs : public ::testing::Test {
 protected:
  void SetUp() override {
    app.CreateForm(form);
    form->SetClientSize(400, 300);
    form->SetColor(clBlack);
  }
  // The control is owned by the form and parented to it. Bounds gives left, top, width and height,
  // which are turned back into those four for SetBounds.
  template <class C>
  C* Make(TRect bounds) {
    auto* c = new C(form);
    c->SetParent(form);
    c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return c;
  }
  // Pumping after Show lets the window appear and paint before a test reads pixels or sends input.
  void ShowForm() {
    form->Show();
    s.Pump();
  }
  Session s{ScreenMode::kDesktop};
  TApplication app;
  TdfsGradientForm* form = nullptr;
};

TEST(GradientColor, MixesEachByteWithBlueInTheThird) {
  // Halfway case: steps 3 gives divisor 2. Blue becomes 255 + (0 - 255) * 1 / 2 = 128 (0x80, the
  // division truncating toward zero) and red 0 + 255 / 2 = 127 (0x7F), giving 0x80007F. The
  // one-band case returns a unchanged.
  struct Case {
    TColor a, b;
    int step, steps;
    TColor want;
  } cases[] = {
      {10270150, 15724527, 0, 10, 10270150},  // the first band is the begin colour
      {10270150, 15724527, 9, 10, 15724527},  // the last the end colour
      {clBlue, clRed, 1, 3, 0x80007F},        // halfway: blue falls, red rises, by half
      {0x00FF00, 0x00FF00, 5, 9, 0x00FF00},  {clBlack, clWhite, 0, 1, clBlack},  // one band only
  };
  // The message carries a, b and step, so a failure names its case.
  for (const Case& c : cases)
    EXPECT_EQ(GradientColor(c.a, c.b, c.step, c.steps), c.want) << c.a << " " << c.b << " " << c.step;
}

TEST_F(Packs, LedsAndTheMatrixShowTheirColoursAndText) {
  // A black-to-black caption keeps the gradient out of the way of the pixel checks.
  form->SetColors(clBlack, clBlack);
  // Point (5, 5) is the middle of the 11 x 11 ellipse, so it shows the off colour until Active is
  // set.
  auto* led = Make<TVrLed>(Bounds(10, 10, 11, 11));
  led->SetColors(clMaroon, clRed);
  // 16 cells of 9 dots are 144 dots across. 174 / 144 = 1 and 13 / 13 = 1 give one pixel per dot
  // and no gaps, while columns 144 to 173 show the control's Color.
  auto* matrix = Make<TVrMatrix>(Bounds(10, 40, 174, 13));
  matrix->SetColors(clBlack, clPurple);
  matrix->SetColor(14603982);
  ShowForm();
  EXPECT_EQ(testkit::ShownPixel(led, 5, 5), Qc(clMaroon));
  led->SetActive(true);
  s.Pump();
  EXPECT_EQ(testkit::ShownPixel(led, 5, 5), Qc(clRed));

  // Cut to 16, padded with spaces, each control byte (NUL and 0x7F included) turned into one
  // space. The 7 bytes of the fourth case give "A B  C " before padding.
  struct Case {
    std::string text, shown;
  } texts[] = {
      {"SCANNING FOR TAG", "SCANNING FOR TAG"},
      {"READ", "READ            "},
      {"A MUCH LONGER TEXT THAN SIXTEEN", "A MUCH LONGER TE"},
      {std::string("A\0B\r\nC\x7f", 7), "A B  C          "},
      {"", std::string(16, ' ')},
  };
  for (const Case& c : texts) {
    matrix->SetText(c.text);
    EXPECT_EQ(matrix->Shown(), c.shown);
  }
  // Wide letters in every cell light many dots, so more than 100 purple pixels show that the on
  // colour reached the screen.
  matrix->SetText("WWWWWWWWWWWWWWWW");
  s.Pump();
  int lit = 0;
  for (int x = 0; x < 174; ++x)
    for (int y = 0; y < 13; ++y) lit += testkit::ShownPixel(matrix, x, y) == Qc(clPurple);
  EXPECT_GT(lit, 100) << "the letters light dots in the on colour";
}

// While enabled, each click runs its OnClick once. The box's handler reads Checked after the
// toggle, so two clicks log checked, then unchecked.
TEST_F(Packs, ButtonsAndCheckBoxesClickOnlyWhileEnabled) {
  std::vector<std::string> log;
  auto* btn = Make<TCoolBtn>(Bounds(10, 10, 136, 26));
  btn->SetGradient(10270150, 15724527);
  btn->SetCaption("READ TAG DATA");
  btn->OnClick = [&](TComponent*) { log.push_back("button"); };
  auto* box = Make<TCoolCheckRadioBox>(Bounds(10, 50, 22, 22));
  box->OnClick = [&](TComponent*) { log.push_back(box->Checked() ? "checked" : "unchecked"); };
  auto* close = Make<TCoolCaptionBtn>(Bounds(370, 5, 16, 14));
  close->OnClick = [&](TComponent*) { log.push_back("close"); };
  ShowForm();
  testkit::Click(btn);
  testkit::Click(box);
  testkit::Click(box);
  testkit::Click(close);
  s.Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"button", "checked", "unchecked", "close"}));
  log.clear();
  // Disabled, none of the three clicks reaches a handler, and the box stays unchecked after its
  // earlier two clicks.
  btn->SetEnabled(false);
  box->SetEnabled(false);
  close->SetEnabled(false);
  testkit::Click(btn);
  testkit::Click(box);
  testkit::Click(close);
  s.Pump();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(box->Checked());
}

// ecUpperCase with MaxLength 5 turns typed "ab12xyz" into "AB12X": letters are raised and input
// stops at five characters.
TEST_F(Packs, EditsTakeTheFocusColourAndReturnMovesOn) {
  auto* state = Make<TDBAdvEdit>(Bounds(10, 10, 142, 21));
  state->SetCharCase(ecUpperCase);
  state->SetMaxLength(5);
  state->SetNormalColor(14603982);
  state->SetFocusColor(16764572);
  auto* name = Make<TDBLUCombo>(Bounds(10, 40, 197, 22));
  auto* tag = Make<TDBAdvEdit>(Bounds(10, 70, 142, 21));
  tag->SetNormalColor(14603982);
  tag->SetFocusColor(16764572);
  ShowForm();
  state->SetFocus();
  s.Pump();
  // With focus the edit takes its focus colour; losing it below restores the normal colour.
  EXPECT_EQ(state->Color(), 16764572);
  testkit::Type(state, "ab12xyz");
  EXPECT_EQ(state->Text(), "AB12X");
  testkit::Type(state, "\r");
  s.Pump();
  EXPECT_TRUE(name->Focused()) << "Return goes to the next control";
  EXPECT_EQ(state->Text(), "AB12X") << "and adds nothing to the edit";
  EXPECT_EQ(state->Color(), 14603982);
  // The combo's Return moves on in the same way, and the edit it reaches takes its focus colour.
  testkit::Type(name, "\r");
  s.Pump();
  EXPECT_TRUE(tag->Focused());
  EXPECT_EQ(tag->Color(), 16764572);
}

// At one step per 25 ms, 1000 ms gives 40 steps and an offset of 40. Stopping freezes the count,
// and a restart resets the offset but not the steps.
TEST_F(Packs, CreditsStepEvery25MsOnlyWhileActive) {
  auto* credits = Make<TzcCreditScroll>(Bounds(3, 5, 397, 126));
  credits->Credits()->SetText("Microsoft Windows 9x/NT/2000\n\nWexmoor Corvane\nv1.3");
  ShowForm();
  s.Advance(1000);
  EXPECT_EQ(credits->Steps(), 0) << "created stopped";
  credits->SetActive(true);
  s.Advance(1000);
  EXPECT_EQ(credits->Steps(), 40);
  EXPECT_EQ(credits->Offset(), 40);
  credits->SetActive(false);
  s.Advance(1000);
  EXPECT_EQ(credits->Steps(), 40);
  credits->SetActive(true);
  EXPECT_EQ(credits->Offset(), 0) << "a new start begins at the bottom";
  // The text comes round again after it has gone past the top.
  s.Advance(25 * (126 + 4 * 40 + 50));
  EXPECT_LT(credits->Offset(), 126 + 4 * 40);
}

// An all-black 8 x 3 picture yields one rectangle 8 wide, and a shape without a picture yields
// none.
TEST_F(Packs, TheShapeCutsOutTheMaskColour) {
  auto* shape = new TVrFormShape(form);
  QImage img(8, 3, QImage::Format_RGB32);
  img.fill(qRgb(0, 0, 0));
  EXPECT_EQ(TVrFormShape(nullptr).ShapeRects().size(), 0u) << "no picture, no shape";
  shape->Picture()->SetImage(img);
  ASSERT_EQ(shape->ShapeRects().size(), 1u);
  EXPECT_EQ(shape->ShapeRects()[0].Right, 8);
  // Pixels of this colour are cut out. Row 0 then starts at 1, row 1 splits into [0, 4) and [5,
  // 8), and row 2 stays whole: four rectangles, Right exclusive.
  img.setPixel(0, 0, qRgb(0x80, 0x80, 0));  // olive
  img.setPixel(4, 1, qRgb(0x80, 0x80, 0));
  img.setPixel(4, 1, qRgb(0x80, 0x80, 0));
  shape->Picture()->SetImage(img);
  std::vector<TRect> rects = shape->ShapeRects();
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[0].Left, 1);
  EXPECT_EQ(rects[1].Right, 4);
  EXPECT_EQ(rects[2].Left, 5);
  EXPECT_EQ(rects[3].Width(), 8);
  ShowForm();
  shape->ApplyShape();

  // Choose runs the item whose caption matches exactly, ampersand included, and returns false for
  // a separator or an unknown caption.
  auto* menu = new TPopupMenu(form);
  std::vector<std::string> chosen;
  menu->Add("&Config Reader", [&](TComponent*) { chosen.push_back("config"); });
  menu->Add("-");
  menu->Add("E&xit", [&](TComponent*) { chosen.push_back("exit"); });
  EXPECT_TRUE(menu->Choose("E&xit"));
  EXPECT_FALSE(menu->Choose("-"));
  EXPECT_FALSE(menu->Choose("Nothing"));
  EXPECT_EQ(chosen, std::vector<std::string>{"exit"});
}

// The right mouse button on the shaped form opens its menu there; the menu is drawn, a
// click chooses an item once, and a click elsewhere, Escape or a separator chooses nothing.
TEST_F(Packs, TheShapesMenuOpensAtTheRightButtonAndChoosesByClick) {
  auto* shape = new TVrFormShape(form);
  auto* menu = new TPopupMenu(form);
  std::vector<std::string> chosen;
  menu->Add("&Config Reader", [&](TComponent*) { chosen.push_back("config"); });
  menu->Add("&Help", [&](TComponent*) { chosen.push_back("help"); });
  menu->Add("-");
  menu->Add("E&xit", [&](TComponent*) { chosen.push_back("exit"); });
  menu->SetRightAligned(true);
  shape->SetPopupMenu(menu);
  // A borderless form at (100, 50) puts client point (x, y) at screen (100 + x, 50 + y), which the
  // position checks below rely on.
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 50, 400, 300);
  ShowForm();

  // Presses and releases the right button at a form point, then pumps. It returns the menu's
  // window, or nullptr if none opened.
  auto open_at = [&](int x, int y) {
    testkit::MousePress(form, Qt::RightButton, x, y);
    testkit::MouseRelease(form, Qt::RightButton, x, y);
    s.Pump();
    return menu->Window();
  };
  testkit::MousePress(form, Qt::LeftButton, 300, 200);
  testkit::MouseRelease(form, Qt::LeftButton, 300, 200);
  s.Pump();
  EXPECT_EQ(menu->Window(), nullptr) << "the left button opens nothing";

  TPopupMenuWindow* w = open_at(300, 200);
  ASSERT_NE(w, nullptr);
  const Qt::WindowFlags flags = win32::WidgetOf(w->Handle())->windowFlags();
  EXPECT_TRUE(flags & Qt::BypassWindowManagerHint) << "not a pop-up of the display: " << std::hex << flags;
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  // Client (300, 200) is screen (400, 250). Right-aligned, the menu ends at x 400, and its top is
  // at y 250.
  EXPECT_EQ(w->Left() + w->Width(), 100 + 300) << "right-aligned at the pointer";
  EXPECT_EQ(w->Top(), 50 + 200);
  EXPECT_EQ(GetActiveWindow(), form->Handle()) << "the menu took the activation from its form";
  // Drawn: the rows on the menu's grey, the row under the pointer highlighted.
  const TRect help = w->ItemRect(1);
  // Before any mouse move, Help's row is unhighlighted and shows the menu's silver.
  EXPECT_EQ(testkit::ShownPixel(w, help.Right - 3, help.Top + 3), Qc(clSilver));
  // WM_MOUSEMOVE carries y in the high word and x in the low word of lParam, here 5 pixels inside
  // Help's row.
  SendMessage(w->Handle(), WM_MOUSEMOVE, 0, ((help.Top + 5) << 16) | (help.Left + 5));
  s.Pump();
  EXPECT_EQ(w->Highlighted(), 1);
  EXPECT_EQ(testkit::ShownPixel(w, help.Right - 3, help.Top + 3), Qc(clNavy));
  EXPECT_EQ(w->ItemAt(w->ItemRect(2).Top + 2), -1) << "the separator is no item";

  // A click on the separator keeps the menu open; on an item it closes, then runs it.
  const TRect sep = w->ItemRect(2);
  testkit::MousePress(w, Qt::LeftButton, sep.Left + 5, sep.Top + 4);
  testkit::MouseRelease(w, Qt::LeftButton, sep.Left + 5, sep.Top + 4);
  s.Pump();
  EXPECT_NE(menu->Window(), nullptr);
  EXPECT_TRUE(chosen.empty());
  testkit::MousePress(w, Qt::LeftButton, help.Left + 5, help.Top + 5);
  testkit::MouseRelease(w, Qt::LeftButton, help.Left + 5, help.Top + 5);
  s.Pump();
  EXPECT_EQ(menu->Window(), nullptr);
  EXPECT_EQ(chosen, std::vector<std::string>{"help"});

  // Near the screen's edge it stays on the screen; a click on another window closes it.
  w = open_at(-95, 5);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Left(), 0);
  testkit::MousePress(form, Qt::LeftButton, 5, 5);
  testkit::MouseRelease(form, Qt::LeftButton, 5, 5);
  s.Pump();
  EXPECT_EQ(menu->Window(), nullptr);
  w = open_at(30, 30);
  ASSERT_NE(w, nullptr);
  // Escape closes the menu without running anything, so chosen still holds only Help.
  win32::testkit::PressKey(Qt::Key_Escape);
  EXPECT_EQ(menu->Window(), nullptr);
  EXPECT_EQ(chosen, std::vector<std::string>{"help"});

  // The keyboard is the open menu's: Down and Up move over the items (not the separator,
  // round the menu), Return runs the one highlighted; an access key runs its item, with Alt
  // too.
  w = open_at(30, 30);
  ASSERT_NE(w, nullptr);
  // From no highlight, Down goes to 0, then 1, skips the separator at 2 to reach 3, then wraps to
  // 0. Up then wraps back to Exit, which Return runs.
  win32::testkit::PressKey(Qt::Key_Down);
  EXPECT_EQ(w->Highlighted(), 0);
  win32::testkit::PressKey(Qt::Key_Down);
  EXPECT_EQ(w->Highlighted(), 1);
  win32::testkit::PressKey(Qt::Key_Down);
  EXPECT_EQ(w->Highlighted(), 3) << "the separator is passed over";
  win32::testkit::PressKey(Qt::Key_Down);
  EXPECT_EQ(w->Highlighted(), 0) << "round the menu";
  win32::testkit::PressKey(Qt::Key_Up);
  win32::testkit::PressKey(Qt::Key_Return);
  EXPECT_EQ(menu->Window(), nullptr);
  ASSERT_NE(open_at(30, 30), nullptr);
  // H is Help's access key and C is Config's, so each runs and closes the menu.
  win32::testkit::TypeText(L"H");
  EXPECT_EQ(menu->Window(), nullptr);
  ASSERT_NE(open_at(30, 30), nullptr);
  win32::testkit::PressKey(Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(menu->Window(), nullptr);
  ASSERT_NE(open_at(30, 30), nullptr);
  win32::testkit::TypeText(L"q");  // no item's key
  EXPECT_NE(menu->Window(), nullptr);
  win32::testkit::PressKey(Qt::Key_Escape);
  // Each run item appears once, in order: Help by click, Exit by Return, Help by its key, Config
  // by Alt+C.
  EXPECT_EQ(chosen, (std::vector<std::string>{"help", "exit", "help", "config"}));
  // After the last menu is closed by Escape, the form is still the active window.
  EXPECT_EQ(GetActiveWindow(), form->Handle());
}

// The picker is its drop-down button; the calendar it drops chooses a day (keeping the
// time) and fires OnChange once; the arrows turn the month; a click elsewhere or Escape
// changes nothing, and neither does the program setting the date.
TEST_F(Packs, TheDatePickerDropsACalendarThatChoosesADay) {
  auto* picker = Make<TDateTimePicker>(Bounds(295, 124, 21, 21));
  int changes = 0;
  picker->OnChange = [&](TComponent*) { ++changes; };
  picker->SetDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
  // Setting the date from the program never fires OnChange.
  picker->SetDateTime(QDateTime());  // not a date: kept as it was
  EXPECT_EQ(picker->Date(), QDate(2026, 12, 16));
  EXPECT_EQ(changes, 0);
  // The picker has no tab stop.
  EXPECT_FALSE(picker->TabStop());
  ShowForm();
  // On the 21 x 21 button, (3, 3) lies on the face and (10, 10) at its middle, on the arrow.
  EXPECT_EQ(testkit::ShownPixel(picker, 3, 3), Qc(clSilver)) << "the button's face";
  EXPECT_EQ(testkit::ShownPixel(picker, 10, 10), Qc(clBlack)) << "its arrow";

  testkit::Click(picker);
  s.Pump();
  TCalendarDropDown* cal = picker->DropDown();
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->Month(), QDate(2026, 12, 1));
  // The button's client corner (21, 21), mapped to the screen, is where the calendar's right edge
  // and top must meet.
  POINT corner{21, 21};
  ClientToScreen(picker->Handle(), &corner);
  EXPECT_EQ(cal->Left() + cal->Width(), corner.x) << "below the button, right edges together";
  EXPECT_EQ(cal->Top(), corner.y);
  const TRect today = cal->DayRect(QDate(2026, 12, 16));
  // Ten pixels down the left edge of the picker's day lies its red frame.
  EXPECT_EQ(testkit::ShownPixel(cal, today.Left, today.Top + 10), Qc(clRed)) << "the picker's day is framed";
  // December 2026 begins on a Tuesday, so its grid opens with Sunday 29 November at the grid's
  // left inset of 2.
  EXPECT_EQ(cal->DayRect(QDate(2026, 11, 29)).Left, 2) << "the weeks start on Sunday";

  // Presses and releases the left button at the centre of a rectangle, then pumps.
  auto press = [&](const TRect& r) {
    testkit::MousePress(cal, Qt::LeftButton, r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    testkit::MouseRelease(cal, Qt::LeftButton, r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    s.Pump();
  };
  // Next turns December 2026 to January 2027, and two Previous go back to November. Turning months
  // fires no OnChange.
  press(cal->NextRect());
  EXPECT_EQ(cal->Month(), QDate(2027, 1, 1));
  press(cal->PreviousRect());
  press(cal->PreviousRect());
  EXPECT_EQ(cal->Month(), QDate(2026, 11, 1));
  EXPECT_EQ(changes, 0);
  // Choosing 3 November closes the drop-down and fires OnChange once, keeping 9:30.
  press(cal->DayRect(QDate(2026, 11, 3)));
  EXPECT_EQ(picker->DropDown(), nullptr);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(picker->DateTime(), QDateTime(QDate(2026, 11, 3), QTime(9, 30)));

  // The drop-down opens twice: once closed by a click on the form, once by Escape.
  for (bool escape : {false, true}) {
    testkit::Click(picker);
    s.Pump();
    ASSERT_NE(picker->DropDown(), nullptr);
    if (escape) {
      win32::testkit::PressKey(Qt::Key_Escape);
    } else {
      testkit::MousePress(form, Qt::LeftButton, 5, 5);
      testkit::MouseRelease(form, Qt::LeftButton, 5, 5);
    }
    s.Pump();
    EXPECT_EQ(picker->DropDown(), nullptr) << (escape ? "Escape" : "a click elsewhere");
  }
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(picker->Date(), QDate(2026, 11, 3));

  // The keyboard is the open calendar's: the arrows move the framed day (a week up or down,
  // into the month before), Return takes it.
  testkit::Click(picker);
  s.Pump();
  cal = picker->DropDown();
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(GetActiveWindow(), form->Handle()) << "the calendar took the activation from its form";
  win32::testkit::PressKey(Qt::Key_Right);
  EXPECT_EQ(cal->Day(), QDate(2026, 11, 4));
  win32::testkit::PressKey(Qt::Key_Down);
  win32::testkit::PressKey(Qt::Key_Left);
  EXPECT_EQ(cal->Day(), QDate(2026, 11, 10));
  win32::testkit::PressKey(Qt::Key_Up);
  win32::testkit::PressKey(Qt::Key_Up);
  EXPECT_EQ(cal->Day(), QDate(2026, 10, 27));
  EXPECT_EQ(cal->Month(), QDate(2026, 10, 1)) << "the month follows the day";
  // Pumping lets the moved frame paint before its pixel is read.
  s.Pump();
  const TRect framed = cal->DayRect(QDate(2026, 10, 27));
  EXPECT_EQ(testkit::ShownPixel(cal, framed.Left, framed.Top + 10), Qc(clRed))
      << "the day moved to is framed";
  EXPECT_EQ(changes, 1);
  // Return takes the framed day: the drop-down closes, OnChange fires a second time, and 9:30 is
  // kept.
  win32::testkit::PressKey(Qt::Key_Return);
  EXPECT_EQ(picker->DropDown(), nullptr);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(picker->DateTime(), QDateTime(QDate(2026, 10, 27), QTime(9, 30)));
}

// The calendar's heading names the month in the user's locale and in that locale's script:
// it shows, pixel for pixel, what Qt draws of the name in the heading's font (a name taken
// through the 8-bit codec would show "dÃ©cembre").
TEST_F(Packs, TheCalendarHeadingNamesTheMonthInTheLocalesScript) {
  struct Case {
    const char* locale;
    const char16_t* title;  // of December 2026
  } cases[] = {
      {"C", u"December 2026"},
      {"fr_FR.UTF-8", u"d\u00e9cembre 2026"},
      {"ar_EG.UTF-8", u"\u062f\u064a\u0633\u0645\u0628\u0631 2026"},
      {"th_TH.UTF-8", u"\u0e18\u0e31\u0e19\u0e27\u0e32\u0e04\u0e21 2026"},
  };
  auto* picker = Make<TDateTimePicker>(Bounds(295, 124, 21, 21));
  picker->SetDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
  ShowForm();
  // Tahoma at height -11 must be the font the calendar's heading uses, or the pixel comparison
  // fails.
  TFont font;
  font.SetName("Tahoma");
  font.SetHeight(-11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Each case opens a fresh drop-down under its locale and closes it with CloseUp at the end, so
    // every heading is built under the case's locale.
    const testkit::ScopedLocale locale(c.locale);
    testkit::Click(picker);
    s.Pump();
    TCalendarDropDown* cal = picker->DropDown();
    ASSERT_NE(cal, nullptr);
    const QImage shown =
        win32::WidgetOf(cal->Handle())->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The expected heading is the month name drawn in white on navy, centred in the band from y 1
    // to kHeader. The calendar must draw with the same box and flags for the pixels to agree.
    QImage expected(shown.size(), QImage::Format_RGB32);
    expected.fill(Qc(clNavy));
    {
      QPainter p(&expected);
      p.setFont(font.ToQFont());
      p.setPen(Qt::white);
      p.drawText(QRect(0, 1, TCalendarDropDown::kWidth, TCalendarDropDown::kHeader - 1),
                 Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf16(c.title));
    }
    // The heading between its two arrows.
    int differing = 0;
    // Only pixels between the two arrow rectangles are compared, from row 1 down, so the arrows
    // and the top line don't count.
    for (int y = 1; y < TCalendarDropDown::kHeader; ++y)
      for (int x = cal->PreviousRect().Right; x < cal->NextRect().Left; ++x)
        differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
    picker->CloseUp();
    s.Pump();
  }
}

// A GIF of two 1 x 1 frames, 100 ms each.
std::string TwoFrameGif() {
  // The lengths are given because the bytes hold NULs, where a constructor taking only a pointer
  // would stop.
  const std::string header("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00", 19);
  const std::string frame(
      "!\xf9\x04\x00\x0a\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 23);
  return header + frame + frame + ";";
}

TEST_F(Packs, AGifAdvancesOnTheClockAndABadFileLeavesItEmpty) {
  auto* gif = Make<TGIFImage>(Bounds(10, 29, 26, 32));
  std::string dir = s.device_root();
  struct Case {
    std::string name, bytes;
    bool loads;
  } cases[] = {
      {"good.gif", TwoFrameGif(), true},
      {"empty.gif", "", false},
      {"cut.gif", TwoFrameGif().substr(0, 12), false},
      {"text.gif", std::string("not a picture\r\n\0", 16), false},
  };
  // Each case is written under the device root, then loaded from the file and from the same bytes
  // in memory. A failed load right after a good one must still leave the picture empty.
  for (const Case& c : cases) {
    // The temporary stream is flushed and closed at the end of this statement, before the load
    // reads the file.
    std::ofstream(dir + "/" + c.name, std::ios::binary) << c.bytes;
    EXPECT_EQ(gif->LoadFromFile(dir + "/" + c.name), c.loads) << c.name;
    EXPECT_EQ(gif->Empty(), !c.loads) << c.name;
    EXPECT_EQ(gif->LoadFromData(c.bytes), c.loads) << c.name << " held by the program";
    EXPECT_EQ(gif->Empty(), !c.loads) << c.name << " held by the program";
  }
  // A file that does not exist fails too.
  EXPECT_FALSE(gif->LoadFromFile(dir + "/missing.gif"));
  ASSERT_TRUE(gif->LoadFromFile(dir + "/good.gif"));
  EXPECT_EQ(gif->FrameCount(), 2);
  ShowForm();
  // Once shown, frame 0 is current. 110 ms passes its 100 ms delay once, and 100 ms more passes
  // frame 1's delay and wraps to frame 0.
  EXPECT_EQ(gif->CurrentFrame(), 0);
  s.Advance(110);
  EXPECT_EQ(gif->CurrentFrame(), 1);
  s.Advance(100);
  EXPECT_EQ(gif->CurrentFrame(), 0) << "it starts again after the last frame";

  // Hidden, it keeps its frame and no timer of it is due; shown again, it goes on.
  form->Hide();
  s.Pump();
  s.Advance(1000);
  EXPECT_EQ(gif->CurrentFrame(), 0);
  EXPECT_FALSE(win32::NextTimerDue().has_value()) << "a hidden picture still wakes the loop";
  ShowForm();
  s.Advance(110);
  EXPECT_EQ(gif->CurrentFrame(), 1) << "shown again, it animates";
}

}  // namespace
}  // namespace corvane::vcl::packs

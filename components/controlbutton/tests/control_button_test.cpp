// TControlButton on a desktop form offscreen: the face of each state read back from the
// button's bitmap, the held button's sunken look, the disabled look and its refusal of the
// mouse, flashing on the virtual clock, the bevel width's bounds and registration.
#include "components/controlbutton/control_button.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testmain/test_env.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"

namespace corvane::components {
namespace {

using vcl::TColor;
using win32::testkit::Session;

constexpr int kW = 120, kH = 48;
// Inside the face, clear of the caption, for the default bevel of 3: the black frame,
// 3 bevel rings, 4 silver rings and the sunken ring lie outside it.
constexpr int kFaceX = 11, kFaceY = 11;

class ControlButton : public ::testing::Test {
 protected:
  void SetUp() override {
    app.CreateForm(form);
    form->SetClientSize(300, 200);
    button = new TControlButton(form);
    button->SetParent(form);
    button->SetBounds(20, 20, kW, kH);
    button->OnMouseDown = [this](vcl::TComponent*, vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
      events.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    button->OnMouseUp = [this](vcl::TComponent*, vcl::TMouseButton b, vcl::TShiftState, int, int) {
      events.push_back("up " + std::to_string(b));
    };
    button->OnClick = [this](vcl::TComponent*) { events.push_back("click"); };
    form->Show();
    s.Pump();
  }
  TColor At(int x, int y) { return button->FaceBitmap()->Canvas()->Pixel(x, y); }
  // Pixels inside the face close to the colour (captions are drawn smoothed).
  int CountInFace(TColor color) {
    QColor want = vcl::ToQColor(color);
    int n = 0;
    for (int y = kFaceY; y < kH - kFaceY; ++y)
      for (int x = kFaceX; x < kW - kFaceX; ++x) {
        QColor got = vcl::ToQColor(At(x, y));
        n += std::abs(got.red() - want.red()) < 40 && std::abs(got.green() - want.green()) < 40 &&
             std::abs(got.blue() - want.blue()) < 40;
      }
    return n;
  }

  Session s{win32::ScreenMode::kDesktop};
  vcl::TApplication app;
  vcl::TForm* form = nullptr;
  TControlButton* button = nullptr;
  std::vector<std::string> events;
};

TEST_F(ControlButton, EachStateShowsItsFaceTextColourAndCaption) {
  button->SetState1Text("One");
  button->SetState2BGColor(vcl::clAqua);
  button->SetState2TextColor(vcl::clMaroon);
  button->SetState2Text("Two");
  button->SetInProcessText("Busy");
  // clang-format off
  struct Case {
    TControlButtonStates state;
    TColor face, text;
    bool enabled;
  } cases[] = {
      {bsInProcess, vcl::clLime, vcl::clBlack, true},  {bsState1, vcl::clGray, vcl::clYellow, true},
      {bsState2, vcl::clAqua, vcl::clMaroon, true},    {bsDefault, vcl::clSilver, vcl::clNavy, true},
      {bsInhibited, vcl::clSilver, vcl::clWhite, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    button->SetButtonState(c.state);
    s.Pump();
    EXPECT_EQ(button->Enabled(), c.enabled);
    EXPECT_EQ(At(kFaceX, kFaceY), c.face);
    EXPECT_GT(CountInFace(c.text), 0) << "the caption in the state's text colour";
    // The frame: black outline, raised bevel (white top left, gray bottom right), silver gap.
    EXPECT_EQ(At(0, 0), vcl::clBlack);
    EXPECT_EQ(At(1, 1), vcl::clWhite);
    EXPECT_EQ(At(kW / 2, kH - 2), vcl::clGray);
    EXPECT_EQ(At(kW - 2, kH / 2), vcl::clGray);
    EXPECT_EQ(At(5, 5), vcl::clSilver);
    // The window shows the bitmap.
    EXPECT_EQ(vcl::testkit::ShownPixel(button, kFaceX, kFaceY), vcl::ToQColor(c.face));
  }
  EXPECT_GT(CountInFace(vcl::clGray), 0) << "the disabled caption's gray copy";
}

TEST_F(ControlButton, DisabledButtonShowsTheDisabledLookOnEveryPaintAndTakesNoMouse) {
  auto* other = new TControlButton(form);
  other->SetParent(form);
  other->SetBounds(20, 100, kW, kH);
  other->SetButtonState(bsInhibited);
  button->SetButtonState(bsInhibited);
  for (int i = 0; i < 3; ++i) {
    button->Repaint();
    other->Repaint();
    EXPECT_GT(CountInFace(vcl::clWhite), 0) << "paint " << i;
    EXPECT_EQ(other->FaceBitmap()->Canvas()->Pixel(1, 1), vcl::clWhite) << "paint " << i;
  }
  vcl::testkit::MousePress(button, Qt::LeftButton, 30, 20);
  s.Pump();
  EXPECT_EQ(At(1, 1), vcl::clWhite) << "not sunken";
  vcl::testkit::MouseRelease(button, Qt::LeftButton, 30, 20);
  s.Pump();
  EXPECT_TRUE(events.empty()) << events.front();

  // Disabled while held: the held flag goes, so enabling again shows the raised look.
  button->SetButtonState(bsDefault);
  vcl::testkit::MousePress(button, Qt::LeftButton, 30, 20);
  s.Pump();
  EXPECT_EQ(At(1, 1), vcl::clGray) << "sunken while held";
  button->SetEnabled(false);
  button->SetEnabled(true);
  EXPECT_EQ(At(1, 1), vcl::clWhite);
}

TEST_F(ControlButton, HeldButtonSinksInItsOwnOrThePressedColours) {
  struct Case {
    bool pressed;
    TControlButtonStates state;
    TColor face;
  } cases[] = {
      {false, bsState1, vcl::clGray},
      {true, bsState1, vcl::clYellow},
      {true, bsDefault, vcl::clYellow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pressed) + " " + std::to_string(c.state));
    events.clear();
    button->SetPressed(c.pressed);
    button->SetButtonState(c.state);
    vcl::testkit::MousePress(button, Qt::LeftButton, 30, 20);
    s.Pump();
    // Sunken: gray top left, silver bottom right, the face moved by BevelWidth - 1.
    EXPECT_EQ(At(1, 1), vcl::clGray);
    EXPECT_EQ(At(kW / 2, kH - 2), vcl::clSilver);
    EXPECT_EQ(At(kFaceX + 2, kFaceY + 2), c.face);
    EXPECT_EQ(At(kFaceX - 2, kFaceY + 2), vcl::clSilver) << "left of the moved face";
    vcl::testkit::MouseRelease(button, Qt::LeftButton, 30, 20);
    s.Pump();
    EXPECT_EQ(At(1, 1), vcl::clWhite) << "raised again";
    EXPECT_EQ(At(kFaceX, kFaceY), c.state == bsDefault ? vcl::clSilver : vcl::clGray);
    EXPECT_EQ(events, (std::vector<std::string>{"down 0 30,20", "click", "up 0"}));
  }
}

TEST_F(ControlButton, FlashesAtItsRateAndReturnsToTheSavedState) {
  button->SetButtonState(bsState1);
  button->SetFlashRate(100);
  button->SetFlashActive(true);
  std::vector<TControlButtonStates> seen;
  for (int i = 0; i < 4; ++i) {
    s.Advance(99);
    EXPECT_EQ(button->ButtonState(), i % 2 ? bsInProcess : bsState1) << "no change before the rate";
    s.Advance(1);
    seen.push_back(button->ButtonState());
  }
  EXPECT_EQ(seen, (std::vector<TControlButtonStates>{bsInProcess, bsState1, bsInProcess, bsState1}));
  s.Advance(100);
  EXPECT_EQ(At(kFaceX, kFaceY), vcl::clLime) << "the flash state is drawn";
  // Started again in the flash phase: that state is the one kept.
  button->SetFlashActive(true);
  s.Advance(100);
  button->SetFlashActive(false);
  EXPECT_EQ(button->ButtonState(), bsInProcess);
  EXPECT_FALSE(button->FlashButton());
  s.Advance(1000);
  EXPECT_EQ(button->ButtonState(), bsInProcess) << "stopped";

  auto* fresh = new TControlButton(form);
  fresh->SetButtonState(bsState2);
  fresh->SetFlashActive(false);
  EXPECT_EQ(fresh->ButtonState(), bsDefault) << "never flashed: the saved state's first value";
}

TEST_F(ControlButton, FlashRateOfZeroOrBelowNeverFires) {
  for (int rate : {0, -1, -250}) {
    button->SetButtonState(bsState1);
    button->SetFlashRate(rate);
    button->SetFlashActive(true);
    s.Advance(5000);
    EXPECT_EQ(button->ButtonState(), bsState1) << rate;
    EXPECT_EQ(button->FlashRate(), rate);
    button->SetFlashActive(false);
  }
}

TEST_F(ControlButton, BevelWidthBoundsAndUnchangedValuesDoNotRepaint) {
  struct Case {
    int set, got;
  } cases[] = {{0, 1}, {-4, 1}, {9, 5}, {5, 5}, {2, 2}};
  for (const Case& c : cases) {
    button->SetBevelWidth(c.set);
    EXPECT_EQ(button->BevelWidth(), c.got) << c.set;
    // The last bevel ring is white at its top left; the ring after it is silver.
    EXPECT_EQ(At(c.got, c.got), vcl::clWhite) << c.set;
    EXPECT_EQ(At(c.got + 1, c.got + 1), vcl::clSilver) << c.set;
  }
  // A mark on the bitmap survives setters that change nothing.
  button->FaceBitmap()->Canvas()->SetPixel(kFaceX, kFaceY, vcl::clRed);
  button->SetBevelWidth(2);
  button->SetButtonState(bsDefault);
  button->SetDefaultBGColor(vcl::clSilver);
  EXPECT_EQ(At(kFaceX, kFaceY), vcl::clRed);
  button->SetDefaultText("Button");
  EXPECT_EQ(At(kFaceX, kFaceY), vcl::clSilver) << "a caption setter always repaints";
}

// The five states and a flashing pair (one button in each phase) on one form, kept as a
// picture when CORVANE_SCREENSHOT_DIR names a folder.
TEST_F(ControlButton, ScreenshotOfTheFiveStatesAndTheFlashingPair) {
  button->SetDefaultText("Default");
  // clang-format off
  struct Look {
    TControlButtonStates state;
    const char* caption;
    TColor face;
  } looks[] = {{bsInhibited, "Inhibited", vcl::clSilver}, {bsInProcess, "In process", vcl::clLime},
               {bsState1, "State 1", vcl::clGray}, {bsState2, "State 2", vcl::clTeal}};
  // clang-format on
  std::vector<TControlButton*> buttons{button};
  for (const Look& l : looks) {
    auto* b = new TControlButton(form);
    b->SetParent(form);
    b->SetBounds(20 + 130 * (static_cast<int>(buttons.size()) % 2),
                 20 + 56 * (static_cast<int>(buttons.size()) / 2), kW, kH);
    b->SetDefaultText(l.caption);
    b->SetInProcessText(l.caption);
    b->SetState1Text(l.caption);
    b->SetState2Text(l.caption);
    b->SetState2BGColor(vcl::clTeal);
    b->SetButtonState(l.state);
    buttons.push_back(b);
  }
  TControlButton* pair[2];
  for (int i = 0; i < 2; ++i) {
    pair[i] = new TControlButton(form);
    pair[i]->SetParent(form);
    pair[i]->SetBounds(280, 20 + 56 * i, kW, kH);
    pair[i]->SetState1Text("Flashing");
    pair[i]->SetInProcessText("Flashing");
    pair[i]->SetButtonState(bsState1);
    pair[i]->SetFlashRate(500);
  }
  form->SetClientSize(420, 200);
  pair[0]->SetFlashActive(true);
  s.Advance(250);
  pair[1]->SetFlashActive(true);
  s.Advance(250);  // the first has flashed once, the second not yet
  s.Pump();
  ASSERT_EQ(pair[0]->ButtonState(), bsInProcess);
  ASSERT_EQ(pair[1]->ButtonState(), bsState1);

  std::string path = corvane::testing::TestTempDir() + "/control-buttons.png";
  ASSERT_TRUE(s.Screenshot(form->Handle(), path));
  if (const char* keep = std::getenv("CORVANE_SCREENSHOT_DIR"))
    s.Screenshot(form->Handle(), std::string(keep) + "/control-buttons.png");
  QImage shot(QString::fromStdString(path));
  ASSERT_FALSE(shot.isNull());
  for (std::size_t i = 1; i < buttons.size(); ++i)
    EXPECT_EQ(vcl::testkit::ShownPixel(buttons[i], kFaceX, kFaceY), vcl::ToQColor(looks[i - 1].face)) << i;
  EXPECT_EQ(vcl::testkit::ShownPixel(pair[0], kFaceX, kFaceY), QColor(Qt::green));
  EXPECT_EQ(vcl::testkit::ShownPixel(pair[1], kFaceX, kFaceY), vcl::ToQColor(vcl::clGray));
}

TEST(ControlButtonUnit, RegistersOnTessaly) {
  RegisterControlButton();
  EXPECT_EQ(vcl::RegisteredPage("TControlButton"), "Tessaly");
}

}  // namespace
}  // namespace corvane::components

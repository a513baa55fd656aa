// Hints on windows of the layer, with the class library's own mouse handling and the
// virtual clock: the rest before a hint shows, what ends it, whose setting decides, and
// what the hint window shows and where.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/vcl/application.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/hint.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl {
namespace {

using win32::testkit::Session;

// A form with a panel; on it a speed button with a hint of its own setting and a second
// one that takes the panel's.
class Hints : public ::testing::Test {
 public:
  void SetUp() override {
    app.CreateForm(form);
    form->SetBounds(100, 100, 300, 200);
    panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 280, 150);
    own = new TSpeedButton(form);
    own->SetParent(panel);
    own->SetBounds(20, 20, 40, 22);
    own->SetHint("Show Preview");
    own->SetShowHint(true);
    inherited = new TSpeedButton(form);
    inherited->SetParent(panel);
    inherited->SetBounds(100, 20, 40, 22);
    inherited->SetHint("From the panel");
    form->Show();
    s.Pump();
  }
  bool HintShown() {
    THintWindow* w = hint::Window();
    return w && w->Visible() && w->HandleAllocated() && IsWindowVisible(w->Handle());
  }
  std::string HintText() { return HintShown() ? hint::Window()->Caption() : ""; }
  // The pointer at x, y of the control, then ms of rest.
  void RestOn(TControl* c, int x, int y, std::uint64_t ms) {
    testkit::MouseMove(c, x, y);
    s.Pump();
    s.Advance(ms);
  }

  Session s{win32::ScreenMode::kDesktop};
  TApplication app;
  TForm* form = nullptr;
  TPanel* panel = nullptr;
  TSpeedButton* own = nullptr;
  TSpeedButton* inherited = nullptr;
};

TEST_F(Hints, APointerThatRestsBringsTheHintBelowItWithoutTakingTheFocus) {
  RestOn(own, 5, 5, 499);
  EXPECT_FALSE(HintShown()) << "not before the pause";
  s.Advance(1);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(HintText(), "Show Preview");
  EXPECT_EQ(hint::ShownFor(), own);
  EXPECT_EQ(GetActiveWindow(), form->Handle()) << "the hint takes no activation";
  // Below the pointer's tip, on the screen.
  POINT tip{own->Left() + 5, own->Top() + 5};
  ClientToScreen(panel->Handle(), &tip);
  RECT r;
  GetWindowRect(hint::Window()->Handle(), &r);
  EXPECT_EQ(r.left, tip.x);
  EXPECT_EQ(r.top, tip.y + 20);
  // What it shows: a pale yellow box in a black frame with the text's ink in it.
  QImage shot = win32::WidgetOf(hint::Window()->Handle())->grab().toImage();
  ASSERT_EQ(shot.width(), r.right - r.left);
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(255, 255, 225));
  int ink = 0;
  for (int x = 2; x < shot.width() - 2; ++x)
    for (int y = 2; y < shot.height() - 2; ++y) ink += shot.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(ink, 20) << "the text is drawn";
  // Moves on the control keep it; it ends by itself after HintHidePause.
  testkit::MouseMove(own, 8, 6);
  s.Pump();
  EXPECT_TRUE(HintShown());
  s.Advance(2500);
  EXPECT_FALSE(HintShown());
  RestOn(own, 9, 6, 2000);
  EXPECT_FALSE(HintShown()) << "not again while the pointer stays";
}

TEST_F(Hints, MovesBeforeThePauseStartTheRestAgain) {
  RestOn(own, 5, 5, 400);
  RestOn(own, 6, 5, 400);
  EXPECT_FALSE(HintShown());
  s.Advance(100);
  EXPECT_TRUE(HintShown());
}

// Each way the hint ends, and that it comes back only after the pointer has left.
TEST_F(Hints, LeavingPressingClosingAndDestroyingEndTheHint) {
  struct Case {
    const char* what;
    std::function<void(Hints&)> end;
  } cases[] = {
      {"the pointer goes to another control", [](Hints& t) { t.RestOn(t.panel, 200, 100, 0); }},
      {"the pointer leaves the window", [](Hints& t) { testkit::MouseLeave(t.panel); }},
      {"a button is pressed", [](Hints& t) { testkit::MousePress(t.own, Qt::LeftButton, 5, 5); }},
      {"the application hides it", [](Hints&) { Application->HideHint(); }},
      {"the form is hidden", [](Hints& t) { t.form->Hide(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->Show();
    RestOn(panel, 250, 120, 10);  // off the button first
    RestOn(own, 5, 5, 500);
    ASSERT_TRUE(HintShown());
    c.end(*this);
    s.Pump();
    EXPECT_FALSE(HintShown());
    s.Advance(1000);
    EXPECT_FALSE(HintShown()) << "it does not come back by itself";
    testkit::MouseRelease(own, Qt::LeftButton, 5, 5);
  }
  // Back on the button after leaving it: the hint shows again.
  form->Show();
  RestOn(panel, 250, 120, 10);
  RestOn(own, 5, 5, 500);
  EXPECT_TRUE(HintShown());
  // A control that goes takes its hint with it.
  delete own;
  s.Pump();
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(hint::ShownFor(), nullptr);
}

// Whose setting decides: the control's own, else its parent's (up to the form); and the
// application's over all. A disabled button shows its hint too.
TEST_F(Hints, TheOwnSettingOrTheParentsDecidesAndTheApplicationsOverAll) {
  EXPECT_TRUE(inherited->ParentShowHint());
  RestOn(inherited, 5, 5, 1000);
  EXPECT_FALSE(HintShown()) << "the form's ShowHint is off";
  form->SetShowHint(true);
  RestOn(panel, 250, 120, 10);
  RestOn(inherited, 5, 5, 500);
  EXPECT_EQ(HintText(), "From the panel");
  panel->SetShowHint(false);
  RestOn(panel, 250, 120, 10);
  RestOn(inherited, 5, 5, 1000);
  EXPECT_FALSE(HintShown()) << "the nearer parent's setting counts";
  own->SetEnabled(false);
  RestOn(own, 5, 5, 500);
  EXPECT_EQ(HintText(), "Show Preview");
  app.SetShowHint(false);
  EXPECT_FALSE(HintShown());
  RestOn(panel, 250, 120, 10);
  RestOn(own, 5, 5, 1000);
  EXPECT_FALSE(HintShown());
  own->SetHint("");
  app.SetShowHint(true);
  RestOn(panel, 250, 120, 10);
  RestOn(own, 5, 5, 1000);
  EXPECT_FALSE(HintShown()) << "an empty hint shows nothing";
}

}  // namespace
}  // namespace corvane::vcl

// TqmRadioGroup and TqmCheckBox on a desktop form offscreen: the four published events
// reach their handlers with their arguments from the user's mouse; registration.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "components/qmcontrols/qm_check_box.h"
#include "components/qmcontrols/qm_radio_group.h"
#include "platform/vcl/application.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"

namespace corvane::components {
namespace {

// Fixture that builds a form holding one radio group and one check box. Each control's four
// published events are hooked to lambdas that append a text record to events, so a test checks the
// order and the arguments of what fired by comparing strings.
class QmControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The form comes from the application, and both controls take it as owner and parent, so the
    // fixture never deletes the raw pointers it keeps.
    app.CreateForm(form);
    form->SetClientSize(300, 240);
    group = new TqmRadioGroup(form);
    group->SetParent(form);
    group->SetBounds(10, 10, 180, 100);
    check = new TqmCheckBox(form);
    check->SetParent(form);
    check->SetBounds(10, 150, 120, 20);
    check->SetCaption("Check");
    // Both controls are handled through their common base TControl; the events must therefore be
    // reachable there, which the using-declarations in the two headers allow.
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{group, check}) {
      // Each control publishes the same four events; a lambda per event records them.
      auto name = [this, c] { return std::string(c == group ? "group " : "check "); };
      c->OnDblClick = [this, name](vcl::TComponent*) { events.push_back(name() + "dbl"); };
      c->OnMouseDown = [this, name, c](vcl::TComponent* who, vcl::TMouseButton b, vcl::TShiftState sh, int x,
                                       int y) {
        // The sender handed to the handler must be the control that was pressed, not its parent
        // form.
        EXPECT_EQ(who, c);
        // The record reads "down <button> [shift] x,y", with the button written as the integer of
        // TMouseButton; the tests expect 0 for left and 1 for right.
        events.push_back(name() + "down " + std::to_string(b) +
                         (sh.Contains(vcl::ssShift) ? " shift " : " ") + std::to_string(x) + "," +
                         std::to_string(y));
      };
      c->OnMouseMove = [this, name](vcl::TComponent*, vcl::TShiftState, int x, int y) {
        events.push_back(name() + "move " + std::to_string(x) + "," + std::to_string(y));
      };
      c->OnMouseUp = [this, name](vcl::TComponent*, vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
        events.push_back(name() + "up " + std::to_string(b) + " " + std::to_string(x) + "," +
                         std::to_string(y));
      };
    }
    // Showing the form and pumping once lets the widgets appear before any test sends input.
    form->Show();
    s.Pump();
  }

  // Declared first, so it is built before the application and the form and is torn down after
  // them.
  win32::testkit::Session s{win32::ScreenMode::kDesktop};
  vcl::TApplication app;
  vcl::TForm* form = nullptr;
  TqmRadioGroup* group = nullptr;
  TqmCheckBox* check = nullptr;
  std::vector<std::string> events;
};

// Sends a move, a shift-left press and release, then a right press and release, all at points
// local to the control. Pumping after each step delivers it before the next, so the expected list
// is in the order sent, and only the first press carries shift.
TEST_F(QmControls, MouseEventsReachTheirHandlersWithTheirArguments) {
  using vcl::testkit::MouseMove;
  using vcl::testkit::MousePress;
  using vcl::testkit::MouseRelease;
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{group, check}) {
    std::string n = c == group ? "group " : "check ";
    events.clear();
    MouseMove(c, 5, 6);
    s.Pump();
    MousePress(c, Qt::LeftButton, 5, 6, Qt::ShiftModifier);
    s.Pump();
    MouseRelease(c, Qt::LeftButton, 5, 6);
    s.Pump();
    MousePress(c, Qt::RightButton, 7, 8);
    s.Pump();
    MouseRelease(c, Qt::RightButton, 7, 8);
    s.Pump();
    std::vector<std::string> want = {n + "move 5,6", n + "down 0 shift 5,6", n + "up 0 5,6", n + "down 1 7,8",
                                     n + "up 1 7,8"};
    EXPECT_EQ(events, want);
  }
}

TEST_F(QmControls, DoubleClickReachesOnDblClick) {
  for (vcl::TWinControl* c : std::initializer_list<vcl::TWinControl*>{group, check}) {
    std::string n = c == group ? "group " : "check ";
    events.clear();
    // The double click goes straight to the Qt widget behind the handle. The check looks for a
    // "dbl" record anywhere in the list, because down and up records may also appear.
    QWidget* w = win32::WidgetOf(c->Handle());
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    s.Pump();
    EXPECT_NE(std::find(events.begin(), events.end(), n + "dbl"), events.end())
        << testing::PrintToString(events);
  }
}

// Registration puts both classes on the "Tessaly" palette page.
TEST(QmControlsUnit, RegisterOnTessaly) {
  RegisterQmRadioGroup();
  RegisterQmCheckBox();
  EXPECT_EQ(vcl::RegisteredPage("TqmRadioGroup"), "Tessaly");
  EXPECT_EQ(vcl::RegisteredPage("TqmCheckBox"), "Tessaly");
}

}  // namespace
}  // namespace corvane::components

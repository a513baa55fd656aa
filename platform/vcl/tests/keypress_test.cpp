// The class library's keys on real windows: the key events (with the form's preview), and
// the form's dialog keys: Tab over the tab stops in tab order, Return on the default
// button, Escape on the cancel button, with OnEnter / OnExit following the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/keyboard.h"

namespace corvane::vcl {
namespace {

using win32::testkit::PressKey;

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    app.CreateForm(form);
    form->SetBounds(10, 10, 300, 200);
  }
  template <typename T>
  T* Make(TWinControl* parent, int top) {
    auto* c = new T(form);
    c->SetParent(parent);
    c->SetBounds(10, top, 100, 24);
    return c;
  }
  void ShowForm() {
    form->Show();
    s.Pump();
  }
  std::vector<std::string> seen;  // outlives the windows, whose handlers write to it
  win32::testkit::Session s{win32::ScreenMode::kDesktop};
  TApplication app;
  TForm* form = nullptr;
};

TEST_F(Keys, KeyEventsSeeSwallowAndReplaceAndTheFormPreviewsThem) {
  auto* edit = Make<TEdit>(form, 10);
  ShowForm();
  edit->SetFocus();
  std::string pressed, previewed;
  std::vector<WORD> downs, ups;
  edit->OnKeyPress = [&](TComponent*, char& key) {
    pressed += key;
    if (key == 'x') key = 0;
    if (key == 'a') key = 'b';
    if (key == '\r') key = 0;
  };
  edit->OnKeyDown = [&](TComponent*, WORD& key, TShiftState shift) {
    downs.push_back(key);
    if (key == VK_HOME && shift.Contains(ssShift)) key = 0;
  };
  edit->OnKeyUp = [&](TComponent*, WORD& key, TShiftState) { ups.push_back(key); };
  testkit::Type(edit, "axc");
  EXPECT_EQ(edit->Text(), "bc");
  PressKey(Qt::Key_Backspace);
  PressKey(Qt::Key_Return);
  PressKey(Qt::Key_Left);  // types nothing: no key press
  PressKey(Qt::Key_End);
  PressKey(Qt::Key_Home, Qt::ShiftModifier);  // swallowed: it selects nothing to type over
  testkit::Type(edit, "d");
  EXPECT_EQ(edit->Text(), "bd");
  EXPECT_EQ(pressed, std::string("axc\b\rd"));
  EXPECT_EQ(downs,
            (std::vector<WORD>{'A', 'X', 'C', VK_BACK, VK_RETURN, VK_LEFT, VK_END, VK_SHIFT, VK_HOME, 'D'}));
  EXPECT_EQ(ups,
            (std::vector<WORD>{'A', 'X', 'C', VK_BACK, VK_RETURN, VK_LEFT, VK_END, VK_HOME, VK_SHIFT, 'D'}));

  // With KeyPreview the form's events come first and may swallow the key.
  form->SetKeyPreview(true);
  form->OnKeyPress = [&](TComponent* sender, char& key) {
    EXPECT_EQ(sender, form);
    previewed += key;
    if (key == 'q') key = 0;
  };
  pressed.clear();
  testkit::Type(edit, "qz");
  EXPECT_EQ(previewed, "qz");
  EXPECT_EQ(pressed, "z");
  EXPECT_EQ(edit->Text(), "bdz");
}

TEST_F(Keys, TabFollowsTabOrderOverTabStopsIntoPanelsAndFiresEnterAndExit) {
  auto* first = Make<TEdit>(form, 10);
  auto* panel = Make<TPanel>(form, 40);
  panel->SetHeight(60);
  auto* inner = Make<TEdit>(panel, 5);
  auto* skipped = Make<TEdit>(form, 110);
  skipped->SetTabStop(false);
  auto* last = Make<TEdit>(form, 140);
  last->SetTabOrder(0);  // Tab starts there
  for (auto [c, name] : {std::pair<TEdit*, const char*>{first, "first"}, {inner, "inner"}, {last, "last"}}) {
    c->OnEnter = [this, name = std::string(name)](TComponent*) { seen.push_back("enter " + name); };
    c->OnExit = [this, name = std::string(name)](TComponent*) { seen.push_back("exit " + name); };
  }
  ShowForm();
  last->SetFocus();
  last->SetText("kept");
  seen.clear();
  PressKey(Qt::Key_Tab);
  EXPECT_TRUE(first->Focused());
  PressKey(Qt::Key_Tab);
  EXPECT_TRUE(inner->Focused());
  PressKey(Qt::Key_Tab);
  EXPECT_TRUE(last->Focused()) << "the field that is no tab stop is passed over";
  PressKey(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(inner->Focused());
  EXPECT_EQ(seen, (std::vector<std::string>{"exit last", "enter first", "exit first", "enter inner",
                                            "exit inner", "enter last", "exit last", "enter inner"}));
  // The field entered by Tab has its text selected, and the Tab typed nothing.
  PressKey(Qt::Key_Tab);
  testkit::Type(last, "new");
  EXPECT_EQ(last->Text(), "new");
  EXPECT_EQ(inner->Text(), "");
}

// Alt and a button's access key clicks it, whichever control has the focus and in either
// case; a disabled button, a key no caption marks and "&&" (an '&' of the text) click nothing.
TEST_F(Keys, AltAndAnAccessKeyClickTheButtonThatHasIt) {
  auto* edit = Make<TEdit>(form, 10);
  auto* panel = Make<TPanel>(form, 40);
  panel->SetBounds(10, 40, 200, 60);
  auto* search = Make<TButton>(panel, 5);
  search->SetCaption("&Auto Config");
  auto* ok = Make<TButton>(form, 110);
  ok->SetCaption("O&K");
  auto* both = Make<TButton>(form, 140);
  both->SetCaption("Read && Write");
  std::vector<std::string> clicks;
  search->OnClick = [&](TComponent*) { clicks.push_back("auto"); };
  ok->OnClick = [&](TComponent*) { clicks.push_back("ok"); };
  both->OnClick = [&](TComponent*) { clicks.push_back("both"); };
  ShowForm();
  struct Case {
    const char* name;
    char key;
    TWinControl* focus;
    std::vector<std::string> clicks;
  } cases[] = {
      {"Alt+A in the field", 'a', edit, {"auto"}},
      {"Alt+Shift+K on another button", 'K', search, {"ok"}},
      {"Alt+W: \"&&\" marks no key", 'w', edit, {}},
      {"Alt+Z: no caption has it", 'z', edit, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks.clear();
    c.focus->SetFocus();
    // The character of Alt and the key, as the focused control gets it (lParam: context bit).
    SendMessage(c.focus->Handle(), WM_SYSCHAR, static_cast<WPARAM>(c.key), 1 | (1 << 29));
    EXPECT_EQ(clicks, c.clicks);
  }
  search->SetEnabled(false);
  clicks.clear();
  edit->SetFocus();
  SendMessage(edit->Handle(), WM_SYSCHAR, 'a', 1 | (1 << 29));
  EXPECT_TRUE(clicks.empty()) << "a disabled button clicked";
}

TEST_F(Keys, ReturnPressesTheDefaultButtonAndEscapeTheCancelButton) {
  auto* edit = Make<TEdit>(form, 10);
  auto* memo = Make<TMemo>(form, 40);
  auto* ok = Make<TButton>(form, 100);
  auto* cancel = Make<TButton>(form, 130);
  ok->SetDefault(true);
  cancel->SetCancel(true);
  std::vector<std::string> clicks;
  ok->OnClick = [&](TComponent*) { clicks.push_back("ok"); };
  cancel->OnClick = [&](TComponent*) { clicks.push_back("cancel"); };
  ShowForm();
  struct Case {
    const char* name;
    TWinControl* focus;
    int key;
    bool memo_wants_returns;
    std::vector<std::string> clicks;
  } cases[] = {
      {"Return in a field", edit, Qt::Key_Return, true, {"ok"}},
      {"Escape in a field", edit, Qt::Key_Escape, true, {"cancel"}},
      {"Return on the cancel button", cancel, Qt::Key_Return, true, {"cancel"}},
      {"Return in a memo that takes new lines", memo, Qt::Key_Return, true, {}},
      {"Return in a memo that does not", memo, Qt::Key_Return, false, {"ok"}},
      {"Escape in a memo", memo, Qt::Key_Escape, true, {"cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks.clear();
    memo->SetWantReturns(c.memo_wants_returns);
    memo->SetText("a");
    c.focus->SetFocus();
    PressKey(c.key);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(memo->Text().find("\r\n") != std::string::npos, c.focus == memo && c.clicks.empty())
        << "a new line in the memo";
  }
  // A disabled default button takes nothing.
  ok->SetEnabled(false);
  clicks.clear();
  edit->SetFocus();
  PressKey(Qt::Key_Return);
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace corvane::vcl

// TCompleteBox on a desktop form offscreen: completion as keys are typed into the real
// combo box, the keys that pass on untouched, the user's handler, registration.
#include "components/completebox/complete_box.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"

namespace corvane::components {
namespace {

using win32::testkit::Session;

class CompleteBox : public ::testing::Test {
 protected:
  void SetUp() override {
    app.CreateForm(form);
    form->SetClientSize(300, 200);
    box = new TCompleteBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 200, 24);
    form->Show();
    s.Pump();
  }
  void SetItems(const std::vector<std::string>& items) {
    box->Items()->Clear();
    for (const std::string& i : items) box->Items()->Add(i);
    box->SetItemIndex(-1);
    box->SetText("");
  }
  // Keys into the box's window; '\b' is Backspace.
  void Keys(const std::string& keys) {
    QWidget* w = win32::WidgetOf(box->Handle());
    for (char c : keys) {
      if (c == '\b') QTest::keyClick(w, Qt::Key_Backspace);
      else vcl::testkit::Type(box, std::string(1, c));
    }
    s.Pump();
  }

  Session s{win32::ScreenMode::kDesktop};
  vcl::TApplication app;
  vcl::TForm* form = nullptr;
  TCompleteBox* box = nullptr;
};

TEST_F(CompleteBox, TypedKeysCompleteFromTheFirstMatchingItem) {
  const std::vector<std::string> fruit = {"Apple", "apricot"};
  struct Case {
    std::vector<std::string> items;
    std::string keys;
    std::string text;
    int index, sel_start, sel_length;
  } cases[] = {
      {fruit, "ap", "Apple", 0, 2, 3},     // the first match, its tail selected
      {fruit, "apr", "apricot", 1, 3, 4},  // the next key replaces the tail
      {fruit, "AP", "Apple", 0, 2, 3},     // letter case aside
      {fruit, "apx", "Apple", 0, 2, 3},    // no item goes on with x: swallowed
      {fruit, "z", "", -1, 0, 0},          // nothing matches at all
      {fruit, "apr\b", "Apple", 0, 2, 3},  // the tail and one more go, then the first match again
      {fruit, "ap\b", "Apple", 0, 1, 4},
      {fruit, "a\b", "", -1, 0, 0},            // the whole text removed
      {{"ab", "abc"}, "abc", "abc", 1, 3, 0},  // a shorter item never matches
      {{"ab", "abc"}, "ab", "ab", 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SetItems(c.items);
    Keys(c.keys);
    EXPECT_EQ(box->Text(), c.text);
    EXPECT_EQ(box->ItemIndex(), c.index);
    if (c.index >= 0) {
      EXPECT_EQ(box->SelStart(), c.sel_start);
      EXPECT_EQ(box->SelLength(), c.sel_length);
    }
  }
}

TEST_F(CompleteBox, ControlKeysAndHighCharactersPassOnUntouched) {
  SetItems({"Apple",
            "\xE9"
            "clair"});
  // clang-format off
  struct Case {
    char key;
    char after;
  } cases[] = {
      {'\b', '\b'},   // backspace in an empty box
      {'\r', '\r'}, {'\x1b', '\x1b'}, {'\t', '\t'}, {'\x01', '\x01'},
      {'\xE9', '\xE9'},  // 128 and up: never completed
      {'\xFF', '\xFF'},
      {' ', 0},  // from 32 up the box takes the key itself
      {'a', 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SetItems({"Apple",
              "\xE9"
              "clair"});
    char key = c.key;
    box->KeyPressEvent(box, key);
    EXPECT_EQ(key, c.after) << static_cast<int>(static_cast<unsigned char>(c.key));
  }
  EXPECT_EQ(box->Text(), "Apple") << "the last 'a'";
}

TEST_F(CompleteBox, UserHandlerRunsFirstAndCanStopTheCompletion) {
  SetItems({"Apple", "apricot"});
  std::string seen;
  box->SetOnKeyPress([&seen, this](vcl::TComponent* sender, char& key) {
    EXPECT_EQ(sender, box);
    seen += key;
    if (key == 'r') key = 0;
  });
  Keys("apr");
  EXPECT_EQ(seen, "apr");
  EXPECT_EQ(box->Text(), "Apple") << "the cleared r neither completes nor types";
  EXPECT_EQ(box->SelStart(), 2);

  // Without completion the box is a plain combo box, and the handler still runs.
  box->SetUseComplete(false);
  SetItems({"Apple"});
  seen.clear();
  Keys("ax");
  EXPECT_EQ(seen, "ax");
  EXPECT_EQ(box->Text(), "ax");
  EXPECT_EQ(box->ItemIndex(), -1);
}

TEST_F(CompleteBox, BoxOnAParentWindowCompletesToo) {
  TCompleteBox on_window(form->Handle());
  EXPECT_TRUE(on_window.UseComplete());
  EXPECT_FALSE(on_window.OnKeyPress());
  on_window.SetBounds(10, 50, 200, 24);
  on_window.Items()->Add("Boat");
  on_window.HandleNeeded();
  s.Pump();
  vcl::testkit::Type(&on_window, "b");
  EXPECT_EQ(on_window.Text(), "Boat");
}

TEST(CompleteBoxUnit, RegistersOnTessaly) {
  RegisterCompleteBox();
  EXPECT_EQ(vcl::RegisteredPage("TCompleteBox"), "Tessaly");
}

}  // namespace
}  // namespace corvane::components

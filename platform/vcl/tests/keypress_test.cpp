// The key-press hook on a real edit window: the characters it sees, swallowing and
// replacing a key.
#include "platform/vcl/keypress.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <string>

#include "platform/vcl/application.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"

namespace corvane::vcl {
namespace {

TEST(KeyPress, HandlerSeesSwallowsAndReplacesTypedCharacters) {
  win32::testkit::Session s(win32::ScreenMode::kDesktop);
  TApplication app;
  TForm* form = nullptr;
  app.CreateForm(form);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  form->Show();
  s.Pump();
  QWidget* w = win32::WidgetOf(edit->Handle());
  ASSERT_NE(w, nullptr);
  std::string seen;
  HookKeyPress(w, [&seen](char& key) {
    seen += key;
    if (key == 'x') key = 0;
    if (key == 'a') key = 'b';
    if (key == '\r') key = 0;
  });
  testkit::Type(edit, "axc");
  EXPECT_EQ(edit->Text(), "bc");
  win32::testkit::PressKey(Qt::Key_Backspace, Qt::NoModifier, edit->Handle());
  win32::testkit::PressKey(Qt::Key_Return, Qt::NoModifier, edit->Handle());
  win32::testkit::PressKey(Qt::Key_Left, Qt::NoModifier, edit->Handle());  // types nothing: not seen
  EXPECT_EQ(edit->Text(), "b");
  EXPECT_EQ(seen, std::string("axc\b\r"));
}

}  // namespace
}  // namespace corvane::vcl

// The radio group: its buttons from the items, ItemIndex both ways, OnClick.
#include "platform/vcl/radiogroup.h"

#include <gtest/gtest.h>

#include "platform/vcl/application.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"

namespace corvane::vcl {
namespace {

TEST(RadioGroup, ItemsMakeButtonsAndItemIndexFollowsTheCheckedOne) {
  win32::testkit::Session s(win32::ScreenMode::kDesktop);
  TApplication app;
  TForm* form = nullptr;
  app.CreateForm(form);
  form->SetClientSize(300, 200);
  auto* group = new TRadioGroup(form);
  group->SetParent(form);
  group->SetBounds(10, 10, 180, 120);
  int clicks = 0;
  group->OnClick = [&clicks](TComponent*) { ++clicks; };
  for (const char* item : {"Red", "Green", "Blue"}) group->Items()->Add(item);
  form->Show();
  s.Pump();
  EXPECT_EQ(group->ItemIndex(), -1);
  // Setting ItemIndex from code checks the button and fires OnClick too, so clicks becomes 1.
  group->SetItemIndex(1);
  EXPECT_TRUE(group->Button(1)->Checked());
  EXPECT_EQ(clicks, 1);
  testkit::Click(group->Button(2));
  s.Pump();
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_FALSE(group->Button(1)->Checked());
  EXPECT_EQ(clicks, 2);
  // An index past the three items gives -1 and unchecks the button that was checked.
  group->SetItemIndex(7);
  EXPECT_EQ(group->ItemIndex(), -1) << "outside the items: none";
  EXPECT_FALSE(group->Button(2)->Checked());
  group->SetItemIndex(0);
  // Adding an item keeps the checked button.
  group->Items()->Add("Black");
  EXPECT_TRUE(group->Button(0)->Checked()) << "kept over a change of the items";
  // With no items left, nothing is checked.
  group->Items()->Clear();
  EXPECT_EQ(group->ItemIndex(), -1);
}

}  // namespace
}  // namespace corvane::vcl

// The standard controls as the user works them, with their properties before and after
// their windows exist.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/layer.h"

namespace corvane::vcl {
namespace {

using win32::testkit::Session;

// Each test gets a fresh session, application and main form of 230 by 300 client pixels; members
// are built in declaration order and destroyed in reverse, so the application goes before the
// session it runs in.
class StdCtrls : public ::testing::Test {
 protected:
  void SetUp() override {
    // CreateForm sets form, which stays null until then, so Make must only be called after SetUp.
    app.CreateForm(form);
    form->SetClientSize(230, 300);
  }
  template <class C>
  C* Make(TRect bounds) {
    auto* c = new C(form);
    c->SetParent(form);
    c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return c;
  }
  Session s{win32::ScreenMode::kDesktop};
  TApplication app;
  TForm* form = nullptr;
  // Handlers append here in the order they run, so a test can compare the whole sequence at once.
  std::vector<std::string> log;
};

TEST_F(StdCtrls, EditsTakeTypedTextByTheirRules) {
  // CharCase and MaxLength apply to typed keys: the seven keys "ab12xyz" keep only the first five,
  // upper-cased, giving "AB12X".
  auto* state = Make<TEdit>(Bounds(10, 10, 142, 21));
  state->SetCharCase(ecUpperCase);
  state->SetMaxLength(5);
  state->OnChange = [&](TComponent*) { log.push_back(state->Text()); };
  auto* memo = Make<TMemo>(Bounds(10, 40, 189, 66));
  memo->SetMaxLength(116);
  memo->SetWantReturns(false);
  // Added while there is no window yet; the count of one checked after Show shows the line
  // survived the window's creation.
  memo->Lines()->Add("first");  // before the window exists
  form->Show();
  s.Pump();
  testkit::Type(state, "ab12xyz");
  EXPECT_EQ(state->Text(), "AB12X");
  EXPECT_EQ(log.back(), "AB12X");
  state->SetText("set");
  EXPECT_EQ(log.back(), "set") << "a set text is a change too";

  EXPECT_EQ(memo->Lines()->Count(), 1);
  memo->Lines()->Add("second \xe9");
  // Lines are joined with CR LF between them and no break after the last one.
  EXPECT_EQ(memo->Text(), "first\r\nsecond \xe9");
  testkit::Type(memo, "\r");
  EXPECT_EQ(memo->Lines()->Count(), 2) << "Return adds no line without WantReturns";
  memo->Clear();
  // Typing 130 characters into a memo limited to 116 keeps exactly 116.
  testkit::Type(memo, std::string(130, 'c'));
  EXPECT_EQ(memo->Text().size(), 116u);
  // Both a bare LF and a CR LF end a line, so this gives the three lines a, b and c; deleting
  // index 1 then removes "b".
  memo->Lines()->SetText("a\nb\r\nc");
  EXPECT_EQ(memo->Lines()->Count(), 3);
  memo->Lines()->Delete(1);
  EXPECT_EQ(memo->Text(), "a\r\nc");
  // Index 5 lies past the two remaining lines, and the list throws rather than ignoring it.
  EXPECT_THROW(memo->Lines()->Delete(5), std::out_of_range);
}

TEST_F(StdCtrls, ComboBoxesKeepTheirEntriesAcrossTheirWindow) {
  auto* names = Make<TComboBox>(Bounds(10, 10, 197, 22));
  names->Items()->Add("Carousel");
  names->Items()->Add("Ferris Wheel");
  // Chosen before the window exists; the checks after Show confirm the entries, index and text
  // carry over into it.
  names->SetItemIndex(1);
  EXPECT_EQ(names->Text(), "Ferris Wheel");
  int changes = 0, clicks = 0;
  // The counters start at zero once these handlers are attached, and the indexes set in code below
  // report neither event, so the single click and change counted after the key press come from the
  // key alone.
  names->OnChange = [&](TComponent*) { ++changes; };
  names->OnClick = [&](TComponent*) { ++clicks; };
  form->Show();
  s.Pump();
  EXPECT_EQ(names->Items()->Count(), 2);
  EXPECT_EQ(names->ItemIndex(), 1);
  EXPECT_EQ(names->Text(), "Ferris Wheel");
  // Entries by the thousand, as the lists of the central database come.
  names->Items()->Clear();
  EXPECT_EQ(names->Text(), "") << "emptying the entries empties the field";
  // The entries run from "Device 0" to "Device 4095", so entry 10 is "Device 10".
  for (int i = 0; i < 4096; ++i) names->Items()->Add("Device " + std::to_string(i));
  EXPECT_EQ(names->Items()->Count(), 4096);
  EXPECT_EQ(names->Items()->Get(4095), "Device 4095");
  names->SetItemIndex(10);
  EXPECT_EQ(names->Text(), "Device 10");
  names->SetItemIndex(5000);
  EXPECT_EQ(names->ItemIndex(), -1);
  EXPECT_EQ(names->Text(), "") << "an index beyond the entries chooses none and shows nothing";
  // The user's choice (the next entry, by the arrow key): a click and a change.
  names->SetItemIndex(2);
  // The key goes straight to the Qt widget behind the handle, moving the choice from index 2 to 3.
  QTest::keyClick(win32::WidgetOf(names->Handle()), Qt::Key_Down);
  s.Pump();
  EXPECT_EQ(names->ItemIndex(), 3);
  EXPECT_EQ(names->Text(), "Device 3");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 1);
  names->SetText("Device 7");
  // Within "Device 7" a start of 2 and a length of 3 cover "vic".
  names->SetSelStart(2);
  names->SetSelLength(3);
  EXPECT_EQ(names->SelStart(), 2);
  EXPECT_EQ(names->SelLength(), 3);

  auto* list = Make<TComboBox>(Bounds(10, 40, 197, 22));
  list->SetStyle(csDropDownList);
  list->Items()->SetText("None\nS001");
  // The match ignores case: "s001" chooses "S001" at index 1, while "S011" matches no entry and
  // chooses none.
  list->SetText("s001");
  EXPECT_EQ(list->ItemIndex(), 1) << "a list without a field chooses the entry of the text";
  list->SetText("S011");
  EXPECT_EQ(list->ItemIndex(), -1);
}

// A block of entries leaves a combo as adding them one by one does: the same entries, the
// same chosen entry (none stays none, though Qt would choose the first entry of a list that
// was empty), the same field text, no change reported.
TEST_F(StdCtrls, ComboBoxesTakeABlockOfEntriesAsTheyTakeThemOneByOne) {
  // Each case is built twice, once adding the block entry by entry and once through AddItems, and
  // the two combos must end up alike.
  struct Case {
    const char* name;
    TComboBoxStyle style;
    bool before_window;
    std::vector<std::string> earlier;
    int chosen;         // chosen among the earlier entries first, -1 for none
    const char* typed;  // then the field's text (a list without a field chooses by it)
  };
  const Case cases[] = {
      {"empty, nothing chosen", csDropDown, false, {}, -1, ""},
      {"empty, a typed text", csDropDown, false, {}, -1, "typed"},
      {"an entry chosen", csDropDown, false, {"Alpha", "Beta"}, 1, nullptr},
      {"entries added just before", csDropDown, false, {"Alpha", "Beta"}, -1, nullptr},
      {"a list without a field, empty", csDropDownList, false, {}, -1, nullptr},
      {"a list without a field, an entry chosen", csDropDownList, false, {"Alpha", "Beta"}, 0, nullptr},
      {"before the window, an entry chosen", csDropDownList, true, {"Alpha"}, 0, nullptr},
      {"before the window, a typed text", csDropDown, true, {}, -1, "typed"},
  };
  // Seven entries: an 8-byte text with a NUL inside, an empty entry and a repeat of the first one,
  // so empty and duplicate texts must each stay a separate entry.
  const std::vector<std::string> block = {
      "Carousel", "Caf\xe9 \x80", std::string("Cut\0here", 8), "\x81\x8d\x9f", "", "Tab\there", "Carousel"};
  struct Pair {
    TComboBox* one_by_one;
    TComboBox* block;
    // Index 0 counts changes of the entry-by-entry combo, index 1 those of the block combo.
    int changes[2] = {0, 0};
  };
  // Sized once and never grown, so the references to its elements captured by the OnChange
  // handlers stay valid.
  std::vector<Pair> pairs(std::size(cases));
  // Both combos get the same earlier entries, index and text before their handlers are attached,
  // so only changes from adding the block are counted.
  auto fill = [&](const Case& c, Pair& p) {
    TComboBox* both[2] = {p.one_by_one, p.block};
    for (int k = 0; k < 2; ++k) {
      for (const std::string& e : c.earlier) both[k]->Items()->Add(e);
      if (c.chosen >= 0) both[k]->SetItemIndex(c.chosen);
      if (c.typed) both[k]->SetText(c.typed);
      both[k]->OnChange = [&p, k](TComponent*) { ++p.changes[k]; };
    }
    for (const std::string& e : block) p.one_by_one->Items()->Add(e);
    p.block->AddItems(block);
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    pairs[i].one_by_one = Make<TComboBox>(Bounds(10, 10, 197, 22));
    pairs[i].block = Make<TComboBox>(Bounds(10, 40, 197, 22));
    pairs[i].one_by_one->SetStyle(cases[i].style);
    pairs[i].block->SetStyle(cases[i].style);
    // Cases marked before_window are filled here, before Show; the rest are filled once their
    // windows exist.
    if (cases[i].before_window) fill(cases[i], pairs[i]);
  }
  form->Show();
  s.Pump();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Pair& p = pairs[i];
    ASSERT_TRUE(p.block->HandleAllocated()) << c.name;
    if (!c.before_window) fill(c, p);
    // Delivers the messages caused by filling before anything is compared.
    s.Pump();
    std::vector<std::string> entries[2];
    TComboBox* both[2] = {p.one_by_one, p.block};
    for (int k = 0; k < 2; ++k)
      for (int e = 0; e < both[k]->Items()->Count(); ++e) entries[k].push_back(both[k]->Items()->Get(e));
    EXPECT_EQ(entries[1], entries[0]) << c.name;
    // Nothing is merged: "an entry chosen" gives 2 earlier entries plus 7 from the block, 9 in
    // all.
    EXPECT_EQ(entries[1].size(), c.earlier.size() + block.size()) << c.name;
    EXPECT_EQ(p.block->ItemIndex(), p.one_by_one->ItemIndex()) << c.name;
    EXPECT_EQ(p.block->ItemIndex(), c.chosen) << c.name;
    EXPECT_EQ(p.block->Text(), p.one_by_one->Text()) << c.name;
    // The text expected is the typed one if any, else the earlier entry chosen, else empty: "an
    // entry chosen" expects "Beta".
    EXPECT_EQ(p.block->Text(), c.typed ? c.typed : c.chosen >= 0 ? c.earlier[c.chosen] : "") << c.name;
    EXPECT_EQ(p.changes[1], p.changes[0]) << c.name;
  }
  // The texts themselves, as the list gives them back: a NUL ends a text, every other byte
  // comes back as it went in.
  EXPECT_EQ(pairs[0].block->Items()->Get(1), "Caf\xe9 \x80");
  // pairs[0] has no earlier entries, so each list index equals the position in the block; index 2
  // holds the 8-byte text, which comes back cut at its NUL.
  EXPECT_EQ(pairs[0].block->Items()->Get(2), "Cut");
  EXPECT_EQ(pairs[0].block->Items()->Get(3), "\x81\x8d\x9f");
  EXPECT_EQ(pairs[0].block->Items()->Get(5), "Tab\there");
}

TEST_F(StdCtrls, ButtonsCheckBoxesAndRadioButtonsClickAsTheUserClicksThem) {
  auto* box = Make<TCheckBox>(Bounds(10, 10, 150, 17));
  box->SetCaption("&Loop");
  box->OnClick = [&](TComponent*) { log.push_back(box->Checked() ? "checked" : "unchecked"); };
  auto* group = Make<TGroupBox>(Bounds(10, 40, 157, 141));
  group->SetCaption("Communications Port");
  TRadioButton* ports[3];
  for (int i = 0; i < 3; ++i) {
    // Owned by the form but parented to the group box, so the three form one group among
    // themselves.
    ports[i] = new TRadioButton(form);
    ports[i]->SetParent(group);
    ports[i]->SetBounds(15, 30 + 25 * i, 136, 17);
    ports[i]->SetCaption("COM Port #" + std::to_string(i + 1));
    ports[i]->OnClick = [&, i](TComponent*) { log.push_back("port " + std::to_string(i + 1)); };
  }
  // The expected log begins with "port 1", so checking a radio button in code fires its OnClick
  // too.
  ports[0]->SetChecked(true);  // before the windows exist
  form->Show();
  s.Pump();
  EXPECT_EQ(SendMessage(ports[0]->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  testkit::Click(box);
  testkit::Click(ports[2]);
  s.Pump();
  testkit::Click(box);
  s.Pump();
  // The log traces as: "port 1" from the check in code, "checked" from the first box click, "port
  // 3" from the radio click, then "unchecked" from the second box click.
  EXPECT_EQ(log, (std::vector<std::string>{"port 1", "checked", "port 3", "unchecked"}));
  EXPECT_FALSE(ports[0]->Checked());
  EXPECT_TRUE(ports[2]->Checked());
  EXPECT_EQ(SendMessage(ports[0]->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED)
      << "the others in the group are cleared";
  // The Qt widget behind the check box's handle, used to see the text it actually shows.
  auto* face = qobject_cast<QAbstractButton*>(win32::WidgetOf(box->Handle()));
  ASSERT_TRUE(face);
  EXPECT_EQ(box->Caption(), "&Loop");
  EXPECT_EQ(face->text(), QString("&Loop")) << "shown with L marked, not with a '&'";

  // A glyph button of the OK kind ends a modal form with its result after its handler.
  TForm* dialog;
  app.CreateForm(dialog);
  auto* ok = new TBitBtn(dialog);
  ok->SetParent(dialog);
  ok->SetBounds(10, 10, 83, 31);
  // The OK kind supplies the caption "OK" and makes the button the default one.
  ok->SetKind(bkOK);
  ok->OnClick = [&](TComponent*) {
    // Logs whether ModalResult is already mrOk while the handler runs; the expected "result set"
    // means the kind sets the result before calling the handler.
    log.push_back(dialog->ModalResult() == mrOk ? "result set" : "no result");
  };
  auto* help = new TBitBtn(dialog);
  help->SetParent(dialog);
  help->SetBounds(100, 10, 83, 31);
  help->SetKind(bkHelp);
  // A Help-kind button with its own caption; its click does not end the dialog, since the OK click
  // is still logged after it.
  help->SetCaption("&Auto Config");
  help->OnClick = [&](TComponent*) { log.push_back("help"); };
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_TRUE(ok->Default());
  // ShowModal blocks, so the clicks are queued on the session's user and run inside its loop, the
  // help click first.
  s.user().Do([&] { testkit::Click(help); }).Do([&] { testkit::Click(ok); });
  // Drops the earlier entries; the queued clicks have not run yet, so the log ends up holding only
  // theirs.
  log.clear();
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(log, (std::vector<std::string>{"help", "result set"}));
}

TEST_F(StdCtrls, DrawnControlsShowTheirFaces) {
  auto* panel = Make<TPanel>(Bounds(10, 10, 100, 60));
  panel->SetName("Panel");
  panel->SetColor(clSilver);
  auto* bevel = Make<TBevel>(Bounds(120, 10, 50, 40));
  auto* image = Make<TImage>(Bounds(10, 80, 40, 40));
  // A 10 by 10 red bitmap centred in a 40 by 40 image covers pixels 15 to 24 each way, so (20, 20)
  // is red while (5, 5) shows the white form behind.
  image->Picture()->Bitmap()->SetSize(10, 10);
  image->Picture()->Bitmap()->Canvas()->Brush()->SetColor(clRed);
  image->Picture()->Bitmap()->Canvas()->FillRect(Rect(0, 0, 10, 10));
  image->SetCenter(true);
  // Starts with zero size; once shown, it is checked to have grown past 10 pixels.
  auto* label = Make<TLabel>(Bounds(60, 80, 0, 0));
  label->SetCaption("Active");
  label->SetColor(clYellow);
  auto* speed = Make<TSpeedButton>(Bounds(120, 80, 40, 22));
  speed->SetCaption("Go");
  int clicks = 0;
  speed->OnClick = [&](TComponent*) { ++clicks; };
  form->SetColor(clWhite);
  form->Show();
  s.Pump();
  struct Probe {
    TControl* c;
    int x, y;
    QColor expected;
  } probes[] = {
      {panel, 0, 0, Qt::white},                // raised: light top left
      {panel, 99, 59, QColor(128, 128, 128)},  // dark bottom right
      {panel, 50, 5, QColor(192, 192, 192)},   // its face
      {bevel, 0, 0, QColor(128, 128, 128)},    // lowered: dark top left
      {bevel, 49, 39, Qt::white},
      {image, 20, 20, Qt::red},   // the picture, centred
      {image, 5, 5, Qt::white},   // the form around it
      {label, 0, 0, Qt::yellow},  // a label fills its rectangle
      {speed, 0, 0, Qt::white},   // a raised speed button
  };
  for (const auto& p : probes)
    EXPECT_EQ(testkit::ShownPixel(p.c, p.x, p.y), p.expected) << p.c->Name() << " " << p.x << "," << p.y;
  EXPECT_GT(label->Width(), 10);
  // Held at (5, 5) inside the 40 by 22 button, it shows sunk; the click counts only after the
  // release.
  testkit::MousePress(speed, Qt::LeftButton, 5, 5);
  s.Pump();
  EXPECT_TRUE(speed->Pressed());
  EXPECT_EQ(testkit::ShownPixel(speed, 0, 0), QColor(128, 128, 128)) << "held: sunk";
  testkit::MouseRelease(speed, Qt::LeftButton, 5, 5);
  s.Pump();
  EXPECT_FALSE(speed->Pressed());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace corvane::vcl

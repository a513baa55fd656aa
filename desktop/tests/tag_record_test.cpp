// The record on the desktop: the bytes a write puts on the tag, the image a read makes of
// what the tag holds (kinds, the older layout), and what the window shows of it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "desktop/tag_record.h"
#include "desktop/tests/station_fixture.h"
#include "platform/testmain/test_env.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/keyboard.h"

namespace corvane::desktop {
namespace {

using records::TagImage;
using records::TagUserArea;
using testing::Station;

// A kind-3 record with every byte set: header, texts, ids, checklist, comment to the full
// 116, clearance date, badge.
TagUserArea FullRecord(std::uint8_t header) {
  TagUserArea raw{};
  // Every byte becomes a non-zero letter cycling A to Z by index, so byte i holds 'A' + i % 26
  // (byte 27 is 'B'); a zero in an unpacked image can then only come from the unpacking.
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>('A' + i % 26);
  // Only the header byte is overwritten, so the kind cases below differ in this one byte.
  raw[0] = header;
  return raw;
}

// Each case unpacks the same letter fill under a different header, then checks how many leading
// bytes survive and that the rest of the image is zero.
TEST(DesktopRecordImage, EachKindOfRecordReadFromTheTag) {
  struct Case {
    const char* name;
    std::function<TagUserArea()> raw;
    std::size_t copied;  // leading bytes taken as they are; the rest of the image is zero
    // The flag UnpackDesktopRecord is expected to report through its pointer argument.
    bool legacy;
  } cases[] = {
      {"kind 3: all 224 bytes", [] { return FullRecord(0x0B); }, 224, false},
      {"kind 3, other version", [] { return FullRecord(0xF3); }, 224, false},
      {"kind 1: 220 bytes, no badge", [] { return FullRecord(0x09); }, 220, false},
      {"'I' without 9999 is kind 1", [] { return FullRecord('I'); }, 220, false},
      {"kind 2 (comment tag): empty", [] { return FullRecord(0x0A); }, 0, false},
      {"kind 0 (unformatted): empty", [] { return FullRecord(0x00); }, 0, false},
      {"kind 4: empty", [] { return FullRecord(0x0C); }, 0, false},
      {"kind 7: empty", [] { return FullRecord(0xFF); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TagUserArea raw = c.raw();
    // Starts at true, the opposite of every case's expected value, so a call that never sets the
    // flag fails the check.
    bool legacy = true;
    const TagImage image = UnpackDesktopRecord(raw, &legacy);
    EXPECT_EQ(legacy, c.legacy);
    // Bytes below copied must match raw and all others must be zero. For header 0x09, bytes 0 to
    // 219 match and byte 220 onward must be 0. ASSERT_EQ returns from the whole test, so the first
    // bad byte also skips the later cases.
    for (std::size_t i = 0; i < image.size(); ++i)
      ASSERT_EQ(image[i], i < c.copied ? raw[i] : 0) << "byte " << i;
  }
}

// Builds a record in the older layout with 'I' and 9999 in its owner fields, a value in each field
// and a full 128-byte comment, then checks the offset each field lands at in the image.
TEST(DesktopRecordImage, TheOlderLayoutMovesItsFieldsAndAll128CommentBytes) {
  records::TLegacyTagRecord old;
  old.OwnerReaderType = 'I';
  old.OwnerReaderID = 9999;
  old.StateNumber.SetText("12345");
  old.DatedTagNumber.SetText("D1");
  old.DeviceNameCRC = 0x1234;
  old.DeviceMfrCRC = 0x5678;
  old.OwnerCRC = 0x9ABC;
  old.Capacity.SetText("40 PPL");
  old.Speed.SetText("12 MPH");
  old.DateInspected.SetText("01/02/1999");
  old.ComplianceDate.SetText("03/04/1999");
  old.ChecklistArea[0] = 1;
  old.ChecklistArea[34] = 5;
  std::string comment(128, 'c');
  // A different last byte shows whether all 128 comment bytes were moved, rather than a shorter or
  // shifted run.
  comment[127] = 'Z';
  old.Comments.SetText(comment);
  // The packed older record is copied to the start of a zeroed user area; the bytes after it stay
  // zero except the marker below.
  const auto packed = old.Pack();
  TagUserArea raw{};
  std::copy(packed.begin(), packed.end(), raw.begin());
  raw[220] = 0x77;  // behind the older record: not part of it

  // Starts at false, the opposite of the expected result, so the flag must really be set.
  bool legacy = false;
  const TagImage image = UnpackDesktopRecord(raw, &legacy);
  EXPECT_TRUE(legacy);
  // An image offset and the exact bytes expected there, with padding zeros spelled out.
  struct Field {
    std::size_t offset;
    std::string bytes;
  } fields[] = {
      {0, std::string("\x0BI\x0F\x27", 4)},  // header 0x0B, 'I', 9999
      {4, "12345"},
      {9, std::string("D1\0\0\0\0", 6)},
      {15, "\x34\x12\x78\x56\xBC\x9A"},
      {21, std::string("40 PPL\0\0", 8)},
      {29, std::string("12 MPH\0\0", 8)},
      {37, "01/02/1999"},
      {47, "03/04/1999"},
      {57, "\x01"},
      {91, "\x05"},
      {92, comment},
      {220, std::string(5, '\0')},
  };
  // EXPECT rather than ASSERT, so every misplaced field is reported in one run, each with its
  // offset.
  for (const Field& f : fields)
    EXPECT_EQ(std::string(image.begin() + f.offset, image.begin() + f.offset + f.bytes.size()), f.bytes)
        << "at " << f.offset;
}

// ImageText reads at most width bytes from the offset and stops early at the first zero byte.
TEST(DesktopRecordImage, ATextStopsAtItsFirstZeroAndAtItsWidth) {
  TagImage image{};
  // The zero inside this five-byte field must end the text, so "CD" after it is dropped.
  std::memcpy(image.data() + 4, "AB\0CD", 5);
  // Six bytes with no zero in a six-wide field: only the width ends this text.
  std::memcpy(image.data() + 9, "FULL6X", 6);
  EXPECT_EQ(ImageText(image, 4, 5), "AB");
  EXPECT_EQ(ImageText(image, 9, 6), "FULL6X");
  EXPECT_EQ(ImageText(image, 220, 10), "") << "a width past the image's end stops at the end";
}

// Each test gets a started station whose three look-up lists hold known names, so a list index
// maps to a known name and CRC.
class RecordInWindow : public Station {
 protected:
  // Start() must come first: LoadLists goes through w(), which dereferences the window Start()
  // creates.
  void SetUp() override {
    Start();
    LoadLists();
  }
  // Reads the tag into the window.
  void Read() {
    // The click is followed by 300 ms of virtual time, and the status text, with leading spaces
    // stripped, must report success or the test stops here.
    Press(w().ReadTagBtn);
    ASSERT_EQ(Status(), std::string("Read Successful"));
  }
  void Write() {
    Press(w().WriteTagBtn);
    ASSERT_EQ(Status(), std::string("Write Successful"));
  }
};

// Fills every field through its setter, writes over a letter-filled tag and checks the written
// record byte by byte.
TEST_F(RecordInWindow, AWriteFillsEachFieldToItsWidth) {
  w().DBStateNumber->SetText("AB");
  w().DBDatedTagNumber->SetText("D12345");  // the full six: no terminating zero
  // With the lists from LoadLists, these indexes pick CAROUSEL, CHANCE and MIDWAY, the names whose
  // CRCs are expected below.
  w().DBDeviceName->SetItemIndex(1);
  w().DBDeviceMfr->SetItemIndex(0);
  w().DBOwner->SetItemIndex(1);
  w().DBCapacity->SetText("24 ADULTS");  // nine characters: cut to eight
  w().DBSpeed->SetText("8 RPM");
  w().DBDateInspected->SetText("12/16/2026");
  w().DBComplianceDate->SetText("01/15/2027");
  const std::string comment(116, 'k');
  w().DBComments->SetText(comment);
  PutTagArea(FullRecord(0x0B));  // every byte the write leaves alone must come back zero
  Write();
  const TagUserArea tag = TagArea();
  // A 16-bit value as two bytes, low byte first: 0x1234 becomes "\x34\x12".
  auto le = [](std::uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  };
  struct Field {
    const char* name;
    std::size_t offset;
    std::string bytes;
  } fields[] = {
      {"header, owner 'I' 9999", 0, std::string("\x0BI\x0F\x27", 4)},
      {"StateNumber", 4, std::string("AB\0\0\0", 5)},
      {"DatedTagNumber", 9, "D12345"},
      {"DeviceNameCRC", 15, le(records::CalculateNameCRC("CAROUSEL"))},
      {"DeviceMfrCRC", 17, le(records::CalculateNameCRC("CHANCE"))},
      {"OwnerCRC", 19, le(records::CalculateNameCRC("MIDWAY"))},
      {"Capacity", 21, "24 ADULT"},
      {"Speed", 29, std::string("8 RPM\0\0\0", 8)},
      {"DateInspected", 37, "12/16/2026"},
      {"ComplianceDate", 47, "01/15/2027"},
      {"checklist, none checked", 57, std::string(25, '\0')},
      {"rest of the checklist area", 82, std::string(10, '\0')},
      {"Comments", 92, comment},
      {"clearance date, reserved, badge", 208, std::string(16, '\0')},
  };
  // Each span of the tag is compared with its expected bytes, and a mismatch is reported under the
  // field's name.
  for (const Field& f : fields)
    EXPECT_EQ(std::string(tag.begin() + f.offset, tag.begin() + f.offset + f.bytes.size()), f.bytes)
        << f.name;
  // The last sound since Start(), with the message window's beep left out, must be the write's.
  EXPECT_EQ(NewSounds().back(), L"GoodWrite.wav");
}

// A person fills the record with the keyboard alone: Tab from field to field (the date
// pickers are no tab stops), the arrow keys in the lists, and the write takes what was typed.
TEST_F(RecordInWindow, TheRecordIsFilledFieldByFieldWithTabAndTheKeyboard) {
  using win32::testkit::PressKey;
  using win32::testkit::TypeText;
  // The control that must hold focus at this step, and what is typed into it.
  struct Step {
    vcl::TWinControl* field;
    std::wstring typed;  // empty: Down in a list
  } steps[] = {
      {w().DBStateNumber, L"ab"},
      {w().DBDatedTagNumber, L"d12345"},
      {w().DBDeviceName, L""},
      {w().DBDeviceMfr, L""},
      {w().DBOwner, L""},
      {w().DBCapacity, L"24 adults"},
      {w().DBSpeed, L"8 rpm"},
      {w().DBDateInspected, L"12/16/2026"},
      {w().DBComplianceDate, L"01/15/2027"},
  };
  // Focus starts in the first field, and each step asserts it has reached its field, so the order
  // of the steps is the tab order.
  w().DBStateNumber->SetFocus();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.field->Name());
    ASSERT_TRUE(step.field->Focused());
    // With no item selected, Down picks a list's first item; this is why BIG WHEEL and FUN FAIR
    // INC are expected below.
    if (step.typed.empty()) {
      PressKey(Qt::Key_Down);
    } else {
      TypeText(step.typed);
    }
    // Tab leaves the field and must land on the next step's field.
    PressKey(Qt::Key_Tab);
  }
  PutTagArea(FullRecord(0x0B));
  Write();
  const TagUserArea tag = TagArea();
  auto text = [&](std::size_t offset, std::size_t n) {
    return std::string(tag.begin() + offset, tag.begin() + offset + n);
  };
  // The typed lower-case "ab" is stored as "AB" followed by a zero.
  EXPECT_EQ(text(4, 3), std::string("AB\0", 3));
  EXPECT_EQ(text(9, 6), "D12345");
  EXPECT_EQ(Chosen(w().DBDeviceName), "BIG WHEEL");
  EXPECT_EQ(Chosen(w().DBOwner), "FUN FAIR INC");
  // "24 adults" comes back upper-cased and cut to the field's eight bytes.
  EXPECT_EQ(text(21, 8), "24 ADULT");
  EXPECT_EQ(text(29, 6), std::string("8 RPM\0", 6));
  EXPECT_EQ(text(37, 10), "12/16/2026");
  EXPECT_EQ(text(47, 10), "01/15/2027");
}

// Escape closes the date picker's calendar and the main window's pop-up menu.
TEST_F(RecordInWindow, EscapeClosesTheCalendarAndThePopUpMenu) {
  // Pump lets the calendar open before DropDown() is checked.
  vcl::testkit::Click(w().DateTimePicker1);
  s.Pump();
  ASSERT_NE(w().DateTimePicker1->DropDown(), nullptr);
  win32::testkit::PressKey(Qt::Key_Escape);
  EXPECT_EQ(w().DateTimePicker1->DropDown(), nullptr);
  // Opens the menu 40 pixels inside the window's top-left corner.
  w().MainPopupMenu->Popup(w().Left() + 40, w().Top() + 40);
  s.Pump();
  ASSERT_NE(w().MainPopupMenu->Window(), nullptr);
  win32::testkit::PressKey(Qt::Key_Escape);
  EXPECT_EQ(w().MainPopupMenu->Window(), nullptr);
}

TEST_F(RecordInWindow, EachCheckBoxHasItsOwnByte) {
  for (const ChecklistByte& item : kDesktopChecklist) {
    SCOPED_TRACE(item.name);
    // box is a pointer to a member of the form; only the entry whose box equals item.box is
    // checked.
    for (const ChecklistByte& other : kDesktopChecklist) (w().*other.box)->SetChecked(other.box == item.box);
    // Calls the write directly rather than through the button, so no status text or virtual time
    // is involved.
    ASSERT_TRUE(w().WriteTagRecord());
    const TagUserArea tag = TagArea();
    for (std::size_t b = 57; b <= 81; ++b) ASSERT_EQ(tag[b], b == item.offset ? 1 : 0) << "byte " << b;
  }
  // The desktop's own order in the two bytes where it differs from the handheld's.
  EXPECT_EQ(kDesktopChecklist[68 - 57].box, &TMainWindowForm::DBVKZ1516);
  EXPECT_EQ(kDesktopChecklist[69 - 57].box, &TMainWindowForm::DBVKZ1517);
}

// Each checklist text printed on the face, by the record byte of its item: a click on the
// box beside the text writes that byte alone, and a tag with that byte alone shows that box
// alone checked.
TEST_F(RecordInWindow, TheBoxBesideEachChecklistTextKeepsThatItemsByte) {
  // clang-format off
  const struct {
    std::size_t byte;
    const char* text;  // how the text on the face begins
  } items[] = {
      {57, "*VKZ 1-5-2  "},  {58, "*VKZ 1-5-3  "},  {59, "*VKZ 1-5-4  "},  {60, "*VKZ 1-5-6  "},
      {61, "*VKZ 1-5-7  "},  {62, "*VKZ 1-5-9  "},  {63, "*VKZ 1-5-10  "}, {64, "*VKZ 1-5-11  "},
      {65, "*VKZ 1-5-12  "}, {66, "*VKZ 1-5-14  "}, {67, "*VKZ 1-5-15  "}, {68, "*VKZ 1-5-16  "},
      {69, "*VKZ 1-5-17  "}, {70, "*VKZ 1-5-20  "}, {71, "*VKZ 1-5-21  "}, {72, "*VKZ 1-5-22  "},
      {73, "*VKZ 1-5-23  "}, {74, "*VKZ 1-5-24  "}, {75, "*VKZ 1-5-27  "}, {76, "*VKZ 1-5-28  "},
      {77, "*VKZ 1-5-29  "}, {78, "*VKZ 1-5-33  "}, {79, "*VKZ 1-5-34  "}, {80, "*685 VKZ  NO VIOLATIONS"},
      {81, "*Provide written notification"},
  };
  // clang-format on
  std::vector<vcl::packs::TCoolCheckRadioBox*> boxes;
  // Collects the form's direct child controls of this check-box type; there must be one per item,
  // 25 in all.
  for (int c = 0; c < w().ControlCount(); ++c)
    if (auto* box = dynamic_cast<vcl::packs::TCoolCheckRadioBox*>(w().Controls(c))) boxes.push_back(box);
  ASSERT_EQ(boxes.size(), std::size(items));
  const std::vector<FaceText> texts = FaceTexts();
  for (const auto& item : items) {
    SCOPED_TRACE(item.text);
    // rfind with start 0 is a starts-with test on the drawn text.
    const auto text = std::find_if(texts.begin(), texts.end(),
                                   [&](const FaceText& t) { return t.text.rfind(item.text, 0) == 0; });
    ASSERT_NE(text, texts.end());
    // Inside the box in front of the text, which begins 4 pixels after the box's right edge.
    const QPoint spot(text->drawn.left() - 15, text->row_top + 11);
    // All boxes are cleared so that the click is the only check.
    for (auto* box : boxes) box->SetChecked(false);
    // Press and release on the form at the spot, then pump so the click reaches whatever box is
    // under it.
    vcl::testkit::MousePress(&w(), Qt::LeftButton, spot.x(), spot.y());
    vcl::testkit::MouseRelease(&w(), Qt::LeftButton, spot.x(), spot.y());
    s.Pump();
    // The written record must hold 1 in this item's byte and 0 in every other checklist byte.
    ASSERT_TRUE(w().WriteTagRecord());
    const TagUserArea tag = TagArea();
    for (std::size_t b = 57; b <= 81; ++b) ASSERT_EQ(tag[b], b == item.byte ? 1 : 0) << "byte " << b;

    // The reverse direction, without the coupler: a record with only this byte set is placed in
    // RawTagData, unpacked and shown.
    records::TTagRecord r;
    r.Header = 0x0B;
    // The Checklist index is the byte minus 57, so byte 80 is index 23.
    r.Checklist[item.byte - 57] = 1;
    w().RawTagData = r.PackStored();
    w().UnpackTagRecord();
    w().ShowTagRecord();
    // A box must be checked exactly when its bounds, converted to a QRect, contain the clicked
    // spot.
    for (auto* box : boxes) {
      const vcl::TRect b = box->BoundsRect();
      EXPECT_EQ(box->Checked(), QRect(b.Left, b.Top, b.Width(), b.Height()).contains(spot)) << box->Name();
    }
  }
}

// Puts a full kind-3 record on the tag, reads it and checks every field, the three list choices
// and the check boxes.
TEST_F(RecordInWindow, AReadShowsTheFieldsAndAnyNonZeroChecklistByteAsChecked) {
  records::TTagRecord r;
  r.Header = 0x0B;
  r.StateNumber.SetText("10001");
  r.DatedTagNumber.SetText("DT0001");
  r.DeviceNameCRC = records::CalculateNameCRC("TILT-A-WHIRL");
  r.DeviceMfrCRC = records::CalculateNameCRC("SELLNER");
  r.OwnerCRC = records::CalculateNameCRC("FUN FAIR INC");
  r.Capacity.SetText("12345678");
  r.Speed.SetText("5 MPH");
  r.DateInspected.SetText("06/01/2026");
  r.ComplianceDate.SetText("07/01/2026");
  r.Checklist[0] = 1;
  r.Checklist[11] = 2;  // the handheld's star, in byte 68
  // 0xFF counts as checked too: the only test is whether the byte is non-zero.
  r.Checklist[24] = 0xFF;
  r.Comments.SetText("GATE LATCH LOOSE");
  PutRecord(r);
  Read();
  EXPECT_EQ(w().DBStateNumber->GetText(), "10001");
  EXPECT_EQ(w().DBDatedTagNumber->GetText(), "DT0001");
  EXPECT_EQ(w().DBCapacity->GetText(), "12345678");
  EXPECT_EQ(w().DBSpeed->GetText(), "5 MPH");
  EXPECT_EQ(w().DBDateInspected->GetText(), "06/01/2026");
  EXPECT_EQ(w().DBComplianceDate->GetText(), "07/01/2026");
  EXPECT_EQ(w().DBComments->GetText(), "GATE LATCH LOOSE");
  EXPECT_EQ(Chosen(w().DBDeviceName), "TILT-A-WHIRL");
  EXPECT_EQ(w().DBDeviceName->GetText(), "TILT-A-WHIRL");
  EXPECT_EQ(Chosen(w().DBDeviceMfr), "SELLNER");
  EXPECT_EQ(Chosen(w().DBOwner), "FUN FAIR INC");
  // Exactly bytes 57, 68 and 81 are set, so exactly their boxes may show as checked.
  for (const ChecklistByte& item : kDesktopChecklist)
    EXPECT_EQ((w().*item.box)->Checked(), item.offset == 57 || item.offset == 68 || item.offset == 81)
        << item.name;
  // The read played one sound and nothing else.
  EXPECT_EQ(NewSounds(), std::vector<std::wstring>{L"GoodRead.wav"});
}

// Kind 3 and kind 1 show 116 comment characters even with text stored right behind them, while the
// older layout shows all 128.
TEST_F(RecordInWindow, AFullCommentShowsAs116CharactersAndTheOlderLayoutsAs128) {
  struct Case {
    const char* name;
    std::uint8_t header;
    bool legacy;
    std::string shown;
  } cases[] = {
      {"kind 3", 0x0B, false, std::string(116, 'k')},
      {"kind 1", 0x09, false, std::string(116, 'k')},
      {"older layout", 0, true, std::string(128, 'o')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.legacy) {
      records::TLegacyTagRecord old;
      old.OwnerReaderType = 'I';
      old.OwnerReaderID = 9999;
      old.Comments.SetText(std::string(128, 'o'));
      const auto packed = old.Pack();
      PutTagArea(packed);
    } else {
      records::TTagRecord r;
      r.Header = c.header;
      r.Comments.SetText(std::string(116, 'k'));
      r.ClearanceDate.SetText("12/31/2026");  // right behind the comment
      // A non-zero badge as well, so a comment read past 116 bytes would pick up these characters.
      r.InspectorBadge.SetText("B0042");
      PutRecord(r);
    }
    Read();
    EXPECT_EQ(w().DBComments->GetText(), c.shown);
  }
}

// The window is filled first so the read must clear it; a comment-kind tag (header 0x0A) must
// leave every field empty.
TEST_F(RecordInWindow, ATagOfNoInspectionKindShowsAnEmptyRecord) {
  w().DBStateNumber->SetText("OLD");
  w().DBDeviceName->SetItemIndex(0);
  w().DBVKZ152->SetChecked(true);
  records::TCommentTagRecord comment;
  comment.Header = 0x0A;
  comment.LinkedTagID = 99;
  comment.CommentText.SetText("SECOND TAG TEXT");
  // PutTagArea zeroes the rest of the user area after the comment record's bytes.
  PutTagArea(comment.Pack());
  Read();
  EXPECT_EQ(w().DBStateNumber->GetText(), "");
  EXPECT_EQ(w().DBComments->GetText(), "");
  // The list has no selection and also no leftover text.
  EXPECT_EQ(Chosen(w().DBDeviceName), "(none)");
  EXPECT_EQ(w().DBDeviceName->GetText(), "");
  EXPECT_FALSE(w().DBVKZ152->Checked());
}

// Reads a record of arbitrary bytes, zeroes the tag and writes again; the new bytes must equal the
// original packed record.
TEST_F(RecordInWindow, AnyByteOfATextFieldComesBackAsItWasReadWhenWrittenAgain) {
  // Bytes from a tag can be anything: control characters, CR, LF, high bytes, lower case.
  records::TTagRecord r;
  r.Header = 0x0B;
  // Owner 'I' and 9999 are set because the write puts these values in the header bytes.
  r.OwnerReaderType = 'I';
  r.OwnerReaderID = 9999;
  r.StateNumber.SetText(std::string("a\x01\x7F\xE9", 4));
  r.DatedTagNumber.SetText("\t\x1B\xFF");
  r.Capacity.SetText("x\ry");
  r.Speed.SetText("\x80\x9F");
  r.DateInspected.SetText("1\n2");
  r.ComplianceDate.SetText("\x1F\x1F");
  // The literal is split because "\xA1end" would read as one hex escape taking in the following
  // "e".
  r.Comments.SetText(
      "line one\r\nline two\x07\xA1"
      "end");
  // CRCs of names in the loaded lists, so the read selects them and the write produces the same
  // CRCs again.
  r.DeviceNameCRC = records::CalculateNameCRC("CAROUSEL");
  r.DeviceMfrCRC = records::CalculateNameCRC("CHANCE");
  r.OwnerCRC = records::CalculateNameCRC("MIDWAY");
  PutRecord(r);
  Read();
  // An all-zero tag means every expected byte must come from the write itself.
  PutTagArea(TagUserArea{});
  Write();
  const records::TagUserArea back = TagArea(), expected = r.PackStored();
  // Every differing byte is reported, not only the first.
  for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], expected[i]) << "byte " << i;
}

// Reads a filled record and saves a picture of the main window.
TEST_F(RecordInWindow, ScreenshotOfARecordRead) {
  records::TTagRecord r;
  r.Header = 0x0B;
  r.StateNumber.SetText("10001");
  r.DatedTagNumber.SetText("DT4242");
  r.DeviceNameCRC = records::CalculateNameCRC("TILT-A-WHIRL");
  r.DeviceMfrCRC = records::CalculateNameCRC("SELLNER");
  r.OwnerCRC = records::CalculateNameCRC("MIDWAY");
  r.Capacity.SetText("24 PPL");
  r.Speed.SetText("12 RPM");
  r.DateInspected.SetText("12/16/2026");
  r.ComplianceDate.SetText("01/15/2027");
  // Checklist indexes, that is, bytes 57, 58, 59, 61, 64, 68, 69, 73 and 77.
  for (std::size_t i : {0, 1, 2, 4, 7, 11, 12, 16, 20}) r.Checklist[i] = 1;
  r.Comments.SetText("RESTRAINT BAR LATCH WORN ON CAR 3. REPLACE BEFORE OPERATION.");
  PutRecord(r);
  Read();
  s.Advance(500);  // the status text has slid in
  // If the environment variable is set it names the output file; otherwise the file goes to the
  // test's temporary folder.
  const char* out = std::getenv("CORVANE_DESKTOP_READ_SCREENSHOT");
  const std::string path = out ? out : corvane::testing::TestTempDir() + "/desktop-read.png";
  ASSERT_TRUE(s.Screenshot(w().Handle(), path));
}

}  // namespace
}  // namespace corvane::desktop

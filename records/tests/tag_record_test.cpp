/*
 * Tests the fixed byte layout of the tag records. Each inspection-record field is packed at its
 * own offset and unpacked back, the field widths must tile the image exactly, and any image must
 * survive an Unpack and Pack unchanged. Further tests cover the stored user area without
 * InspectionTypeId, header recognition and conversion of the older layout by both conversion
 * rules. The comment record's layout and its write mask are tested last.
 */
#include "records/tag_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace corvane::records {
namespace {

using Bytes = std::vector<uint8_t>;

// The raw characters of s, with no terminating zero, for comparing against image bytes.
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Copies b into the start of the field's bytes and leaves the bytes after it untouched; b must not
// be longer than N, or the copy runs past the array.
template <size_t N>
void Fill(TextField<N>& f, const Bytes& b) {
  std::copy(b.begin(), b.end(), f.bytes.begin());
}

// One field of the inspection record: the setter writes a value and expected holds the bytes that
// value must produce at offset.
struct FieldCase {
  const char* name;
  size_t offset;
  Bytes expected;  // the field's bytes in the image
  std::function<void(TTagRecord&)> set;
};

// Every field of the inspection record, at its offset, with a value that fills its width.
const std::vector<FieldCase>& TagFieldCases() {
  // Each offset is the previous offset plus the previous width, e.g. StateNumber at 4 with 5 bytes
  // puts DatedTagNumber at 9. The widths add up to 225, the last field being byte 224. Multi-byte
  // integers are expected little-endian: 0x1234 gives 0x34 then 0x12.
  static const std::vector<FieldCase> cases = {
      {"Header", 0, {0x0B}, [](TTagRecord& r) { r.Header = 0x0B; }},
      {"OwnerReaderType", 1, {'M'}, [](TTagRecord& r) { r.OwnerReaderType = 'M'; }},
      {"OwnerReaderID", 2, {0x34, 0x12}, [](TTagRecord& r) { r.OwnerReaderID = 0x1234; }},
      {"StateNumber", 4, Text("12345"), [](TTagRecord& r) { Fill(r.StateNumber, Text("12345")); }},
      {"DatedTagNumber", 9, Text("ABCDEF"), [](TTagRecord& r) { Fill(r.DatedTagNumber, Text("ABCDEF")); }},
      {"DeviceNameCRC", 15, {0x0C, 0x48}, [](TTagRecord& r) { r.DeviceNameCRC = 0x480C; }},
      {"DeviceMfrCRC", 17, {0x37, 0x4E}, [](TTagRecord& r) { r.DeviceMfrCRC = 0x4E37; }},
      {"OwnerCRC", 19, {0xFF, 0xFE}, [](TTagRecord& r) { r.OwnerCRC = 0xFEFF; }},
      {"Capacity", 21, Text("cap45678"), [](TTagRecord& r) { Fill(r.Capacity, Text("cap45678")); }},
      {"Speed", 29, Text("spd45678"), [](TTagRecord& r) { Fill(r.Speed, Text("spd45678")); }},
      {"DateInspected", 37, Text("12/31/2026"),
       [](TTagRecord& r) { Fill(r.DateInspected, Text("12/31/2026")); }},
      {"ComplianceDate", 47, Text("01/02/2027"),
       [](TTagRecord& r) { Fill(r.ComplianceDate, Text("01/02/2027")); }},
      {"Checklist", 57, Bytes(25, 2), [](TTagRecord& r) { r.Checklist.fill(2); }},
      {"ChecklistRest", 82, Bytes(10, 0x77), [](TTagRecord& r) { r.ChecklistRest.fill(0x77); }},
      {"Comments", 92, Bytes(116, 'c'), [](TTagRecord& r) { r.Comments.bytes.fill('c'); }},
      {"ClearanceDate", 208, Text("03/04/2028"),
       [](TTagRecord& r) { Fill(r.ClearanceDate, Text("03/04/2028")); }},
      {"Reserved", 218, {0xA5}, [](TTagRecord& r) { r.Reserved = 0xA5; }},
      {"InspectorBadge", 219, Text("B0123"), [](TTagRecord& r) { Fill(r.InspectorBadge, Text("B0123")); }},
      {"InspectionTypeId", 224, {0x81}, [](TTagRecord& r) { r.InspectionTypeId = 0x81; }},
  };
  return cases;
}

// Starting from a default record, the image must be all zero except the one field set, so a setter
// that leaks into a neighbouring byte fails here.
TEST(TagRecordTest, EachFieldPacksAtItsOffsetAndUnpacksBack) {
  for (const auto& c : TagFieldCases()) {
    SCOPED_TRACE(c.name);
    TTagRecord r;
    c.set(r);
    TagImage image = r.Pack();
    TagImage expected{};
    std::copy(c.expected.begin(), c.expected.end(), expected.begin() + c.offset);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(TTagRecord::Unpack(image), r);
  }
}

// Counts how many fields claim each byte; a count of 0 is a gap and 2 an overlap. Setting every
// field on one record also checks that a fully set record round-trips.
TEST(TagRecordTest, FieldsCoverTheImageWithoutGapsOrOverlaps) {
  TTagRecord all;
  std::vector<int> owner(kTagRecordSize, 0);
  for (const auto& c : TagFieldCases()) {
    c.set(all);
    for (size_t i = 0; i < c.expected.size(); ++i) owner[c.offset + i]++;
  }
  for (size_t i = 0; i < owner.size(); ++i) EXPECT_EQ(owner[i], 1) << "byte " << i;
  EXPECT_EQ(TTagRecord::Unpack(all.Pack()), all);
}

TEST(TagRecordTest, AnyImageSurvivesUnpackAndPackByteForByte) {
  TagImage image;
  // Byte i is (i*37+11) mod 256, which gives neighbouring bytes different values, so a byte moved
  // by one position would show up.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
  image[5] = 0;  // a zero inside a text field: the bytes behind it are kept
  EXPECT_EQ(TTagRecord::Unpack(image).Pack(), image);

  // The stored user area is the start of the image; the test on InspectionTypeId shows it ends at
  // byte 223, so that field, at 224, is never stored and reads back as 0.
  TagUserArea stored;
  std::copy_n(image.begin(), stored.size(), stored.begin());
  TTagRecord from_tag = TTagRecord::Unpack(stored);
  EXPECT_EQ(from_tag.PackStored(), stored);
  EXPECT_EQ(from_tag.InspectionTypeId, 0);
}

// InspectionTypeId appears in the full image at byte 224, but PackStored drops it, and unpacking
// the stored bytes leaves it 0 while the badge before it survives.
TEST(TagRecordTest, InspectionTypeIdNeverReachesTheTag) {
  TTagRecord r;
  r.Header = kInspectionHeader;
  r.InspectorBadge.SetText("99999");
  r.InspectionTypeId = 0x42;
  EXPECT_EQ(r.Pack()[224], 0x42);
  TagUserArea stored = r.PackStored();
  EXPECT_EQ(stored[223], '9');  // the last stored byte is the badge's
  TTagRecord back = TTagRecord::Unpack(stored);
  EXPECT_EQ(back.InspectionTypeId, 0);
  EXPECT_EQ(back.InspectorBadge.Text(), "99999");
}

// SetText pads with zeros and cuts at the width: "AB" in the 5-byte StateNumber gives A B 0 0 0,
// and "123456789" in the 6-byte DatedTagNumber keeps "123456". Byte 15 stays zero, so the cut text
// does not spill into DeviceNameCRC.
TEST(TagRecordTest, TextFieldsAreZeroPaddedCutAndReadUpToWidthOrZero) {
  TTagRecord r;
  r.StateNumber.SetText("AB");
  r.DatedTagNumber.SetText("123456789");  // cut at 6
  TagImage image = r.Pack();
  EXPECT_EQ(Bytes(image.begin() + 4, image.begin() + 15),
            (Bytes{'A', 'B', 0, 0, 0, '1', '2', '3', '4', '5', '6'}));
  EXPECT_EQ(image[15], 0);

  // A full-width text has no terminator; the next field's first byte is not part of it.
  r.StateNumber.SetText("12345");
  // With all five StateNumber bytes used there is no zero, so Text must stop at the width and not
  // read DatedTagNumber's "1" as a sixth character.
  image = r.Pack();
  TTagRecord back = TTagRecord::Unpack(image);
  EXPECT_EQ(back.StateNumber.Text(), "12345");
  EXPECT_EQ(back.DatedTagNumber.Text(), "123456");

  // A reader stops at the first zero; bytes from 0x80 up are characters.
  TextField<8> f;
  // Text stops at the first zero even though 'y' and 'z' follow, and keeps the byte 0xE9 as a
  // character.
  f.bytes = {'x', 0xE9, 0, 'y', 'z', 0, 0, 0};
  EXPECT_EQ(f.Text(), "x\xE9");
}

// The expectations fit a header whose low three bits are the kind and whose other bits are the
// version: 'I' is 0x49 = 9*8 + 1, so version 9 and kind 1.
TEST(TagRecordTest, HeaderSplitsIntoVersionAndKind) {
  EXPECT_EQ(MakeHeader(kFormatVersion, 3), kInspectionHeader);
  EXPECT_EQ(MakeHeader(kFormatVersion, 2), kCommentHeader);
  TTagRecord r;
  r.Header = 'I';
  EXPECT_EQ(r.FormatVersion(), 9);
  EXPECT_EQ(r.TagKind(), 1);
}

// The older layout is checked before the kind: 'I' followed by 0x0F 0x27 (9999 little-endian) is
// legacy, while any other 'I' is read by its kind 1. The low three bits decide the rest: 0x0B and
// 0xFB are kind 3, 0x0A kind 2, 0x09 kind 1, and kinds 0 and 4 to 7 are unformatted, as is an
// empty buffer.
TEST(TagRecordTest, RecognizesTheOlderLayoutFirstThenTheKind) {
  struct Case {
    Bytes head;
    RecordKind kind;
  };
  const Case cases[] = {
      {{'I', 0x0F, 0x27}, RecordKind::kLegacy},
      {{'I', 0x27, 0x0F}, RecordKind::kInspectionOlderMarking},  // 9999 big-endian: not older
      {{'I', 0x00, 0x00}, RecordKind::kInspectionOlderMarking},  // version 9, kind 1
      {{'I', 0x0F}, RecordKind::kInspectionOlderMarking},        // too short to hold 9999
      {{0x0B}, RecordKind::kInspection},
      {{0xFB}, RecordKind::kInspection},  // the version is not looked at
      {{0x09}, RecordKind::kInspectionOlderMarking},
      {{0x0A}, RecordKind::kComment},
      {{0x00}, RecordKind::kUnformatted},
      {{0x0C}, RecordKind::kUnformatted},
      {{0x0D}, RecordKind::kUnformatted},
      {{0x0E}, RecordKind::kUnformatted},
      {{0xFF}, RecordKind::kUnformatted},
      {{}, RecordKind::kUnformatted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.head));
    Bytes raw = c.head;
    // Every head is padded with zeros to a full user area except the empty one and the two-byte
    // one, which stays too short to hold the 9999 behind the 'I'.
    if (!raw.empty() && raw.size() != 2) raw.resize(kTagUserAreaSize, 0);
    EXPECT_EQ(RecognizeRecord(raw), c.kind);
  }
}

// The older layout's bytes all differ, so every misplaced byte shows.
LegacyImage NumberedLegacyImage() {
  LegacyImage raw;
  // The values run from 5 to 254, so no byte is zero and none repeats within 250 bytes. Bytes 0 to
  // 2 are then set to 'I' and 9999 so that the image is recognized as the older layout.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i % 250 + 5);
  raw[0] = 'I';
  raw[1] = 0x0F;  // 9999
  raw[2] = 0x27;
  return raw;
}

// The moves of the older layout: older offset, new offset, width.
struct Move {
  // One block of the older layout: width bytes copied from offset from to offset to in the new
  // image.
  size_t from, to, width;
};
// clang-format off
constexpr Move kLegacyMoves[] = {
    {0, 1, 1},   {1, 2, 2},   {3, 4, 5},    {8, 9, 6},    {14, 15, 2},  {16, 17, 2},
    {18, 19, 2}, {20, 21, 6}, {26, 29, 6},  {32, 37, 10}, {42, 47, 10}, {52, 57, 35},
};
// clang-format on

TEST(TagRecordTest, ConvertsTheOlderLayoutAsTheHandheldAndTheDesktopDo) {
  LegacyImage raw = NumberedLegacyImage();
  TLegacyTagRecord legacy = TLegacyTagRecord::Unpack(raw);
  // The older record itself must round-trip byte for byte, and bytes 1 and 2 (9999) must read as
  // kOpenOwnerReaderID.
  EXPECT_EQ(legacy.Pack(), raw);
  EXPECT_EQ(legacy.OwnerReaderID, kOpenOwnerReaderID);

  // The two rules differ only in the comment: 116 bytes fill the Comments field exactly, while 128
  // bytes from offset 92 reach byte 219. That covers ClearanceDate, Reserved and the first byte of
  // InspectorBadge as well.
  for (auto [move, comment_bytes] : {std::pair{LegacyCommentMove::kHandheld116, size_t{116}},
                                     std::pair{LegacyCommentMove::kDesktop128, size_t{128}}}) {
    SCOPED_TRACE(comment_bytes);
    TagImage expected{};
    // The converted record always gets the inspection header 0x0B. The older header byte moves to
    // OwnerReaderType at 1, and the older bytes 1 and 2 move to OwnerReaderID.
    expected[0] = 0x0B;
    for (const Move& m : kLegacyMoves) {
      std::copy_n(raw.begin() + m.from, m.width, expected.begin() + m.to);
    }
    std::copy_n(raw.begin() + 87, comment_bytes, expected.begin() + 92);
    TTagRecord converted = ConvertLegacyRecord(legacy, move);
    EXPECT_EQ(converted.Pack(), expected);
    EXPECT_EQ(converted.OwnerReaderType, 'I');
    EXPECT_EQ(converted.OwnerReaderID, 9999);
    // Capacity and Speed are 8 bytes wide, but the older layout gives each only 6. Their last two
    // bytes stay zero, so the 6-byte texts read as terminated.
    EXPECT_EQ(converted.Capacity.bytes[6], 0);
    EXPECT_EQ(converted.Speed.bytes[7], 0);
  }
}

// A kind-1 record is read from only its first 220 bytes, kDesktopKind1Size, so byte 219 (the
// badge's first byte) is kept and every byte from 220 on comes back zero. The badge therefore
// reads as "z".
TEST(TagRecordTest, DesktopReadsAKindOneRecordAsItsFirst220Bytes) {
  TagUserArea raw;
  raw.fill('z');
  raw[0] = 0x09;
  TTagRecord r = TTagRecord::Unpack(std::span(raw).first(kDesktopKind1Size));
  TagImage image = r.Pack();
  EXPECT_EQ(image[219], 'z');
  for (size_t i = 220; i < image.size(); ++i) EXPECT_EQ(image[i], 0) << i;
  EXPECT_EQ(r.InspectorBadge.Text(), "z");
}

TEST(CommentTagRecordTest, PacksAtItsOffsetsAndRoundTrips) {
  TCommentTagRecord c;
  c.Header = kCommentHeader;
  c.Reserved = 0x5A;
  c.LinkedTagID = 0x89ABCDEF;
  c.CommentText.SetText(std::string(218, 'k'));  // a full-width comment is stored whole
  CommentImage image = c.Pack();
  // The comment record's layout is Header at 0, Reserved at 1, LinkedTagID little-endian at 2 to
  // 5, and the 218 text bytes from 6 to the end.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 6), (Bytes{0x0A, 0x5A, 0xEF, 0xCD, 0xAB, 0x89}));
  EXPECT_EQ(Bytes(image.begin() + 6, image.end()), Bytes(218, 'k'));
  TCommentTagRecord back = TCommentTagRecord::Unpack(image);
  EXPECT_EQ(back, c);
  EXPECT_EQ(back.CommentText.Text().size(), 218u);
  EXPECT_EQ(back.TagKind(), 2);

  // Byte i is 255 - i, so every byte differs and any image must survive Unpack and Pack unchanged.
  CommentImage any;
  for (size_t i = 0; i < any.size(); ++i) any[i] = static_cast<uint8_t>(255 - i);
  EXPECT_EQ(TCommentTagRecord::Unpack(any).Pack(), any);
}

// Text index 211 lands at image byte 6 + 211 = 217. The mask turns 0xE1 there into 0x21 by
// clearing bits 6 and 7, and the test then requires every other byte, including the other 'a's
// with bit 6 set, to stay as they were.
TEST(CommentTagRecordTest, WriteMaskClearsTheHighBitsOfByte217Only) {
  TCommentTagRecord c;
  std::string text(218, 'a');  // 0x61: bit 6 set
  text[211] = '\xE1';          // the 212th character: bits 6 and 7 set
  c.CommentText.SetText(text);
  CommentImage before = c.Pack();
  c.ApplyWriteMask();
  CommentImage after = c.Pack();
  EXPECT_EQ(after[217], 0x21);
  after[217] = before[217];
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace corvane::records

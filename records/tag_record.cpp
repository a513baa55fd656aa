/*
 * Converts three tag record layouts to and from fixed byte images. Each Pack writes every field
 * through FieldWriter into a zeroed array at that layout's offsets. Each Unpack reads the fields
 * back through FieldReader, which caps the input at the record size and reads missing bytes as
 * zero. RecognizeRecord decides which layout an image holds. ConvertLegacyRecord turns the older
 * layout into an inspection record; the desktop variant does this by packing, overwriting bytes
 * and unpacking again.
 */
#include "records/tag_record.h"

#include <cstring>

namespace corvane::records {
namespace {

// Reads fields from a byte span at fixed offsets; bytes beyond the span read as zero.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Any offset past the span yields 0, so a short or empty input unpacks to zero-filled fields.
  uint8_t U8(size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  // Little-endian: bytes 0x0F 0x27 read as 0x270F, which is 9999.
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(U8(at) | (U8(at + 1) << 8)); }
  uint32_t U32(size_t at) const {
    return static_cast<uint32_t>(U16(at)) | (static_cast<uint32_t>(U16(at + 2)) << 16);
  }
  template <size_t N>
  void Bytes(size_t at, std::array<uint8_t, N>& out) const {
    for (size_t i = 0; i < N; ++i) out[i] = U8(at + i);
  }
  template <size_t N>
  void Text(size_t at, TextField<N>& out) const {
    Bytes(at, out.bytes);
  }

 private:
  std::span<const uint8_t> bytes_;
};

// Writes fields into a fixed image at fixed offsets.
template <size_t Size>
class FieldWriter {
 public:
  explicit FieldWriter(std::array<uint8_t, Size>& image) : image_(image) {}

  // at() throws std::out_of_range for an offset past the image, so a wrong offset fails at run
  // time instead of writing beyond the array.
  void U8(size_t at, uint8_t v) { image_.at(at) = v; }
  void U16(size_t at, uint16_t v) {
    U8(at, static_cast<uint8_t>(v & 0xFF));
    U8(at + 1, static_cast<uint8_t>(v >> 8));
  }
  void U32(size_t at, uint32_t v) {
    U16(at, static_cast<uint16_t>(v & 0xFFFF));
    U16(at + 2, static_cast<uint16_t>(v >> 16));
  }
  template <size_t N>
  void Bytes(size_t at, const std::array<uint8_t, N>& in) {
    static_assert(N <= Size);
    for (size_t i = 0; i < N; ++i) U8(at + i, in[i]);
  }
  template <size_t N>
  void Text(size_t at, const TextField<N>& in) {
    Bytes(at, in.bytes);
  }

 private:
  std::array<uint8_t, Size>& image_;
};

namespace tag = offsets::tag;
namespace comment = offsets::comment;
namespace legacy = offsets::legacy;

// Each layout's last field must end exactly at its size: 219+5=224 stored bytes, 224+1=225 in
// memory, 6+218=224 for the comment record and 87+128=215 for the older layout. Changing any of
// these offsets or widths stops the build.
static_assert(tag::InspectorBadge + 5 == kTagUserAreaSize);
static_assert(tag::InspectionTypeId + 1 == kTagRecordSize);
static_assert(comment::CommentText + 218 == kCommentTagRecordSize);
static_assert(legacy::Comments + 128 == kLegacyTagRecordSize);
// Keeps kCommentMaskOffset - CommentText (217-6=211) from wrapping below zero in ApplyWriteMask.
static_assert(kCommentMaskOffset >= comment::CommentText);

}  // namespace

TagImage TTagRecord::Pack() const {
  // The tag fields cover bytes 0-224 with no gap, and so do the other two layouts over their
  // sizes. Every image byte therefore comes from a field, and Unpack followed by Pack gives back
  // the same bytes.
  TagImage image{};
  FieldWriter w(image);
  w.U8(tag::Header, Header);
  w.U8(tag::OwnerReaderType, OwnerReaderType);
  w.U16(tag::OwnerReaderID, OwnerReaderID);
  w.Text(tag::StateNumber, StateNumber);
  w.Text(tag::DatedTagNumber, DatedTagNumber);
  w.U16(tag::DeviceNameCRC, DeviceNameCRC);
  w.U16(tag::DeviceMfrCRC, DeviceMfrCRC);
  w.U16(tag::OwnerCRC, OwnerCRC);
  w.Text(tag::Capacity, Capacity);
  w.Text(tag::Speed, Speed);
  w.Text(tag::DateInspected, DateInspected);
  w.Text(tag::ComplianceDate, ComplianceDate);
  w.Bytes(tag::Checklist, Checklist);
  w.Bytes(tag::ChecklistRest, ChecklistRest);
  w.Text(tag::Comments, Comments);
  w.Text(tag::ClearanceDate, ClearanceDate);
  w.U8(tag::Reserved, Reserved);
  w.Text(tag::InspectorBadge, InspectorBadge);
  w.U8(tag::InspectionTypeId, InspectionTypeId);
  return image;
}

TagUserArea TTagRecord::PackStored() const {
  // Byte 224, InspectionTypeId, is dropped because it has no place on the tag.
  TagImage image = Pack();
  TagUserArea stored{};
  std::memcpy(stored.data(), image.data(), stored.size());
  return stored;
}

TTagRecord TTagRecord::Unpack(std::span<const uint8_t> bytes) {
  // Bytes past 225 are ignored. A 224-byte tag read leaves InspectionTypeId at 0 through the
  // reader's zero padding.
  FieldReader r(bytes.first(std::min(bytes.size(), kTagRecordSize)));
  TTagRecord t;
  t.Header = r.U8(tag::Header);
  t.OwnerReaderType = r.U8(tag::OwnerReaderType);
  t.OwnerReaderID = r.U16(tag::OwnerReaderID);
  r.Text(tag::StateNumber, t.StateNumber);
  r.Text(tag::DatedTagNumber, t.DatedTagNumber);
  t.DeviceNameCRC = r.U16(tag::DeviceNameCRC);
  t.DeviceMfrCRC = r.U16(tag::DeviceMfrCRC);
  t.OwnerCRC = r.U16(tag::OwnerCRC);
  r.Text(tag::Capacity, t.Capacity);
  r.Text(tag::Speed, t.Speed);
  r.Text(tag::DateInspected, t.DateInspected);
  r.Text(tag::ComplianceDate, t.ComplianceDate);
  r.Bytes(tag::Checklist, t.Checklist);
  r.Bytes(tag::ChecklistRest, t.ChecklistRest);
  r.Text(tag::Comments, t.Comments);
  r.Text(tag::ClearanceDate, t.ClearanceDate);
  t.Reserved = r.U8(tag::Reserved);
  r.Text(tag::InspectorBadge, t.InspectorBadge);
  t.InspectionTypeId = r.U8(tag::InspectionTypeId);
  return t;
}

void TCommentTagRecord::ApplyWriteMask() {
  // Record byte 217 is CommentText index 211. For example, a byte 0xFF becomes 0x3F.
  CommentText.bytes[kCommentMaskOffset - comment::CommentText] &= kCommentMask;
}

CommentImage TCommentTagRecord::Pack() const {
  CommentImage image{};
  FieldWriter w(image);
  w.U8(comment::Header, Header);
  w.U8(comment::Reserved, Reserved);
  w.U32(comment::LinkedTagID, LinkedTagID);
  w.Text(comment::CommentText, CommentText);
  return image;
}

TCommentTagRecord TCommentTagRecord::Unpack(std::span<const uint8_t> bytes) {
  FieldReader r(bytes.first(std::min(bytes.size(), kCommentTagRecordSize)));
  TCommentTagRecord c;
  c.Header = r.U8(comment::Header);
  c.Reserved = r.U8(comment::Reserved);
  c.LinkedTagID = r.U32(comment::LinkedTagID);
  r.Text(comment::CommentText, c.CommentText);
  return c;
}

LegacyImage TLegacyTagRecord::Pack() const {
  LegacyImage image{};
  FieldWriter w(image);
  w.U8(legacy::OwnerReaderType, OwnerReaderType);
  w.U16(legacy::OwnerReaderID, OwnerReaderID);
  w.Text(legacy::StateNumber, StateNumber);
  w.Text(legacy::DatedTagNumber, DatedTagNumber);
  w.U16(legacy::DeviceNameCRC, DeviceNameCRC);
  w.U16(legacy::DeviceMfrCRC, DeviceMfrCRC);
  w.U16(legacy::OwnerCRC, OwnerCRC);
  w.Text(legacy::Capacity, Capacity);
  w.Text(legacy::Speed, Speed);
  w.Text(legacy::DateInspected, DateInspected);
  w.Text(legacy::ComplianceDate, ComplianceDate);
  w.Bytes(legacy::ChecklistArea, ChecklistArea);
  w.Text(legacy::Comments, Comments);
  return image;
}

TLegacyTagRecord TLegacyTagRecord::Unpack(std::span<const uint8_t> bytes) {
  FieldReader r(bytes.first(std::min(bytes.size(), kLegacyTagRecordSize)));
  TLegacyTagRecord l;
  l.OwnerReaderType = r.U8(legacy::OwnerReaderType);
  l.OwnerReaderID = r.U16(legacy::OwnerReaderID);
  r.Text(legacy::StateNumber, l.StateNumber);
  r.Text(legacy::DatedTagNumber, l.DatedTagNumber);
  l.DeviceNameCRC = r.U16(legacy::DeviceNameCRC);
  l.DeviceMfrCRC = r.U16(legacy::DeviceMfrCRC);
  l.OwnerCRC = r.U16(legacy::OwnerCRC);
  r.Text(legacy::Capacity, l.Capacity);
  r.Text(legacy::Speed, l.Speed);
  r.Text(legacy::DateInspected, l.DateInspected);
  r.Text(legacy::ComplianceDate, l.ComplianceDate);
  r.Bytes(legacy::ChecklistArea, l.ChecklistArea);
  r.Text(legacy::Comments, l.Comments);
  return l;
}

bool IsLegacyLayout(std::span<const uint8_t> bytes) {
  FieldReader r(bytes);
  return r.U8(0) == kOpenOwnerReaderType && r.U16(1) == kOpenOwnerReaderID;
}

RecordKind KindOfTagKind(uint8_t tag_kind) {
  switch (tag_kind) {
    case 3: return RecordKind::kInspection;
    case 1: return RecordKind::kInspectionOlderMarking;
    case 2: return RecordKind::kComment;
    default: return RecordKind::kUnformatted;
  }
}

RecordKind RecognizeRecord(std::span<const uint8_t> bytes) {
  // The older layout must be tested first: its byte 0, 'I' (0x49), has TagKind 0x49 & 7 = 1, so it
  // would otherwise be taken as kInspectionOlderMarking.
  if (IsLegacyLayout(bytes)) return RecordKind::kLegacy;
  // An empty span reads as header 0, TagKind 0, and becomes kUnformatted.
  return KindOfTagKind(TagKindOf(FieldReader(bytes).U8(0)));
}

TTagRecord ConvertLegacyRecord(const TLegacyTagRecord& l, LegacyCommentMove move) {
  TTagRecord t;
  // The older layout has no header byte, so the version-1 inspection header is set here.
  // InspectionTypeId stays zero in both moves.
  t.Header = kInspectionHeader;
  t.OwnerReaderType = l.OwnerReaderType;
  t.OwnerReaderID = l.OwnerReaderID;
  t.StateNumber = l.StateNumber;
  t.DatedTagNumber = l.DatedTagNumber;
  t.DeviceNameCRC = l.DeviceNameCRC;
  t.DeviceMfrCRC = l.DeviceMfrCRC;
  t.OwnerCRC = l.OwnerCRC;
  // The six-byte older fields go into the eight-byte fields; the last two bytes stay zero.
  std::copy(l.Capacity.bytes.begin(), l.Capacity.bytes.end(), t.Capacity.bytes.begin());
  std::copy(l.Speed.bytes.begin(), l.Speed.bytes.end(), t.Speed.bytes.begin());
  t.DateInspected = l.DateInspected;
  t.ComplianceDate = l.ComplianceDate;
  // All 35 bytes of the older checklist area: 25 items, then the 10 bytes that follow.
  std::copy_n(l.ChecklistArea.begin(), t.Checklist.size(), t.Checklist.begin());
  std::copy(l.ChecklistArea.begin() + t.Checklist.size(), l.ChecklistArea.end(), t.ChecklistRest.begin());
  if (move == LegacyCommentMove::kHandheld116) {
    // Only the first 116 older comment bytes are kept; bytes 116-127 are dropped, and
    // ClearanceDate, Reserved and InspectorBadge stay zero.
    std::copy_n(l.Comments.bytes.begin(), t.Comments.bytes.size(), t.Comments.bytes.begin());
    return t;
  }
  // The desktop moves all 128 comment bytes, older 87-214 to 92-219, across the fields that
  // follow Comments.
  TagImage image = t.Pack();
  std::copy(l.Comments.bytes.begin(), l.Comments.bytes.end(), image.begin() + tag::Comments);
  return TTagRecord::Unpack(image);
}

}  // namespace corvane::records

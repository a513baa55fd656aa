// The records kept in the 224-byte user area of an inspection tag (linear page 4 to the end
// of the chip), shared byte for byte by the handheld and the desktop:
//   TTagRecord         inspection record (225 bytes in memory, the first 224 stored)
//   TCommentTagRecord  additional-comments record (224 bytes)
//   TLegacyTagRecord   older inspection layout (215 bytes), read and converted, never written
// Every record is packed and unpacked field by field, little-endian, at fixed offsets.
// Unpack takes any number of bytes: bytes missing at the end read as zero.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane::records {

inline constexpr size_t kTagRecordSize = 225;    // TTagRecord in memory
inline constexpr size_t kTagUserAreaSize = 224;  // bytes stored on the tag from page 4
inline constexpr size_t kCommentTagRecordSize = 224;
inline constexpr size_t kLegacyTagRecordSize = 215;
// A kind-1 record is read by the desktop as its first 220 bytes only.
inline constexpr size_t kDesktopKind1Size = 220;

inline constexpr uint8_t kFormatVersion = 1;
inline constexpr uint8_t kInspectionHeader = 0x0B;  // version 1, kind 3
inline constexpr uint8_t kCommentHeader = 0x0A;     // version 1, kind 2

// Owner 'I' 9999: the mark of the older layout, and of a record open to every handheld.
inline constexpr uint8_t kOpenOwnerReaderType = 'I';
inline constexpr uint16_t kOpenOwnerReaderID = 9999;

// The comment record's byte 217 is masked with this before the record is written.
inline constexpr size_t kCommentMaskOffset = 217;
inline constexpr uint8_t kCommentMask = 0x3F;

using TagImage = std::array<uint8_t, kTagRecordSize>;
using TagUserArea = std::array<uint8_t, kTagUserAreaSize>;
using CommentImage = std::array<uint8_t, kCommentTagRecordSize>;
using LegacyImage = std::array<uint8_t, kLegacyTagRecordSize>;

// A fixed-width 8-bit text field: left-aligned, padded with zero bytes; a text that fills
// the width has no terminating zero. The bytes are kept exactly as read, so a record that is
// unpacked and packed again is unchanged even behind a zero byte.
template <size_t N>
struct TextField {
  static constexpr size_t kWidth = N;
  std::array<uint8_t, N> bytes{};

  // The text: at most the width, up to the first zero byte.
  std::string Text() const {
    auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
  }
  // Stores the text zero-filled; a longer text is cut at the width.
  void SetText(std::string_view text) {
    bytes.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), N), bytes.begin());
  }
  bool operator==(const TextField&) const = default;
};

// Header byte: FormatVersion in the high 5 bits, TagKind in the low 3 bits.
constexpr uint8_t FormatVersionOf(uint8_t header) { return header >> 3; }
constexpr uint8_t TagKindOf(uint8_t header) { return header & 7; }
constexpr uint8_t MakeHeader(uint8_t format_version, uint8_t tag_kind) {
  return static_cast<uint8_t>((format_version << 3) | (tag_kind & 7));
}

struct TTagRecord {
  uint8_t Header = 0;
  uint8_t OwnerReaderType = 0;  // role letter of the handheld that last wrote the record
  uint16_t OwnerReaderID = 0;   // its number (low 16 bits)
  TextField<5> StateNumber;
  TextField<6> DatedTagNumber;
  uint16_t DeviceNameCRC = 0;
  uint16_t DeviceMfrCRC = 0;
  uint16_t OwnerCRC = 0;
  TextField<8> Capacity;
  TextField<8> Speed;
  TextField<10> DateInspected;
  TextField<10> ComplianceDate;
  std::array<uint8_t, 25> Checklist{};      // one byte per item, bytes 57-81
  std::array<uint8_t, 10> ChecklistRest{};  // rest of the checklist area, bytes 82-91
  TextField<116> Comments;
  TextField<10> ClearanceDate;
  uint8_t Reserved = 0;
  TextField<5> InspectorBadge;
  uint8_t InspectionTypeId = 0;  // memory only: never reaches the tag

  uint8_t FormatVersion() const { return FormatVersionOf(Header); }
  uint8_t TagKind() const { return TagKindOf(Header); }

  TagImage Pack() const;           // the 225-byte memory image
  TagUserArea PackStored() const;  // the 224 bytes written to the tag
  // At most 225 bytes are read; from the tag's 224 bytes InspectionTypeId is zero.
  static TTagRecord Unpack(std::span<const uint8_t> bytes);

  bool operator==(const TTagRecord&) const = default;
};

struct TCommentTagRecord {
  uint8_t Header = 0;
  uint8_t Reserved = 0;
  uint32_t LinkedTagID = 0;  // Tag ID of the inspection tag the comments belong to
  TextField<218> CommentText;

  uint8_t FormatVersion() const { return FormatVersionOf(Header); }
  uint8_t TagKind() const { return TagKindOf(Header); }

  // Clears the two high bits of byte 217, as every write of a comment record does.
  void ApplyWriteMask();

  CommentImage Pack() const;
  static TCommentTagRecord Unpack(std::span<const uint8_t> bytes);

  bool operator==(const TCommentTagRecord&) const = default;
};

struct TLegacyTagRecord {
  uint8_t OwnerReaderType = 0;  // 'I' in every record of this layout
  uint16_t OwnerReaderID = 0;   // 9999
  TextField<5> StateNumber;
  TextField<6> DatedTagNumber;
  uint16_t DeviceNameCRC = 0;
  uint16_t DeviceMfrCRC = 0;
  uint16_t OwnerCRC = 0;
  TextField<6> Capacity;
  TextField<6> Speed;
  TextField<10> DateInspected;
  TextField<10> ComplianceDate;
  std::array<uint8_t, 35> ChecklistArea{};  // 25 item bytes and 10 more
  TextField<128> Comments;

  LegacyImage Pack() const;
  static TLegacyTagRecord Unpack(std::span<const uint8_t> bytes);

  bool operator==(const TLegacyTagRecord&) const = default;
};

// What the bytes read from page 4 hold.
enum class RecordKind {
  kLegacy,                  // older layout: 'I' and 9999 in bytes 0-2
  kInspection,              // TagKind 3
  kInspectionOlderMarking,  // TagKind 1: an inspection record (the desktop reads 220 bytes)
  kComment,                 // TagKind 2
  kUnformatted,             // TagKind 0, 4, 5, 6, 7
};

// True when byte 0 is 'I' and bytes 1-2 (little-endian) are 9999.
bool IsLegacyLayout(std::span<const uint8_t> bytes);
// The kind table, for a header that is not of the older layout.
RecordKind KindOfTagKind(uint8_t tag_kind);
// The older layout is ruled out first, then TagKind decides.
RecordKind RecognizeRecord(std::span<const uint8_t> bytes);

// How many comment bytes of the older layout move: the handheld moves 116 (into Comments),
// the desktop all 128 (the last 12 land in bytes 208-219: ClearanceDate, Reserved and the
// first byte of InspectorBadge).
enum class LegacyCommentMove { kHandheld116, kDesktop128 };

// The older layout converted: header 0x0B, owner kept, fields at their new offsets, all
// fields the older layout lacks zero.
TTagRecord ConvertLegacyRecord(const TLegacyTagRecord& legacy, LegacyCommentMove move);

// Byte offsets of the three layouts' fields, for code that reads an image byte by byte.
namespace offsets {
// Offsets of TTagRecord.
namespace tag {
constexpr size_t Header = 0, OwnerReaderType = 1, OwnerReaderID = 2, StateNumber = 4, DatedTagNumber = 9,
                 DeviceNameCRC = 15, DeviceMfrCRC = 17, OwnerCRC = 19, Capacity = 21, Speed = 29,
                 DateInspected = 37, ComplianceDate = 47, Checklist = 57, ChecklistRest = 82, Comments = 92,
                 ClearanceDate = 208, Reserved = 218, InspectorBadge = 219, InspectionTypeId = 224;
}  // namespace tag

// Offsets of TCommentTagRecord.
namespace comment {
constexpr size_t Header = 0, Reserved = 1, LinkedTagID = 2, CommentText = 6;
}  // namespace comment

// Offsets of TLegacyTagRecord.
namespace legacy {
constexpr size_t OwnerReaderType = 0, OwnerReaderID = 1, StateNumber = 3, DatedTagNumber = 8,
                 DeviceNameCRC = 14, DeviceMfrCRC = 16, OwnerCRC = 18, Capacity = 20, Speed = 26,
                 DateInspected = 32, ComplianceDate = 42, ChecklistArea = 52, Comments = 87;
}  // namespace legacy
}  // namespace offsets

}  // namespace corvane::records

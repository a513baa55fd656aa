// The inspection record on the desktop: what it writes into each byte of the shared
// TTagRecord layout (records/), how it turns the 224 bytes read from a tag into a
// record image; the checklist's bytes are in checklist.h. The window's side (reading and
// setting the controls) is TMainWindowForm::WriteTagRecord / UnpackTagRecord /
// ShowTagRecord in tag_record.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "desktop/checklist.h"
#include "records/tag_record.h"

namespace corvane::desktop {

// Comment bytes the window shows: the 116 of the field, or all 128 of an older-layout
// record (bytes 92 to 219).
inline constexpr std::size_t kCommentsOffset = records::offsets::tag::Comments;
inline constexpr std::size_t kCommentsShown = decltype(records::TTagRecord::Comments)::kWidth;
inline constexpr std::size_t kLegacyCommentsShown = decltype(records::TLegacyTagRecord::Comments)::kWidth;

// The record image of the bytes read from page 4: an older-layout record converted (all
// 128 comment bytes moved), a kind-1 record as its first 220 bytes, a kind-3 record as its
// 224 bytes, anything else all zero. *legacy tells whether the older layout was converted.
records::TagImage UnpackDesktopRecord(std::span<const std::uint8_t> raw, bool* legacy = nullptr);

// The text of image bytes [offset, offset + width): up to the first zero byte.
std::string ImageText(const records::TagImage& image, std::size_t offset, std::size_t width);

}  // namespace corvane::desktop

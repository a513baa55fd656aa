/*
 * Holds the tag's 256 bytes and reads and writes its 32-bit fields most significant byte first, at
 * fixed offsets: the ids at 0 and 4 and the access-rights word at 12. A countdown in leave_after_
 * takes the tag out of the field after a set number of transactions. The whole memory can be
 * loaded from or saved to a file of exactly kSize bytes.
 */
#include "sim/c240/c240_tag.h"

#include <cstring>

#include "platform/base/files.h"

namespace corvane::sim {

// A new tag gets default ids before any SetIds.
C240Tag::C240Tag() { SetIds(0x01020304u, 0x0A0B0C0Du); }

std::uint32_t C240Tag::Word(int offset) const {
  const std::uint8_t* p = memory_.data() + offset;
  // Most significant byte first: bytes 01 02 03 04 give 0x01020304.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void C240Tag::PutWord(int offset, std::uint32_t v) {
  std::uint8_t* p = memory_.data() + offset;
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

void C240Tag::SetIds(std::uint32_t first, std::uint32_t second) {
  PutWord(0, first);
  PutWord(4, second);
}

void C240Tag::SetAccessRights(std::uint32_t word) { PutWord(12, word); }

bool C240Tag::PasswordMatches(const std::uint8_t* eight_bytes) const {
  return std::memcmp(eight_bytes, password_.data(), password_.size()) == 0;
}

void C240Tag::CountTransaction() {
  // A value of -1 means no countdown. After LeaveFieldAfter(2), the first call leaves 1 and the
  // second reaches 0, which takes the tag out of the field; LeaveFieldAfter(0) makes it leave at
  // the next call.
  if (leave_after_ < 0) return;
  if (leave_after_ > 0) --leave_after_;
  if (leave_after_ == 0) {
    in_field_ = false;
    leave_after_ = -1;
  }
}

bool C240Tag::LoadImage(const std::string& path, std::string* error) {
  std::string data;
  base::FileResult r = base::ReadFile(path, &data);
  if (!r) {
    if (error) *error = r.message;
    return false;
  }
  // A file of any other size is refused, and the memory is left untouched.
  if (data.size() != memory_.size()) {
    if (error)
      *error = path + ": a tag image has " + std::to_string(kSize) + " bytes, this file " +
               std::to_string(data.size());
    return false;
  }
  std::memcpy(memory_.data(), data.data(), memory_.size());
  return true;
}

bool C240Tag::SaveImage(const std::string& path, std::string* error) const {
  base::FileResult r =
      base::WriteFileAtomic(path, std::string(reinterpret_cast<const char*>(memory_.data()), memory_.size()));
  if (!r && error) *error = r.message;
  return static_cast<bool>(r);
}

}  // namespace corvane::sim

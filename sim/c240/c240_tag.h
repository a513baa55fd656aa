// A simulated C240 memory tag: 8 blocks of 4 pages of 8 bytes. Block 0 page 0 holds the
// two 32-bit ids (big-endian), block 0 page 1 bytes 4..7 the access-rights word. The tag
// has a password (8 bytes) and can be in or out of the coupler's field.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvane::sim {

class C240Tag {
 public:
  static constexpr int kBlocks = 8;
  static constexpr int kPagesPerBlock = 4;
  static constexpr int kPageBytes = 8;
  static constexpr int kSize = kBlocks * kPagesPerBlock * kPageBytes;  // 256

  C240Tag();

  std::array<std::uint8_t, kSize>& memory() { return memory_; }
  const std::array<std::uint8_t, kSize>& memory() const { return memory_; }
  std::uint8_t* Page(int block, int page) {
    return memory_.data() + (block * kPagesPerBlock + page) * kPageBytes;
  }

  void SetIds(std::uint32_t first, std::uint32_t second);
  std::uint32_t FirstId() const { return Word(0); }
  std::uint32_t SecondId() const { return Word(4); }
  void SetAccessRights(std::uint32_t word);
  std::uint32_t AccessRights() const { return Word(12); }

  void SetPassword(const std::array<std::uint8_t, 8>& password) { password_ = password; }
  void SetPasswordByte(std::uint8_t b) { password_.fill(b); }
  bool PasswordMatches(const std::uint8_t* eight_bytes) const;

  // Field presence: a tag out of the field answers nothing. leave_after >= 0 makes it
  // leave once that many more transactions have reached it.
  bool in_field() const { return in_field_; }
  void SetInField(bool in) { in_field_ = in; }
  void LeaveFieldAfter(int transactions) { leave_after_ = transactions; }
  // Counts one transaction that reached the tag; the tag leaves when its count is up.
  void CountTransaction();

  // The 256-byte image (ids and access rights included) as a file.
  bool LoadImage(const std::string& path, std::string* error);
  bool SaveImage(const std::string& path, std::string* error) const;

 private:
  std::uint32_t Word(int offset) const;
  void PutWord(int offset, std::uint32_t v);

  std::array<std::uint8_t, kSize> memory_{};
  std::array<std::uint8_t, 8> password_{};
  bool in_field_ = true;
  int leave_after_ = -1;
};

}  // namespace corvane::sim

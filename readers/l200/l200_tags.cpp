// The L200's tag operations: tag ids from the Gemcore buffer, the C220 record, C240
// memory by registers (register r = tag bytes 2r and 2r+1) and the access rights.
#include <algorithm>
#include <cstring>

#include "platform/base/clock.h"
#include "readers/coupler/coupler_core.h"
#include "readers/l200/gemplus_l200.h"

namespace corvane::readers {

namespace {

constexpr int kC240RecordLength = 22;
constexpr int kC240IdOffset = 10;
constexpr int kC220RecordLength = 18;
constexpr int kC220FirstField = 13;  // 5 bytes
constexpr int kC220SecondField = 8;  // 4 bytes
constexpr int kC220Register = 0x0000;
constexpr int kC220Registers = 7;
// C240 memory: registers 0..127; the user memory starts at block 1 (register 16).
constexpr int kFirstUserRegister = 16;
constexpr int kLastRegister = 127;
constexpr int kLastReadStart = 112;
constexpr int kLastWriteStart = 124;
constexpr int kRegistersPerBlock = 16;
constexpr int kRegistersPerPage = 4;
// A write frame's byte count is one byte: 127 registers at most.
constexpr int kMostRegistersPerFrame = 127;
constexpr std::uint16_t kRegLogin = 0x1042;
constexpr std::uint16_t kRegAccessRights = 0x0004;
constexpr int kAccessRightsRegisters = 12;
constexpr std::uint64_t kBufferFillMs = 250;

constexpr int kTagBytes = 2 * (kLastRegister + 1);
// The programs' 225-byte record: its last byte (the inspection type) lives in memory only,
// so from register 16 the 224 bytes the tag holds are moved and the request stands.
constexpr int kRecordInMemory = 225;

int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

// A struct request whose bytes run past register 127 moves nothing: half of it would be
// reported as the whole.
bool RunsPastTheTag(int length, int first) {
  if (length <= 0) return false;
  if (first == kFirstUserRegister && length == kRecordInMemory) return false;
  return 2LL * first + length > kTagBytes;
}

}  // namespace

void TGemplusL200::C210_C240_ReadTagIDs(int& id1, int& id2) {
  FError = 0;
  FErrorMsg.clear();
  id2 = 0;
  id1 = 0;
  if (!FActive) return;
  DefaultRead();
  base::SleepMs(kBufferFillMs);
  int status = 0, count = 0;
  GetGemcoreBufferStatus(status, count);
  bool found = false;
  if (status != 0 && count > 8) {
    int length = 0;
    std::memset(FScratch, 0, sizeof FScratch);
    GetGemcoreBufferedTagData(status, count, FScratch, length);
    if (FError == 0) {
      ProcessBufferedTagData(length, FScratch);
      // An id counts only when this read made an entry: entry 0 of an earlier read
      // belongs to another tag.
      if (FError == 0 && (FTagType == 210 || FTagType == 240) && FTagIDCount > 0) {
        std::uint32_t v = 0;
        for (const char* p = FTagIDs[0]; *p >= '0' && *p <= '9'; ++p)
          v = v * 10 + static_cast<std::uint32_t>(*p - '0');
        id2 = static_cast<int>(v);
        found = true;
      }
    }
  }
  if (!found) Abort();
}

void TGemplusL200::ProcessBufferedTagData(int length, const std::uint8_t* data) {
  if (!WaitForLock()) return;
  FTagIDCount = 0;
  // Only whole records inside the data are taken, and no more than the table holds.
  if (FTagType == 240) {
    for (int i = 0; i + kC240RecordLength <= length && FTagIDCount < kTagIDEntries; i += kC240RecordLength) {
      const std::uint8_t* id = data + i + kC240IdOffset;
      std::uint32_t v =
          (std::uint32_t{id[0]} << 24) | (std::uint32_t{id[1]} << 16) | (std::uint32_t{id[2]} << 8) | id[3];
      std::string text = std::to_string(v);
      std::memset(FTagIDs[FTagIDCount], 0, kTagIDEntrySize);
      std::memcpy(FTagIDs[FTagIDCount], text.c_str(), text.size());
      ++FTagIDCount;
    }
  } else if (FTagType == 220) {
    for (int i = 0; i + kC220RecordLength <= length && FTagIDCount < kTagIDEntries; i += kC220RecordLength) {
      char* entry = FTagIDs[FTagIDCount];
      std::memcpy(entry, data + i + kC220FirstField, 5);
      std::memcpy(entry + 5, data + i + kC220SecondField, 4);
      entry[9] = 0;
      ++FTagIDCount;
    }
  }
  Unlock();
}

void TGemplusL200::C220_WriteBlock(const std::uint8_t* data) {
  FError = 0;
  FLastResult = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  if (!Lock()) return;
  std::memset(FC220Record, 0, sizeof FC220Record);
  std::memcpy(FC220Record + 1, data, 5);
  std::memcpy(FC220Record + 8, data + 5, 4);
  FC220Record[13] = 0x04;
  BeginFrame(0x10, kC220Register, kC220Registers);
  PutByte(2 * kC220Registers);
  for (int i = 0; i < 2 * kC220Registers; ++i) PutByte(FC220Record[i]);
  EndFrame();
  WriteExchange(8, false);
  Unlock();
}

void TGemplusL200::C240_ReadBlock(int first, std::uint8_t* destination, int n) {
  FError = 0;
  FLastResult = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  bool bad = false;
  if (n < kRegistersPerBlock) {
    Fail(serial::kErrBufferTooSmall);
    bad = true;
  }
  // Where the registers end is the reader's to say: a read past register 127 is sent and
  // its answer is the result.
  if (first < kFirstUserRegister || first > kLastReadStart) {
    Fail(serial::kErrOutOfRange);
    bad = true;
  }
  if (bad) return;
  // The 2n bytes copied must have come: no reply carries more than 255 (n above the
  // buffer's size is counted as that, which no reply carries either).
  const int needed = 2 * std::min(n, kBufferSize);
  bool locked = false;
  int r = ReadRegisters(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(n), &locked, needed);
  if (locked && r == 0) std::memcpy(destination, FRxBuffer + 3, 2 * static_cast<std::size_t>(n));
}

void TGemplusL200::C240_WriteBlock(int first, const std::uint8_t* source, int n) {
  FError = 0;
  FLastResult = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  bool bad = false;
  if (n < kRegistersPerPage) {
    Fail(serial::kErrBufferTooSmall);
    bad = true;
  }
  // A write past register 127 is sent and its answer is the result. More registers than
  // one frame's byte count can carry (127) cannot be written in one frame at all.
  if (first < kFirstUserRegister || first > kLastWriteStart || n > kMostRegistersPerFrame) {
    Fail(serial::kErrOutOfRange);
    bad = true;
  }
  if (bad) return;
  if (!Lock()) return;
  BeginFrame(0x10, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(n));
  PutByte(static_cast<std::uint8_t>(2 * n));
  for (int i = 0; i < 2 * n; ++i) PutByte(source[i]);
  EndFrame();
  WriteExchange(8, false);
  Unlock();
}

void TGemplusL200::C240_ReadTagStruct(std::uint8_t* destination, int length, int first) {
  if (FActive && RunsPastTheTag(length, first)) return RefuseStruct();
  // Whole blocks, up to the end of the tag; the caller gets no more than it asked for.
  int registers = RoundUp(std::max((length + 1) / 2, 1), kRegistersPerBlock);
  registers = std::max(std::min(registers, kLastRegister + 1 - first), kRegistersPerBlock);
  std::uint8_t staging[2 * (kLastRegister + 1)] = {};
  C240_ReadBlock(first, staging, std::min(registers, kLastRegister + 1));
  if (FError == 0 && FActive && length > 0) {
    std::memcpy(destination, staging, static_cast<std::size_t>(std::min(length, 2 * registers)));
  }
}

void TGemplusL200::C240_WriteTagStruct(const std::uint8_t* source, int length, int first) {
  if (FActive && RunsPastTheTag(length, first)) return RefuseStruct();
  if (length <= 0) {
    // Nothing given, nothing written (the result convention still holds).
    FError = 0;
    FLastResult = 0;
    FErrorMsg.clear();
    return;
  }
  // Whole pages, every byte given up to the end of the tag; the last page is padded
  // with zeros where the caller's bytes end.
  int registers = RoundUp((length + 1) / 2, kRegistersPerPage);
  registers = std::max(std::min(registers, kLastRegister + 1 - first), kRegistersPerPage);
  registers = std::min(registers, kLastRegister + 1);
  std::uint8_t staging[2 * (kLastRegister + 1)] = {};
  std::memcpy(staging, source, static_cast<std::size_t>(std::min(length, 2 * registers)));
  C240_WriteBlock(first, staging, registers);
}

void TGemplusL200::RefuseStruct() {
  FError = 0;
  FLastResult = 0;
  FErrorMsg.clear();
  Fail(serial::kErrOutOfRange);
}

void TGemplusL200::C240_ClearAccessRights() {
  FError = 0;
  FLastResult = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  if (!Lock()) return;
  BeginFrame(0x10, kRegLogin, 4);
  PutByte(8);
  // The tag password: one byte value eight times, the setting every reader of the system
  // shares (the tags in service were locked with it).
  const std::uint8_t password = TagPasswordByte();
  for (int i = 0; i < 8; ++i) PutByte(password);
  EndFrame();
  WriteExchange(8, true);
  if (FError == 0) {
    BeginFrame(0x10, kRegAccessRights, kAccessRightsRegisters);
    PutByte(2 * kAccessRightsRegisters);
    for (int i = 0; i < 2 * kAccessRightsRegisters; ++i) PutByte(0);
    EndFrame();
    WriteExchange(8, false);
  }
  Unlock();
}

}  // namespace corvane::readers

// TGemplusS001's operations beyond the C240 set the desktop uses: sleep, the raw
// access-rights page, inputs and RF, the C220 memory tag and the TagIT chip family.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/serial/line.h"
#include "readers/coupler/frame.h"
#include "readers/coupler/status_codes.h"
#include "readers/s001/gemplus_s001.h"
#include "readers/s001/gemplus_s001_testing.h"

namespace corvane::readers {

namespace {

constexpr std::uint8_t kCmdRead = 0x01, kCmdWrite = 0x03, kCmdSleep = 0x0A;
constexpr std::uint8_t kAccessRightsPage = 0x01, kAccessRightsPageWrite = 0x09, kOnePage = 1;
constexpr std::uint8_t kCmdC220Read = 0x1C, kCmdC220Write = 0x1D;
constexpr std::uint8_t kC220ReadRecords = 0x0A, kC220WriteRecord = 0x80, kC220Security = 0x82;
constexpr std::uint8_t kCmdTagITRead = 0x18, kCmdTagITVersion = 0x19, kCmdTagITWrite = 0x1A,
                       kCmdTagITPoll = 0x1B;
// A received C220 record is 10 bytes. C220_ReadBlock keeps its first 5 bytes, drops the byte at
// index kC220Separator, keeps the 4 after it and puts a space last.
constexpr int kC220Record = 10, kC220FirstField = 5, kC220Separator = 5;
constexpr std::uint8_t kSpace = 0x20;
constexpr int kTagITBlockBytes = 4;
constexpr int kPageBytes = 8;
constexpr int kVersionReplyLength = 8;
constexpr int kBlockOutOfRange = 300;
constexpr char kVersionFailed[] = "TagIT Get Chip Version Command Failed";

// The chips whose version the block read and the block write last requested, for the
// whole program (all bits set: none yet).
std::atomic<std::int32_t> g_tagit_read_chip{-1};
std::atomic<std::int32_t> g_tagit_write_chip{-1};

// Rounds up to whole 4-byte blocks: a length of 9 gives (9 + 3) / 4 = 3, and 0 or a negative
// length gives none.
int BlockCount(int length) { return length <= 0 ? 0 : (length + kTagITBlockBytes - 1) / kTagITBlockBytes; }

}  // namespace

// Resets both to -1, so the next TagIT block read and block write each request the chip version
// again before their block transaction.
void TGemplusS001TestAccess::ForgetTagITChips() {
  g_tagit_read_chip = -1;
  g_tagit_write_chip = -1;
}

// Both buffers are zeroed on each call so no bytes of an earlier command or reply remain. The
// length is clamped to the command buffer, so a negative length sends an empty body. Without a
// caller buffer the reply goes to op.reply with a full frame's capacity.
int TGemplusS001::SendCommand(OperationBuffers& op, const std::uint8_t* command, int length,
                              std::uint8_t* reply, int reply_capacity) {
  std::memset(op.command, 0, sizeof op.command);
  std::memset(op.reply, 0, sizeof op.reply);
  length = std::clamp(length, 0, static_cast<int>(sizeof op.command));
  std::memcpy(op.command, command, static_cast<std::size_t>(length));
  if (!reply) {
    reply = op.reply;
    reply_capacity = kFrameBufferSize;
  }
  return core_.WriteCMDReadResponse(op.command, length, reply, &op.reply_length, reply_capacity);
}

// Writes the frame address most significant byte first into exactly 4 bytes: 0x12345678 becomes 12
// 34 56 78.
void TGemplusS001::PutTagITAddress(std::uint8_t* out) const {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(FTagITFrameAddress >> (24 - 8 * i));
}

// --- sleep, protection page, inputs, RF ---------------------------------------------

void TGemplusS001::GoToSleep() { core_.SimpleCommand(FExtraOps.sleep, {kCmdSleep, 0}); }

// When BeginOperation refuses, this returns before any transaction. Otherwise the reply goes
// straight into the caller's buffer, capped at kPageBytes, so that buffer must hold 8 bytes.
void TGemplusS001::C240_ReadProtection(std::uint8_t* buffer) {
  if (!core_.BeginOperation()) return;
  CouplerCore::Hold hold(core_);
  const std::uint8_t command[] = {kCmdRead, 2, kAccessRightsPage, kOnePage};
  core_.SetResult(SendCommand(FExtraOps.read_protection, command, sizeof command, buffer, kPageBytes));
}

void TGemplusS001::C240_WriteProtection(const std::uint8_t* buffer) {
  if (!core_.BeginOperation()) return;
  CouplerCore::Hold hold(core_);
  // The body length of 9 covers the page code and the 8 page bytes. With a null buffer the page is
  // sent as zeros, since the array is zero-initialised.
  std::uint8_t command[3 + kPageBytes] = {kCmdWrite, 1 + kPageBytes, kAccessRightsPageWrite};
  if (buffer) std::memcpy(command + 3, buffer, kPageBytes);
  core_.SetResult(SendCommand(FExtraOps.write_protection, command, sizeof command));
}

int TGemplusS001::ReadInputs() { return core_.ReadInputs(); }
void TGemplusS001::TurnRFOn() { core_.TurnRFOn(); }
void TGemplusS001::TurnRFOff() { core_.TurnRFOff(); }

// --- C220 ---------------------------------------------------------------------------

void TGemplusS001::C220_ConfigChipRead(std::uint8_t value) {
  if (!core_.BeginOperation()) return;
  CouplerCore::Hold hold(core_);
  const std::uint8_t command[] = {kCmdC220Read, 1, value};
  const int result = SendCommand(FExtraOps.c220_config, command, sizeof command);
  // This operation records the result directly: a negative result gets the serial library's text,
  // and a coupler status such as 135 is stored with an empty message.
  core_.SetError(result, result < 0 ? std::string(serial::ComResultText(result)) : std::string());
}

void TGemplusS001::C220_ReadBlock(std::uint8_t* buffer, int& length, int buffer_length) {
  if (!core_.BeginOperation()) return;
  CouplerCore::Hold hold(core_);
  OperationBuffers& op = FExtraOps.c220_read;
  const std::uint8_t command[] = {kCmdC220Read, 1, kC220ReadRecords};
  core_.SetResult(SendCommand(op, command, sizeof command));
  if (core_.Error() != 0) return;
  // length is set only after a successful transaction and counts reply bytes, not records. With a
  // null buffer it is still set, but nothing is copied.
  length = op.reply_length;
  // A 20-byte reply gives records at offsets 0 and 10, each written to the same offset of the
  // buffer while that offset stays below buffer_length.
  for (int offset = 0; offset < length; offset += kC220Record) {
    // The record as it came (bytes past the reply buffer were never received: zeros).
    std::memset(FRecordScratch, 0, kC220Record);
    std::memcpy(FRecordScratch, op.reply + offset,
                static_cast<std::size_t>(std::min(kC220Record, kFrameBufferSize - offset)));
    std::uint8_t record[kC220Record];
    std::memcpy(record, FRecordScratch, kC220FirstField);
    std::memcpy(record + kC220FirstField, FRecordScratch + kC220Separator + 1,
                kC220Record - kC220Separator - 1);
    record[kC220Record - 1] = kSpace;
    for (int i = 0; i < kC220Record && buffer && offset + i < buffer_length; ++i)
      buffer[offset + i] = record[i];
  }
}

void TGemplusS001::C220_WriteBlock(const std::uint8_t* data, int length) {
  if (!core_.BeginOperation()) return;
  CouplerCore::Hold hold(core_);
  // Bytes past the caller's length, or all of them when data is null, are sent as spaces: with
  // length 3, at(3) to at(8) are spaces. The frame carries five data bytes, two zeros, then four
  // more.
  auto at = [&](int i) { return data && i < length ? data[i] : kSpace; };
  // clang-format off
  const std::uint8_t command[14] = {kCmdC220Write, 12, kC220WriteRecord, at(0), at(1), at(2), at(3), at(4),
                                    0x00,          0x00, at(5),          at(6), at(7), at(8)};
  // clang-format on
  core_.SetResult(SendCommand(FExtraOps.c220_write, command, sizeof command));
}

void TGemplusS001::C220_WriteSecurity(std::uint8_t value) {
  core_.SimpleCommand(FExtraOps.c220_security, {kCmdC220Write, 2, kC220Security, value});
}

void TGemplusS001::C220_RecoverTag() {
  if (!core_.BeginOperation()) return;
  CouplerCore::Hold hold(core_);
  OperationBuffers& op = FExtraOps.c220_recover;
  std::uint8_t reset[14] = {kCmdC220Write, 12};
  core_.SetResult(SendCommand(op, reset, sizeof reset));
  // The reply must echo the command code in its first byte. Otherwise the result becomes
  // kStatusNoListeningWindow, whatever the transaction returned, and the second step is not sent.
  if (op.reply[0] != kCmdC220Write) return core_.SetResult(kStatusNoListeningWindow);
  // The second step carries its twelve zero bytes as the first does: a length byte of 12
  // with no data would leave the coupler waiting for them.
  std::uint8_t wake[14] = {kCmdC220Read, 12};
  core_.SetResult(SendCommand(op, wake, sizeof wake));
  if (op.reply[0] != kCmdC220Read) core_.SetResult(kStatusNoListeningWindow);
}

// --- TagIT --------------------------------------------------------------------------

bool TGemplusS001::TagIT_SIDPoll() {
  if (!core_.BeginOperation()) return false;
  CouplerCore::Hold hold(core_);
  OperationBuffers& op = FExtraOps.tagit_poll;
  const std::uint8_t command[] = {kCmdTagITPoll, 5, 0, 0, 0, 0, 0};
  const int result = SendCommand(op, command, sizeof command);
  if (result == kStatusNoListeningWindow) core_.SetError(0, serial::ComResultText(0));  // no chip is no error
  else core_.SetResult(result);
  // The address lies in reply bytes 2 to 5, so the reply needs at least 6 bytes. When the poll
  // returns false, TagITChipAddress keeps its earlier value.
  if (result != 0 || op.reply_length <= 5) return false;
  // The address is read big-endian: bytes 00 00 01 02 give 258. An address of 0 makes the TagIT
  // block operations return at once.
  TagITChipAddress =
      static_cast<int>((std::uint32_t{op.reply[2]} << 24) | (std::uint32_t{op.reply[3]} << 16) |
                       (std::uint32_t{op.reply[4]} << 8) | std::uint32_t{op.reply[5]});
  return true;
}

bool TGemplusS001::TagIT_ReadTagVersion(int address) {
  if (!core_.BeginOperation()) return false;
  // No mutex of its own: the block operations call it under theirs.
  OperationBuffers& op = FExtraOps.tagit_version;
  FTagITFrameAddress = static_cast<std::uint32_t>(address);
  std::uint8_t command[6] = {kCmdTagITVersion, 4};
  PutTagITAddress(command + 2);
  core_.SetResult(SendCommand(op, command, sizeof command));
  // Only a reply of exactly 8 bytes is taken. Otherwise the chip fields keep their earlier values,
  // and the block operations turn a zero Error into kReplyCrcMismatch.
  if (core_.Error() != 0 || op.reply_length != kVersionReplyLength) return false;
  FTagITManufatorCode = op.reply[4];
  FTagITManufatorCodeVersion = op.reply[5];
  TagITBlockSize = op.reply[6];
  TagITTotalBlocks = op.reply[7];
  return true;
}

void TGemplusS001::TagIT_ReadBlock(int block, int& status, std::uint8_t* buffer, int buffer_length) {
  // Cleared first so the struct walks can tell whether the block transaction ran. Every early
  // return, the range check included, leaves it false.
  FTagITBlockSent = false;
  if (!core_.BeginOperation() || TagITChipAddress == 0) return;
  CouplerCore::Hold hold(core_);
  // The version is requested only when this chip differs from the one last requested for reads by
  // any instance. On success, that chip is remembered.
  if (TagITChipAddress != g_tagit_read_chip) {
    if (!TagIT_ReadTagVersion(TagITChipAddress)) {
      // A version reply that carried no version is reported as a reply that failed its check.
      core_.SetError(core_.Error() != 0 ? core_.Error() : kReplyCrcMismatch, kVersionFailed);
      return;
    }
    g_tagit_read_chip = TagITChipAddress;
  }
  // The upper bound is inclusive: with TagITTotalBlocks 16, blocks 0 to 16 pass and 17 gives 300.
  if (block < 0 || block > TagITTotalBlocks) return core_.SetResult(kBlockOutOfRange);
  OperationBuffers& op = FExtraOps.tagit_read;
  FTagITFrameAddress = static_cast<std::uint32_t>(TagITChipAddress);
  std::uint8_t command[7] = {kCmdTagITRead, 5};
  PutTagITAddress(command + 2);
  command[6] = static_cast<std::uint8_t>(block);
  core_.SetResult(SendCommand(op, command, sizeof command));
  FTagITBlockSent = true;
  if (core_.Error() != 0) return;
  // The first reply byte is the block status and the rest is data, copied up to buffer_length: a
  // 5-byte reply into a 4-byte buffer copies 4 bytes. On error, status and buffer are left
  // untouched.
  status = op.reply[0];
  const int bytes = std::min(op.reply_length - 1, buffer_length);
  if (buffer && bytes > 0) std::memcpy(buffer, op.reply + 1, static_cast<std::size_t>(bytes));
}

void TGemplusS001::TagIT_WriteBlock(int block, int flag, const std::uint8_t* data) {
  FTagITBlockSent = false;
  if (!core_.BeginOperation() || TagITChipAddress == 0) return;
  CouplerCore::Hold hold(core_);
  if (TagITChipAddress != g_tagit_write_chip) {
    if (!TagIT_ReadTagVersion(TagITChipAddress)) {
      // A version reply that carried no version is reported as a reply that failed its check.
      core_.SetError(core_.Error() != 0 ? core_.Error() : kReplyCrcMismatch, kVersionFailed);
      return;
    }
    g_tagit_write_chip = TagITChipAddress;
  }
  if (block < 0 || block > TagITTotalBlocks) return core_.SetResult(kBlockOutOfRange);
  FTagITFrameAddress = static_cast<std::uint32_t>(TagITChipAddress);
  // The command holds the command byte, a body length of 10, the 4 address bytes, the block, 4
  // data bytes (zeros when data is null) and the flag.
  std::uint8_t command[12] = {kCmdTagITWrite, 10};
  PutTagITAddress(command + 2);
  command[6] = static_cast<std::uint8_t>(block);
  if (data) std::memcpy(command + 7, data, kTagITBlockBytes);
  command[11] = static_cast<std::uint8_t>(flag);
  core_.SetResult(SendCommand(FExtraOps.tagit_write, command, sizeof command));
  FTagITBlockSent = true;
}

void TGemplusS001::TagIT_ReadTagStruct(std::uint8_t* buffer, int length, int first_block) {
  const int n = BlockCount(length);
  // Error is reset to 0 while ErrorMsg is kept, so the loop can start. The loop stops at the first
  // failing block.
  core_.SetError(0, core_.ErrorMsg());
  // After the walk, only blocks 0 to 63 that were read in it carry a status. TagIT_WriteTagStruct
  // relies on that cache.
  std::memset(FTagITCache, 0, sizeof FTagITCache);
  for (int k = 0; k < n && core_.Error() == 0; ++k) {
    const int block = first_block + k;
    std::uint8_t work[kTagITBlockBytes] = {};
    int status = 0;
    TagIT_ReadBlock(block, status, work, kTagITBlockBytes);
    // A failure ends the walk; so does a block read that sent nothing (inactive, no chip).
    if (core_.Error() != 0 || !FTagITBlockSent) break;
    if (block >= 0 && block < kTagITCacheBlocks) {
      FTagITCache[block][0] = static_cast<std::uint8_t>(status);
      std::memcpy(FTagITCache[block] + 1, work, kTagITBlockBytes);
    }
    // Never past the caller's length.
    const int bytes = std::min(kTagITBlockBytes, length - k * kTagITBlockBytes);
    // The last block copies only what remains: a length of 10 gives three blocks, and the third
    // copies 10 - 8 = 2 bytes.
    if (buffer) std::memcpy(buffer + k * kTagITBlockBytes, work, static_cast<std::size_t>(bytes));
  }
}

void TGemplusS001::TagIT_WriteTagStruct(const std::uint8_t* data, int length, int first_block, int flag) {
  const int n = BlockCount(length);
  core_.SetError(0, core_.ErrorMsg());
  for (int k = 0; k < n && core_.Error() == 0; ++k) {
    const int block = first_block + k;
    // The next 4 bytes of the data; past the caller's length, zeros.
    std::uint8_t bytes[kTagITBlockBytes] = {};
    // A length of 6 gives two blocks; the second is sent as its 2 data bytes followed by two
    // zeros.
    const int count = std::min(kTagITBlockBytes, length - k * kTagITBlockBytes);
    if (data) std::memcpy(bytes, data + k * kTagITBlockBytes, static_cast<std::size_t>(count));
    // Blocks outside the cache were never read: written like unread ones.
    const bool in_cache = block >= 0 && block < kTagITCacheBlocks;
    // A block whose status from the last TagIT_ReadTagStruct is nonzero is skipped, and the walk
    // goes on to the next block.
    if (in_cache && FTagITCache[block][0] != 0) continue;
    TagIT_WriteBlock(block, flag, bytes);
    if (core_.Error() != 0 || !FTagITBlockSent) break;
  }
}

}  // namespace corvane::readers

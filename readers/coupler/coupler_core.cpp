/*
 * Drives a tag coupler through a transport: it frames each command, writes it and waits for the
 * reply frame, retrying as the variant's TimingProfile sets, then exposes tag operations built on
 * that exchange. Public operations share one pattern: BeginOperation clears the error and asks
 * is_active_, arguments are checked, a Hold takes the optional ReaderMutex for the rest of the
 * call, Transact fills that operation's own OperationBuffers and calls WriteCMDReadResponse, and
 * SetResult stores the code with the variant's text. Variants differ in timing, result texts, how
 * presence results count, and how often a walk step is retried. Error text and the cached version
 * string are shared across threads under text_mutex_.
 */
#include "readers/coupler/coupler_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "readers/coupler/status_texts.h"

namespace corvane::readers {

using corvane::serial::kErrBufferTooSmall;
using corvane::serial::kErrNotOpen;
using corvane::serial::kErrOutOfRange;
using corvane::serial::kErrTimeout;

// clang-format off
const TimingProfile kS011Timing{
    .write_timeout_ms = 250, .write_attempts = 2, .reply_timeout_ms = 250, .reply_attempts = 2, .pause_ms = 100};
// WriteCMDReadResponse pauses after every failed attempt, the last one included, so S011 may spend
// 2 × (250 + 100) = 700 ms on a write that keeps timing out and as long again on a reply; S001
// tries each once, up to 1000 ms and 5000 ms, with no pause.
const TimingProfile kS001Timing{
    .write_timeout_ms = 1000, .write_attempts = 1, .reply_timeout_ms = 5000, .reply_attempts = 1, .pause_ms = 0};
// clang-format on
// The handheld port's own write time-outs bound the write; the value here is unused.
const TimingProfile kHandheldTiming{
    .write_timeout_ms = 0, .write_attempts = 1, .reply_timeout_ms = 1000, .reply_attempts = 1, .pause_ms = 0};

namespace {

// C240 commands and their fixed bytes.
constexpr std::uint8_t kCmdTagType = 0x00;
// Every request is {command, count of the bytes that follow, those bytes}; a read is {0x01, 2,
// address, page count}.
constexpr std::uint8_t kCmdRead = 0x01;
constexpr std::uint8_t kCmdLogin = 0x02;
constexpr std::uint8_t kCmdWrite = 0x03;
constexpr std::uint8_t kCmdInputs = 0x09;
constexpr std::uint8_t kCmdVersion = 0x0B;
constexpr std::uint8_t kCmdRfOn = 0x0C;
constexpr std::uint8_t kCmdRfOff = 0x0D;
constexpr std::uint8_t kPresenceQuery = 0x10;
constexpr std::uint8_t kLoginPasswordSelector = 0x08;
constexpr std::uint8_t kAccessRightsAddress = 0x01;  // block 0 page 1, written without the write bit
constexpr std::uint8_t kPageWriteBit = 0x08;
constexpr std::uint8_t kOnePage = 1, kFourPages = 4;
constexpr int kPageBytes = 8, kBlockBytes = 32, kBlocks = 8, kPagesPerBlock = 4;
// 32 linear pages: linear page n is block n / 4, page n % 4, so 4 is block 1 page 0 and 30 is
// block 7 page 2.
constexpr int kLinearPages = kBlocks * kPagesPerBlock;
// A judged reply (login, clearing) passes when DATA[0] is 0 or DATA[1] is 11.
constexpr std::uint8_t kJudgedReplyOk = 11;

// The block sits in the high nibble and the page in the low one: block 1 page 2 is 0x12, and
// adding kPageWriteBit gives 0x1A without touching the block.
std::uint8_t Address(int block, int page) { return static_cast<std::uint8_t>(block * 16 + page); }

// Any other value, the 0 of a cleared reply buffer included, counts as no tag.
bool IsTagTypeOfPresentTag(std::uint8_t t) { return t == 7 || t == 8 || t == 32 || t == 64 || t == 128; }

// Most significant byte first; the cast makes bytes FF FF FF FF come out as -1.
std::int32_t BigEndian32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                   (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

// Fails only when both tests fail: {0, x} and {5, 11} pass, {5, 3} fails.
bool JudgedReplyFails(const std::uint8_t* data) { return data[0] != 0 && data[1] != kJudgedReplyOk; }

}  // namespace

// A time-out as well as a missing listening window means no tag; the walk settings stay as
// CouplerVariant sets them.
CouplerVariant S011Variant() {
  CouplerVariant v;
  v.timing = &kS011Timing;
  v.result_text = S011ResultText;
  v.presence = PresenceRule::kTimeoutOrNoListeningWindowIsNoTag;
  return v;
}

// The caller picks the result texts; only a missing listening window means no tag, so a time-out
// is reported, and each call sleeps 1 ms after taking the reader mutex.
CouplerVariant S001Variant(std::function<std::string(int)> result_text) {
  CouplerVariant v;
  v.timing = &kS001Timing;
  v.result_text = std::move(result_text);
  v.presence = PresenceRule::kNoListeningWindowIsNoTag;
  v.pause_after_lock_ms = 1;
  return v;
}

// Presence results are reported unchanged, each walk step is tried up to 10 times before
// kStatusNoTagDetected replaces the last code, and the version text is returned only on success
// and never cached.
CouplerVariant HandheldVariant() {
  CouplerVariant v;
  v.timing = &kHandheldTiming;
  v.result_text = HandheldResultText;
  v.presence = PresenceRule::kEveryResultIsReported;
  v.walk_attempts = 10;
  v.walk_exhausted_code = kStatusNoTagDetected;
  v.version_text_only_on_success = true;
  return v;
}

// Accepts decimal or 0x-prefixed hex: "0x1F" gives 31 and "255" gives 255, while "256", "-1", "0x"
// and "" are refused; *byte is untouched on refusal.
bool ParseTagPasswordByte(const std::string& text, std::uint8_t* byte, std::string* why) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  // 256 survives a failed character check, so the single range test below refuses both kinds of
  // bad text.
  unsigned long value = 256;
  // At most 8 digits keeps stoul from throwing: 0xFFFFFFFF and 99999999 both fit an unsigned long.
  if (!digits.empty() && digits.find_first_not_of(allowed) == std::string::npos && digits.size() <= 8)
    value = std::stoul(digits, nullptr, hex ? 16 : 10);
  if (value > 255) {
    if (why)
      *why = "the setting tag_password \"" + text +
             "\" is no byte value (0 to 255, in decimal or with 0x in hex); the default 0x00 is used";
    return false;
  }
  *byte = static_cast<std::uint8_t>(value);
  return true;
}

// Reads the setting on every call; an empty or refused text gives kDefaultTagPasswordByte.
std::uint8_t TagPasswordByte() {
  const std::string text = base::GetSetting("tag_password", "");
  if (text.empty()) return kDefaultTagPasswordByte;
  std::uint8_t byte = kDefaultTagPasswordByte;
  std::string why;
  if (ParseTagPasswordByte(text, &byte, &why)) return byte;
  // Told once for each refused text, on the error output where the machine's settings are
  // looked after.
  static std::mutex told_mutex;
  // Only the last refused text is remembered, so two bad texts used in turn are each printed
  // again; the mutex guards it across threads.
  static std::string told;
  std::lock_guard<std::mutex> lock(told_mutex);
  if (told != text) {
    told = text;
    std::fprintf(stderr, "corvane: %s\n", why.c_str());
  }
  return kDefaultTagPasswordByte;
}

// Missing pieces fall back to S011 text and timing, and walk_attempts is raised to at least 1 so
// WalkStep always makes one try.
CouplerCore::CouplerCore(CouplerVariant variant, std::function<bool()> is_active, ReaderMutex* mutex)
    : variant_(std::move(variant)), is_active_(std::move(is_active)), mutex_(mutex) {
  if (!variant_.result_text) variant_.result_text = S011ResultText;
  if (!variant_.timing) variant_.timing = &kS011Timing;
  variant_.walk_attempts = std::max(variant_.walk_attempts, 1);
}

std::string CouplerCore::ErrorMsg() const {
  std::lock_guard<std::mutex> lock(text_mutex_);
  return error_msg_;
}

// Code and text change together under the lock ErrorMsg takes, so ErrorMsg never returns a text
// from a half-finished update.
void CouplerCore::SetError(int code, std::string text) {
  std::lock_guard<std::mutex> lock(text_mutex_);
  error_ = code;
  error_msg_ = std::move(text);
}

std::string CouplerCore::CouplerVersion() const {
  std::lock_guard<std::mutex> lock(text_mutex_);
  return coupler_version_;
}

// --- frame routines -----------------------------------------------------------------

int CouplerCore::ReadComString(std::uint8_t* buffer, int& count, int minimum, int timeout_ms) {
  // Receives one frame without sending; count is set on success and on a time-out, and left as it
  // was on any other error.
  if (!transport_) return kErrNotOpen;
  ReceiveOutcome r = ReceiveFrame(*transport_, buffer, minimum, timeout_ms);
  if (r.result == 0 || r.result == kErrTimeout) count = r.count;
  return r.result;
}

int CouplerCore::WriteCMDReadResponse(const std::uint8_t* command, int length, std::uint8_t* reply,
                                      int* reply_length, int reply_capacity) {
  if (!transport_) return kErrNotOpen;
  const TimingProfile& t = *variant_.timing;
  // Both frame buffers are zeroed before each exchange.
  std::memset(transmit_, 0, sizeof transmit_);
  std::memset(receive_, 0, sizeof receive_);
  const int frame_length = BuildRequestFrame(command, length, transmit_);
  if (frame_length < 0) return frame_length;

  for (int attempt = 1;; ++attempt) {
    transport_->Discard();
    const int w = transport_->Write(transmit_, frame_length, t.write_timeout_ms);
    if (w == 0) break;
    if (t.pause_ms > 0) base::SleepMs(static_cast<std::uint64_t>(t.pause_ms));
    if (attempt >= t.write_attempts) return w;
  }

  // A null reply_length asks ReceiveFrame for no minimum.
  const int minimum = reply_length ? *reply_length : 0;
  ReceiveOutcome received;
  for (int attempt = 1;; ++attempt) {
    received = ReceiveFrame(*transport_, receive_, minimum, t.reply_timeout_ms);
    if (received.result == 0) break;
    // Only time-outs are retried; any other receive error returns at once.
    if (received.result != kErrTimeout) return received.result;
    if (t.pause_ms > 0) base::SleepMs(static_cast<std::uint64_t>(t.pause_ms));
    if (attempt >= t.reply_attempts) return kErrTimeout;
  }
  return CheckReply(receive_, received, reply, reply_capacity, reply_length);
}

// --- operation pattern --------------------------------------------------------------

bool CouplerCore::BeginOperation() {
  // The error is cleared before the active check, so a call on an inactive reader ends with a
  // cleared error and no traffic.
  ClearError();
  return is_active_ && is_active_();
}

CouplerCore::Hold::Hold(CouplerCore& core) : mutex_(core.mutex_), held_(false) {
  // Locks only when a mutex with a handle was given; if Acquire fails the operation runs unlocked
  // and the destructor releases nothing.
  if (mutex_ && mutex_->handle()) {
    held_ = mutex_->Acquire();
    if (held_ && core.variant_.pause_after_lock_ms > 0)
      base::SleepMs(static_cast<std::uint64_t>(core.variant_.pause_after_lock_ms));
  }
}

CouplerCore::Hold::~Hold() {
  if (held_) mutex_->Release();
}

int CouplerCore::Transact(OperationBuffers& op, std::initializer_list<std::uint8_t> command,
                          std::uint8_t* reply, int reply_capacity) {
  // The reply buffer is zeroed here, so after a failed exchange its data read as zeros;
  // ClearAccessRights and CheckTagPresent rely on this.
  std::memset(op.command, 0, sizeof op.command);
  std::memset(op.reply, 0, sizeof op.reply);
  // A command longer than op.command is cut to fit.
  const int length = static_cast<int>(std::min<std::size_t>(command.size(), sizeof op.command));
  std::copy_n(command.begin(), length, op.command);
  if (!reply) {
    reply = op.reply;
    reply_capacity = kFrameBufferSize;
  }
  return WriteCMDReadResponse(op.command, length, reply, &op.reply_length, reply_capacity);
}

void CouplerCore::SetResult(int result) { SetError(result, variant_.result_text(result)); }

void CouplerCore::SimpleCommand(OperationBuffers& op, std::initializer_list<std::uint8_t> command) {
  if (!BeginOperation()) return;
  Hold hold(*this);
  SetResult(Transact(op, command));
}

// --- single transfers ---------------------------------------------------------------

// A single read: a reply with fewer data bytes than asked for (a valid frame with LEN 0
// included) fails with 197, and the caller's buffer gets nothing; a good reply's data
// go to the buffer as far as it holds.
int CouplerCore::ReadInto(OperationBuffers& op, std::initializer_list<std::uint8_t> command,
                          int expected_data, std::uint8_t* buffer, int buffer_length) {
  // A failed exchange passes its code on and the caller's buffer stays untouched.
  const int r = Transact(op, command);
  if (r != 0) return r;
  if (op.reply_length < expected_data) return kReplyCrcMismatch;
  std::memcpy(buffer, op.reply, static_cast<std::size_t>(std::min(op.reply_length, buffer_length)));
  return 0;
}

void CouplerCore::ReadBlock(int block, std::uint8_t* buffer, int buffer_length) {
  if (!BeginOperation()) return;
  // Arguments are checked before the Hold, so a refused call never takes the mutex.
  if (buffer_length < kBlockBytes) return SetResult(kErrBufferTooSmall);
  // Only blocks 1 to 7; block 0 is read page by page through ReadTagIDs and ReadAccessRights.
  if (block < 1 || block > kBlocks - 1) return SetResult(kErrOutOfRange);
  Hold hold(*this);
  SetResult(ReadInto(ops_.read_block, {kCmdRead, 2, Address(block, 0), kFourPages}, kBlockBytes, buffer,
                     buffer_length));
}

void CouplerCore::ReadBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length) {
  if (!BeginOperation()) return;
  if (buffer_length < kPageBytes) return SetResult(kErrBufferTooSmall);
  if (block < 0 || block > kBlocks - 1 || page < 0 || page > kPagesPerBlock - 1)
    return SetResult(kErrOutOfRange);
  Hold hold(*this);
  SetResult(ReadInto(ops_.read_block_page, {kCmdRead, 2, Address(block, page), kOnePage}, kPageBytes, buffer,
                     buffer_length));
}

void CouplerCore::WriteBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length) {
  if (!BeginOperation()) return;
  if (buffer_length < kPageBytes) return SetResult(kErrBufferTooSmall);
  if (block < 0 || block > kBlocks - 1 || page < 0 || page > kPagesPerBlock - 1)
    return SetResult(kErrOutOfRange);
  Hold hold(*this);
  const std::uint8_t* b = buffer;
  // The page address carries the write bit, and the reply data land in the caller's buffer, up to
  // buffer_length.
  SetResult(Transact(ops_.write_block_page,
                     {kCmdWrite, 9, static_cast<std::uint8_t>(Address(block, page) + kPageWriteBit), b[0],
                      b[1], b[2], b[3], b[4], b[5], b[6], b[7]},
                     buffer, buffer_length));
}

void CouplerCore::ReadTagIDs(std::int32_t& first_id, std::int32_t& second_id) {
  // Zeroed first, so a failure or a reply other than exactly 8 bytes leaves both ids 0.
  first_id = 0;
  second_id = 0;
  if (!BeginOperation()) return;
  Hold hold(*this);
  OperationBuffers& op = ops_.read_tag_ids;
  SetResult(Transact(op, {kCmdRead, 2, Address(0, 0), kOnePage}));
  if (Error() == 0 && op.reply_length == kPageBytes) {
    first_id = BigEndian32(op.reply);
    second_id = BigEndian32(op.reply + 4);
  }
}

std::int32_t CouplerCore::ReadAccessRights() {
  if (!BeginOperation()) return 0;
  Hold hold(*this);
  OperationBuffers& op = ops_.read_access_rights;
  SetResult(Transact(op, {kCmdRead, 2, Address(0, 1), kOnePage}));
  if (Error() != 0) return 0;
  // A cut reply must not pass for a tag without rights: that tag would skip its unlock.
  if (op.reply_length < kPageBytes) {
    SetResult(kReplyCrcMismatch);
    return 0;
  }
  // The rights are the second half of the page; a reply longer than 8 bytes gives 0 without an
  // error.
  if (op.reply_length == kPageBytes) return BigEndian32(op.reply + 4);
  return 0;
}

void CouplerCore::ClearAccessRights() {
  if (!BeginOperation()) return;
  Hold hold(*this);
  OperationBuffers& op = ops_.clear_access_rights;
  // The login carries the password byte eight times.
  const std::uint8_t p = TagPasswordByte();
  SetResult(Transact(op, {kCmdLogin, 9, kLoginPasswordSelector, p, p, p, p, p, p, p, p}));
  // The test reads the reply data alone: after a failed transaction they are all 0 and
  // the clearing goes ahead.
  if (JudgedReplyFails(op.reply)) return SetResult(kLoginFailed);
  SetResult(Transact(op, {kCmdWrite, 9, kAccessRightsAddress, 0, 0, 0, 0, 0, 0, 0, 0}));
  if (JudgedReplyFails(op.reply)) SetResult(kClearAccessRightsFailed);
}

// --- tag-struct walks ---------------------------------------------------------------

// One request of a walk, tried walk_attempts times. A reply with fewer data bytes than
// asked for fails the step with 197. True when the step succeeded; otherwise Error holds
// the outcome and the walk ends.
bool CouplerCore::WalkStep(OperationBuffers& op, std::initializer_list<std::uint8_t> command,
                           int expected_data) {
  // failed_before lets a retry that succeeds clear the code the earlier failure left; writes pass
  // expected_data 0, so any good reply passes.
  bool failed_before = false;
  for (int attempt = 1;; ++attempt) {
    int r = Transact(op, command);
    if (r == 0 && op.reply_length < expected_data) r = kReplyCrcMismatch;
    if (r == 0) {
      if (failed_before) ClearError();
      return true;
    }
    SetResult(r);
    failed_before = true;
    if (attempt >= variant_.walk_attempts) {
      if (variant_.walk_exhausted_code != 0) SetResult(variant_.walk_exhausted_code);
      return false;
    }
  }
}

// linear_page 4 with length 224 starts at block 1 page 0 and reads blocks 1 to 7, 7 × 32 = 224
// bytes; linear_page 6 with length 20 reads pages 2 and 3 of block 1 for 16 bytes, then block 2
// for the last 4.
void CouplerCore::ReadTagStruct(std::uint8_t* buffer, int length, int linear_page) {
  if (!BeginOperation()) return;
  if (linear_page < 0 || linear_page >= kLinearPages) return SetResult(kErrOutOfRange);
  Hold hold(*this);
  OperationBuffers& op = ops_.read_tag_struct;
  int block = linear_page / kPagesPerBlock;
  const int page = linear_page % kPagesPerBlock;
  int copied = 0;
  bool done = false;
  auto take = [&](int n) {
    // take copies at most length bytes in all and sets done once the buffer is full; a length of 0
    // or less still makes the first request.
    for (int i = 0; i < n && copied < length; ++i) buffer[copied++] = op.reply[i];
    done = copied >= length;
  };
  if (page != 0) {
    for (int k = page; k < kPagesPerBlock && !done; ++k) {
      if (!WalkStep(op, {kCmdRead, 2, Address(block, k), kOnePage}, kPageBytes)) return;
      take(kPageBytes);
    }
    ++block;
  }
  // The walk stops at block 7, so a buffer longer than the rest of the tag is filled only in part,
  // with no error.
  for (int b = block; b < kBlocks && !done; ++b) {
    if (!WalkStep(op, {kCmdRead, 2, Address(b, 0), kFourPages}, kBlockBytes)) return;
    take(kBlockBytes);
  }
}

void CouplerCore::WriteTagStruct(const std::uint8_t* buffer, int length, int linear_page) {
  if (!BeginOperation()) return;
  if (linear_page < 0 || linear_page >= kLinearPages) return SetResult(kErrOutOfRange);
  if (length <= 0) return;  // nothing to write: the page at linear_page keeps its bytes
  Hold hold(*this);
  OperationBuffers& op = ops_.write_tag_struct;
  const int first_block = linear_page / kPagesPerBlock;
  int source = 0;
  bool done = false;
  // linear_page 30 with length 20 writes pages 30 and 31 with 16 bytes; the last 4 bytes have no
  // page left and are dropped without an error.
  for (int b = first_block; b < kBlocks && !done; ++b) {
    for (int g = b == first_block ? linear_page % kPagesPerBlock : 0; g < kPagesPerBlock && !done; ++g) {
      std::uint8_t image[kPageBytes] = {};
      // A last page with fewer than 8 source bytes is written padded with zeros.
      for (int i = 0; i < kPageBytes && source < length; ++i) image[i] = buffer[source++];
      done = source >= length;
      const std::uint8_t address = static_cast<std::uint8_t>(Address(b, g) + kPageWriteBit);
      if (!WalkStep(op,
                    {kCmdWrite, 9, address, image[0], image[1], image[2], image[3], image[4], image[5],
                     image[6], image[7]},
                    0))
        return;
    }
  }
}

// --- presence, type, RF, inputs, version --------------------------------------------

int CouplerCore::ReadInputs() {
  if (!BeginOperation()) return 0;
  Hold hold(*this);
  OperationBuffers& op = ops_.read_inputs;
  SetResult(Transact(op, {kCmdInputs, 0}));
  // Returns the first data byte; a failure also returns 0, so only Error tells it apart from
  // inputs that read 0.
  return Error() == 0 ? op.reply[0] : 0;
}

void CouplerCore::TurnRFOn() { SimpleCommand(ops_.rf_on, {kCmdRfOn, 0}); }
void CouplerCore::TurnRFOff() { SimpleCommand(ops_.rf_off, {kCmdRfOff, 0}); }
void CouplerCore::SetTagType(std::uint8_t type) { SimpleCommand(ops_.set_tag_type, {kCmdTagType, 1, type}); }

bool CouplerCore::CheckTagPresent() {
  ClearError();
  // Cleared first, so any failure below leaves no tag recorded.
  tag_type_ = 0;
  tag_present_ = false;
  if (!is_active_ || !is_active_()) return false;
  Hold hold(*this);
  OperationBuffers& op = ops_.check_tag_present;
  int r = Transact(op, {kCmdTagType, 1, kPresenceQuery});
  // S011 turns a time-out or a missing listening window into 0, S001 only the missing window, and
  // the handheld reports every result unchanged.
  const bool no_tag =
      r == kStatusNoListeningWindow ||
      (r == kErrTimeout && variant_.presence == PresenceRule::kTimeoutOrNoListeningWindowIsNoTag);
  if (no_tag && variant_.presence != PresenceRule::kEveryResultIsReported) r = 0;
  SetResult(r);
  // The reply data were cleared before the request, so a failed one finds no tag.
  if (IsTagTypeOfPresentTag(op.reply[0])) {
    tag_type_ = op.reply[0];
    tag_present_ = true;
  }
  return tag_present_;
}

std::string CouplerCore::GetVersion() {
  if (!BeginOperation()) return std::string();
  Hold hold(*this);
  OperationBuffers& op = ops_.get_version;
  SetResult(Transact(op, {kCmdVersion, 0}));
  if (variant_.version_text_only_on_success && Error() != 0) return std::string();
  // Data bytes {3, 2} give "3.2"; when the exchange fails and the variant still builds the text,
  // the zeroed reply gives "0.0", which is cached as well.
  std::string text = std::to_string(op.reply[0]) + "." + std::to_string(op.reply[1]);
  if (!variant_.version_text_only_on_success) {
    std::lock_guard<std::mutex> lock(text_mutex_);
    coupler_version_ = text;
  }
  return text;
}

}  // namespace corvane::readers

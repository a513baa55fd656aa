// The coupler protocol and the C240 operations, written once for the three readers that
// speak it (desktop S011 and S001 components, handheld driver). A reader wraps one
// CouplerCore, gives it a transport while its port is open, and chooses a variant: the
// timing profile, the result texts and the few rules in which the readers differ.
//
// Every operation follows the reader result convention: Error 0 and ErrorMsg empty
// first, nothing more while inactive, argument checks (-4, -7) before anything is sent,
// the reader's mutex around all its transactions, then Error = the outcome and
// ErrorMsg = its text. Failures are codes, never exceptions.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>

#include "readers/coupler/frame.h"
#include "readers/coupler/reader_mutex.h"
#include "readers/coupler/transport.h"

namespace corvane::readers {

// How long one transaction waits, and how often it tries.
struct TimingProfile {
  int write_timeout_ms;
  int write_attempts;
  int reply_timeout_ms;
  int reply_attempts;  // further reply windows re-read; the request is not sent again
  int pause_ms;        // after every failed attempt
};
extern const TimingProfile kS011Timing;      // 250 ms x 2, 250 ms x 2, 100 ms pauses
extern const TimingProfile kS001Timing;      // 1000 ms, 5000 ms, one attempt each
extern const TimingProfile kHandheldTiming;  // the port's write time-outs, 1000 ms, once

// Which presence-check results count as "no tag, no error".
enum class PresenceRule {
  kNoListeningWindowIsNoTag,           // S001: 196
  kTimeoutOrNoListeningWindowIsNoTag,  // S011: -8 and 196
  kEveryResultIsReported,              // handheld
};

struct CouplerVariant {
  const TimingProfile* timing = &kS011Timing;
  // ErrorMsg of a result (0 and below: port texts; above: status texts).
  std::function<std::string(int)> result_text;
  PresenceRule presence = PresenceRule::kTimeoutOrNoListeningWindowIsNoTag;
  int pause_after_lock_ms = 0;  // S001: 1
  // Tag-struct walks: attempts of each request, and the code after the last failed one
  // (0 keeps the failing result).
  int walk_attempts = 1;
  int walk_exhausted_code = 0;
  // Version text only after a successful request (handheld); else always from the
  // reply data ("0.0" after a failure), also kept in CouplerVersion().
  bool version_text_only_on_success = false;
};

CouplerVariant S011Variant();
CouplerVariant S001Variant(std::function<std::string(int)> result_text);
CouplerVariant HandheldVariant();

// The tag password byte (setting "tag_password", 0..255 in decimal or 0x hex). A text that
// is no such value (256, trailing characters, ...) is refused: the default is used and
// the reason told on the error output, once for each refused text.
constexpr std::uint8_t kDefaultTagPasswordByte = 0x00;
std::uint8_t TagPasswordByte();
// The parse of such a text; false with why set when it is refused.
bool ParseTagPasswordByte(const std::string& text, std::uint8_t* byte, std::string* why);

// One operation's own buffers and reply-length variable, kept from call to call.
struct OperationBuffers {
  std::uint8_t command[kFrameBufferSize] = {};
  std::uint8_t reply[kFrameBufferSize] = {};
  int reply_length = 0;
};

class CouplerCore {
 public:
  CouplerCore(CouplerVariant variant, std::function<bool()> is_active, ReaderMutex* mutex);
  CouplerCore(const CouplerCore&) = delete;
  CouplerCore& operator=(const CouplerCore&) = delete;

  // The open port (nullptr while closed; a transaction then fails with kErrNotOpen).
  void SetTransport(CouplerTransport* transport) { transport_ = transport; }
  const CouplerVariant& variant() const { return variant_; }

  int Error() const { return error_.load(); }
  std::string ErrorMsg() const;
  // The readers set these outside operations too (activation, open failures).
  void SetError(int code, std::string text);
  void ClearError() { SetError(0, std::string()); }

  // --- frame routines -------------------------------------------------------------
  static std::uint16_t CalculateCRC16(int from, int to, const std::uint8_t* bytes) {
    return readers::CalculateCRC16(from, to, bytes);
  }
  // Receives one reply into buffer[128]: 0 with the byte count, or a negative result
  // (count untouched on a port failure, 0 on a time-out).
  int ReadComString(std::uint8_t* buffer, int& count, int minimum, int timeout_ms);
  // One transaction with the variant's timing. reply: DATA (up to reply_capacity bytes);
  // *reply_length: the minimum count at entry, the reply's LEN after a success.
  int WriteCMDReadResponse(const std::uint8_t* command, int length, std::uint8_t* reply, int* reply_length,
                           int reply_capacity = kFrameBufferSize);

  // --- C240 operations ------------------------------------------------------------
  void ReadBlock(int block, std::uint8_t* buffer, int buffer_length);
  void ReadBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length);
  void WriteBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length);
  void ReadTagIDs(std::int32_t& first_id, std::int32_t& second_id);
  std::int32_t ReadAccessRights();
  void ClearAccessRights();
  void ReadTagStruct(std::uint8_t* buffer, int length, int linear_page);
  void WriteTagStruct(const std::uint8_t* buffer, int length, int linear_page);
  int ReadInputs();
  void TurnRFOn();
  void TurnRFOff();
  void SetTagType(std::uint8_t type);
  bool CheckTagPresent();
  std::string GetVersion();

  int TagType() const { return tag_type_.load(); }
  bool TagPresent() const { return tag_present_.load(); }
  void SetTagPresent(bool present) { tag_present_ = present; }
  std::string CouplerVersion() const;

  // --- the operation pattern, for a reader's own operations -----------------------
  // Step 1 and 2: clears Error and ErrorMsg; false while inactive.
  bool BeginOperation();
  // Steps 4 and 8: holds the reader's mutex (if it has one) for its lifetime.
  class Hold {
   public:
    explicit Hold(CouplerCore& core);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    ReaderMutex* mutex_;
    bool held_;
  };
  // Step 5: clears the operation's buffers, builds the command and runs the transaction;
  // DATA goes to `reply` (the operation's reply buffer when nullptr).
  int Transact(OperationBuffers& op, std::initializer_list<std::uint8_t> command,
               std::uint8_t* reply = nullptr, int reply_capacity = kFrameBufferSize);
  // Step 6: Error = result, ErrorMsg = its text.
  void SetResult(int result);
  // The whole pattern for a command whose reply is not used (RF, tag type, LED, ...).
  void SimpleCommand(OperationBuffers& op, std::initializer_list<std::uint8_t> command);

 private:
  bool WalkStep(OperationBuffers& op, std::initializer_list<std::uint8_t> command, int expected_data);
  int ReadInto(OperationBuffers& op, std::initializer_list<std::uint8_t> command, int expected_data,
               std::uint8_t* buffer, int buffer_length);

  CouplerVariant variant_;
  std::function<bool()> is_active_;
  ReaderMutex* mutex_;
  CouplerTransport* transport_ = nullptr;

  std::atomic<int> error_{0};
  mutable std::mutex text_mutex_;
  std::string error_msg_;
  std::string coupler_version_;
  std::atomic<int> tag_type_{0};
  std::atomic<bool> tag_present_{false};

  // Per instance: the transmit and receive buffers and every operation's own buffers.
  std::uint8_t transmit_[kFrameBufferSize] = {};
  std::uint8_t receive_[kFrameBufferSize] = {};
  struct Operations {
    OperationBuffers read_block, read_block_page, write_block_page, read_tag_ids, read_access_rights,
        clear_access_rights, read_tag_struct, write_tag_struct, read_inputs, rf_on, rf_off, set_tag_type,
        check_tag_present, get_version;
  } ops_;
};

}  // namespace corvane::readers

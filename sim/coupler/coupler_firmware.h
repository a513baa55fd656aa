// Simulated firmware of an S011 or S001 coupler with one C240 tag: it takes request
// frames from the host's bytes, answers each with a reply frame, and can misbehave on
// demand (silence, bad CRC, cut-off reply, stray bytes, a chosen status, noise).
//
// Commands are a table from command byte to handler, so a model can add or replace
// commands (SetHandler) without touching the framing or the faults.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "sim/c240/c240_tag.h"

namespace corvane::sim {

enum class CouplerModel { kS011, kS001 };

struct CouplerRequest {
  std::uint8_t command = 0;
  std::vector<std::uint8_t> data;

  // The request as the host sent it inside its frame: command, LEN, data.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out{command, static_cast<std::uint8_t>(data.size())};
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
};

struct CouplerReply {
  std::uint8_t status = 0;  // below 0x80 success, else the status code
  std::vector<std::uint8_t> data;
};

enum class FaultKind {
  kSilence,     // no reply; the command is not carried out
  kBadCrc,      // the reply's last CRC byte is wrong
  kCutOff,      // only the first keep_bytes bytes of the reply are sent
  kStrayBytes,  // stray bytes go out before the reply
  kStatus,      // the reply is the status code `status`; the command is not carried out
  kNoise,       // noise_bytes bytes of 0xFF are sent instead of a reply
  kShortData,   // a whole frame, LEN and CRC to match, with only keep_bytes of its data bytes
  kHangUp,      // the first keep_bytes bytes of the reply go out, then the line hangs up
};

struct Fault {
  FaultKind kind = FaultKind::kSilence;
  int keep_bytes = 4;
  std::vector<std::uint8_t> stray = {0x55};
  std::uint8_t status = 0xC1;
  int noise_bytes = 1000;
};

// Status codes the firmware answers with: the coupler's own numbers, deliberately not the
// readers' names, so that the readers' tests check their constants against the model.
namespace status {
constexpr std::uint8_t kIncorrectPages = 129;      // 0x81
constexpr std::uint8_t kIncorrectBlockPage = 130;  // 0x82
constexpr std::uint8_t kRfOff = 135;               // 0x87
constexpr std::uint8_t kUnknownCommand = 160;      // 0xA0
constexpr std::uint8_t kBadDataLength = 164;       // 0xA4
constexpr std::uint8_t kMissingLedOperand = 171;   // 0xAB
constexpr std::uint8_t kNoTagDetected = 193;       // 0xC1
constexpr std::uint8_t kNoListeningWindow = 196;   // 0xC4
constexpr std::uint8_t kIncorrectPassword = 199;   // 0xC7
}  // namespace status

class CouplerFirmware {
 public:
  using Handler = std::function<std::optional<CouplerReply>(CouplerFirmware&, const CouplerRequest&)>;

  explicit CouplerFirmware(CouplerModel model = CouplerModel::kS011);

  CouplerModel model() const { return model_; }
  C240Tag& tag() { return tag_; }

  // Adds or replaces the handler of a command (nullopt from a handler = no reply).
  void SetHandler(std::uint8_t command, Handler handler);

  // The next `times` replies (times < 0: every reply from now on) misbehave.
  void InjectFault(const Fault& fault, int times = 1);
  void ClearFaults() { faults_.clear(); }

  // Takes bytes from the host; returns the bytes to send back, one entry per request
  // answered (faults applied). Bytes that do not make a frame with a good CRC are
  // skipped up to the next start byte.
  std::vector<std::vector<std::uint8_t>> OnHostBytes(const std::uint8_t* data, std::size_t n);

  // Answers one request as the firmware would, without faults or framing.
  std::optional<CouplerReply> Answer(const CouplerRequest& request);
  static std::vector<std::uint8_t> EncodeReply(const CouplerReply& reply);

  // True once after a reply with the fault kHangUp: the device hangs the line up.
  bool TakeHangUp() {
    const bool h = hang_up_;
    hang_up_ = false;
    return h;
  }

  // Every good request received, in order.
  const std::vector<CouplerRequest>& requests() const { return requests_; }
  // The same as command, LEN and data bytes each.
  std::vector<std::vector<std::uint8_t>> RequestBytes() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const CouplerRequest& r : requests_) out.push_back(r.Bytes());
    return out;
  }
  void ClearRequests() { requests_.clear(); }

  // Coupler state.
  bool rf_on = true;
  std::uint8_t tag_type_setting = 8;
  std::uint8_t presence_type = 8;  // DATA[0] of a presence reply when a tag is there
  std::uint8_t inputs = 0;
  std::uint8_t version_major = 2, version_minor = 10;
  int led = 0;
  std::vector<int> led_log;
  bool logged_in = false;
  // DATA of the login and access-rights clearing replies.
  std::vector<std::uint8_t> judged_ok = {0x05, 0x0B};
  std::vector<std::uint8_t> judged_refused = {0x05, 0x0A};
  // Runs after the tag's memory changed (coupler-sim saves the image).
  std::function<void()> on_tag_written;

 private:
  void InstallC240Commands();
  std::optional<CouplerReply> TagCommand(const CouplerRequest& r, std::uint8_t no_tag_status,
                                         const std::function<CouplerReply()>& body);
  std::vector<std::uint8_t> ApplyFault(const CouplerRequest& request);

  CouplerModel model_;
  C240Tag tag_;
  std::map<std::uint8_t, Handler> handlers_;
  std::deque<std::pair<Fault, int>> faults_;
  std::vector<std::uint8_t> pending_;
  std::vector<CouplerRequest> requests_;
  bool hang_up_ = false;
};

}  // namespace corvane::sim

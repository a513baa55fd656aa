// A small scripted in-process device for the port tests.
#pragma once

#include <vector>

#include "platform/base/clock.h"
#include "platform/serial/line.h"

namespace corvane::serial::testing {

// A test device that the port layer drives through InProcessDevice callbacks. Each *_result field
// is the status its callback returns, and the counters and flags record what the port asked for.
// link is valid only between open and close.
class FakeDevice : public InProcessDevice {
 public:
  int open_result = kOk;
  int configure_result = kOk;
  int timeouts_result = kOk;
  int close_result = kOk;
  int write_result = kOk;
  std::vector<std::uint8_t> received;
  std::vector<std::uint8_t> reply;  // sent back after each host write
  std::uint64_t reply_delay_ms = 0;
  double byte_ms = 0.0;
  bool dtr = false, rts = false, infrared = true;
  int opens = 0, closes = 0;
  LineSettings settings;
  InProcessLink* link = nullptr;

  int OnOpen(InProcessLink& l) override {
    // link is kept even when the open fails, but only successful opens are counted.
    link = &l;
    if (open_result == kOk) ++opens;
    return open_result;
  }
  int OnClose() override {
    ++closes;
    link = nullptr;
    return close_result;
  }
  int OnConfigure(const LineSettings& s) override {
    // A refused configure leaves the last accepted settings in place.
    if (configure_result == kOk) settings = s;
    return configure_result;
  }
  int OnTimeouts() override { return timeouts_result; }
  void OnModemLines(bool d, bool r) override {
    dtr = d;
    rts = r;
  }
  void OnInfrared(bool on) override { infrared = on; }
  int OnHostBytes(InProcessLink& l, const std::uint8_t* data, std::size_t n) override {
    // A failing write records nothing and sends no reply.
    if (write_result != kOk) return write_result;
    received.insert(received.end(), data, data + n);
    // The reply is scheduled on the link to start reply_delay_ms from now, with byte_ms between
    // bytes.
    if (!reply.empty()) l.SendToHost(reply.data(), reply.size(), base::NowMs() + reply_delay_ms, byte_ms);
    return kOk;
  }
};

}  // namespace corvane::serial::testing

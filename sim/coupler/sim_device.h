// The simulated coupler as an in-process serial device: tests open "inproc:NAME" and talk
// to the firmware on the virtual clock; replies become readable at exact times, paced at
// the line's baud rate when pacing is on.
#pragma once

#include <memory>
#include <vector>

#include "platform/serial/line.h"
#include "sim/coupler/coupler_firmware.h"

namespace corvane::sim {

// Milliseconds one byte takes on the wire (start bit, 8 data bits, stop bit).
inline double ByteMs(int baud) { return baud > 0 ? 10000.0 / baud : 0.0; }

class CouplerSimDevice : public corvane::serial::InProcessDevice {
 public:
  explicit CouplerSimDevice(CouplerModel model = CouplerModel::kS011) : firmware_(model) {}

  CouplerFirmware& firmware() { return firmware_; }
  C240Tag& tag() { return firmware_.tag(); }

  // Pacing: the request takes its wire time to arrive and the reply leaves byte by byte
  // at the line's baud rate.
  void SetPacing(bool on) { pacing_ = on; }
  // Time the firmware takes before it starts to answer.
  void SetReplyDelayMs(std::uint64_t ms) { reply_delay_ms_ = ms; }

  int baud() const { return baud_; }
  bool dtr() const { return dtr_; }
  int opens() const { return opens_; }
  // Every write of the host, as it came.
  const std::vector<std::vector<std::uint8_t>>& host_writes() const { return host_writes_; }
  void ClearHostWrites() { host_writes_.clear(); }

  int OnOpen(corvane::serial::InProcessLink&) override {
    ++opens_;
    return corvane::serial::kOk;
  }
  int OnConfigure(const corvane::serial::LineSettings& s) override {
    baud_ = s.baud;
    return corvane::serial::kOk;
  }
  void OnModemLines(bool dtr, bool) override { dtr_ = dtr; }
  int OnHostBytes(corvane::serial::InProcessLink& link, const std::uint8_t* data, std::size_t n) override;

 private:
  CouplerFirmware firmware_;
  bool pacing_ = false;
  std::uint64_t reply_delay_ms_ = 0;
  int baud_ = 19200;
  bool dtr_ = false;
  int opens_ = 0;
  std::vector<std::vector<std::uint8_t>> host_writes_;
};

// Registers a simulated coupler under `name` ("inproc:NAME" opens it).
std::shared_ptr<CouplerSimDevice> RegisterCouplerSim(const std::string& name,
                                                     CouplerModel model = CouplerModel::kS011);

}  // namespace corvane::sim

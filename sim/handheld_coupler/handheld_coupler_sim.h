// The simulated S011 coupler as the handheld's "COM8:" meets it: besides the coupler
// itself it keeps the state of the port's lines (DTR changes, infrared mode) and can act
// as a port that another program holds, that refuses its settings or time-outs, or whose
// close fails.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/coupler/sim_device.h"

namespace corvane::sim {

class HandheldCouplerSim : public CouplerSimDevice {
 public:
  HandheldCouplerSim() : CouplerSimDevice(CouplerModel::kS011) {}

  // Faults of the port.
  bool held_elsewhere = false;   // opening fails as "in use"
  bool refuse_settings = false;  // the line settings are refused
  bool refuse_timeouts = false;  // the read and write time-outs are refused
  bool fail_close = false;       // closing reports a failure (the line is released anyway)

  // What the host did to the port.
  bool open() const { return open_; }
  bool infrared() const { return infrared_; }
  int closes() const { return closes_; }
  // Every change of the DTR level by the host since the port was opened, in order
  // (DTR starts low).
  const std::vector<bool>& dtr_log() const { return dtr_log_; }

  int OnOpen(corvane::serial::InProcessLink& link) override;
  int OnClose() override;
  int OnConfigure(const corvane::serial::LineSettings& s) override;
  int OnTimeouts() override;
  void OnModemLines(bool dtr, bool rts) override;
  void OnInfrared(bool on) override { infrared_ = on; }

 private:
  bool open_ = false;
  bool infrared_ = true;
  int closes_ = 0;
  bool last_dtr_ = false;
  std::vector<bool> dtr_log_;
};

// Registers a handheld coupler under `name` ("inproc:NAME" opens it).
std::shared_ptr<HandheldCouplerSim> RegisterHandheldCouplerSim(const std::string& name);

}  // namespace corvane::sim

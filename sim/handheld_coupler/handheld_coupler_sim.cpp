/*
 * Adds port behaviour to the coupler device: switchable refusals of open, settings, time-outs and
 * close, and a record of the host's open state, infrared mode, closes and DTR changes.
 */
#include "sim/handheld_coupler/handheld_coupler_sim.h"

namespace corvane::sim {

using corvane::serial::kErrBadSetting;
using corvane::serial::kErrInUse;
using corvane::serial::kErrIo;
using corvane::serial::kOk;

int HandheldCouplerSim::OnOpen(corvane::serial::InProcessLink& link) {
  // Refused before the base OnOpen, so a held port does not raise opens().
  if (held_elsewhere) return kErrInUse;
  const int r = CouplerSimDevice::OnOpen(link);
  if (r == kOk) {
    open_ = true;
    infrared_ = true;  // a freshly opened port starts in infrared mode
    last_dtr_ = false;
    dtr_log_.clear();
  }
  return r;
}

int HandheldCouplerSim::OnClose() {
  open_ = false;
  ++closes_;
  return fail_close ? kErrIo : kOk;
}

int HandheldCouplerSim::OnConfigure(const corvane::serial::LineSettings& s) {
  if (refuse_settings) return kErrBadSetting;
  return CouplerSimDevice::OnConfigure(s);
}

int HandheldCouplerSim::OnTimeouts() { return refuse_timeouts ? kErrBadSetting : kOk; }

void HandheldCouplerSim::OnModemLines(bool dtr, bool rts) {
  CouplerSimDevice::OnModemLines(dtr, rts);
  // Logs only changes from the level last seen since open: setting DTR high twice logs one true.
  if (dtr != last_dtr_) dtr_log_.push_back(dtr);
  last_dtr_ = dtr;
}

std::shared_ptr<HandheldCouplerSim> RegisterHandheldCouplerSim(const std::string& name) {
  auto device = std::make_shared<HandheldCouplerSim>();
  corvane::serial::RegisterInProcessDevice(name, device);
  return device;
}

}  // namespace corvane::sim

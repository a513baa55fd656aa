// Serves the simulated coupler on a pseudo-terminal in real time (coupler-sim).
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "sim/coupler/coupler_firmware.h"

namespace corvane::sim {

struct PtyServerOptions {
  bool pace = false;  // send replies at the baud rate, and answer after the request's wire time
  int pace_baud = 0;  // 0: the baud rate the port set on the line (38400 when unknown)
  // Paced bytes are handed over in chunks of what falls due within this slot (0: one
  // byte at a time).
  std::int64_t chunk_ns = 1000000;
  bool watch_stdin = true;  // end when standard input closes
  // Called once with the slave path that a program opens as its serial port.
  std::function<void(const std::string&)> on_ready;
};

// Runs until *stop becomes non-zero or standard input closes. Returns 0, or 1 when no
// pseudo-terminal could be opened.
int ServeCouplerOnPty(CouplerFirmware& firmware, const PtyServerOptions& options,
                      volatile std::sig_atomic_t* stop);

}  // namespace corvane::sim

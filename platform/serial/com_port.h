// The desktop's serial-port library: port objects opened by index (COM1..COM8) with a
// status, and the operations the reader components and the configuration dialog call.
// Results of 0 and below have texts (ComResultText), 0 included.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/serial/line.h"

namespace corvane::serial {

class ComPort {
 public:
  // Status: 0 when open, negative after a failed open or once closed.
  int Status() const { return status_; }
  // Bytes the last fixed-count Read received.
  std::int32_t ReceivedCount() const { return received_; }

  // Discards pending input and output.
  int Flush();
  // Sends count bytes within timeout_ms: count, or a negative result.
  int Write(const std::uint8_t* data, int count, int timeout_ms);
  // Reads exactly count bytes within timeout_ms: count, kErrTimeout (-8) when fewer arrived
  // (ReceivedCount() tells how many), other negative = failure.
  int Read(std::uint8_t* buffer, int count, int timeout_ms);
  // Bytes waiting; waits up to 1 ms for one when none is there, so a polling loop does
  // not spin. Negative on failure.
  int BytesWaiting();
  // Bytes waiting; when none is there, waits for one until the system clock reaches
  // deadline_ms, in one wait (0 at the deadline). The reply receivers wait with it, so a
  // receiver on a silent port sleeps instead of asking every millisecond.
  int BytesWaitingUntil(std::uint64_t deadline_ms);
  // One byte 0..255; kErrTimeout (-8) when none is waiting; other negative = failure.
  int ReadByte();
  // Line options 0, 1, 2: DSR/DTR flow control, RTS/CTS flow control, XON/XOFF flow
  // control; value 0 switches the option off (the lines run raw, so all are off already).
  int SetLineOption(int option, int value);
  // Control line: 1 raises DTR, 0 lowers it.
  int SetControlLine(int value);
  // Discards whatever the driver still holds in both directions.
  int Purge();
  // Closes the port; the object stays, with a negative status.
  int Close();

  // Settings the port was opened with.
  const LineSettings& settings() const { return settings_; }

 private:
  friend std::unique_ptr<ComPort> OpenComPort(int, int, char, int, int);
  std::unique_ptr<Line> line_;
  LineSettings settings_;
  int status_ = kErrNotOpen;
  std::int32_t received_ = 0;
  int line_options_[3] = {1, 1, 1};
};

// Opens port index 0..7 (COM1..COM8, device paths from PortPath). Always returns an
// object; a failed open leaves a negative status.
std::unique_ptr<ComPort> OpenComPort(int index, int baud, char parity, int data_bits, int stop_bits);

// Text of a result code (the reader components show it for results of 0 and below).
const char* ComResultText(int code);

}  // namespace corvane::serial

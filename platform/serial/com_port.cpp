/*
 * Implements the desktop port object on top of a Line. OpenComPort turns the index into a device
 * path, opens the line and applies the settings, and records the outcome in status_. Every later
 * operation first checks that the line is still there and returns kErrNotOpen when it is not. Read
 * builds a fixed byte count from WaitUntil and ReadByte against one deadline, and counts its
 * progress in received_.
 */
#include "platform/serial/com_port.h"

#include "platform/base/clock.h"

namespace corvane::serial {

// Every failure still returns the object, with status_ set to the negative result. settings_ is
// stored first, so settings() shows the request even when the open fails.
std::unique_ptr<ComPort> OpenComPort(int index, int baud, char parity, int data_bits, int stop_bits) {
  auto port = std::unique_ptr<ComPort>(new ComPort());
  port->settings_ = LineSettings{baud, parity, data_bits, stop_bits};
  std::string path = PortPath(index);
  if (path.empty()) {
    port->status_ = kErrBadPort;
    return port;
  }
  int error = kOk;
  port->line_ = OpenLine(path, &error);
  if (!port->line_) {
    port->status_ = error;
    return port;
  }
  // A refused configuration closes and drops the line. This frees the device for another open and
  // leaves the object behaving as closed.
  int r = port->line_->Configure(port->settings_);
  if (r != kOk) {
    port->line_->Close();
    port->line_.reset();
    port->status_ = r;
    return port;
  }
  port->status_ = kOk;
  return port;
}

int ComPort::Flush() {
  if (!line_) return kErrNotOpen;
  line_->DiscardBoth();
  return kOk;
}

int ComPort::Write(const std::uint8_t* data, int count, int timeout_ms) {
  if (!line_) return kErrNotOpen;
  if (count < 0) return kErrBufferTooSmall;
  // A negative timeout is passed as 0. The line answers kOk or a negative result, so success is
  // reported as the full count.
  int r = line_->Write(data, static_cast<std::size_t>(count),
                       timeout_ms < 0 ? 0 : static_cast<std::uint32_t>(timeout_ms));
  return r < 0 ? r : count;
}

int ComPort::Read(std::uint8_t* buffer, int count, int timeout_ms) {
  received_ = 0;
  if (!line_) return kErrNotOpen;
  base::Clock& clock = base::SystemClock();
  // One deadline covers the whole read, so timeout_ms bounds the total and not each byte: a
  // timeout of 100 at Now() 5000 gives a deadline of 5100.
  const std::uint64_t deadline = clock.Now() + static_cast<std::uint64_t>(timeout_ms < 0 ? 0 : timeout_ms);
  while (received_ < count) {
    int avail = line_->WaitUntil(deadline);
    if (avail < 0) return avail;
    if (avail == 0) {
      // Zero bytes ends the wait; the clock decides between a time-out and waiting again.
      if (clock.Now() >= deadline) return kErrTimeout;
      continue;
    }
    int b = line_->ReadByte();
    // A byte counted by WaitUntil may already be gone, for example discarded, so kErrTimeout
    // returns to waiting instead of ending the read.
    if (b == kErrTimeout) continue;
    if (b < 0) return b;
    buffer[received_++] = static_cast<std::uint8_t>(b);
  }
  return count;
}

int ComPort::BytesWaiting() {
  if (!line_) return kErrNotOpen;
  return line_->Available(1);
}

int ComPort::BytesWaitingUntil(std::uint64_t deadline_ms) {
  if (!line_) return kErrNotOpen;
  return line_->WaitUntil(deadline_ms);
}

int ComPort::ReadByte() {
  if (!line_) return kErrNotOpen;
  return line_->ReadByte();
}

int ComPort::SetLineOption(int option, int value) {
  if (!line_) return kErrNotOpen;
  // Only 0..2 index line_options_.
  if (option < 0 || option > 2) return kErrBadSetting;
  line_options_[option] = value;
  return kOk;
}

int ComPort::SetControlLine(int value) {
  if (!line_) return kErrNotOpen;
  return line_->SetDtr(value != 0);
}

int ComPort::Purge() { return Flush(); }

int ComPort::Close() {
  if (!line_) return kErrNotOpen;
  int r = line_->Close();
  line_.reset();
  // The status goes back to kErrNotOpen, so Status() reports the port as closed.
  status_ = kErrNotOpen;
  return r;
}

const char* ComResultText(int code) { return ResultText(code); }

}  // namespace corvane::serial

// What the coupler protocol needs of a serial port: discard what is pending, write a
// frame with a time-out, and deliver received bytes one at a time. Two back ends: the
// desktop's port object and the handheld's "COMn:" handle.
#pragma once

#include <cstdint>

#include "platform/serial/com_port.h"
#include "platform/win32/kernel/types.h"

namespace corvane::readers {

// NextByte()'s answer when no byte is there yet (the serial library's "no byte").
constexpr int kNoByte = corvane::serial::kErrTimeout;

class CouplerTransport {
 public:
  virtual ~CouplerTransport() = default;
  // Discards pending input and output.
  virtual void Discard() = 0;
  // Sends the frame: 0, a negative port result, or (handheld) the system's error code.
  virtual int Write(const std::uint8_t* data, int count, int timeout_ms) = 0;
  // Called once before a reply is received.
  virtual void BeginReceive() {}
  // One received byte 0..255; kNoByte when none came (after waiting a little on the
  // system clock, so a polling loop lets time pass); another negative result is a port
  // failure that ends the receiver.
  virtual int NextByte() = 0;
  // The same, but waiting for the byte until the system clock reaches deadline_ms at most.
  // The receiver calls this; a port that can wait for its next byte in one wait does so,
  // any other takes one NextByte().
  virtual int NextByteUntil(std::uint64_t /*deadline_ms*/) { return NextByte(); }
};

// The desktop: flush, write with time-out, bytes waiting + read one byte. While a reply is
// awaited, "bytes waiting" waits for the next byte until the receiver's deadline.
class ComPortTransport : public CouplerTransport {
 public:
  explicit ComPortTransport(corvane::serial::ComPort* port) : port_(port) {}
  void Discard() override;
  int Write(const std::uint8_t* data, int count, int timeout_ms) override;
  int NextByte() override;
  int NextByteUntil(std::uint64_t deadline_ms) override;

 private:
  int Take(int waiting);
  corvane::serial::ComPort* port_;
  int waiting_ = 0;  // bytes the port said were waiting and that have not been read yet
};

// The handheld: PurgeComm input then output, WriteFile bounded by the port's write
// time-outs (a failure gives GetLastError(), a positive code), the character-received
// event mask before a reply, single-byte ReadFile bounded by the port's read time-outs.
class CePortTransport : public CouplerTransport {
 public:
  explicit CePortTransport(HANDLE port) : port_(port) {}
  void Discard() override;
  int Write(const std::uint8_t* data, int count, int timeout_ms) override;
  void BeginReceive() override;
  int NextByte() override;

 private:
  HANDLE port_;
};

}  // namespace corvane::readers

#include "readers/coupler/transport.h"

#include "platform/base/clock.h"
#include "platform/serial/ce_port.h"

namespace corvane::readers {

void ComPortTransport::Discard() {
  waiting_ = 0;
  port_->Flush();
}

int ComPortTransport::Write(const std::uint8_t* data, int count, int timeout_ms) {
  int r = port_->Write(data, count, timeout_ms);
  return r < 0 ? r : 0;
}

int ComPortTransport::NextByte() {
  // Bytes already counted as waiting are read without asking the port again.
  return Take(waiting_ == 0 ? port_->BytesWaiting() : waiting_);  // waits up to 1 ms
}

int ComPortTransport::NextByteUntil(std::uint64_t deadline_ms) {
  return Take(waiting_ == 0 ? port_->BytesWaitingUntil(deadline_ms) : waiting_);
}

// Reads one byte of the `waiting` the port counted.
int ComPortTransport::Take(int waiting) {
  if (waiting < 0) return waiting;
  if (waiting == 0) return kNoByte;
  int b = port_->ReadByte();
  waiting_ = b < 0 ? 0 : waiting - 1;
  return b;
}

void CePortTransport::Discard() {
  PurgeComm(port_, PURGE_RXCLEAR);
  PurgeComm(port_, PURGE_TXCLEAR);
}

int CePortTransport::Write(const std::uint8_t* data, int count, int) {
  DWORD written = 0;
  if (!WriteFile(port_, data, static_cast<DWORD>(count), &written, nullptr)) {
    DWORD e = GetLastError();
    return e != 0 ? static_cast<int>(e) : static_cast<int>(ERROR_WRITE_FAULT);
  }
  return 0;
}

void CePortTransport::BeginReceive() { SetCommMask(port_, EV_RXCHAR); }

int CePortTransport::NextByte() {
  std::uint8_t b = 0;
  DWORD got = 0;
  if (!ReadFile(port_, &b, 1, &got, nullptr)) {
    // A failed read takes nothing; let a little time pass so the receiver does not spin.
    base::SystemClock().Idle(1);
    return kNoByte;
  }
  return got == 1 ? b : kNoByte;
}

}  // namespace corvane::readers

// A byte line to a serial device: a real port through termios, or an in-process device
// (a simulator) reached by the name "inproc:NAME". Both port kinds of the system (the
// desktop's port objects and the handheld's "COMn:" files) stand on this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace corvane::serial {

// Result codes of the serial layer (0 and below). -4, -7 and -8 are fixed by the reader
// code that uses them, and -1, -2 and -3 by the texts the programs give them (a general
// failure, a port that is invalid, a port another program holds); the others are ours.
enum Result : int {
  kOk = 0,
  kErrIo = -1,              // the device reported an I/O error
  kErrNoDevice = -2,        // no such device
  kErrInUse = -3,           // the port is open in another program
  kErrBufferTooSmall = -4,  // buffer too small (reader argument check)
  kErrPermission = -5,      // permission denied
  kErrBadSetting = -6,      // baud rate, parity, data or stop bits refused
  kErrOutOfRange = -7,      // block or page out of range (reader argument check)
  kErrTimeout = -8,         // nothing (or too little) arrived in time
  kErrHangup = -9,          // the device hung up or was unplugged
  kErrNotOpen = -10,        // the port is not open
  kErrBadPort = -11,        // port index outside COM1..COM8
  kErrWriteTimeout = -12,   // the bytes could not be sent in time
};

struct LineSettings {
  int baud = 19200;
  char parity = 'N';  // 'N', 'E', 'O'
  int data_bits = 8;
  int stop_bits = 1;
};

class Line {
 public:
  virtual ~Line() = default;
  virtual int Configure(const LineSettings& settings) = 0;
  // Sends all n bytes within timeout_ms: kOk, or a negative result (nothing more is sent).
  virtual int Write(const std::uint8_t* data, std::size_t n, std::uint32_t timeout_ms) = 0;
  // Bytes that can be read at once. When none are there, waits for one until the system
  // clock reaches deadline_ms, in one wait: a real port sleeps in poll() until the earlier
  // of the next byte and the deadline, a virtual clock jumps to the next arrival or the
  // deadline. 0 at the deadline; negative on hang-up or failure.
  virtual int WaitUntil(std::uint64_t deadline_ms) = 0;
  // The same with a wait of at most wait_ms from now.
  int Available(std::uint32_t wait_ms);
  // One byte 0..255 without waiting; kErrTimeout when none is there; negative on failure.
  virtual int ReadByte() = 0;
  virtual void DiscardInput() = 0;
  virtual void DiscardOutput() = 0;
  // Both at once (a real port does it in one call).
  virtual void DiscardBoth() {
    DiscardInput();
    DiscardOutput();
  }
  // Modem-control lines. A line without them (a pseudo-terminal) accepts and ignores.
  virtual int SetDtr(bool on) = 0;
  virtual int SetRts(bool on) = 0;
  // Infrared mode of the port (handheld); only recorded.
  virtual int SetInfrared(bool on) = 0;
  // The handheld port's read and write time-outs were set (a simulator may refuse them).
  virtual int NotifyTimeouts() { return kOk; }
  virtual int Close() = 0;
};

// Opens a device exclusively: a device path ("/dev/ttyUSB0", a pseudo-terminal) or
// "inproc:NAME" for a registered in-process device. nullptr with *error set on failure
// (kErrInUse when another program or port object holds it).
std::unique_ptr<Line> OpenLine(const std::string& path, int* error);

// Device path of port index 0..7 (COM1..COM8): the setting "com1".."com8", by default
// /dev/ttyS0../dev/ttyS7. Empty for an index outside 0..7.
std::string PortPath(int index);

// Text of a result code of this layer.
const char* ResultText(int code);

// ---------------------------------------------------------------------------------
// In-process devices: simulators that the tests and the programs reach without a port.

class InProcessLink;

class InProcessDevice {
 public:
  virtual ~InProcessDevice() = default;
  // The host opens the line: 0 to accept, or a negative result (kErrInUse, ...).
  virtual int OnOpen(InProcessLink&) { return kOk; }
  // The host closes the line: 0, or a negative result to make the close fail (the line
  // is released all the same).
  virtual int OnClose() { return kOk; }
  // The host sets the line: 0 to accept, or kErrBadSetting to refuse.
  virtual int OnConfigure(const LineSettings&) { return kOk; }
  virtual void OnModemLines(bool /*dtr*/, bool /*rts*/) {}
  virtual void OnInfrared(bool) {}
  // The handheld port's time-outs are set: 0 to accept, negative to refuse.
  virtual int OnTimeouts() { return kOk; }
  // The host wrote bytes (at the clock's Now()). A negative result makes the write fail.
  virtual int OnHostBytes(InProcessLink& link, const std::uint8_t* data, std::size_t n) = 0;
};

// The device's side of an open in-process line.
class InProcessLink {
 public:
  // Queues bytes for the host; byte i becomes readable at at_ms + i * byte_ms (pacing).
  void SendToHost(const std::uint8_t* data, std::size_t n, std::uint64_t at_ms, double byte_ms = 0.0);
  // Makes the line hang up: the host's next read fails with kErrHangup.
  void HangUp();

  // Host side (used by the line).
  int Available(std::uint64_t now);
  int ReadByte(std::uint64_t now);
  std::uint64_t NextArrival();  // 0 when nothing is queued
  void Discard();
  bool hung_up();

 private:
  struct Pending {
    std::uint64_t at;
    std::uint8_t byte;
  };
  std::mutex mutex_;
  std::deque<Pending> to_host_;
  bool hung_up_ = false;
};

void RegisterInProcessDevice(const std::string& name, std::shared_ptr<InProcessDevice> device);
void UnregisterInProcessDevice(const std::string& name);

}  // namespace corvane::serial

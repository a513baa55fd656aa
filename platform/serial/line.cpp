/*
 * Connects ports to devices. OpenLine sends "inproc:" paths to simulators registered in g_devices
 * and every other non-empty path to the termios line. An in-process line passes the host's writes,
 * settings and modem lines to its device, and reads bytes the device queued on its InProcessLink;
 * each byte is stamped with the clock time at which it becomes readable. A registry slot is marked
 * open from OpenLine until that line closes, which is how a second open gets kErrInUse.
 */
#include "platform/serial/line.h"

#include <algorithm>
#include <map>

#include "platform/base/clock.h"
#include "platform/base/settings.h"

namespace corvane::serial {

std::unique_ptr<Line> OpenTermiosLine(const std::string& path, int* error);  // termios_line.cpp

namespace {

// One registry entry; open is changed only under g_devices_mutex.
struct DeviceSlot {
  std::shared_ptr<InProcessDevice> device;
  bool open = false;
};
std::mutex g_devices_mutex;
std::map<std::string, DeviceSlot> g_devices;

class InProcessLine : public Line {
 public:
  InProcessLine(std::string name, std::shared_ptr<InProcessDevice> device)
      : name_(std::move(name)), device_(std::move(device)) {}
  // Destruction closes the line, so dropping it frees the registry slot.
  ~InProcessLine() override { Close(); }

  int Open() { return device_->OnOpen(link_); }

  int Configure(const LineSettings& s) override {
    if (closed_) return kErrNotOpen;
    return device_->OnConfigure(s);
  }
  // The timeout is ignored: the device takes the bytes at once, and only a negative result from it
  // is passed on.
  int Write(const std::uint8_t* data, std::size_t n, std::uint32_t) override {
    if (closed_) return kErrNotOpen;
    if (link_.hung_up()) return kErrHangup;
    int r = device_->OnHostBytes(link_, data, n);
    return r < 0 ? r : kOk;
  }
  int WaitUntil(std::uint64_t deadline) override {
    if (closed_) return kErrNotOpen;
    base::Clock& clock = base::SystemClock();
    for (;;) {
      std::uint64_t now = clock.Now();
      int c = link_.Available(now);
      if (c > 0) return c;
      if (link_.hung_up()) return kErrHangup;
      if (now >= deadline) return 0;
      // Idles until the earlier of the deadline and the next queued arrival. With now 1000,
      // deadline 1500 and the next byte at 1020, it idles 20 ms and then finds the byte.
      std::uint64_t step = deadline - now;
      if (std::uint64_t next = link_.NextArrival(); next > now) step = std::min(step, next - now);
      clock.Idle(step);
    }
  }
  int ReadByte() override {
    if (closed_) return kErrNotOpen;
    int b = link_.ReadByte(base::SystemClock().Now());
    // An empty queue after a hang-up becomes kErrHangup; before that, the link's kErrTimeout
    // passes through.
    if (b < 0 && link_.hung_up()) return kErrHangup;
    return b;
  }
  void DiscardInput() override { link_.Discard(); }
  void DiscardOutput() override {}
  int SetDtr(bool on) override {
    dtr_ = on;
    device_->OnModemLines(dtr_, rts_);
    return kOk;
  }
  int SetRts(bool on) override {
    rts_ = on;
    device_->OnModemLines(dtr_, rts_);
    return kOk;
  }
  int SetInfrared(bool on) override {
    device_->OnInfrared(on);
    return kOk;
  }
  int NotifyTimeouts() override { return device_->OnTimeouts(); }
  int Close() override {
    if (closed_) return kOk;
    closed_ = true;
    int r = device_->OnClose();
    std::lock_guard<std::mutex> lock(g_devices_mutex);
    auto it = g_devices.find(name_);
    // The slot is cleared only while it still holds this device, so a name re-registered meanwhile
    // keeps its own state.
    if (it != g_devices.end() && it->second.device == device_) it->second.open = false;
    return r;
  }
  InProcessDevice& device() { return *device_; }

 private:
  std::string name_;
  std::shared_ptr<InProcessDevice> device_;
  InProcessLink link_;
  bool dtr_ = false, rts_ = false, closed_ = false;
};

}  // namespace

int Line::Available(std::uint32_t wait_ms) { return WaitUntil(base::SystemClock().Now() + wait_ms); }

// Byte i, counted from 0, is due at at_ms + (i+1)*byte_ms, truncated: a send at 100 with 1.5 ms
// gives 101, 103 and 104. The queue keeps send order.
void InProcessLink::SendToHost(const std::uint8_t* data, std::size_t n, std::uint64_t at_ms, double byte_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < n; ++i) {
    to_host_.push_back({at_ms + static_cast<std::uint64_t>(static_cast<double>(i + 1) * byte_ms), data[i]});
  }
}

void InProcessLink::HangUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  hung_up_ = true;
}

bool InProcessLink::hung_up() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A hang-up takes effect only once every queued byte is read, so a device can send a last reply
  // and then hang up.
  return hung_up_ && to_host_.empty();
}

int InProcessLink::Available(std::uint64_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const Pending& p : to_host_) {
    // Counts only the due front of the queue; a later entry with an earlier time waits behind it.
    if (p.at > now) break;
    ++n;
  }
  return n;
}

int InProcessLink::ReadByte(std::uint64_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (to_host_.empty() || to_host_.front().at > now) return kErrTimeout;
  int b = to_host_.front().byte;
  to_host_.pop_front();
  return b;
}

std::uint64_t InProcessLink::NextArrival() {
  std::lock_guard<std::mutex> lock(mutex_);
  // WaitUntil skips a 0 result, because 0 is never later than now.
  return to_host_.empty() ? 0 : to_host_.front().at;
}

void InProcessLink::Discard() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only what has arrived is discarded; bytes still on the wire arrive later.
  std::uint64_t now = base::SystemClock().Now();
  while (!to_host_.empty() && to_host_.front().at <= now) to_host_.pop_front();
}

void RegisterInProcessDevice(const std::string& name, std::shared_ptr<InProcessDevice> device) {
  std::lock_guard<std::mutex> lock(g_devices_mutex);
  // Replaces any entry of that name with a closed slot, even while a line on the old device is
  // open.
  g_devices[name] = DeviceSlot{std::move(device), false};
}

void UnregisterInProcessDevice(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_devices_mutex);
  // An open line keeps its shared_ptr to the device; its Close then finds no slot.
  g_devices.erase(name);
}

std::unique_ptr<Line> OpenLine(const std::string& path, int* error) {
  int dummy;
  if (!error) error = &dummy;
  *error = kOk;
  static const std::string kInProc = "inproc:";
  if (path.compare(0, kInProc.size(), kInProc) == 0) {
    std::string name = path.substr(kInProc.size());
    std::shared_ptr<InProcessDevice> device;
    {
      std::lock_guard<std::mutex> lock(g_devices_mutex);
      auto it = g_devices.find(name);
      if (it == g_devices.end()) {
        *error = kErrNoDevice;
        return nullptr;
      }
      if (it->second.open) {
        *error = kErrInUse;
        return nullptr;
      }
      // The slot is claimed before OnOpen runs outside the lock, and is given back if the device
      // refuses.
      it->second.open = true;
      device = it->second.device;
    }
    auto line = std::make_unique<InProcessLine>(name, device);
    if (int r = line->Open(); r != kOk) {
      *error = r;
      std::lock_guard<std::mutex> lock(g_devices_mutex);
      // Looked up again because the map may have changed while the lock was free.
      auto it = g_devices.find(name);
      if (it != g_devices.end()) it->second.open = false;
      return nullptr;
    }
    return line;
  }
  if (path.empty()) {
    *error = kErrNoDevice;
    return nullptr;
  }
  return OpenTermiosLine(path, error);
}

std::string PortPath(int index) {
  if (index < 0 || index > 7) return "";
  // Index 2 reads the setting "com3" and falls back to /dev/ttyS2.
  return base::GetSetting("com" + std::to_string(index + 1), "/dev/ttyS" + std::to_string(index));
}

const char* ResultText(int code) {
  switch (code) {
    case kOk: return "No error";
    case kErrIo: return "Serial port I/O error";
    case kErrNoDevice: return "No such serial port device";
    case kErrPermission: return "Permission denied on the serial port";
    case kErrBufferTooSmall: return "Buffer too small";
    case kErrInUse: return "Serial port already in use";
    case kErrBadSetting: return "Serial port settings refused (baud rate, parity, data or stop bits)";
    case kErrOutOfRange: return "Block or page out of range";
    case kErrTimeout: return "Time-out: no reply from the device";
    case kErrHangup: return "The serial device hung up or was unplugged";
    case kErrNotOpen: return "Serial port not open";
    case kErrBadPort: return "Serial port number out of range (COM1 to COM8)";
    case kErrWriteTimeout: return "Time-out while sending to the serial port";
    // Codes without a text fall here, split by sign.
    default: return code < 0 ? "Unknown serial port error" : "Unknown result";
  }
}

}  // namespace corvane::serial

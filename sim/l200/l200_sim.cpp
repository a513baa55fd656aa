/*
 * Simulates an L200 reader as a Modbus RTU slave on the in-process link. OnHostBytes cuts host
 * bytes into frames by function code, drops any with a bad CRC, logs the rest and lets Answer
 * build the reply; the front queued fault then alters that one reply before it is queued at now
 * plus the delay. Registers 0–127 are the 256 bytes of memory_, 0x0500–0x0502 expose the record
 * buffer, and other addresses exist only as keys of registers_. Public methods lock mutex_;
 * ReadRegister, WriteRegister, Exception and Answer expect it held.
 */
#include "sim/l200/l200_sim.h"

#include <algorithm>

#include "platform/base/clock.h"

namespace corvane::sim {

namespace {

constexpr int kFirstReaderRegister = 0x1001;
constexpr int kLastReaderRegister = 0x104D;
// Each of these registers maps two bytes of memory_, high byte first.
constexpr int kTagRegisters = 128;
constexpr int kRegBufferStatus = 0x0500;
constexpr int kRegBufferCount = 0x0501;
constexpr int kRegBufferData = 0x0502;
constexpr int kRegDefaultRead = 0x1032;
constexpr int kRegEasRead = 0x104A;
constexpr int kRegLogin = 0x1042;
// Limits the register count of a 0x03 read or 0x10 write; its byte count, 254, still fits one
// byte.
constexpr int kMostRegisters = 127;

// Modbus exception codes and the reader's own.
constexpr std::uint8_t kIllegalFunction = 1;
constexpr std::uint8_t kIllegalAddress = 2;
constexpr std::uint8_t kIllegalValue = 3;
constexpr std::uint8_t kNotAllowedAtAddress = 17;
constexpr std::uint8_t kBufferShort = 37;
constexpr std::uint8_t kLoginFailed = 80;

std::uint16_t Word(const std::vector<std::uint8_t>& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]);
}
void PutWord(std::vector<std::uint8_t>& f, std::uint16_t v) {
  f.push_back(static_cast<std::uint8_t>(v >> 8));
  f.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

// The standard Modbus CRC: starts at 0xFFFF, shifts right through each byte's bits and XORs in
// 0xA001 whenever a 1 drops out.
std::uint16_t ModbusCrc(const std::uint8_t* data, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

void AppendModbusCrc(std::vector<std::uint8_t>& frame) {
  std::uint16_t crc = ModbusCrc(frame.data(), frame.size());
  // Modbus sends the CRC low byte first, unlike register values.
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// Builds a 22-byte record with the id big-endian in bytes 10–13: id 0x01020304 puts 01 02 03 04
// there; bytes 0 and 21 are the only other non-zero ones.
std::vector<std::uint8_t> C240BufferRecord(std::uint32_t id) {
  std::vector<std::uint8_t> r(22, 0);
  r[0] = 0xF0;  // record bytes the component does not use
  r[10] = static_cast<std::uint8_t>(id >> 24);
  r[11] = static_cast<std::uint8_t>(id >> 16);
  r[12] = static_cast<std::uint8_t>(id >> 8);
  r[13] = static_cast<std::uint8_t>(id);
  r[21] = 0x0F;
  return r;
}

// Builds an 18-byte record: the four bytes at 8–11, byte 12 zero, the five bytes at 13–17.
std::vector<std::uint8_t> C220BufferRecord(const std::uint8_t five[5], const std::uint8_t four[4]) {
  std::vector<std::uint8_t> r(18, 0);
  r[0] = 0xDC;
  std::copy(four, four + 4, r.begin() + 8);
  std::copy(five, five + 5, r.begin() + 13);
  return r;
}

L200Simulator::L200Simulator() {
  // Only keys created here or by SetRegister exist outside tag memory; Modbus access to any other
  // address is an illegal address.
  for (int a = kFirstReaderRegister; a <= kLastReaderRegister; ++a) registers_[a] = 0;
  registers_[0x1001] = 0x0102;
  registers_[0x1035] = 240;
}

std::uint16_t L200Simulator::Register(int address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint16_t v = 0;
  // An address that does not exist reads as 0 here rather than failing.
  ReadRegister(address, &v);
  return v;
}

void L200Simulator::SetRegister(int address, std::uint16_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (address >= 0 && address < kTagRegisters) {
    memory_[2 * address] = static_cast<std::uint8_t>(value >> 8);
    memory_[2 * address + 1] = static_cast<std::uint8_t>(value);
  } else {
    // Creates the key when missing, so a test can add a register that Modbus then reads and
    // writes.
    registers_[address] = value;
  }
}

std::array<std::uint8_t, 256> L200Simulator::Memory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return memory_;
}
void L200Simulator::SetMemory(const std::array<std::uint8_t, 256>& memory) {
  std::lock_guard<std::mutex> lock(mutex_);
  memory_ = memory;
}
void L200Simulator::SetTagsInField(std::vector<std::vector<std::uint8_t>> records) {
  std::lock_guard<std::mutex> lock(mutex_);
  in_field_ = std::move(records);
}
void L200Simulator::SetBuffer(std::vector<std::uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  buffer_ = std::move(bytes);
}
std::vector<std::uint8_t> L200Simulator::Buffer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return buffer_;
}
void L200Simulator::SetStatusWord(std::optional<std::uint16_t> word) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_word_ = word;
}
void L200Simulator::QueueFault(Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(fault);
}
void L200Simulator::SetReplyAddress(std::uint8_t address) {
  std::lock_guard<std::mutex> lock(mutex_);
  reply_address_ = address;
}
void L200Simulator::SetReplyTiming(std::uint64_t delay_ms, double byte_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  delay_ms_ = delay_ms;
  byte_ms_ = byte_ms;
}
void L200Simulator::SetDefaultReadResult(std::uint8_t r) {
  std::lock_guard<std::mutex> lock(mutex_);
  default_read_result_ = r;
}
void L200Simulator::SetEasResult(std::uint8_t r) {
  std::lock_guard<std::mutex> lock(mutex_);
  eas_result_ = r;
}
void L200Simulator::SetPasswordByte(std::uint8_t b) {
  std::lock_guard<std::mutex> lock(mutex_);
  password_byte_ = b;
}
bool L200Simulator::LoggedIn() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logged_in_;
}
std::vector<L200Simulator::Request> L200Simulator::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}
void L200Simulator::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}
int L200Simulator::Opens() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return opens_;
}
serial::LineSettings L200Simulator::Settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

int L200Simulator::OnOpen(serial::InProcessLink&) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++opens_;
  // A reopen drops any half-received frame from the previous session.
  pending_.clear();
  return serial::kOk;
}
int L200Simulator::OnClose() { return serial::kOk; }
int L200Simulator::OnConfigure(const serial::LineSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_ = settings;
  return serial::kOk;
}

int L200Simulator::OnHostBytes(serial::InProcessLink& link, const std::uint8_t* data, std::size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.insert(pending_.end(), data, data + n);
  // Frames are delimited by their function: 03 and 06 are 8 bytes, 0x10 9 + its byte count.
  while (pending_.size() >= 2) {
    std::size_t need = 8;
    // 0x03, 0x06 and any other function are taken as 8 bytes; 0x10 needs its byte count at index
    // 6, so writing 4 registers (byte count 8) takes 17 bytes.
    if (pending_[1] == 0x10) {
      if (pending_.size() < 7) break;
      need = 9 + pending_[6];
    }
    if (pending_.size() < need) break;
    std::vector<std::uint8_t> frame(pending_.begin(), pending_.begin() + static_cast<long>(need));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(need));
    std::uint16_t crc = ModbusCrc(frame.data(), frame.size() - 2);
    // On a bad CRC all of pending_ is dropped, not just this frame, so any bytes behind it are
    // lost and framing restarts with the next bytes to arrive.
    if (frame[need - 2] != static_cast<std::uint8_t>(crc) || frame[need - 1] != (crc >> 8)) {
      pending_.clear();  // a slave ignores a frame with a bad CRC
      continue;
    }
    const std::uint64_t now = base::NowMs();
    // Logged before any fault, so silenced requests still appear in Requests().
    requests_.push_back({now, frame});
    std::vector<std::uint8_t> reply = Answer(frame);
    std::uint64_t delay = delay_ms_;
    // Each answered frame consumes at most one fault, in queue order.
    if (!faults_.empty()) {
      Fault f = faults_.front();
      faults_.pop_front();
      switch (f.kind) {
        case Fault::kSilence: reply.clear(); break;
        // Flips bits in the CRC's high byte, the last one sent.
        case Fault::kBadCrc: reply.back() ^= 0x55; break;
        case Fault::kCut: reply.resize(std::min(reply.size(), static_cast<std::size_t>(f.arg))); break;
        case Fault::kException: reply = Exception(frame[1], static_cast<std::uint8_t>(f.arg)); break;
        // Replaces the configured delay for this reply only.
        case Fault::kLate: delay = static_cast<std::uint64_t>(f.arg); break;
        case Fault::kRaw: reply = f.bytes; break;
        case Fault::kShortCount:
          // A well-formed reply that carries one register fewer than asked.
          if (frame[1] == 0x03 && reply.size() >= 7 && reply[1] == 0x03) {
            // Only a normal 0x03 reply qualifies: the 5-byte default-read reply and an exception
            // (function 0x83) do not. Two registers, byte count 4, become byte count 2 with a
            // fresh CRC; a one-register reply drops to none.
            std::vector<std::uint8_t> r(reply.begin(), reply.begin() + 3 + reply[2] - 2);
            r[2] = static_cast<std::uint8_t>(r[2] - 2);
            AppendModbusCrc(r);
            reply = r;
          }
          break;
      }
    }
    // An empty reply, from kSilence, kCut with arg 0 or kRaw with no bytes, sends nothing.
    if (!reply.empty()) link.SendToHost(reply.data(), reply.size(), now + delay, byte_ms_);
  }
  return serial::kOk;
}

std::vector<std::uint8_t> L200Simulator::Exception(std::uint8_t function, std::uint8_t code) const {
  // Five bytes: address, function with bit 7 set, code, then the CRC.
  std::vector<std::uint8_t> r{reply_address_, static_cast<std::uint8_t>(function | 0x80), code};
  AppendModbusCrc(r);
  return r;
}

bool L200Simulator::ReadRegister(int address, std::uint16_t* value) const {
  if (address >= 0 && address < kTagRegisters) {
    *value = static_cast<std::uint16_t>(memory_[2 * address] << 8 | memory_[2 * address + 1]);
    return true;
  }
  // A set status word overrides; otherwise the value is 1 while the buffer holds bytes and 0 when
  // it is empty.
  if (address == kRegBufferStatus) {
    *value = status_word_ ? *status_word_ : buffer_.empty() ? 0 : 0x0001;
    return true;
  }
  // Rounds up to whole registers: 5 buffered bytes count as 3.
  if (address == kRegBufferCount) {
    *value = static_cast<std::uint16_t>((buffer_.size() + 1) / 2);
    return true;
  }
  auto it = registers_.find(address);
  // 0x0502 has no key unless SetRegister adds one, so a read starting at 0x0501 with count 2 fails
  // as an illegal address.
  if (it == registers_.end()) return false;
  *value = it->second;
  return true;
}

bool L200Simulator::WriteRegister(int address, std::uint16_t value) {
  if (address >= 0 && address < kTagRegisters) {
    memory_[2 * address] = static_cast<std::uint8_t>(value >> 8);
    memory_[2 * address + 1] = static_cast<std::uint8_t>(value);
    return true;
  }
  auto it = registers_.find(address);
  if (it == registers_.end()) return false;
  it->second = value;
  return true;
}

std::vector<std::uint8_t> L200Simulator::Answer(const std::vector<std::uint8_t>& q) {
  const std::uint8_t fn = q[1];
  std::vector<std::uint8_t> r{reply_address_, fn};
  if (fn == 0x03) {
    const int first = Word(q, 2), count = Word(q, 4);
    // Checked before the count limits. Each such read appends every in-field record to the buffer
    // again, so two reads queue them twice, and the reply is one result byte instead of a byte
    // count and registers.
    if (first == kRegDefaultRead && count == 1) {
      for (const auto& rec : in_field_) buffer_.insert(buffer_.end(), rec.begin(), rec.end());
      r.push_back(default_read_result_);
      AppendModbusCrc(r);
      return r;
    }
    // A count of 0 or above 127 is an illegal value.
    if (count < 1 || count > kMostRegisters) return Exception(fn, kIllegalValue);
    r.push_back(static_cast<std::uint8_t>(2 * count));
    // With 5 buffered bytes, count 3 (6 bytes) is sent with one zero pad, and count 4 is refused
    // as kBufferShort.
    if (first == kRegBufferData) {
      // An odd last byte is padded; asking for more than that is refused.
      if (buffer_.size() + 1 < 2 * static_cast<std::size_t>(count)) return Exception(fn, kBufferShort);
      for (int i = 0; i < 2 * count; ++i) r.push_back(i < static_cast<int>(buffer_.size()) ? buffer_[i] : 0);
      // The bytes sent leave the buffer, so the next read continues after them.
      buffer_.erase(buffer_.begin(),
                    buffer_.begin() + std::min<long>(2 * count, static_cast<long>(buffer_.size())));
    } else {
      for (int a = first; a < first + count; ++a) {
        std::uint16_t v;
        // One missing register fails the whole read.
        if (!ReadRegister(a, &v)) return Exception(fn, kIllegalAddress);
        PutWord(r, v);
      }
    }
    AppendModbusCrc(r);
    return r;
  }
  if (fn == 0x06) {
    const int reg = Word(q, 2);
    const std::uint16_t value = Word(q, 4);
    // A write to this register is answered with the single EAS result byte; the value is ignored
    // and nothing is stored.
    if (reg == kRegEasRead) {
      r.push_back(eas_result_);
      AppendModbusCrc(r);
      return r;
    }
    // These two are refused with code 17, although 0x1001 is readable.
    if (reg == 0x1001 || reg == 0x1002) return Exception(fn, kNotAllowedAtAddress);
    if (!WriteRegister(reg, value)) return Exception(fn, kIllegalAddress);
    // A successful single write is echoed: address, function, register and value.
    r.assign(q.begin(), q.begin() + 6);
    r[0] = reply_address_;
    AppendModbusCrc(r);
    return r;
  }
  if (fn == 0x10) {
    const int first = Word(q, 2), count = Word(q, 4);
    // The byte count must be exactly twice the register count.
    if (count < 1 || count > kMostRegisters || q[6] != 2 * count) return Exception(fn, kIllegalValue);
    if (first == kRegLogin && count == 4) {
      // All eight password bytes must equal password_byte_; a failure also ends an earlier login.
      // The login registers themselves are never written.
      logged_in_ =
          std::all_of(q.begin() + 7, q.begin() + 15, [&](std::uint8_t b) { return b == password_byte_; });
      if (!logged_in_) return Exception(fn, kLoginFailed);
    } else {
      // Checks every address before writing any, so one bad address leaves all registers
      // unchanged; the buffer status and count are readable but still refused here.
      for (int a = first; a < first + count; ++a) {
        std::uint16_t v;
        if (!ReadRegister(a, &v) || a == kRegBufferStatus || a == kRegBufferCount)
          return Exception(fn, kIllegalAddress);
      }
      for (int i = 0; i < count; ++i) WriteRegister(first + i, Word(q, 7 + 2 * static_cast<std::size_t>(i)));
    }
    // The reply echoes the address, function, start register and count.
    r.assign(q.begin(), q.begin() + 6);
    r[0] = reply_address_;
    AppendModbusCrc(r);
    return r;
  }
  // Any other function gets exception 1, illegal function.
  return Exception(fn, kIllegalFunction);
}

}  // namespace corvane::sim

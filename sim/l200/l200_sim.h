// A model of the L200 long-range reader as a Modbus RTU slave, reached as an in-process
// serial device: its registers (0x1001-0x104D), the C240 tag memory in registers 0-127,
// the Gemcore buffer of tag records (status 0x0500, word count 0x0501, data 0x0502),
// the short replies of the default read and the EAS read, the tag login, exception
// replies, and faults on demand (silence, bad CRC, cut or late replies).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/serial/line.h"

namespace corvane::sim {

// CRC-16/MODBUS (initial 0xFFFF, reflected 0xA001), sent low byte first.
std::uint16_t ModbusCrc(const std::uint8_t* data, std::size_t n);
// Appends the CRC to a frame.
void AppendModbusCrc(std::vector<std::uint8_t>& frame);

// A C240 buffered record (22 bytes, id big-endian at 10..13) and a C220 one (18 bytes,
// 4-byte field at 8..11, 5-byte field at 13..17).
std::vector<std::uint8_t> C240BufferRecord(std::uint32_t id);
std::vector<std::uint8_t> C220BufferRecord(const std::uint8_t five[5], const std::uint8_t four[4]);

class L200Simulator : public serial::InProcessDevice {
 public:
  struct Request {
    std::uint64_t at;  // arrival of the frame's last byte (clock ms)
    std::vector<std::uint8_t> bytes;
  };
  // What the next reply does (one fault per request, in order).
  struct Fault {
    // kShortCount: a well-formed read reply with one register fewer than asked;
    // kRaw: these bytes in place of the reply.
    enum Kind { kSilence, kBadCrc, kCut, kException, kLate, kShortCount, kRaw } kind;
    int arg = 0;  // kCut: bytes sent; kException: code; kLate: delay ms
    std::vector<std::uint8_t> bytes = {};
  };

  L200Simulator();

  // Registers 0x1001..0x104D and the tag memory (registers 0..127).
  std::uint16_t Register(int address) const;
  void SetRegister(int address, std::uint16_t value);
  std::array<std::uint8_t, 256> Memory() const;
  void SetMemory(const std::array<std::uint8_t, 256>& memory);

  // Records that the next default read puts into the Gemcore buffer.
  void SetTagsInField(std::vector<std::vector<std::uint8_t>> records);
  // The Gemcore buffer itself.
  void SetBuffer(std::vector<std::uint8_t> bytes);
  std::vector<std::uint8_t> Buffer() const;
  // A status word that replaces the computed one (over-run flags).
  void SetStatusWord(std::optional<std::uint16_t> word);

  void QueueFault(Fault fault);
  void SetReplyAddress(std::uint8_t address);
  void SetReplyTiming(std::uint64_t delay_ms, double byte_ms);
  void SetDefaultReadResult(std::uint8_t r);
  void SetEasResult(std::uint8_t r);
  void SetPasswordByte(std::uint8_t b);
  bool LoggedIn() const;

  std::vector<Request> Requests() const;
  void ClearRequests();
  int Opens() const;
  serial::LineSettings Settings() const;

  // InProcessDevice.
  int OnOpen(serial::InProcessLink& link) override;
  int OnClose() override;
  int OnConfigure(const serial::LineSettings& settings) override;
  int OnHostBytes(serial::InProcessLink& link, const std::uint8_t* data, std::size_t n) override;

 private:
  std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& request);
  std::vector<std::uint8_t> Exception(std::uint8_t function, std::uint8_t code) const;
  bool ReadRegister(int address, std::uint16_t* value) const;
  bool WriteRegister(int address, std::uint16_t value);

  mutable std::mutex mutex_;
  std::map<int, std::uint16_t> registers_;
  std::array<std::uint8_t, 256> memory_{};
  std::vector<std::vector<std::uint8_t>> in_field_;
  std::vector<std::uint8_t> buffer_;
  std::optional<std::uint16_t> status_word_;
  std::deque<Fault> faults_;
  std::uint8_t reply_address_ = 0;
  std::uint64_t delay_ms_ = 2;
  double byte_ms_ = 0.0;
  std::uint8_t default_read_result_ = 0;
  std::uint8_t eas_result_ = 0;
  std::uint8_t password_byte_ = 0x00;
  bool logged_in_ = false;
  std::vector<std::uint8_t> pending_;
  std::vector<Request> requests_;
  int opens_ = 0;
  serial::LineSettings settings_;
};

}  // namespace corvane::sim

// The coupler frame (start byte, address, command or status, LEN, data, CRC-16 high and
// low byte), its CRC and the reply receiver, over any transport.
#pragma once

#include <cstdint>

#include "readers/coupler/status_codes.h"
#include "readers/coupler/transport.h"

namespace corvane::readers {

constexpr int kFrameBufferSize = 128;  // transmit and receive buffers of a component
constexpr std::uint8_t kStartByte = 0x02;
constexpr std::uint8_t kHostAddress = 0x00;
constexpr int kFrameOverhead = 6;  // start, address, command/status, LEN, CRC high, CRC low
constexpr int kMaxFrameData = kFrameBufferSize - kFrameOverhead;  // 122

// CRC-16/KERMIT (reflected polynomial 0x8408, initial 0, no final XOR) over bytes[from, to).
std::uint16_t CalculateCRC16(int from, int to, const std::uint8_t* bytes);

// Builds the request frame for a command buffer (command byte, LEN, data: `length`
// bytes) into frame[kFrameBufferSize]. Returns the frame length, or kErrBufferTooSmall
// when the command does not fit.
int BuildRequestFrame(const std::uint8_t* command, int length, std::uint8_t* frame);

struct ReceiveOutcome {
  int result = 0;         // 0, kErrTimeout, or the port's failure
  int count = 0;          // bytes stored in the buffer
  bool complete = false;  // a whole frame (LEN + 6 bytes) starting at buffer[0]
};

// Receives one reply frame into buffer[kFrameBufferSize] within timeout_ms. Bytes before
// the start byte stay at the front. Never stores beyond the buffer: once it is full the
// receiver stops. At the deadline an incomplete frame is reported when it holds at
// least `minimum` bytes (complete = false), otherwise kErrTimeout with count 0.
ReceiveOutcome ReceiveFrame(CouplerTransport& port, std::uint8_t* buffer, int minimum, int timeout_ms);

// Checks a received reply: fewer than 3 bytes -8; an incomplete frame or a CRC mismatch
// 197; STATUS >= 0x80 is the result; otherwise stores LEN in *reply_length, copies up to
// reply_capacity data bytes to reply (when given) and returns 0.
int CheckReply(const std::uint8_t* buffer, const ReceiveOutcome& received, std::uint8_t* reply,
               int reply_capacity, int* reply_length);

}  // namespace corvane::readers

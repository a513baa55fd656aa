/*
 * Builds request frames, receives reply frames and checks them. ReceiveFrame pulls bytes one at a
 * time from a CouplerTransport until the system clock reaches its deadline, and tracks the frame
 * with a small state machine. CheckReply then judges the buffer and the ReceiveOutcome that
 * ReceiveFrame produced: completeness first, then the CRC, then STATUS.
 */
#include "readers/coupler/frame.h"

#include <algorithm>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/serial/line.h"

namespace corvane::readers {

// Works one bit at a time. Each byte is XORed into the low end, then shifted eight times, XORing
// 0x8408 whenever the bit shifted out was 1. An empty range (from >= to) returns 0.
std::uint16_t CalculateCRC16(int from, int to, const std::uint8_t* bytes) {
  std::uint16_t crc = 0;
  for (int i = from; i < to; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  }
  return crc;
}

int BuildRequestFrame(const std::uint8_t* command, int length, std::uint8_t* frame) {
  // A command needs at least its command byte and LEN. The frame adds four bytes (start, address,
  // two CRC bytes), so at most 124 command bytes fit.
  if (length < 2 || length + 4 > kFrameBufferSize) return corvane::serial::kErrBufferTooSmall;
  frame[0] = kStartByte;
  frame[1] = kHostAddress;
  std::memcpy(frame + 2, command, static_cast<std::size_t>(length));
  // The address is 0 and the CRC starts at 0, so the CRC over the command bytes equals
  // the CRC from the address on.
  std::uint16_t crc = CalculateCRC16(0, length, command);
  // The high CRC byte goes first, the order in which CheckReply reads it back as buffer[n-2] * 256
  // + buffer[n-1].
  frame[2 + length] = static_cast<std::uint8_t>(crc >> 8);
  frame[3 + length] = static_cast<std::uint8_t>(crc & 0xFF);
  return length + 4;
}

ReceiveOutcome ReceiveFrame(CouplerTransport& port, std::uint8_t* buffer, int minimum, int timeout_ms) {
  enum State { kStart, kAddress, kStatus, kLength, kData, kCrcHigh, kCrcLow };
  buffer[0] = 0;
  int count = 0;
  int start = -1;
  int length = 0, data = 0;
  State state = kStart;
  bool done = false;
  base::Clock& clock = base::SystemClock();
  // A negative time-out is clamped to 0, so the deadline is now and the loop never runs. The
  // result then depends only on minimum: with minimum 0 it is {0, 0, false}.
  const std::uint64_t deadline = clock.Now() + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
  port.BeginReceive();
  while (!done && clock.Now() < deadline) {
    int b = port.NextByteUntil(deadline);
    // Nothing has arrived yet, so the loop goes back to check the clock.
    if (b == kNoByte) continue;
    // A port failure ends the receive at once, with count 0.
    if (b < 0) return {b, 0, false};
    switch (state) {
      case kStart:
        // Bytes before the start byte are stored too, and start records the start byte's index.
        // Only a frame whose start byte is at index 0 can be complete.
        if (b == kStartByte) {
          state = kAddress;
          start = count;
        }
        break;
      case kAddress: state = kStatus; break;
      case kStatus: state = kLength; break;
      case kLength:
        length = b;
        data = 0;
        // LEN 0 skips the data state and goes straight to the CRC bytes.
        state = length == 0 ? kCrcHigh : kData;
        break;
      case kData:
        if (++data == length) state = kCrcHigh;
        break;
      case kCrcHigh: state = kCrcLow; break;
      case kCrcLow: done = true; break;
    }
    buffer[count++] = static_cast<std::uint8_t>(b);
    // A frame that has not ended when the buffer is full can never be accepted.
    if (count == kFrameBufferSize) break;
  }
  // A finished frame is always returned with its count, even below minimum. An unfinished one is
  // returned only if it holds minimum bytes. Example: minimum 0 with silence gives {0, 0, false},
  // not a time-out.
  if (done || count >= minimum) return {0, count, done && start == 0};
  return {corvane::serial::kErrTimeout, 0, false};
}

int CheckReply(const std::uint8_t* buffer, const ReceiveOutcome& received, std::uint8_t* reply,
               int reply_capacity, int* reply_length) {
  const int n = received.count;
  if (n < 3) return corvane::serial::kErrTimeout;
  if (!received.complete) return kReplyCrcMismatch;
  // The CRC runs from the address (index 1) up to the two CRC bytes, leaving out the start byte.
  const std::uint16_t crc = CalculateCRC16(1, n - 2, buffer);
  if (crc != buffer[n - 2] * 256 + buffer[n - 1]) return kReplyCrcMismatch;
  // A status result leaves *reply_length and reply untouched.
  if (buffer[2] >= kFirstStatusCode) return buffer[2];
  const int length = buffer[3];
  if (reply_length) *reply_length = length;
  // The copy is capped at reply_capacity, but *reply_length still gets the full LEN. Example: LEN
  // 32 and capacity 8 copy 8 bytes and report 32.
  if (reply && reply_capacity > 0)
    std::memcpy(reply, buffer + 4, static_cast<std::size_t>(std::min(length, reply_capacity)));
  return 0;
}

}  // namespace corvane::readers

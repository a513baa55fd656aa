// The L200's Modbus RTU exchanges: CRC, frame receiver, read transaction, write
// exchange, the operation prologue (reader lock, command spacing) and the status texts.
#include <cstring>
#include <map>

#include "platform/base/clock.h"
#include "platform/win32/kernel/kernel.h"
#include "readers/l200/gemplus_l200.h"

namespace corvane::readers {

namespace {

constexpr std::uint8_t kSlaveAddress = 0;
constexpr int kWriteTimeoutMs = 2500;
constexpr int kReplyTimeoutMs = 2500;
constexpr DWORD kLockWaitMs = 1500;
constexpr std::uint64_t kCommandSpacingMs = 100;
// A Modbus exception reply: address, function | 0x80, exception code, CRC.
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr int kExceptionFrameLength = 5;
// A read reply shorter than address, function, count, one register and CRC carries no value.
constexpr int kShortestReadReply = 7;

enum ReceiverState { kAddress, kFunction, kCountOrBody, kData, kCrcLow, kCrcHigh };

}  // namespace

std::uint16_t TGemplusL200::CalculateCRC16(const std::uint8_t* buffer, int length) {
  std::uint16_t crc = 0xFFFF;
  for (int i = 0; i < length; ++i) {
    crc ^= buffer[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::string TGemplusL200::GemErrorName(int code) {
  // clang-format off
  static const std::map<int, const char*> kTexts = {
      {0, "No Error"},
      {1, "The Modbus function issued by the host is not recognized by Modbus Application"},
      {2, "The Modbus Address passed by the host is not recognized by the Modbus Application"},
      {3, "A parameter sent by the host is out of range"},
      {6, "A new command is requested by host when a command is running( continuous mode )"},
      {10, "Gemcore or DSP command does not succeed"},
      {11, "Gemcore to DSP communication problem"},
      {12, "The TAG Type returned by DSP is not defined"},
      {13, "Error in HPI Protocol Checksum"},
      {14, "The command requested by host is not allowed because MUX mode is active"},
      {15, "The command requested by host is not allowed because IO Port mode is active"},
      {16, "A Gemcore Buffer Read is DSP is not in running state"},
      {17, "The host requests a function, which is not allowed at the address specified"},
      {18, "The IO concerned is already reserved for IO port mode"},
      {19, "The IO Port Error flag has been set in Gemcore Status register. Communication problems occur between "
           "Gemcore and DSP unit"},
      {21, "During a Gemcore Buffer Read, the host requests to read more data than that available in the buffer"},
      {22, "Parity error is found in host - reader communication"},
      {23, "A tag access command is passed, but no antenna has been previously selected"},
      {24, "An abort or Read Gemcore buffer command is requested, but no mode is active in the Reader"},
      {25, "The host command contains wrong parameters than what is expected in its parameter field.( e.g. Read two "
           "words for reader address where reader address is only one word in size )"},
      {26, "The command requested cannot be allowed as continuous mode is active( e.g. Set Period register )"},
      {27, "The Tag present in the field does not have enough memory to perform the operation requested"},
      {28, "The Antenna number is not defined"},
      {29, "The reader times out before DSP executes the command"},
      {30, "The command requested by host is not supported by the this tag"},
      {31, "The size of the Modbus command from the host( frame size ) is not what is expected"},
      // 0x96: the en dash of Windows-1252.
      {32, "The Parameter length exceeds ( Command Area Length \x96 4 )"},
      {33, "The reply from the DSP is not what is expected"},
      {34, "The number of parameters in the reply from the DSP is not correct"},
      {35, "A command meant for the DSP could not be passed to the DSP as the DSP is not ready yet to recieve the "
           "command"},
      {36, "This error is generated during IO Port mode if no IO Interrupts are received within the time specified "
           "in the Timeout register"},
      {37, "There is a request to read the Gemcore Buffer, but the buffer is empty or the buffer contains less data "
           "than that is requested"},
      {38, "Gemcore waits for DSP to be ready to recieve commands, but times out as the DSP continues to be in "
           "Running State"},
      {80, "Logging into tag failed"},
  };
  // clang-format on
  auto it = kTexts.find(code);
  if (it != kTexts.end()) return it->second;
  return "Unknown GemplusL200 Error Code: " + std::to_string(code);
}

// ---------------------------------------------------------------------------------
// Prologue.

void TGemplusL200::Fail(int code) { FailText(code, serial::ComResultText(code)); }

void TGemplusL200::FailText(int code, const std::string& text) {
  FError = code;
  FErrorMsg = text;
}

bool TGemplusL200::WaitForLock() {
  // Only a time-out stops the operation: a failed wait (no mutex) goes on unlocked.
  if (WaitForSingleObject(FMutex, kLockWaitMs) == WAIT_TIMEOUT) {
    FailText(kL200ErrMutexTimeout, "TIMEOUT - Cannot gain access to Mutex...");
    return false;
  }
  return true;
}

bool TGemplusL200::Lock() {
  if (!WaitForLock()) return false;
  Spacing();
  return true;
}

void TGemplusL200::Unlock() {
  if (FMutex) ReleaseMutex(FMutex);
}

void TGemplusL200::Spacing() {
  // On the 64-bit program clock: the wrap of the 32-bit value never stalls a command.
  while (base::ProgramClockMs64() < FNextCommandTime) base::SleepMs(1);
  FNextCommandTime = base::ProgramClockMs64() + kCommandSpacingMs;
}

void TGemplusL200::BeginFrame(std::uint8_t function, std::uint16_t first, std::uint16_t count_or_value) {
  std::memset(FTxBuffer, 0, sizeof FTxBuffer);
  std::memset(FRxBuffer, 0, sizeof FRxBuffer);
  FTxLength = 0;
  FRegisterAddress = first;
  FRegisterCount = function == 0x06 ? 1 : count_or_value;
  PutByte(kSlaveAddress);
  PutByte(function);
  PutByte(static_cast<std::uint8_t>(first >> 8));
  PutByte(static_cast<std::uint8_t>(first));
  PutByte(static_cast<std::uint8_t>(count_or_value >> 8));
  PutByte(static_cast<std::uint8_t>(count_or_value));
}

void TGemplusL200::EndFrame() {
  FCalculatedCRC = CalculateCRC16(FTxBuffer, FTxLength);
  PutByte(static_cast<std::uint8_t>(FCalculatedCRC));
  PutByte(static_cast<std::uint8_t>(FCalculatedCRC >> 8));
}

// ---------------------------------------------------------------------------------
// Frame receiver.

int TGemplusL200::ReadComString(std::uint8_t* buffer, int& count, int timeout) {
  int counter = 0;
  int state = kAddress;
  bool fixed_body = false;
  bool exception = false;
  int data_counter = 0;
  int expected = 0;
  buffer[0] = 0;
  if (!FPort) {
    count = 0;
    return serial::kErrNotOpen;
  }
  const std::uint64_t deadline =
      base::ProgramClockMs64() + static_cast<std::uint64_t>(timeout < 0 ? 0 : timeout);
  for (;;) {
    // One byte at a time: a byte that is there is taken at once; when none is, the port
    // waits for the next one up to the deadline and returns the moment it arrives, so
    // a reader waiting for its reply neither spins nor wakes up needlessly.
    const std::uint64_t now = base::ProgramClockMs64();
    if (now >= deadline) break;
    std::uint8_t byte = 0;
    int r = FPort->Read(&byte, 1, static_cast<int>(deadline - now));
    if (r == serial::kErrTimeout) continue;
    if (r < 0) return r;
    const int b = byte;
    // The longest frame (5 + 255 bytes) is far inside the buffer; this only guards it.
    if (counter >= kBufferSize - 1) break;
    buffer[counter] = static_cast<std::uint8_t>(b);
    buffer[counter + 1] = 0;
    bool complete = false;
    switch (state) {
      case kAddress: state = kFunction; break;
      case kFunction:
        exception = (b & kExceptionBit) != 0;
        fixed_body = b == 0x06 || b == 0x10;
        state = kCountOrBody;
        break;
      case kCountOrBody:
        data_counter = 0;
        expected = exception ? 0 : fixed_body ? 3 : b;
        state = expected == 0 ? kCrcLow : kData;
        break;
      case kData:
        if (++data_counter >= expected) state = kCrcLow;
        break;
      case kCrcLow: state = kCrcHigh; break;
      case kCrcHigh: complete = true; break;
    }
    ++counter;
    if (complete) {
      count = counter;
      return serial::kOk;
    }
  }
  count = 0;
  return serial::kErrTimeout;
}

// ---------------------------------------------------------------------------------
// Read transaction.

int TGemplusL200::WriteCMDReadResponse(const std::uint8_t* frame, int length, std::uint8_t* reply,
                                       int& count) {
  if (!FPort) {
    Fail(serial::kErrNotOpen);
    return serial::kErrNotOpen;
  }
  // Whatever is still pending (a late reply to an earlier command) is not this reply.
  // The library's purge discards pending input and output, which is all its flush does.
  FPort->Purge();
  int r = FPort->Write(frame, length, kWriteTimeoutMs);
  if (r < 0) {
    Fail(r);
    return r;
  }
  r = ReadComString(reply, count, kReplyTimeoutMs);
  if (r < 0) {
    Fail(r);
    return r;
  }
  const std::uint8_t function = reply[1];
  const std::uint8_t code = reply[2];
  // A standard exception reply (5 bytes); 0x84 with code 5 is not taken as one.
  if ((function & kExceptionBit) && !(function == 0x84 && code == 5)) {
    FCalculatedCRC = CalculateCRC16(reply, count - 2);
    FReceivedCRC = static_cast<std::uint16_t>(reply[count - 2] + 256 * reply[count - 1]);
    if (FCalculatedCRC != FReceivedCRC) {
      FailText(kL200ErrCrcMismatch, "CRC Mismatch on received data");
      return kL200FailedResult;
    }
    FailText(code, GemErrorName(code));
    return (function == 0x86 || function == 0x90) ? kL200FailedResult : kL200ExceptionResult;
  }
  if (count < kShortestReadReply) {
    Fail(serial::kErrTimeout);
    return serial::kErrTimeout;
  }
  FCalculatedCRC = CalculateCRC16(reply, count - 2);
  FReceivedCRC = static_cast<std::uint16_t>(reply[count - 2] + 256 * reply[count - 1]);
  if (FCalculatedCRC != FReceivedCRC) {
    FailText(kL200ErrCrcMismatch, "CRC Mismatch on received data");
    return kL200FailedResult;
  }
  // A whole reply with a good CRC is the reader's answer, whatever its function and byte
  // count: the caller may have sent a frame of its own. An operation that reads values at
  // fixed offsets tests that the reply carries them (ReplyCarries).
  return serial::kOk;
}

bool TGemplusL200::ReplyCarries(int data_bytes) const {
  // Data bytes start at byte 3; the last two bytes of the frame are its CRC.
  return data_bytes <= FRxCount - 5;
}

int TGemplusL200::ReadRegisters(std::uint16_t first, std::uint16_t count, bool* locked, int needed) {
  if (!Lock()) {
    if (locked) *locked = false;
    return 0;
  }
  if (locked) *locked = true;
  BeginFrame(0x03, first, count);
  EndFrame();
  int r = WriteCMDReadResponse(FTxBuffer, FTxLength, FRxBuffer, FRxCount);
  // A reply too short for the values read from it: zeros of the cleared buffer would pass
  // for register values.
  if (r == serial::kOk && !ReplyCarries(needed)) {
    Fail(serial::kErrTimeout);
    r = serial::kErrTimeout;
  }
  Unlock();
  return r;
}

// ---------------------------------------------------------------------------------
// Write exchange.

void TGemplusL200::WriteExchange(int reply_length, bool flush_first) {
  // Whatever is still pending (a late reply to an earlier command) is not this reply;
  // the library's purge does all that the flush that some writes ask for does.
  (void)flush_first;
  FPort->Purge();
  int r = FPort->Write(FTxBuffer, FTxLength, kWriteTimeoutMs);
  FLastResult = r;
  if (r < 0) {
    Fail(r);
    return;
  }
  // The first five bytes tell an exception reply (5 bytes in all) from the expected one;
  // both reads share one deadline.
  const std::uint64_t deadline = base::ProgramClockMs64() + kReplyTimeoutMs;
  const int head = reply_length < kExceptionFrameLength ? reply_length : kExceptionFrameLength;
  r = FPort->Read(FRxBuffer, head, kReplyTimeoutMs);
  int got = r >= 0 ? head : FPort->ReceivedCount();
  bool exception = r >= 0 && (FRxBuffer[1] & kExceptionBit) != 0;
  if (r >= 0 && !exception && reply_length > head) {
    std::uint64_t now = base::ProgramClockMs64();
    int left = now < deadline ? static_cast<int>(deadline - now) : 0;
    r = FPort->Read(FRxBuffer + head, reply_length - head, left);
    got += r >= 0 ? reply_length - head : FPort->ReceivedCount();
  }
  FLastResult = r;
  FRxCount = got;
  if (r < 0 && r != serial::kErrTimeout) {
    Fail(r);
    return;
  }
  // Fewer than two bytes carry no CRC and never match.
  bool match = false;
  if (FRxCount >= 2) {
    FCalculatedCRC = CalculateCRC16(FRxBuffer, FRxCount - 2);
    FReceivedCRC = static_cast<std::uint16_t>(FRxBuffer[FRxCount - 2] + 256 * FRxBuffer[FRxCount - 1]);
    match = FCalculatedCRC == FReceivedCRC;
  }
  if (!match) {
    FailText(kL200ErrCrcMismatch, "CRC Mismatch on received data");
    return;
  }
  if (exception) {
    FLastResult = kL200ExceptionResult;
    FailText(FRxBuffer[2], GemErrorName(FRxBuffer[2]));
  }
}

void TGemplusL200::WriteRegister(std::uint16_t reg, int value) {
  FError = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  if (!Lock()) return;
  BeginFrame(0x06, reg, static_cast<std::uint16_t>(value));
  EndFrame();
  WriteExchange(8, false);
  Unlock();
}

int TGemplusL200::ReadValue(std::uint16_t reg) {
  FError = 0;
  FLastResult = 0;
  FErrorMsg.clear();
  if (!FActive) return FLastResult;
  bool locked = false;
  int r = ReadRegisters(reg, 1, &locked, 2);
  if (!locked) return 0;
  FLastResult = r;
  if (r == 0) FLastResult = RegisterValue(0);
  return FLastResult;
}

}  // namespace corvane::readers

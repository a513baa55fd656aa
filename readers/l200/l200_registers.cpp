// The L200's registers: settings, commands and the Gemcore buffer.
#include <cstring>

#include "readers/l200/gemplus_l200.h"

namespace corvane::readers {

namespace {

// Modbus register addresses used in the frames built below; most go through ReadRegisters,
// ReadValue or WriteRegister.
constexpr std::uint16_t kRegVersion = 0x1001;
constexpr std::uint16_t kRegInit = 0x1002;
constexpr std::uint16_t kRegContinuousRead = 0x1010;
constexpr std::uint16_t kRegSortingMode = 0x1011;
constexpr std::uint16_t kRegModulationDepth = 0x1012;
constexpr std::uint16_t kRegPowerLevel = 0x1013;
constexpr std::uint16_t kRegTimeout = 0x1014;
constexpr std::uint16_t kRegSerialPortConfig = 0x1015;
constexpr std::uint16_t kRegGemcoreReadPeriod = 0x1016;
constexpr std::uint16_t kRegReaderAddress = 0x1017;
constexpr std::uint16_t kRegOutputConfig = 0x1018;
constexpr std::uint16_t kRegIOPortBase = 0x1019;  // + port 1..4
constexpr std::uint16_t kRegMultiplexing = 0x1025;
constexpr std::uint16_t kRegDefaultRead = 0x1032;
constexpr std::uint16_t kRegTagType = 0x1035;
constexpr std::uint16_t kRegAbort = 0x1040;
constexpr std::uint16_t kRegResetTag = 0x1041;
constexpr std::uint16_t kRegEASRead = 0x104A;
constexpr std::uint16_t kRegRFOff = 0x104D;
constexpr std::uint16_t kRegBufferStatus = 0x0500;
constexpr std::uint16_t kRegBufferedData = 0x0502;
// Reply length that DefaultRead and EASRead await: address, function, one byte and the two CRC
// bytes, so the value they return sits at byte 2.
constexpr int kShortReplyLength = 5;

// Text for one bit of the init register: set is used when the bit is 1, clear when it is 0.
struct InitBitText {
  int bit;
  const char* set;
  const char* clear;
};
// Only the bits listed here are reported; bits 2 and 5 add no line.
constexpr InitBitText kInitBits[] = {
    {0, "DSP not detected", "DSP detection OK"},
    {1, "HPI communication error", "HPI Interface detected"},
    {3, "Checksum mismatch in HPI config area", "No checksum error"},
    {4, "The Magic word in Backup RAM is invalid", "The Magic word in Backup RAM is valid"},
    {6, "DSP reported error while Modbus tried to send the RF Channel to DSP",
     "RF Channel successfully sent to DSP flash"},
    {7, "Command State Register in HPI command area did NOT change to CMD_WAITING",
     "No problems with Command State Register in HPI command area"},
    {8, "DSP reported error while Modbus tried to write CONT and SORT bits to DSP",
     "CONT and SORT bits sent to DSP"},
};

}  // namespace

std::string TGemplusL200::GetVersion() {
  FError = 0;
  FCouplerVersion.clear();
  FErrorMsg.clear();
  if (!FActive) return FCouplerVersion;
  bool locked = false;
  // needed 2 makes sure bytes 3 and 4, the register's high and low byte, came with the reply; they
  // print as major.minor, so 0x02 0x05 gives "2.5".
  int r = ReadRegisters(kRegVersion, 1, &locked, 2);
  if (locked && r == 0) FCouplerVersion = std::to_string(FRxBuffer[3]) + "." + std::to_string(FRxBuffer[4]);
  return FCouplerVersion;
}

std::string TGemplusL200::ReadInitRegister() {
  FError = 0;
  FErrorMsg.clear();
  FInitRegisterStatusMsg.clear();
  if (!FActive) return FInitRegisterStatusMsg;
  bool locked = false;
  int r = ReadRegisters(kRegInit, 1, &locked, 2);
  // A failed lock or read leaves the message empty, with FError set by the lock wait or the read.
  if (!locked || r != 0) return FInitRegisterStatusMsg;
  FInitRegisterStatus = RegisterValue(0);
  for (const InitBitText& t : kInitBits) {
    // Each listed bit adds one line ending in CR LF, so a good read always yields seven lines.
    FInitRegisterStatusMsg += BITTest(FInitRegisterStatus, t.bit) ? t.set : t.clear;
    FInitRegisterStatusMsg += "\r\n";
  }
  return FInitRegisterStatusMsg;
}

bool TGemplusL200::GetContinuousRead() {
  FRegisterFlag = false;
  ReadValue(kRegContinuousRead);
  // A failed read can leave an error code in FLastResult, which is nonzero, so FError is tested
  // first; the flag is true only for a good read of a nonzero value.
  FRegisterFlag = FError == 0 && FActive && FLastResult != 0;
  return FRegisterFlag;
}

bool TGemplusL200::GetSortingMode() {
  FRegisterFlag = false;
  ReadValue(kRegSortingMode);
  FRegisterFlag = FError == 0 && FActive && FLastResult != 0;
  return FRegisterFlag;
}

void TGemplusL200::SetContinuousRead(int value) { WriteRegister(kRegContinuousRead, value); }
void TGemplusL200::SetSortingMode(int value) { WriteRegister(kRegSortingMode, value); }

void TGemplusL200::GetModulationDepth(int& low, int& high) {
  low = 0;
  high = 0;
  FError = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  bool locked = false;
  int r = ReadRegisters(kRegModulationDepth, 1, &locked, 2);
  if (locked && r == 0) {
    // Byte 3 is the register's high byte and byte 4 its low byte, the same layout
    // SetModulationDepth writes.
    low = FRxBuffer[4];
    high = FRxBuffer[3];
  }
}

void TGemplusL200::SetModulationDepth(int low, int high) {
  // Each half is cut to 8 bits: low 0x30 and high 0x12 give 0x1230, and low 0x130 gives 0x1230 as
  // well.
  WriteRegister(kRegModulationDepth, (high & 0xFF) * 256 + (low & 0xFF));
}

int TGemplusL200::GetPowerLevel() {
  FPowerLevel = 0;
  ReadValue(kRegPowerLevel);
  // On any error the level stays 0 rather than the error code ReadValue returned.
  if (FError == 0) FPowerLevel = FLastResult;
  return FPowerLevel;
}

void TGemplusL200::SetPowerLevel(int value) { WriteRegister(kRegPowerLevel, value); }
int TGemplusL200::GetTimeout() { return ReadValue(kRegTimeout); }
void TGemplusL200::SetTimeout(int value) { WriteRegister(kRegTimeout, value); }
int TGemplusL200::GetSerialPortConfig() { return ReadValue(kRegSerialPortConfig); }
void TGemplusL200::SetSerialPortConfig(int value) { WriteRegister(kRegSerialPortConfig, value); }
int TGemplusL200::GetGemcoreReadPeriod() { return ReadValue(kRegGemcoreReadPeriod); }
void TGemplusL200::SetGemcoreReadPeriod(int value) { WriteRegister(kRegGemcoreReadPeriod, value); }
int TGemplusL200::GetReaderAddress() { return ReadValue(kRegReaderAddress); }
void TGemplusL200::SetReaderAddress(int value) { WriteRegister(kRegReaderAddress, value); }
int TGemplusL200::GetOutputConfig() { return ReadValue(kRegOutputConfig); }
void TGemplusL200::SetOutputConfig(int value) { WriteRegister(kRegOutputConfig, value); }

int TGemplusL200::GetTagType() {
  FTagType = 0;
  int v = ReadValue(kRegTagType);
  // FTagType, which picks the record layout ProcessBufferedTagData decodes, changes only on a good
  // read, yet v is returned either way, error code included.
  if (FError == 0 && FActive) FTagType = v;
  return v;
}

void TGemplusL200::SetTagType(int type) {
  // FTagType takes the new type before the write and keeps it whatever the write's outcome.
  FTagType = type;
  WriteRegister(kRegTagType, type);
}

int TGemplusL200::GetIOPort(int port) {
  FError = 0;
  FLastResult = 0;
  FErrorMsg.clear();
  if (!FActive) return 0;
  // Ports 1 to 4 map to registers 0x101A to 0x101D; any other port is refused before a frame is
  // sent.
  if (port < 1 || port > 4) {
    FailText(kL200ErrBadIOPort, "Port value less than 1 or greater than 4...");
    return 0;
  }
  int v = ReadValue(static_cast<std::uint16_t>(kRegIOPortBase + port));
  return FError == 0 ? v : 0;
}

void TGemplusL200::SetIOPort(int port, int value) {
  FError = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  if (port < 1 || port > 4) {
    FailText(kL200ErrBadIOPort, "Port value less than 1 or greater than 4...");
    return;
  }
  WriteRegister(static_cast<std::uint16_t>(kRegIOPortBase + port), value);
}

void TGemplusL200::GetMultiplexingConfig(int& a, int& b, int& c, int& d, int& e) {
  a = b = c = d = e = 0;
  FError = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  bool locked = false;
  // Five registers take ten data bytes, all of which must be in the reply before any is read.
  int r = ReadRegisters(kRegMultiplexing, 5, &locked, 10);
  if (!locked || r != 0) return;
  a = RegisterValue(0);
  b = RegisterValue(1);
  c = RegisterValue(2);
  d = RegisterValue(3);
  e = RegisterValue(4);
}

void TGemplusL200::SetMultiplexingConfig(int a, int b, int c, int d, int e) {
  FError = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  if (!Lock()) return;
  BeginFrame(0x10, kRegMultiplexing, 5);
  // Function 0x10 frame: after the start register and register count come the byte count 10 and
  // each value's high byte then low byte; the 8-byte reply awaited is the standard echo of start
  // and count.
  PutByte(10);
  for (int v : {a, b, c, d, e}) {
    PutByte(static_cast<std::uint8_t>(v >> 8));
    PutByte(static_cast<std::uint8_t>(v));
  }
  EndFrame();
  WriteExchange(8, false);
  Unlock();
}

void TGemplusL200::GetGemcoreBufferStatus(int& status, int& count) {
  FError = 0;
  status = 0;
  count = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  bool locked = false;
  int r = ReadRegisters(kRegBufferStatus, 2, &locked, 4);
  if (!locked || r != 0) return;
  int word = RegisterValue(0);
  // Bit 15 clear: the low 13 bits are the status, so 0x6005 gives 5. Bit 15 set: bit 14 reports a
  // Gemcore overrun, else bit 13 a DSP overrun, and the word is kept whole.
  if ((word & 0x8000) == 0) {
    word &= 0x1FFF;
  } else if (word & 0x4000) {
    FailText(kL200ErrGemcoreOverrun, "Gemcore Buffer Over-run");
  } else if (word & 0x2000) {
    FailText(kL200ErrDspOverrun, "DSP Buffer Over-run");
  }
  status = word;
  // count is the second register, taken even when an overrun was reported.
  count = RegisterValue(1);
}

void TGemplusL200::GetGemcoreBufferedTagData(int /*status*/, int n, std::uint8_t* destination, int& length) {
  FError = 0;
  FErrorMsg.clear();
  if (!FActive) return;
  // The count asked goes out as it is; the reply's byte count says what came. Its bytes
  // must lie inside the reply (a reply of another function has no byte count).
  bool locked = false;
  // needed 0 lets any whole reply with a good CRC through here; the byte count is checked on the
  // next line.
  int r = ReadRegisters(kRegBufferedData, static_cast<std::uint16_t>(n), &locked, 0);
  if (!locked || r != 0) return;
  if (!ReplyCarries(FRxBuffer[2])) return Fail(serial::kErrTimeout);
  // The byte count is at most 255, so destination must hold that many; on any failure length and
  // destination are left as they were.
  length = FRxBuffer[2];
  std::memcpy(destination, FRxBuffer + 3, static_cast<std::size_t>(length));
}

void TGemplusL200::ClearGemcoreBuffers() {
  int status = 0, count = 0;
  GetGemcoreBufferStatus(status, count);
  if (FError != 0) return;
  // The buffer is read out into FScratch only to empty it; a status of 0 or a count of 8 or less
  // reads nothing.
  if (status != 0 && count > 8) {
    int length = 0;
    GetGemcoreBufferedTagData(status, count, FScratch, length);
  }
}

int TGemplusL200::DefaultRead() {
  FError = 0;
  FLastResult = 0;
  FErrorMsg.clear();
  if (!FActive) return 0;
  if (!Lock()) return FLastResult;
  BeginFrame(0x03, kRegDefaultRead, 1);
  EndFrame();
  // The request reads one register, yet only 5 reply bytes are awaited and byte 2 becomes the
  // result; an exception reply leaves FError set and the result 0.
  WriteExchange(kShortReplyLength, true);
  if (FError == 0) FLastResult = FRxBuffer[2];
  Unlock();
  return FLastResult;
}

int TGemplusL200::EASRead() {
  FError = 0;
  FLastResult = 0;
  FErrorMsg.clear();
  if (!FActive) return 0;
  if (!Lock()) return FLastResult;
  // A single-register write of 1 that, unlike WriteRegister, awaits a 5-byte reply and returns its
  // byte 2.
  BeginFrame(0x06, kRegEASRead, 1);
  EndFrame();
  WriteExchange(kShortReplyLength, true);
  if (FError == 0) FLastResult = FRxBuffer[2];
  Unlock();
  return FLastResult;
}

void TGemplusL200::Abort() {
  WriteRegister(kRegAbort, 0);
  // The buffers are drained only after a good abort write; an inactive reader or a failed write
  // skips it.
  if (FActive && FError == 0) ClearGemcoreBuffers();
}

// Both write 0 through WriteRegister, which clears the error state first and sends nothing when
// the reader is inactive.
void TGemplusL200::TurnRFOff() { WriteRegister(kRegRFOff, 0); }
void TGemplusL200::ResetTag() { WriteRegister(kRegResetTag, 0); }

}  // namespace corvane::readers

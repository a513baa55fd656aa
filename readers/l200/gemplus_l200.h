// TGemplusL200: the reader component for the L200 long-range reader, a Modbus RTU slave
// on a serial line. Every setting, command, tag access and buffer read is a register
// read (function 03) or write (06, 0x10) to slave address 0.
//
// Every operation follows the reader result convention: Error 0 and an empty ErrorMsg
// first, nothing more while inactive, then the outcome in Error (0 success, negative a
// serial-port code or a rejected argument, positive a reader exception code or one of
// the component's codes below) and its text in ErrorMsg. Nothing raises.
//
// Texts are the system's 8-bit text (Windows-1252); corvane::text converts them where
// UTF-8 or wide text is needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial/com_port.h"
#include "platform/vcl/component.h"
#include "platform/win32/kernel/types.h"

namespace corvane::readers {

enum TGEML200COMPorts : std::uint8_t {
  GEML200Com1 = 0,
  GEML200Com2,
  GEML200Com3,
  GEML200Com4,
  GEML200Com5,
  GEML200Com6,
  GEML200Com7,
  GEML200Com8,
};

// The component's own result codes.
inline constexpr int kL200ErrMutexTimeout = 100;
inline constexpr int kL200ErrCrcMismatch = 101;
inline constexpr int kL200ErrBadIOPort = 105;
inline constexpr int kL200ErrGemcoreOverrun = 256;
inline constexpr int kL200ErrDspOverrun = 257;
// Results of the read transaction for an exception reply (and, 0x1001, a CRC mismatch).
inline constexpr int kL200ExceptionResult = 0x1000;
inline constexpr int kL200FailedResult = 0x1001;

class TGemplusL200 : public vcl::TComponent {
 public:
  explicit TGemplusL200(vcl::TComponent* AOwner = nullptr);
  ~TGemplusL200() override;

  // Published properties.
  bool Active() const { return FActive; }
  void SetActive(bool value);
  int Error() const { return FError; }
  const std::string& ErrorMsg() const { return FErrorMsg; }
  TGEML200COMPorts COMPort() const { return FCOMPort; }
  void SetCOMPort(TGEML200COMPorts port);
  bool AutoScanning = false;  // kept for the user; the component never reads it
  int TagType() const { return FTagType; }
  bool TagPresent() const { return FTagPresent; }
  const std::string& CouplerVersion() const { return FCouplerVersion; }
  int InitRegisterStatus() const { return FInitRegisterStatus; }
  const std::string& InitRegisterStatusMsg() const { return FInitRegisterStatusMsg; }
  int BaudRate = 19200;  // takes effect at the next activation

  // Settings file path + name + ".cfg": one byte, the port index. 0 or the system error
  // code of the failure (2 file not found, 3 path not found, 5 access denied, 112 disk
  // full, ...), the same codes as the S001 and S011 components give.
  int StoreConfiguration(const std::string& path, const std::string& name);
  int RecallConfiguration(const std::string& path, const std::string& name);
  int BITTest(int value, int bit) const;

  // Frames.
  static std::uint16_t CalculateCRC16(const std::uint8_t* buffer, int length);
  // Receives one reply frame: 0, -8 at the time-out, or the port's failure code.
  int ReadComString(std::uint8_t* buffer, int& count, int timeout);
  // The read transaction: 0, a negative port code, 0x1000 or 0x1001.
  int WriteCMDReadResponse(const std::uint8_t* frame, int length, std::uint8_t* reply, int& count);
  // Text of a reader status code (8-bit text).
  static std::string GemErrorName(int code);

  // Registers.
  std::string GetVersion();
  std::string ReadInitRegister();
  bool GetContinuousRead();
  void SetContinuousRead(int value);
  bool GetSortingMode();
  void SetSortingMode(int value);
  void GetModulationDepth(int& low, int& high);
  void SetModulationDepth(int low, int high);
  int GetPowerLevel();
  void SetPowerLevel(int value);
  int GetTimeout();
  void SetTimeout(int value);
  int GetSerialPortConfig();
  void SetSerialPortConfig(int value);
  int GetGemcoreReadPeriod();
  void SetGemcoreReadPeriod(int value);
  int GetReaderAddress();
  void SetReaderAddress(int value);
  int GetOutputConfig();
  void SetOutputConfig(int value);
  int GetTagType();
  void SetTagType(int type);
  int GetIOPort(int port);
  void SetIOPort(int port, int value);
  void GetMultiplexingConfig(int& a, int& b, int& c, int& d, int& e);
  void SetMultiplexingConfig(int a, int b, int c, int d, int e);
  void GetGemcoreBufferStatus(int& status, int& count);
  // Reads n registers (the count asked goes out as it is); length = the reply's byte
  // count. destination must hold 255 bytes, the most one reply carries.
  void GetGemcoreBufferedTagData(int status, int n, std::uint8_t* destination, int& length);
  void ClearGemcoreBuffers();
  int DefaultRead();
  int EASRead();
  void Abort();
  void TurnRFOff();
  void ResetTag();

  // Tag operations.
  void C210_C240_ReadTagIDs(int& id1, int& id2);
  void ProcessBufferedTagData(int length, const std::uint8_t* data);
  void C220_WriteBlock(const std::uint8_t* data);  // 9 bytes
  void C240_ReadBlock(int first, std::uint8_t* destination, int n);
  void C240_WriteBlock(int first, const std::uint8_t* source, int n);
  // length bytes from register first; a request running past register 127 is refused with
  // -7 and sends nothing, except a 225-byte record from register 16, which moves the 224
  // bytes the tag holds.
  void C240_ReadTagStruct(std::uint8_t* destination, int length, int first);
  void C240_WriteTagStruct(const std::uint8_t* source, int length, int first);
  void C240_ClearAccessRights();

 private:
  friend struct TGemplusL200TestAccess;

  static constexpr int kBufferSize = 512;
  static constexpr int kTagIDEntries = 100;
  static constexpr int kTagIDEntrySize = 50;

  // Operation prologue: result convention reset is the caller's; this takes the lock
  // (false on time-out, Error 100) and waits for the command spacing.
  bool Lock();
  bool WaitForLock();  // the lock alone, for work that sends nothing
  void Unlock();
  void Spacing();
  void Fail(int code);
  void FailText(int code, const std::string& text);
  // A struct request past the tag's end: the result convention's reset, then -7.
  void RefuseStruct();
  // A failed settings-file call: the system error code of errno in Error (and the thread's
  // last error), an empty ErrorMsg; returns the code.
  int FileFailure(int error);
  // Frame building into FTxBuffer.
  void BeginFrame(std::uint8_t function, std::uint16_t first, std::uint16_t count_or_value);
  void PutByte(std::uint8_t b) { FTxBuffer[FTxLength++] = b; }
  void EndFrame();
  // One register read (locks, spaces, frames, runs the transaction, unlocks). Returns
  // the transaction's result, or -8 when a good reply carries fewer than `needed` data
  // bytes; false from *locked when the lock was not obtained.
  int ReadRegisters(std::uint16_t first, std::uint16_t count, bool* locked, int needed);
  // The last reply holds this many data bytes from byte 3 on, before its CRC.
  bool ReplyCarries(int data_bytes) const;
  int RegisterValue(int k) const { return FRxBuffer[3 + 2 * k] * 256 + FRxBuffer[4 + 2 * k]; }
  // The write exchange over the frame in FTxBuffer; reply_length 8 or 5.
  void WriteExchange(int reply_length, bool flush_first);
  // A single-register write with the full prologue.
  void WriteRegister(std::uint16_t reg, int value);
  int ReadValue(std::uint16_t reg);  // a FLastResult-held get

  int FError = 0;
  bool FActive = false;
  HANDLE FMutex = nullptr;
  std::string FErrorMsg;
  std::string FMutexName;
  std::unique_ptr<serial::ComPort> FPort;
  TGEML200COMPorts FCOMPort = GEML200Com1;
  std::uint8_t FC220Record[kBufferSize] = {};
  std::uint8_t FTxBuffer[kBufferSize] = {};
  std::uint8_t FRxBuffer[kBufferSize] = {};
  int FTagType = 0;
  int FLastResult = 0;
  int FTxLength = 0;
  int FRxCount = 0;
  int FInitRegisterStatus = 0;
  int FPowerLevel = 0;
  // Program clock (64-bit ms) before which no command may start.
  std::uint64_t FNextCommandTime = 0;
  bool FTagPresent = false;
  bool FRegisterFlag = false;
  std::uint16_t FRegisterAddress = 0;
  std::uint16_t FRegisterCount = 0;
  std::uint16_t FCalculatedCRC = 0;
  std::uint16_t FReceivedCRC = 0;
  std::string FCouplerVersion;
  std::string FInitRegisterStatusMsg;
  int FTagIDCount = 0;
  char FTagIDs[kTagIDEntries][kTagIDEntrySize] = {};
  std::uint8_t FScratch[kBufferSize] = {};  // buffered data read by the component itself
};

// Puts TGemplusL200 on the palette page "VovIve".
void RegisterGemplusL200();

}  // namespace corvane::readers

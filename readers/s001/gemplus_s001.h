// TGemplusS001: the desktop's tag reader. A non-visual component that drives an S001
// coupler on a serial port through the desktop's serial library, speaks the coupler
// frame and the C240 command set (through CouplerCore with the S001 variant) and runs
// one worker thread while active that can poll for a tag.
//
// Threads: the owner's thread (properties, activation, every tag operation) and the
// worker. Every tag operation holds the named reader mutex from its first to its last
// transaction. The worker sleeps on a condition variable; deactivation wakes it, waits
// for the step it is in to end and joins it before the port is closed, so no thread is
// ever cut off while it holds the mutex or the port.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/serial/com_port.h"
#include "platform/vcl/component.h"
#include "readers/coupler/coupler_core.h"
#include "readers/coupler/reader_mutex.h"
#include "readers/coupler/transport.h"

namespace corvane::readers {

// Port index; any byte is stored (the desktop stores 255 for "no port") and reaches the
// serial library as a signed value.
enum TGEMS001COMPorts : std::uint8_t {
  GEMS001Com1 = 0,
  GEMS001Com2 = 1,
  GEMS001Com3 = 2,
  GEMS001Com4 = 3,
  GEMS001Com5 = 4,
  GEMS001Com6 = 5,
  GEMS001Com7 = 6,
  GEMS001Com8 = 7,
};

class TGemplusS001 : public vcl::TComponent {
 public:
  explicit TGemplusS001(vcl::TComponent* AOwner = nullptr);
  ~TGemplusS001() override;

  // --- published properties -------------------------------------------------------
  bool Active() const { return FActive.load(); }
  void SetActive(bool value);
  int Error() const { return core_.Error(); }
  std::string ErrorMsg() const { return core_.ErrorMsg(); }
  TGEMS001COMPorts COMPort() const { return FCOMPort; }
  void SetCOMPort(TGEMS001COMPorts value);
  bool AutoScanning() const { return FAutoScanning.load(); }
  void SetAutoScanning(bool value) { FAutoScanning = value; }
  int AutoScanDelay() const { return FAutoScanDelay.load(); }
  void SetAutoScanDelay(int value) { FAutoScanDelay = value; }
  std::string TagData() const { return ReadFTagData(); }
  int TagType() const { return core_.TagType(); }
  // Returns the latch of the last positive presence check and clears it.
  bool TagPresentOneShot() { return ReadFTagPresent(); }
  bool TagPresent() const { return core_.TagPresent(); }
  std::string CouplerVersion() const { return core_.CouplerVersion(); }
  int TagITChipAddress = 0;
  int TagITManufatorCode() const { return FTagITManufatorCode; }
  int TagITManufatorCodeVersion() const { return FTagITManufatorCodeVersion; }
  int TagITBlockSize = 0;
  int TagITTotalBlocks = 0;
  int WriteProtected = 0;  // kept for the user; the component never uses it
  int BaudRate = 19200;    // used by the next activation

  // --- operations -----------------------------------------------------------------
  void SetTagType(std::uint8_t type);
  bool CheckTagPresent();
  std::string GetVersion();
  void C240_ReadBlock(int block, std::uint8_t* buffer, int buffer_length);
  void C240_ReadBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length);
  void C240_WriteBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length);
  void C210_C240_ReadTagIDs(std::int32_t& first_id, std::int32_t& second_id);
  int C240_ReadAccessRights();
  void C240_ClearAccessRights();
  void C240_ReadTagStruct(std::uint8_t* buffer, int length, int linear_page);
  void C240_WriteTagStruct(const std::uint8_t* buffer, int length, int linear_page);

  // --- sleep, protection, inputs, RF, C220 and TagIT (gemplus_s001_extra.cpp) --------
  void GoToSleep();
  // The access-rights page (block 0 page 1) as 8 raw bytes, read and written.
  void C240_ReadProtection(std::uint8_t* buffer);
  void C240_WriteProtection(const std::uint8_t* buffer);
  int ReadInputs();
  void TurnRFOn();
  void TurnRFOff();
  void C220_ConfigChipRead(std::uint8_t value);
  // Records of 10 bytes: the 5-byte field, the 4-byte field, a space. buffer_length:
  // what the buffer holds; records are copied only as far as that.
  void C220_ReadBlock(std::uint8_t* buffer, int& length, int buffer_length);
  void C220_WriteBlock(const std::uint8_t* data, int length);
  void C220_WriteSecurity(std::uint8_t value);
  void C220_RecoverTag();
  bool TagIT_SIDPoll();
  bool TagIT_ReadTagVersion(int address);
  // buffer_length: what the buffer holds (a TagIT block is 4 bytes).
  void TagIT_ReadBlock(int block, int& status, std::uint8_t* buffer, int buffer_length = 4);
  void TagIT_WriteBlock(int block, int flag, const std::uint8_t* data);
  void TagIT_ReadTagStruct(std::uint8_t* buffer, int length, int first_block);
  void TagIT_WriteTagStruct(const std::uint8_t* data, int length, int first_block, int flag);

  // The S001's status texts; any other code gives "Unknown GemplusS001 Error Code: N".
  static std::string GemErrorName(int code);
  std::string ReadFTagData() const { return std::string(); }
  bool ReadFTagPresent() { return FTagPresentLatch.exchange(false); }

  // The one-byte configuration file path + name + ".cfg" holding COMPort. 0, or the
  // system's error code (also in Error, with an empty ErrorMsg).
  int StoreConfiguration(const std::string& path, const std::string& name);
  int RecallConfiguration(const std::string& path, const std::string& name);

  // The frame routines with the S001 timings.
  static std::uint16_t CalculateCRC16(int from, int to, const std::uint8_t* bytes) {
    return CouplerCore::CalculateCRC16(from, to, bytes);
  }
  int ReadComString(std::uint8_t* buffer, int& count, int minimum, int timeout_ms) {
    return core_.ReadComString(buffer, count, minimum, timeout_ms);
  }
  int WriteCMDReadResponse(const std::uint8_t* command, int length, std::uint8_t* reply, int* reply_length) {
    return core_.WriteCMDReadResponse(command, length, reply, reply_length);
  }

  const std::string& MutexName() const { return FMutex.name(); }

 private:
  friend struct TGemplusS001TestAccess;  // gemplus_s001_testing.h

  // What the worker sleeps on; shared with the clock events that wake it, so an event
  // that runs late never touches a freed component.
  struct WorkerSignal {
    std::mutex m;
    std::condition_variable cv;
  };

  void Activate();
  void Deactivate();
  void ClosePort();
  void ScanWorker();
  // Sleeps ms on the system clock, or until a stop request.
  void WorkerSleep(int ms);
  int FileFailure();

  ReaderMutex FMutex;  // before core_, which holds a pointer to it
  CouplerCore core_;
  int FFileHandle = -1;
  std::atomic<bool> FActive{false};
  std::unique_ptr<serial::ComPort> FPort;
  std::unique_ptr<ComPortTransport> FTransport;
  TGEMS001COMPorts FCOMPort = GEMS001Com1;
  // Record scratch, TagIT frame address and TagIT cache serve the S001's C220 and TagIT
  // operations.
  std::uint8_t FRecordScratch[kFrameBufferSize] = {};
  std::uint32_t FTagITFrameAddress = 0;
  int FTagITManufatorCode = 0;
  int FTagITManufatorCodeVersion = 0;
  std::atomic<bool> FTagPresentLatch{false};
  std::thread FThreadHandle;
  std::thread::id FThreadId;
  std::atomic<int> FAutoScanDelay{150};
  std::atomic<bool> FAutoScanning{false};
  std::atomic<bool> FStopThread{false};
  std::atomic<bool> FThreadDone{false};
  std::shared_ptr<WorkerSignal> FSignal = std::make_shared<WorkerSignal>();
  static constexpr int kTagITCacheBlocks = 64;
  std::uint8_t FTagITCache[kTagITCacheBlocks][5] = {};
  // The further operations' own buffers and reply lengths.
  struct ExtraOperations {
    OperationBuffers sleep, read_protection, write_protection, c220_config, c220_read, c220_write,
        c220_security, c220_recover, tagit_poll, tagit_version, tagit_read, tagit_write;
  } FExtraOps;
  // Whether the last TagIT block operation ran its block transaction.
  bool FTagITBlockSent = false;
  int SendCommand(OperationBuffers& op, const std::uint8_t* command, int length,
                  std::uint8_t* reply = nullptr, int reply_capacity = kFrameBufferSize);
  void PutTagITAddress(std::uint8_t* out) const;
};

// Puts TGemplusS001 on the palette page "VovIve".
void RegisterGemplusS001();

}  // namespace corvane::readers

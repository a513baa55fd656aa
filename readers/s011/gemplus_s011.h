// TGemplusS011: the desktop's component for an S011 coupler on a serial port. It wraps
// the coupler protocol and the C240 operations (CouplerCore with the S011 variant),
// reads one page automatically on a scan timer, and keeps its settings in a 20-byte
// file. All use is on the owner's thread; the scan timer fires there too, inside the
// waits of that thread. Every tag operation and the automatic read hold the named
// reader mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/serial/com_port.h"
#include "platform/vcl/component.h"
#include "platform/vcl/timer.h"
#include "readers/coupler/coupler_core.h"
#include "readers/coupler/reader_mutex.h"
#include "readers/coupler/transport.h"

namespace corvane::readers {

// Port index 0..7 = COM1..COM8.
enum TGEMS011COMPorts : std::uint8_t {
  GEMS011Com1 = 0,
  GEMS011Com2 = 1,
  GEMS011Com3 = 2,
  GEMS011Com4 = 3,
  GEMS011Com5 = 4,
  GEMS011Com6 = 5,
  GEMS011Com7 = 6,
  GEMS011Com8 = 7,
};

class TGemplusS011 : public vcl::TComponent {
 public:
  static constexpr int kBaudRate = 19200;
  static constexpr int kConfigRecordSize = 20;

  explicit TGemplusS011(vcl::TComponent* owner = nullptr);
  ~TGemplusS011() override;

  // --- published properties -------------------------------------------------------
  bool Active() const { return FActive; }
  void SetActive(bool value);
  int Error() const { return core_.Error(); }
  std::string ErrorMsg() const { return core_.ErrorMsg(); }
  TGEMS011COMPorts COMPort() const { return FCOMPort; }
  void SetCOMPort(TGEMS011COMPorts value);  // ignored while active
  bool GoodScan() const { return ReadFGoodScan(); }
  bool AutoScanning() const { return FAutoScanning; }
  void SetAutoScanning(bool value);
  int ScanTime() const { return FScanTime; }
  void SetScanTime(int value);  // below 50: ignored
  int ScanBlock() const { return FScanBlock; }
  void SetScanBlock(int value);  // outside 0..7: ignored
  int ScanPage() const { return FScanPage; }
  void SetScanPage(int value);  // outside 0..3: ignored
  // The bytes of the last good automatic read; reading them clears GoodScan.
  std::string TagData() { return ReadFTagData(); }
  int TagType() const { return core_.TagType(); }
  // Every read of the property runs a presence check on the coupler.
  bool TagPresent() { return CheckTagPresent(); }
  std::string CouplerVersion() const { return core_.CouplerVersion(); }

  bool ReadFGoodScan() const { return FGoodScan; }
  std::string ReadFTagData();

  // --- tag operations ---------------------------------------------------------------
  void ReadBlock(int block, std::uint8_t* buffer, int buffer_length) {
    Run([&] { core_.ReadBlock(block, buffer, buffer_length); });
  }
  void ReadBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length) {
    Run([&] { core_.ReadBlockPage(block, page, buffer, buffer_length); });
  }
  void WriteBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length) {
    Run([&] { core_.WriteBlockPage(block, page, buffer, buffer_length); });
  }
  void ReadTagIDs(std::int32_t& first_id, std::int32_t& second_id) {
    Run([&] { core_.ReadTagIDs(first_id, second_id); });
  }
  // clang-format off
  std::int32_t ReadAccessRights() { return Run([&] { return core_.ReadAccessRights(); }); }
  void ClearAccessRights() { Run([&] { core_.ClearAccessRights(); }); }
  void ReadTagStruct(std::uint8_t* buffer, int length, int linear_page) {
    // clang-format on
    Run([&] { core_.ReadTagStruct(buffer, length, linear_page); });
  }
  void WriteTagStruct(const std::uint8_t* buffer, int length, int linear_page) {
    Run([&] { core_.WriteTagStruct(buffer, length, linear_page); });
  }
  // clang-format off
  int ReadInputs() { return Run([&] { return core_.ReadInputs(); }); }
  void TurnRFOn() { Run([&] { core_.TurnRFOn(); }); }
  void TurnRFOff() { Run([&] { core_.TurnRFOff(); }); }
  void SetTagType(std::uint8_t type) { Run([&] { core_.SetTagType(type); }); }
  bool CheckTagPresent() { return Run([&] { return core_.CheckTagPresent(); }); }
  std::string GetVersion() { return Run([&] { return core_.GetVersion(); }); }
  // clang-format on

  // The S011 status texts; any other code gives "Unknown GemplusS011 Error Code: N".
  static std::string GemErrorName(int code);

  // The frame routines with the S011 timings.
  static std::uint16_t CalculateCRC16(int from, int to, const std::uint8_t* bytes) {
    return CouplerCore::CalculateCRC16(from, to, bytes);
  }
  int ReadComString(std::uint8_t* buffer, int& count, int minimum, int timeout_ms) {
    return Run([&] { return core_.ReadComString(buffer, count, minimum, timeout_ms); });
  }
  int WriteCMDReadResponse(const std::uint8_t* command, int length, std::uint8_t* reply, int* reply_length) {
    return Run([&] { return core_.WriteCMDReadResponse(command, length, reply, reply_length); });
  }

  // The scan timer's handler: one automatic page read. A tick that comes while one of
  // the component's operations waits on the line (the timer fires inside the waits of
  // the owner's thread) is skipped, so transactions never nest.
  void OnTimer(vcl::TComponent* Sender);

  // The 20-byte settings file directory + name + ".cfg". 0, or the system's error code
  // (also in Error, with an empty ErrorMsg).
  int StoreConfiguration(const std::string& directory, const std::string& name);
  int RecallConfiguration(const std::string& directory, const std::string& name);

  const std::string& MutexName() const { return FMutex.name(); }
  vcl::TTimer* ScanTimer() const { return FScanTimer; }

 private:
  // Runs an operation with the busy count up (see OnTimer).
  template <class F>
  std::invoke_result_t<F&> Run(F f) {
    struct Busy {
      int& n;
      explicit Busy(int& count) : n(count) { ++n; }
      ~Busy() { --n; }
    } busy(FBusy);
    return f();
  }
  void ScanOnce();
  void Activate();
  void Deactivate();
  int FileFailure(int error);

  ReaderMutex FMutex;  // before core_, which holds a pointer to it
  CouplerCore core_;
  bool FActive = false;
  int FBusy = 0;  // operations of this component under way on the owner's thread
  std::unique_ptr<serial::ComPort> FPort;
  std::unique_ptr<ComPortTransport> FTransport;
  TGEMS011COMPorts FCOMPort = GEMS011Com1;
  bool FGoodScan = false;
  bool FAutoScanning = false;
  int FScanTime = 100;
  int FScanBlock = 0;
  int FScanPage = 0;
  std::string FTagData;
  OperationBuffers FScanOp;           // the automatic read's own buffers and reply length
  vcl::TTimer* FScanTimer = nullptr;  // owned by the component
};

// Puts TGemplusS011 on the palette page "VovIve".
void RegisterGemplusS011();

}  // namespace corvane::readers

// The handheld's reader driver: the S011 coupler on the serial port "COM8:", opened and
// configured through the Windows CE port calls, speaking the coupler protocol of the
// shared core with the handheld profile (one write, a 1000 ms reply window, tag-struct
// walks that try each request ten times). One instance per program, called from the
// program's only thread; no lock.
//
// Every operation follows the reader result convention: Error 0 and ErrorMsg empty
// first, nothing more while inactive, then Error = the outcome and ErrorMsg its wide
// text (communication texts for 0 and below, status texts above).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial/ce_port.h"
#include "readers/coupler/coupler_core.h"

namespace corvane::driver {

class TGemplusS011CE {
 public:
  // The port the driver opens.
  static constexpr const wchar_t* kPortName = L"COM8:";
  static constexpr int kErrorMsgLength = 255;  // characters, besides the terminator

  TGemplusS011CE();
  // Runs Close: a port still open is closed without touching DTR.
  ~TGemplusS011CE();
  TGemplusS011CE(const TGemplusS011CE&) = delete;
  TGemplusS011CE& operator=(const TGemplusS011CE&) = delete;

  // Activation opens and configures the port, raises DTR and turns the RF on;
  // deactivation lowers DTR and closes the port. A call with the state the driver
  // already has only clears Error and ErrorMsg.
  void SetActive(bool active);
  // Closes a port still open (without touching DTR); the destructor runs it.
  void Close();

  // --- tag operations -------------------------------------------------------------
  void ReadTagIDs(std::int32_t& first_id, std::int32_t& second_id);
  bool CheckTagPresent();
  std::int32_t ReadAccessRights();
  void ClearAccessRights();
  // The walks move up to `length` bytes from linear page `linear_page` to the end of the
  // tag, each request tried up to ten times; after the tenth failure Error is 193 and
  // the bytes moved before stay in place.
  void ReadTagStruct(std::uint8_t* buffer, int length, int linear_page);
  void WriteTagStruct(const std::uint8_t* buffer, int length, int linear_page);
  // LED of the coupler (command 0x07): 0 off, 1 searching, 2 failure, 4 tag handled.
  void SetLED(int value);
  // "major.minor", or an empty text when the request failed or the driver is inactive.
  std::wstring GetVersion();

  void ReadBlock(int block, std::uint8_t* buffer, int buffer_length);
  void ReadBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length);
  void WriteBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length);
  int ReadInputs();
  void TurnRFOn();
  void TurnRFOff();
  void SetTagType(std::uint8_t type);

  // --- frame routines (the shared core's) -----------------------------------------
  static std::uint16_t CalculateCRC16(int from, int to, const std::uint8_t* bytes);
  int ReadComString(std::uint8_t* buffer, int& count, int minimum, int timeout_ms);
  int WriteCMDReadResponse(const std::uint8_t* command, int length, std::uint8_t* reply, int* reply_length);

  // --- texts ------------------------------------------------------------------------
  static std::wstring GemErrorName(int code);
  static std::wstring ComErrorName(int code);

  // --- state --------------------------------------------------------------------------
  int Error() const { return error_; }
  const std::wstring& ErrorMsg() const { return error_msg_; }
  bool Active() const { return active_; }
  int TagType() const { return tag_type_; }
  bool TagPresent() const { return tag_present_; }
  // The open port, or INVALID_HANDLE_VALUE.
  HANDLE PortHandle() const { return port_; }

 private:
  bool Activate();
  void Deactivate();
  // Ends a failed activation step: the box, Error = the code captured at the failure,
  // the port closed.
  void FailActivation(const wchar_t* text, DWORD code);
  // Closes the handle; it is released whatever the close reports. False on a failure.
  bool ClosePort();
  void SetError(int code, std::wstring text);
  // Error and ErrorMsg (and the presence state) from the core after one of its operations.
  void TakeResult();

  bool active_ = false;
  int error_ = 0;
  std::wstring error_msg_;
  int tag_type_ = 0;
  bool tag_present_ = false;
  HANDLE port_ = INVALID_HANDLE_VALUE;
  DCB port_settings_{};
  COMMTIMEOUTS timeouts_{};

  std::unique_ptr<corvane::readers::CePortTransport> transport_;
  corvane::readers::CouplerCore core_;
  corvane::readers::OperationBuffers led_;
};

}  // namespace corvane::driver

/*
 * Drives the coupler through the shared core. Activation opens the fixed port for exclusive use,
 * reads and adjusts its line settings and time-outs, raises DTR and empties both buffers. After a
 * settle wait it gives the core a transport over the handle and turns the RF on. The tag, LED,
 * version, block, input, RF and type operations forward to the core, then copy its error, message
 * and presence into the driver's fields through TakeResult, so callers read outcomes from the
 * driver. The frame routines and text lookups pass straight through.
 */
#include "handheld/driver/gemplus_s011ce.h"

#include "handheld/driver/driver_ui.h"
#include "platform/base/clock.h"
#include "platform/text/cp1252.h"
#include "readers/coupler/status_texts.h"

namespace corvane::driver {

namespace {

constexpr DWORD kBaudRate = 19200;
constexpr DWORD kReadIntervalTimeout = MAXDWORD;
// By the Win32 total time-out rule, a read or write may last 10 ms per requested byte plus 1000
// ms; a 10-byte write, for example, is bounded at 1100 ms.
constexpr DWORD kReadTotalMultiplierMs = 10;
constexpr DWORD kReadTotalConstantMs = 1000;
constexpr DWORD kWriteTotalMultiplierMs = 10;
constexpr DWORD kWriteTotalConstantMs = 1000;
// The coupler needs a moment after DTR rises before it takes commands.
constexpr std::uint64_t kSettleMs = 250;

constexpr std::uint8_t kCmdLed = 0x07;
constexpr std::uint8_t kLedOperand = 0x30;

const wchar_t kErrorCaption[] = L"Error";
const wchar_t kSettingsRefusedText[] = L"Unable to configure the serial port";
const wchar_t kTimeoutsRefusedText[] = L"Unable to set the time-out parameters";

// The last error of a call that failed. A failure that left no code still has to read
// as a failure.
DWORD FailureCode() {
  const DWORD code = GetLastError();
  return code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE;
}

}  // namespace

// The core asks this callback for active_ instead of holding a copy, so it follows SetActive
// without being told. Because the callback captures this, a copied driver would read the
// original's state, which the deleted copy operations rule out.
TGemplusS011CE::TGemplusS011CE()
    : core_(
          corvane::readers::HandheldVariant(), [this] { return active_; }, nullptr) {}

TGemplusS011CE::~TGemplusS011CE() { Close(); }

void TGemplusS011CE::SetError(int code, std::wstring text) {
  error_ = code;
  if (text.size() > static_cast<std::size_t>(kErrorMsgLength)) text.resize(kErrorMsgLength);
  error_msg_ = std::move(text);
}

// Runs after each forwarded operation, so Error, ErrorMsg, TagType and TagPresent describe the
// latest one; the core's narrow message is widened here.
void TGemplusS011CE::TakeResult() {
  SetError(core_.Error(), corvane::text::ToWide(core_.ErrorMsg()));
  tag_type_ = core_.TagType();
  tag_present_ = core_.TagPresent();
}

// --- activation ---------------------------------------------------------------------

void TGemplusS011CE::SetActive(bool active) {
  // Activate and Deactivate set Error only when something fails. The exception is a successful
  // activation, which ends in TurnRFOn, whose outcome replaces this cleared state.
  SetError(0, std::wstring());
  if (active == active_) return;
  if (active) Activate();
  else Deactivate();
}

bool TGemplusS011CE::Activate() {
  // Share mode 0 asks for exclusive access, so the open fails while another handle holds the port.
  // A failed open shows no box and takes its text from GemErrorName.
  port_ = CreateFileW(kPortName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port_ == INVALID_HANDLE_VALUE) {
    const int code = static_cast<int>(FailureCode());
    SetError(code, GemErrorName(code));
    return false;
  }

  EscapeCommFunction(port_, CLRIR);

  // Zeroing the struct and setting DCBlength before GetCommState, then changing only the fields
  // below, leaves the rest of the port's current state as it was.
  port_settings_ = DCB{};
  port_settings_.DCBlength = sizeof(DCB);
  GetCommState(port_, &port_settings_);
  port_settings_.BaudRate = kBaudRate;
  port_settings_.fBinary = 1;
  port_settings_.fParity = 1;
  port_settings_.fOutxCtsFlow = 0;
  port_settings_.fOutxDsrFlow = 0;
  port_settings_.fDtrControl = DTR_CONTROL_ENABLE;
  port_settings_.fDsrSensitivity = 0;
  port_settings_.fTXContinueOnXoff = 0;
  port_settings_.fOutX = 0;
  port_settings_.fInX = 0;
  port_settings_.fErrorChar = 0;
  port_settings_.fNull = 0;
  port_settings_.fRtsControl = RTS_CONTROL_DISABLE;
  port_settings_.fAbortOnError = 0;
  port_settings_.ByteSize = 8;
  port_settings_.Parity = NOPARITY;
  port_settings_.StopBits = ONESTOPBIT;
  // The handle is open from here on, so each failure goes through FailActivation, which also
  // closes it.
  if (!SetCommState(port_, &port_settings_)) {
    FailActivation(kSettingsRefusedText, FailureCode());
    return false;
  }

  GetCommTimeouts(port_, &timeouts_);
  timeouts_.ReadIntervalTimeout = kReadIntervalTimeout;
  timeouts_.ReadTotalTimeoutMultiplier = kReadTotalMultiplierMs;
  timeouts_.ReadTotalTimeoutConstant = kReadTotalConstantMs;
  timeouts_.WriteTotalTimeoutMultiplier = kWriteTotalMultiplierMs;
  timeouts_.WriteTotalTimeoutConstant = kWriteTotalConstantMs;
  if (!SetCommTimeouts(port_, &timeouts_)) {
    FailActivation(kTimeoutsRefusedText, FailureCode());
    return false;
  }

  // DTR rises only once the port is configured; the purges then drop whatever was queued in either
  // direction before the settle wait and the first request.
  EscapeCommFunction(port_, SETDTR);
  PurgeComm(port_, PURGE_RXCLEAR);
  PurgeComm(port_, PURGE_TXCLEAR);
  base::SleepMs(kSettleMs);

  // active_ turns true only after the transport is in place, and it must precede TurnRFOn: the
  // core reads it through the constructor's callback and sends nothing while it is false.
  transport_ = std::make_unique<corvane::readers::CePortTransport>(port_);
  core_.SetTransport(transport_.get());
  active_ = true;
  // The driver stays active whatever the coupler answers; the outcome stands in Error.
  TurnRFOn();
  return true;
}

void TGemplusS011CE::FailActivation(const wchar_t* text, DWORD code) {
  // The code is taken before the box: showing it may change the thread's last error.
  DriverMessageBox(text, kErrorCaption, kMessageBoxOk);
  SetError(static_cast<int>(code), std::wstring());
  ClosePort();
}

bool TGemplusS011CE::ClosePort() {
  // The core is detached before the transport is destroyed, so it never keeps a pointer to a freed
  // object.
  core_.SetTransport(nullptr);
  transport_.reset();
  if (port_ == INVALID_HANDLE_VALUE) return true;
  const HANDLE port = port_;
  // The handle is gone after the call whatever it reports; keeping it would leave a
  // port that nothing closes.
  port_ = INVALID_HANDLE_VALUE;
  return CloseHandle(port) != FALSE;
}

void TGemplusS011CE::Deactivate() {
  active_ = false;
  if (port_ == INVALID_HANDLE_VALUE) return;
  EscapeCommFunction(port_, CLRDTR);
  // The port is released even when this fails; Error then holds the system code, or
  // ERROR_GEN_FAILURE if the close set none.
  if (!ClosePort()) SetError(static_cast<int>(FailureCode()), std::wstring());
}

void TGemplusS011CE::Close() {
  // Inactive means no open port: every failed activation step and every deactivation has already
  // closed it.
  if (!active_) return;
  active_ = false;
  if (!ClosePort()) SetError(static_cast<int>(FailureCode()), std::wstring());
}

// --- operations ---------------------------------------------------------------------

void TGemplusS011CE::ReadTagIDs(std::int32_t& first_id, std::int32_t& second_id) {
  core_.ReadTagIDs(first_id, second_id);
  TakeResult();
}

bool TGemplusS011CE::CheckTagPresent() {
  core_.CheckTagPresent();
  TakeResult();
  return tag_present_;
}

std::int32_t TGemplusS011CE::ReadAccessRights() {
  const std::int32_t rights = core_.ReadAccessRights();
  TakeResult();
  return rights;
}

void TGemplusS011CE::ClearAccessRights() {
  core_.ClearAccessRights();
  TakeResult();
}

void TGemplusS011CE::ReadTagStruct(std::uint8_t* buffer, int length, int linear_page) {
  core_.ReadTagStruct(buffer, length, linear_page);
  TakeResult();
}

void TGemplusS011CE::WriteTagStruct(const std::uint8_t* buffer, int length, int linear_page) {
  core_.WriteTagStruct(buffer, length, linear_page);
  TakeResult();
}

void TGemplusS011CE::SetLED(int value) {
  // The frame is the command, a length byte of 2 for the two bytes that follow, the operand and
  // the value. The cast keeps only the low byte, so SetLED(260) sends the same frame as SetLED(4),
  // 07 02 30 04.
  core_.SimpleCommand(led_, {kCmdLed, 2, kLedOperand, static_cast<std::uint8_t>(value)});
  TakeResult();
}

std::wstring TGemplusS011CE::GetVersion() {
  const std::string text = core_.GetVersion();
  TakeResult();
  return corvane::text::ToWide(text);
}

void TGemplusS011CE::ReadBlock(int block, std::uint8_t* buffer, int buffer_length) {
  core_.ReadBlock(block, buffer, buffer_length);
  TakeResult();
}

void TGemplusS011CE::ReadBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length) {
  core_.ReadBlockPage(block, page, buffer, buffer_length);
  TakeResult();
}

void TGemplusS011CE::WriteBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length) {
  core_.WriteBlockPage(block, page, buffer, buffer_length);
  TakeResult();
}

int TGemplusS011CE::ReadInputs() {
  const int inputs = core_.ReadInputs();
  TakeResult();
  return inputs;
}

void TGemplusS011CE::TurnRFOn() {
  core_.TurnRFOn();
  TakeResult();
}

void TGemplusS011CE::TurnRFOff() {
  core_.TurnRFOff();
  TakeResult();
}

void TGemplusS011CE::SetTagType(std::uint8_t type) {
  core_.SetTagType(type);
  TakeResult();
}

// --- frame routines and texts -------------------------------------------------------

std::uint16_t TGemplusS011CE::CalculateCRC16(int from, int to, const std::uint8_t* bytes) {
  return corvane::readers::CouplerCore::CalculateCRC16(from, to, bytes);
}

// Unlike the operations above, these frame routines return the core's result directly and leave
// Error and ErrorMsg untouched.
int TGemplusS011CE::ReadComString(std::uint8_t* buffer, int& count, int minimum, int timeout_ms) {
  return core_.ReadComString(buffer, count, minimum, timeout_ms);
}

int TGemplusS011CE::WriteCMDReadResponse(const std::uint8_t* command, int length, std::uint8_t* reply,
                                         int* reply_length) {
  return core_.WriteCMDReadResponse(command, length, reply, reply_length);
}

std::wstring TGemplusS011CE::GemErrorName(int code) { return corvane::readers::GemErrorNameCE(code); }
std::wstring TGemplusS011CE::ComErrorName(int code) { return corvane::readers::ComErrorNameCE(code); }

}  // namespace corvane::driver

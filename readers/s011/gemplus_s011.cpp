/*
 * Implements the S011 component on top of CouplerCore. Activation opens the serial port, hands a
 * transport to the core, asks for the version and turns RF on; deactivation takes these down in
 * reverse order. The scan timer drives OnTimer, which does one page read inside a
 * CouplerCore::Hold, and FBusy keeps it from nesting inside another operation. Settings are stored
 * as a 20-byte little-endian record in directory + name + ".cfg", and file errors become system
 * codes.
 */
#include "readers/s011/gemplus_s011.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/files.h"
#include "platform/win32/kernel/kernel.h"
#include "readers/coupler/status_texts.h"

namespace corvane::readers {

namespace {

constexpr char kParityNone = 'N';
constexpr int kDataBits = 8, kStopBits = 1;
constexpr int kLineOptions = 3;
// SetScanTime ignores smaller values, so 40 leaves 100 in place.
constexpr int kMinScanTime = 50;
// Read request: command, length, address byte, page count. The address is block * 16 + page, so
// block 2 page 3 gives 0x23.
constexpr std::uint8_t kCmdRead = 0x01, kReadLength = 2, kOnePage = 1;

// Offsets in the settings record.
constexpr int kRecPort = 0, kRecScanTime = 4, kRecScanBlock = 8, kRecScanPage = 12, kRecActive = 16,
              kRecAutoScanning = 18;

// Little-endian, so 250 is stored as FA 00 00 00.
void PutInt32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The cast back gives FF FF FF FF as -1.
std::int32_t GetInt32(const std::uint8_t* p) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t{p[i]} << (8 * i);
  return static_cast<std::int32_t>(u);
}

}  // namespace

TGemplusS011::TGemplusS011(vcl::TComponent* owner)
    : vcl::TComponent(owner),
      core_(
          S011Variant(), [this] { return FActive; }, &FMutex) {
  // The timer is owned by this component and starts in the FAutoScanning state, which is off by
  // default, with FScanTime as its interval.
  FScanTimer = new vcl::TTimer(this);
  FScanTimer->SetEnabled(FAutoScanning);
  FScanTimer->SetInterval(static_cast<unsigned>(FScanTime));
  FScanTimer->SetOnTimer([this](vcl::TComponent* sender) { OnTimer(sender); });
}

TGemplusS011::~TGemplusS011() {
  FScanTimer->SetEnabled(false);
  if (FActive) Deactivate();
  delete FScanTimer;  // leaves the owner's list
  FScanTimer = nullptr;
  // The mutex is closed by its member's destructor.
}

std::string TGemplusS011::GemErrorName(int code) { return readers::GemErrorName(code); }

// --- properties --------------------------------------------------------------------

void TGemplusS011::SetActive(bool value) {
  // Repeating the current value does nothing, so a second SetActive(true) does not reopen the
  // port.
  if (value == FActive) return;
  if (value) Activate();
  else Deactivate();
}

void TGemplusS011::Activate() {
  std::unique_ptr<serial::ComPort> port =
      serial::OpenComPort(FCOMPort, kBaudRate, kParityNone, kDataBits, kStopBits);
  // A port that fails to open leaves FActive false; its negative status and text become Error and
  // ErrorMsg.
  if (port->Status() < 0) {
    core_.SetError(port->Status(), serial::ComResultText(port->Status()));
    return;
  }
  FPort = std::move(port);
  FTransport = std::make_unique<ComPortTransport>(FPort.get());
  core_.SetTransport(FTransport.get());
  // The core's active query returns FActive, so it must be set before the version request goes
  // out.
  FActive = true;
  for (int option = 0; option < kLineOptions; ++option) FPort->SetLineOption(option, 0);
  FPort->Flush();
  FPort->Purge();
  GetVersion();
  if (core_.Error() != 0) {
    Deactivate();  // Error and ErrorMsg keep the version request's outcome
    return;
  }
  TurnRFOn();  // its outcome stands; the component stays active
}

void TGemplusS011::Deactivate() {
  // The core drops its raw transport pointer before the transport and port are destroyed.
  FActive = false;
  core_.SetTransport(nullptr);
  FTransport.reset();
  if (FPort) FPort->Close();
  FPort.reset();
}

void TGemplusS011::SetCOMPort(TGEMS011COMPorts value) {
  // SetCOMPort ignores changes while active, which is why RecallConfiguration applies the port
  // before Active.
  if (!FActive) FCOMPort = value;
}

void TGemplusS011::SetAutoScanning(bool value) {
  FAutoScanning = value;
  FScanTimer->SetEnabled(value);
}

void TGemplusS011::SetScanTime(int value) {
  if (value < kMinScanTime) return;
  FScanTime = value;
  FScanTimer->SetInterval(static_cast<unsigned>(value));
}

void TGemplusS011::SetScanBlock(int value) {
  // Block 0..7 and page 0..3 keep block * 16 + page inside one byte.
  if (value >= 0 && value <= 7) FScanBlock = value;
}

void TGemplusS011::SetScanPage(int value) {
  if (value >= 0 && value <= 3) FScanPage = value;
}

std::string TGemplusS011::ReadFTagData() {
  // GoodScan is a one-shot: reading TagData clears it.
  FGoodScan = false;
  return FTagData;
}

// --- automatic read ----------------------------------------------------------------

void TGemplusS011::OnTimer(vcl::TComponent*) {
  // The timer fires inside the waits of the owner's thread. If FBusy is above zero, an operation
  // is waiting on the line, so the tick is skipped rather than nesting a transaction.
  if (!FActive || FBusy > 0) return;
  CouplerCore::Hold hold(core_);
  Run([&] { ScanOnce(); });
  // Back on only while automatic scanning is wanted (a direct call leaves it off).
  FScanTimer->SetEnabled(FAutoScanning);
}

void TGemplusS011::ScanOnce() {
  // The timer stays off during the read, so the next tick comes one interval after the read ends,
  // including any time-outs.
  FScanTimer->SetEnabled(false);
  const int result = core_.Transact(
      FScanOp, {kCmdRead, kReadLength, static_cast<std::uint8_t>(FScanBlock * 16 + FScanPage), kOnePage});
  if (result == 0) {
    // Success sets the code to 0 but keeps the previous text.
    core_.SetError(0, core_.ErrorMsg());  // the text stays as it was
    FGoodScan = true;
    FTagData.assign(reinterpret_cast<const char*>(FScanOp.reply),
                    static_cast<std::size_t>(FScanOp.reply_length));
  } else {
    // On failure, GoodScan and TagData keep their earlier values.
    core_.SetResult(result);
  }
}

// --- settings file -----------------------------------------------------------------

int TGemplusS011::FileFailure(int error) {
  // The errno is mapped to a system code, for example ENOSPC becomes 112, and ErrorMsg is left
  // empty.
  const DWORD code = SystemErrorFromErrno(error);
  SetLastError(code);
  core_.SetError(static_cast<int>(code), std::string());
  return static_cast<int>(code);
}

int TGemplusS011::StoreConfiguration(const std::string& directory, const std::string& name) {
  const std::string file = directory + name + ".cfg";
  std::uint8_t record[kConfigRecordSize] = {};
  record[kRecPort] = FCOMPort;
  PutInt32(record + kRecScanTime, FScanTime);
  PutInt32(record + kRecScanBlock, FScanBlock);
  PutInt32(record + kRecScanPage, FScanPage);
  record[kRecActive] = FActive ? 1 : 0;
  record[kRecAutoScanning] = FAutoScanning ? 1 : 0;

  // Bytes beyond the record stay as they are.
  std::string data;
  // Reading the existing file keeps bytes past the record, so a 24-byte file keeps its last 4.
  if (base::FileExists(file)) {
    base::FileResult read = base::ReadFile(file, &data);
    if (!read) return FileFailure(read.error);
  }
  if (data.size() < sizeof record) data.resize(sizeof record);
  data.replace(0, sizeof record, reinterpret_cast<const char*>(record), sizeof record);
  // If the atomic write fails, the old file remains.
  base::FileResult written = base::WriteFileAtomic(file, data);
  if (!written) return FileFailure(written.error);
  return 0;
}

int TGemplusS011::RecallConfiguration(const std::string& directory, const std::string& name) {
  const std::string file = directory + name + ".cfg";
  std::string data;
  base::FileResult read = base::ReadFile(file, &data);
  if (!read) return FileFailure(read.error);
  std::uint8_t record[kConfigRecordSize] = {};  // a shorter file gives zeros
  std::memcpy(record, data.data(), std::min(data.size(), sizeof record));
  // A zero ScanTime from a short file is ignored. Active is applied last so the port and scan
  // settings are in place before any activation.
  SetScanTime(GetInt32(record + kRecScanTime));
  SetAutoScanning(record[kRecAutoScanning] != 0);
  SetCOMPort(static_cast<TGEMS011COMPorts>(record[kRecPort]));
  SetScanBlock(GetInt32(record + kRecScanBlock));
  SetScanPage(GetInt32(record + kRecScanPage));
  SetActive(record[kRecActive] != 0);
  return 0;
}

void RegisterGemplusS011() { vcl::RegisterComponents("VovIve", {"TGemplusS011"}); }

}  // namespace corvane::readers

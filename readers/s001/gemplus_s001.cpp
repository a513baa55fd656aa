#include "readers/s001/gemplus_s001.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/base/clock.h"
#include "platform/win32/kernel/kernel.h"
#include "readers/s001/gemplus_s001_testing.h"

namespace corvane::readers {

namespace {

constexpr char kParityNone = 'N';
constexpr int kDataBits = 8, kStopBits = 1;
constexpr int kLineOptions = 3;
constexpr int kControlLineOn = 1;
constexpr std::uint64_t kLineSettleMs = 50;

std::atomic<int> g_fail_next_worker_start{0};

std::string S001ResultText(int code) {
  return code <= 0 ? std::string(serial::ComResultText(code)) : TGemplusS001::GemErrorName(code);
}

}  // namespace

TGemplusS001::TGemplusS001(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner),
      core_(
          S001Variant(S001ResultText), [this] { return FActive.load(); }, &FMutex) {}

TGemplusS001::~TGemplusS001() {
  if (FActive) Deactivate();
  // The mutex is closed by its member's destructor, after the worker has ended.
}

void TGemplusS001TestAccess::FailNextWorkerStart(int error_code) { g_fail_next_worker_start = error_code; }

void TGemplusS001::SetCOMPort(TGEMS001COMPorts value) {
  if (!FActive) FCOMPort = value;
}

void TGemplusS001::SetActive(bool value) {
  if (value == FActive.load()) return;
  if (value) Activate();
  else Deactivate();
}

void TGemplusS001::Activate() {
  FPort =
      serial::OpenComPort(static_cast<std::int8_t>(FCOMPort), BaudRate, kParityNone, kDataBits, kStopBits);
  if (FPort->Status() < 0) {
    core_.SetError(FPort->Status(), serial::ComResultText(FPort->Status()));
    return;
  }
  FTransport = std::make_unique<ComPortTransport>(FPort.get());
  core_.SetTransport(FTransport.get());
  FActive = true;
  for (int option = 0; option < kLineOptions; ++option) FPort->SetLineOption(option, 0);
  FPort->SetControlLine(kControlLineOn);
  base::SleepMs(kLineSettleMs);
  FPort->Flush();
  FPort->Purge();
  GetVersion();
  // The coupler may start with its field off: every tag command would then answer 135.
  if (core_.Error() == 0) TurnRFOn();
  if (core_.Error() != 0) {
    FActive = false;
    ClosePort();
    return;
  }

  FStopThread = false;
  FThreadDone = false;
  try {
    if (int e = g_fail_next_worker_start.exchange(0)) throw std::system_error(e, std::generic_category());
    FThreadHandle = std::thread([this] { ScanWorker(); });
    FThreadId = FThreadHandle.get_id();
  } catch (const std::system_error& e) {
    // Without its worker the component does not count as active.
    FActive = false;
    ClosePort();
    const int code = e.code().value() > 0 ? e.code().value() : static_cast<int>(ERROR_NOT_ENOUGH_MEMORY);
    core_.SetError(code, "The reader's worker thread could not be started: " + e.code().message());
  }
}

void TGemplusS001::Deactivate() {
  FActive = false;  // every operation that starts from now on returns at once
  {
    std::lock_guard<std::mutex> lock(FSignal->m);
    FStopThread = true;
  }
  FSignal->cv.notify_all();
  // The worker ends its current step (a presence check ends within its transaction's
  // time-outs) and then returns; it never touches the port after that.
  if (FThreadHandle.joinable()) FThreadHandle.join();
  FThreadId = std::thread::id();
  ClosePort();
}

void TGemplusS001::ClosePort() {
  core_.SetTransport(nullptr);
  FTransport.reset();
  if (FPort) FPort->Close();
}

// --- worker ------------------------------------------------------------------------

void TGemplusS001::ScanWorker() {
  while (!FStopThread) {
    if (FAutoScanning) CheckTagPresent();
    if (FStopThread) break;
    WorkerSleep(FAutoScanDelay);
  }
  FThreadDone = true;
}

void TGemplusS001::WorkerSleep(int ms) {
  base::Clock& clock = base::SystemClock();
  const std::uint64_t deadline = clock.Now() + static_cast<std::uint64_t>(ms > 0 ? ms : 0);
  std::shared_ptr<WorkerSignal> signal = FSignal;
  // On a virtual clock time moves only when someone moves it: an event at the deadline
  // wakes the worker then.
  base::Clock::EventId wake = 0;
  if (clock.IsVirtual()) {
    wake = clock.Schedule(deadline, [signal] {
      std::lock_guard<std::mutex> lock(signal->m);
      signal->cv.notify_all();
    });
  }
  {
    std::unique_lock<std::mutex> lock(signal->m);
    for (;;) {
      if (FStopThread) break;
      const std::uint64_t now = clock.Now();
      if (now >= deadline) break;
      if (clock.IsVirtual()) signal->cv.wait(lock);
      else signal->cv.wait_for(lock, std::chrono::milliseconds(deadline - now));
    }
  }
  if (wake) clock.Cancel(wake);
}

// --- operations --------------------------------------------------------------------

std::string TGemplusS001::GetVersion() { return core_.GetVersion(); }

void TGemplusS001::SetTagType(std::uint8_t type) {
  core_.SetTagPresent(false);  // also while inactive; the latch stays
  core_.SetTagType(type);
}

bool TGemplusS001::CheckTagPresent() {
  if (!FActive) {
    core_.CheckTagPresent();  // clears Error, ErrorMsg, TagType and TagPresent
    FTagPresentLatch = false;
    return false;
  }
  // The latch is set under the same hold as the check it follows, so a check of the
  // other thread cannot come between them (the mutex is re-entrant for its owner).
  const bool held = FMutex.Acquire();
  const bool present = core_.CheckTagPresent();
  FTagPresentLatch = present;
  if (held) FMutex.Release();
  return present;
}

void TGemplusS001::C240_ReadBlock(int block, std::uint8_t* buffer, int buffer_length) {
  core_.ReadBlock(block, buffer, buffer_length);
}

void TGemplusS001::C240_ReadBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length) {
  core_.ReadBlockPage(block, page, buffer, buffer_length);
}

void TGemplusS001::C240_WriteBlockPage(int block, int page, std::uint8_t* buffer, int buffer_length) {
  core_.WriteBlockPage(block, page, buffer, buffer_length);
}

void TGemplusS001::C210_C240_ReadTagIDs(std::int32_t& first_id, std::int32_t& second_id) {
  core_.ReadTagIDs(first_id, second_id);
}

int TGemplusS001::C240_ReadAccessRights() { return core_.ReadAccessRights(); }

void TGemplusS001::C240_ClearAccessRights() { core_.ClearAccessRights(); }

void TGemplusS001::C240_ReadTagStruct(std::uint8_t* buffer, int length, int linear_page) {
  core_.ReadTagStruct(buffer, length, linear_page);
}

void TGemplusS001::C240_WriteTagStruct(const std::uint8_t* buffer, int length, int linear_page) {
  core_.WriteTagStruct(buffer, length, linear_page);
}

// --- configuration file ------------------------------------------------------------

int TGemplusS001::FileFailure() {
  const DWORD code = SystemErrorFromErrno(errno);
  if (FFileHandle >= 0) ::close(FFileHandle);
  FFileHandle = -1;
  SetLastError(code);
  core_.SetError(static_cast<int>(code), std::string());
  return static_cast<int>(code);
}

int TGemplusS001::StoreConfiguration(const std::string& path, const std::string& name) {
  const std::string file = path + name + ".cfg";
  if (::access(file.c_str(), F_OK) != 0) {
    FFileHandle = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (FFileHandle < 0 && errno != EEXIST) return FileFailure();
    if (FFileHandle >= 0) ::close(FFileHandle);
    FFileHandle = -1;
  }
  FFileHandle = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (FFileHandle < 0) return FileFailure();
  const std::uint8_t byte = FCOMPort;
  if (::pwrite(FFileHandle, &byte, 1, 0) != 1) return FileFailure();
  if (::close(FFileHandle) != 0) {
    FFileHandle = -1;
    return FileFailure();
  }
  FFileHandle = -1;
  return 0;
}

int TGemplusS001::RecallConfiguration(const std::string& path, const std::string& name) {
  const std::string file = path + name + ".cfg";
  FFileHandle = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (FFileHandle < 0) return FileFailure();
  std::uint8_t byte = 0;  // an empty file gives 0
  if (::pread(FFileHandle, &byte, 1, 0) < 0) return FileFailure();
  ::close(FFileHandle);
  FFileHandle = -1;
  SetCOMPort(static_cast<TGEMS001COMPorts>(byte));
  return 0;
}

void RegisterGemplusS001() { vcl::RegisterComponents("VovIve", {"TGemplusS001"}); }

}  // namespace corvane::readers

// TGemplusL200 as a component: construction, activation, the port index and its
// settings file.
#include "readers/l200/gemplus_l200.h"

#include <cerrno>

#include "components/bit/bit.h"
#include "platform/base/files.h"
#include "platform/base/random.h"
#include "platform/win32/kernel/kernel.h"

namespace corvane::readers {

namespace {
constexpr int kMutexNameRange = 1000000;
}

TGemplusL200::TGemplusL200(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
  // The k-th reader component of every process gets the same name, so two copies of the
  // program exclude each other's reader operations.
  FMutexName = std::to_string(base::NextRandom() % kMutexNameRange);
  FMutex = CreateMutexA(nullptr, FALSE, FMutexName.c_str());
}

TGemplusL200::~TGemplusL200() {
  if (FMutex) {
    CloseHandle(FMutex);
    FMutex = nullptr;
  }
  if (FActive) SetActive(false);
}

void TGemplusL200::SetActive(bool value) {
  if (value == FActive) return;
  if (!value) {
    FActive = false;
    if (FPort) FPort->Close();
    return;
  }
  FPort = serial::OpenComPort(static_cast<std::int8_t>(FCOMPort), BaudRate, 'N', 8, 1);
  if (FPort->Status() < 0) {
    Fail(FPort->Status());
    return;
  }
  FActive = true;
  for (int option = 0; option < 3; ++option) FPort->SetLineOption(option, 0);
  FPort->Flush();
  FPort->Purge();
  GetVersion();
  if (FError != 0) {
    FActive = false;
    FPort->Close();
  }
}

void TGemplusL200::SetCOMPort(TGEML200COMPorts port) {
  if (!FActive) FCOMPort = port;
}

int TGemplusL200::FileFailure(int error) {
  // The system's code for the failure, as the other reader components report theirs.
  const DWORD code = SystemErrorFromErrno(error != 0 ? error : EIO);
  SetLastError(code);
  FError = static_cast<int>(code);
  FErrorMsg.clear();
  return FError;
}

int TGemplusL200::StoreConfiguration(const std::string& path, const std::string& name) {
  const std::string file = path + name + ".cfg";
  // Only the first byte is ours; the rest of a longer file is kept.
  std::string data;
  base::FileResult r = base::ReadFile(file, &data);
  if (!r && r.error != ENOENT) return FileFailure(r.error);
  if (data.empty()) data.resize(1);
  data[0] = static_cast<char>(FCOMPort);
  r = base::WriteFileAtomic(file, data);
  if (!r) return FileFailure(r.error);
  return 0;
}

int TGemplusL200::RecallConfiguration(const std::string& path, const std::string& name) {
  std::string data;
  base::FileResult r = base::ReadFile(path + name + ".cfg", &data);
  if (!r) return FileFailure(r.error);
  SetCOMPort(static_cast<TGEML200COMPorts>(data.empty() ? 0 : static_cast<std::uint8_t>(data[0])));
  return 0;
}

int TGemplusL200::BITTest(int value, int bit) const {
  return (value >> components::NormalizeBitNumber(bit)) & 1;
}

void RegisterGemplusL200() { vcl::RegisterComponents("VovIve", {"TGemplusL200"}); }

}  // namespace corvane::readers

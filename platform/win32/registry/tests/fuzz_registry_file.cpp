// Feeds arbitrary bytes as the registry file of HKEY_LOCAL_MACHINE and checks what the
// programs rely on: a file either loads or is reported as damaged, and a damaged file is
// never replaced by a write; a value of any bytes under any name reads back as stored; a
// tree that loaded is written in a form that loads and writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/testing/fuzz_files.h"
#include "platform/testmain/fuzz_scratch.h"
#include "platform/win32/registry/registry.h"

namespace {

std::string g_file;

// Sets a value at the root key and deletes it again: the file is then the loaded tree as
// the registry writes it.
void SetAndDelete(const wchar_t* name, DWORD type, std::string_view bytes) {
  const auto* p = reinterpret_cast<const BYTE*>(bytes.data());
  if (RegSetValueEx(HKEY_LOCAL_MACHINE, name, 0, type, p, static_cast<DWORD>(bytes.size())) != ERROR_SUCCESS)
    std::abort();
  DWORD got_type = 0, size = 0;
  if (RegQueryValueEx(HKEY_LOCAL_MACHINE, name, nullptr, &got_type, nullptr, &size) != ERROR_SUCCESS)
    std::abort();
  if (got_type != type || size != bytes.size()) std::abort();
  std::string back(size, '\0');
  if (RegQueryValueEx(HKEY_LOCAL_MACHINE, name, nullptr, &got_type, reinterpret_cast<BYTE*>(back.data()),
                      &size) != ERROR_SUCCESS)
    std::abort();
  if (back != bytes) std::abort();
  if (RegDeleteValue(HKEY_LOCAL_MACHINE, name) != ERROR_SUCCESS) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string kDir = corvane::testing::FuzzScratchFolder("fuzz_registry_file");
  corvane::base::SetDeviceRoot(kDir);
  g_file = corvane::win32::RegistryFilePath(HKEY_LOCAL_MACHINE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  corvane::testing::WriteFileOrAbort(g_file, input);

  HKEY key = nullptr;
  const LONG opened = RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"", 0, KEY_READ, &key);
  if (opened == ERROR_REGISTRY_CORRUPT) {
    // Every call reports the damage, and the file stays as it was.
    HKEY created = nullptr;
    const BYTE one = 1;
    if (RegSetValueEx(HKEY_LOCAL_MACHINE, L"x", 0, REG_BINARY, &one, 1) != ERROR_REGISTRY_CORRUPT)
      std::abort();
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"A\\B", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                       nullptr, &created, nullptr) != ERROR_REGISTRY_CORRUPT)
      std::abort();
    if (RegDeleteValue(HKEY_LOCAL_MACHINE, L"x") != ERROR_REGISTRY_CORRUPT) std::abort();
    if (corvane::testing::ReadFileOrAbort(g_file) != input) std::abort();
    return 0;
  }
  if (opened != ERROR_SUCCESS || RegCloseKey(key) != ERROR_SUCCESS) std::abort();

  // The input itself as a value, under a name with a line break, a space and a character
  // beyond 16 bits: the line format must keep all of them.
  const wchar_t name[] = {L'n', L'\n', L' ', static_cast<wchar_t>(0x1F600), L'\r', 0};
  SetAndDelete(name, REG_BINARY, input);
  const std::string written = corvane::testing::ReadFileOrAbort(g_file);
  SetAndDelete(name, 0xFFFFFFFFu, std::string_view("\0\n", 2));
  if (corvane::testing::ReadFileOrAbort(g_file) != written) std::abort();

  // A nested key made below the loaded tree opens again, in any case of its name.
  HKEY created = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Fuzz\\Deeper\\", 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &created, &disposition) != ERROR_SUCCESS)
    std::abort();
  if (RegCloseKey(created) != ERROR_SUCCESS) std::abort();
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"fUZZ\\dEEPER", 0, KEY_READ, &key) != ERROR_SUCCESS) std::abort();
  if (RegCloseKey(key) != ERROR_SUCCESS) std::abort();
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"FUZZ", 0, KEY_READ, &key) != ERROR_SUCCESS) std::abort();
  if (RegCloseKey(key) != ERROR_SUCCESS) std::abort();
  return 0;
}

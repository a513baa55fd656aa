// Feeds arbitrary bytes as the settings file and checks: every setting reads without
// fault; a setting stored reads back as stored, leaves another setting as it was, and a
// second store of it changes nothing. Input: the file's bytes, then optionally a NUL and
// "key|value" for the store (the defaults name a setting that the seeds hold).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/base/testing/fuzz_files.h"
#include "platform/testmain/fuzz_scratch.h"

using namespace corvane::base;

namespace {

std::string g_file;

// A key or value that a settings line keeps as given: one line, no blanks around it; a
// key also without '=', not a comment, and not one that the environment overrides.
bool Storable(const std::string& s, bool key) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  if (s.find('\n') != std::string::npos || s.find('\0') != std::string::npos) return false;
  if (!s.empty() && (blank(s.front()) || blank(s.back()))) return false;
  if (!key) return true;
  if (s.empty() || s[0] == '#' || s.find('=') != std::string::npos) return false;
  std::string env = "CORVANE_";
  for (char c : s) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::getenv(env.c_str()) == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string kDir = corvane::testing::FuzzScratchFolder("fuzz_settings_file");
  g_file = kDir + "/settings.conf";
  ::setenv("CORVANE_SETTINGS", g_file.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.rfind('\0');
  const std::string file = nul == std::string::npos ? input : input.substr(0, nul);
  std::string key = "db_server", value = "db.local";
  if (nul != std::string::npos) {
    const std::string names = input.substr(nul + 1);
    const std::size_t bar = names.find('|');
    key = names.substr(0, bar);
    value = bar == std::string::npos ? "" : names.substr(bar + 1);
  }
  const std::string other = key + "2";

  corvane::testing::WriteFileOrAbort(g_file, file);
  (void)GetSetting(key);
  (void)GetSetting("device_root");
  if (!Storable(key, true) || !Storable(value, false)) return 0;
  const std::optional<std::string> other_before = GetSetting(other);

  if (!StoreSetting(key, value)) std::abort();
  if (GetSetting(key) != value) std::abort();
  if (GetSetting(other) != other_before) std::abort();
  const std::string once = corvane::testing::ReadFileOrAbort(g_file);
  if (!StoreSetting(key, value) || corvane::testing::ReadFileOrAbort(g_file) != once) std::abort();
  return 0;
}

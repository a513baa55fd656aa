// Feeds arbitrary bytes as an INI file to TIniFile and checks: reading never fails; a
// write that is refused leaves the file as it was; a write that is stored reads back, from
// the object and from the file read anew, and leaves another key of the section as it
// was. Input: the file's bytes, then optionally a NUL and "section|key|value" for the
// write (the defaults name a section that the seeds hold).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/files.h"
#include "platform/base/testing/fuzz_files.h"
#include "platform/testmain/fuzz_scratch.h"
#include "platform/vcl/inifile.h"

using corvane::vcl::EIniFileException;
using corvane::vcl::TIniFile;

namespace {

std::string g_file;

std::string Part(const std::string& s, std::size_t* pos, const char* fallback) {
  if (*pos > s.size()) return fallback;
  const std::size_t bar = s.find('|', *pos);
  std::string part = s.substr(*pos, bar == std::string::npos ? std::string::npos : bar - *pos);
  *pos = bar == std::string::npos ? s.size() + 1 : bar + 1;
  return part;
}

// A value the file keeps as given: values are read trimmed and without one pair of quotes.
bool Plain(const std::string& v) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  if (v.empty()) return true;
  if (space(v.front()) || space(v.back())) return false;
  return !(v.size() >= 2 && v.front() == '"' && v.back() == '"');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string kDir = corvane::testing::FuzzScratchFolder("fuzz_ini_file");
  g_file = kDir + "/Fuzz.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.rfind('\0');
  const std::string file = nul == std::string::npos ? input : input.substr(0, nul);
  const std::string names = nul == std::string::npos ? "" : input.substr(nul + 1);
  std::size_t pos = nul == std::string::npos ? names.size() + 1 : 0;
  const std::string section = Part(names, &pos, "Settings");
  const std::string ident = Part(names, &pos, "Port");
  const std::string value = Part(names, &pos, "COM1");
  const std::string other = ident + "2";

  corvane::testing::WriteFileOrAbort(g_file, file);
  TIniFile ini(g_file);
  (void)ini.ReadInteger(section, ident, 0);
  const std::string other_before = ini.ReadString(section, other, "\n");

  try {
    ini.WriteString(section, ident, value);
  } catch (const EIniFileException&) {
    if (corvane::testing::ReadFileOrAbort(g_file) != file) std::abort();
    return 0;
  }
  if (Plain(value)) {
    if (ini.ReadString(section, ident, "\n") != value) std::abort();
    if (TIniFile(g_file).ReadString(section, ident, "\n") != value) std::abort();
  }
  if (TIniFile(g_file).ReadString(section, other, "\n") != other_before) std::abort();

  // A second write of the same value changes nothing.
  const std::string once = corvane::testing::ReadFileOrAbort(g_file);
  ini.WriteString(section, ident, value);
  if (corvane::testing::ReadFileOrAbort(g_file) != once) std::abort();
  return 0;
}

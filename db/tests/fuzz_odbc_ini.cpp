// Feeds arbitrary bytes as an odbc.ini text to the section reader and the section
// replacement, and checks: a text that holds the section twice is refused; otherwise the
// new section reads back as written, a second replacement changes nothing, and another
// section keeps its keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/setup/odbc_ini.h"

using corvane::db::ReplaceSection;
using corvane::db::SectionKeys;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string name = "CorvaneDB";
  const std::string other = "ODBC Data Sources";
  const std::string block = "[CorvaneDB]\nDriver=SQLite3\nDatabase=/tmp/x.db\n";

  std::string error;
  const auto before = SectionKeys(text, name, &error);
  const auto other_before = SectionKeys(text, other, &error);
  error.clear();
  std::string out;
  if (!ReplaceSection(text, name, block, &out, &error)) {
    if (error.empty() || !before) std::abort();
    return 0;
  }
  error.clear();
  const auto keys = SectionKeys(out, name, &error);
  if (!error.empty() || !keys) std::abort();
  const std::map<std::string, std::string> wanted = {{"driver", "SQLite3"}, {"database", "/tmp/x.db"}};
  if (*keys != wanted) std::abort();
  if (SectionKeys(out, other, &error) != other_before) std::abort();
  std::string again;
  if (!ReplaceSection(out, name, block, &again, &error) || again != out) std::abort();
  return 0;
}

#include "platform/text/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/testmain/test_env.h"

namespace corvane::text {
namespace {

// A folder holding these names, each an empty file.
std::string FolderWith(const std::string& name, const std::vector<std::string>& entries) {
  const std::string folder = testing::TestTempDir() + "/" + name;
  ::mkdir(folder.c_str(), 0755);
  for (const std::string& e : entries) std::ofstream(folder + "/" + e) << "";
  return folder;
}

// The choice among names that differ only in case never depends on the order the folder
// lists them in: the name as written, else the smallest by its bytes.
TEST(FileNames, FindsTheEntryAFolderHoldsWhateverTheCaseAndAlwaysTheSameOne) {
  const std::string twins = FolderWith("twins", {"setup", "SETUP", "Setup", "other"});
  const std::string single = FolderWith("single", {"Program Files", "caf\xC3\xA9", "caf\xE9", "a.b"});
  struct Case {
    std::string folder;
    std::wstring name;
    std::string found;
  } cases[] = {
      {twins, L"setup", "setup"},
      {twins, L"Setup", "Setup"},
      {twins, L"sEtUp", "SETUP"},
      {twins, L"SETUP", "SETUP"},
      {twins, L"OTHER", "other"},
      {twins, L"setu", ""},
      {twins, L"", ""},
      {twins, L".", ""},
      {twins, L"..", ""},
      {single, L"PROGRAM FILES", "Program Files"},
      {single, L"CAF\u00C9", "caf\xC3\xA9"},
      // A byte that is no UTF-8 is a name of its own: never folded into a letter.
      {single, FromFsBytes("CAF\xC9"), ""},
      {single, FromFsBytes("caf\xE9"), "caf\xE9"},
      {single, L"A.B", "a.b"},
      {single, L"A?B", ""},
      {testing::TestTempDir() + "/no-such-folder", L"x", ""},
      {single + "/a.b", L"x", ""},  // a file, not a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToFsBytes(c.name));
    EXPECT_EQ(FindNameIgnoringCase(c.folder, c.name), c.found);
  }
}

}  // namespace
}  // namespace corvane::text

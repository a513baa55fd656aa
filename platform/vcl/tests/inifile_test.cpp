/*
 * Tests of the ini file class on real files in the test temp directory: reading typed values with
 * defaults, in-place writes that keep comments and other sections, names matched regardless of
 * case and surrounding blanks, creating a file on first write, and failures that raise
 * EIniFileException. Each test first writes its file with WriteFileAtomic, then builds a TIniFile
 * on the path and checks the returned values or the exact bytes read back. A ScopedFileFaultHook
 * makes one chosen file step fail for as long as it is in scope.
 */
#include "platform/vcl/inifile.h"
#include "platform/base/testing/file_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/files.h"
#include "platform/testmain/test_env.h"

using corvane::vcl::EIniFileException;
using corvane::vcl::TIniFile;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  // All tests share the temp directory, so each test uses a file name of its own.
  std::string Path(const std::string& name) { return corvane::testing::TestTempDir() + "/" + name; }
  std::string Read(const std::string& path) {
    std::string data;
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value; a failed read is recorded and the comparison that follows fails as well.
    EXPECT_TRUE(corvane::base::ReadFile(path, &data));
    return data;
  }
};

TEST_F(IniFileTest, ReadsValuesAndDefaults) {
  const std::string path = Path("read.ini");
  // clang-format off
  ASSERT_TRUE(corvane::base::WriteFileAtomic(path,
      "; counts kept by hand\r\n"
      "[Reject Counts]\r\n"
      "Reject01=5\r\n"
      "  reject02 =  -3  \r\n"
      "Reject03=0x10\r\n"
      "Reject04=$FF\r\n"
      "Reject05=12abc\r\n"
      "Reject06=2147483648\r\n"
      "Reject07=-2147483648\r\n"
      "Reject08=\r\n"
      "[reject descriptions]\r\n"
      "Reject01=Scratched paint\r\n"
      "Reject02=\"  Loose bolt \"\r\n"
      "[Reject Counts]\r\n"
      "Reject09=9\r\n"));
  // clang-format on
  TIniFile ini(path);
  // clang-format off
  struct Case {
    // Traced from the file above: "0x10" reads as 16 and "$FF" as 255; trailing text ("12abc"), a
    // value one past the int range, and an empty value all give the default. Reject09, under the
    // repeated [Reject Counts] header, also gives the default. The minimum is written as
    // -2147483647 - 1 because 2147483648 is not an int literal.
    const char* key;
    int value;
  } ints[] = {{"Reject01", 5}, {"REJECT02", -3}, {"Reject03", 16}, {"Reject04", 255},
              {"Reject05", -1}, {"Reject06", -1}, {"Reject07", -2147483647 - 1},
              {"Reject08", -1}, {"Reject09", -1}, {"Reject99", -1}};
  // clang-format on
  for (const Case& c : ints) EXPECT_EQ(ini.ReadInteger("Reject Counts", c.key, -1), c.value) << c.key;
  // The file spells this section in lower case, so section names match regardless of case.
  EXPECT_EQ(ini.ReadString("Reject Descriptions", "Reject01", "Unknown"), "Scratched paint");
  // The quotes are removed and the blanks inside them are kept.
  EXPECT_EQ(ini.ReadString("Reject Descriptions", "Reject02", "Unknown"), "  Loose bolt ");
  EXPECT_EQ(ini.ReadString("Reject Descriptions", "Reject03", "Unknown"), "Unknown");
  EXPECT_EQ(ini.ReadString("No Section", "Reject01", "Unknown"), "Unknown");
  EXPECT_EQ(TIniFile(Path("missing.ini")).ReadInteger("Reject Counts", "Reject01", 0), 0);
}

TEST_F(IniFileTest, WritesInPlaceAndKeepsOtherLines) {
  const std::string path = Path("write.ini");
  ASSERT_TRUE(corvane::base::WriteFileAtomic(path,
                                             "[Reject Counts]\n"
                                             "; edited by hand\n"
                                             "reject01=5\n"
                                             "\n"
                                             "[Reject Descriptions]\n"
                                             "Reject01=Scratched paint\n"));
  TIniFile ini(path);
  // The existing line keeps its own spelling, "reject01", and only its value changes.
  ini.WriteInteger("Reject Counts", "Reject01", 6);
  // A new key goes after the section's last entry, before the blank line, and a new section goes
  // at the end. Lines use the file's own "\n".
  ini.WriteInteger("Reject Counts", "Reject07", 1);
  ini.WriteString("Other", "Name", "x y");
  EXPECT_EQ(Read(path),
            "[Reject Counts]\n"
            "; edited by hand\n"
            "reject01=6\n"
            "Reject07=1\n"
            "\n"
            "[Reject Descriptions]\n"
            "Reject01=Scratched paint\n"
            "[Other]\n"
            "Name=x y\n");
  // A fresh object reads the written value back from disk.
  EXPECT_EQ(TIniFile(path).ReadInteger("Reject Counts", "Reject07", 0), 1);
}

// Names with blanks around them: the file's names are read trimmed, so the names asked
// for are trimmed too, a new line holds them trimmed, and a second write replaces the
// first instead of adding a copy.
TEST_F(IniFileTest, NamesWithBlanksAroundThemAreFoundAgain) {
  const std::string path = Path("blanks.ini");
  ASSERT_TRUE(corvane::base::WriteFileAtomic(path, "[ Reject Counts ]\nReject01 = 5\n"));
  TIniFile ini(path);
  // The section name has a trailing blank and the key has different case and a leading blank, yet
  // both still match.
  EXPECT_EQ(ini.ReadInteger("Reject Counts ", " reject01", 0), 5);
  ini.WriteString("Other ", " Name\t", "a");
  ini.WriteString("Other ", " Name\t", "b");
  ini.WriteInteger(" Reject Counts", "Reject01 ", 6);
  ini.WriteInteger("Reject Counts", " Reject02 ", 1);
  // The existing header keeps its blanks as written, and the two writes of Name leave one line.
  EXPECT_EQ(Read(path), "[ Reject Counts ]\nReject01=6\nReject02=1\n[Other]\nName=b\n");
  EXPECT_EQ(TIniFile(path).ReadString("Other", "Name", ""), "b");
}

TEST_F(IniFileTest, FirstWriteCreatesTheFile) {
  const std::string path = Path("new/created.ini");
  TIniFile ini(path);
  ini.WriteInteger("Reject Counts", "Reject07", 1);
  // The missing "new" directory is made, and a new file gets "\r\n" line endings.
  EXPECT_EQ(Read(path), "[Reject Counts]\r\nReject07=1\r\n");
}

TEST_F(IniFileTest, FailuresAreReportedAndLoseNothing) {
  const std::string path = Path("fail.ini");
  ASSERT_TRUE(corvane::base::WriteFileAtomic(path, "[A]\r\nK=1\r\n"));
  TIniFile ini(path);
  {
    // Only the rename step fails, with EACCES; every other step returns 0 and goes through.
    const corvane::testing::ScopedFileFaultHook faults([](corvane::base::FileStep step, const std::string&) {
      return step == corvane::base::FileStep::kRename ? EACCES : 0;
    });
    EXPECT_THROW(ini.WriteInteger("A", "K", 2), EIniFileException);
  }
  EXPECT_EQ(Read(path), "[A]\r\nK=1\r\n");
  // The object reads from the file, not from the value of the failed write.
  EXPECT_EQ(ini.ReadInteger("A", "K", 0), 1);  // the failed write is not kept either

  // Line breaks, '=' in a key or ']' in a section would change other entries.
  for (auto [section, key, value] : {std::tuple{"A", "K", "1\r\nInjected=1"}, std::tuple{"A", "K=J", "1"},
                                     std::tuple{"A]\n[B", "K", "1"}, std::tuple{"A", "", "1"}}) {
    // An empty key is refused as well.
    EXPECT_THROW(ini.WriteString(section, key, value), EIniFileException) << key;
  }
  EXPECT_EQ(Read(path), "[A]\r\nK=1\r\n");

  // A file that is there but cannot be read.
  const corvane::testing::ScopedFileFaultHook faults([](corvane::base::FileStep step, const std::string&) {
    return step == corvane::base::FileStep::kRead ? EIO : 0;
  });
  // The constructor reads the file, so a read failure raises from construction itself.
  EXPECT_THROW(TIniFile{path}, EIniFileException);
}

}  // namespace

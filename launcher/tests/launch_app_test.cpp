#include "launcher/launch_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/testmain/test_env.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shellexec/shellexec.h"

namespace {

// Records the record LaunchApp hands to the shell (bytes and file text) and every
// program the shell would start.
class LaunchAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::base::SetDeviceRoot(corvane::testing::TestTempDir() + "/launchroot");
    corvane::win32::SetShellExecuteObserver([this](const SHELLEXECUTEINFO& info) {
      std::memcpy(&record_, &info, sizeof info);
      file_ = info.lpFile ? std::wstring(info.lpFile) : L"(null)";
    });
    corvane::win32::SetSpawner([this](const corvane::win32::SpawnRequest& r) {
      started_.push_back(r.argv);
      return 0;
    });
  }
  void TearDown() override {
    corvane::win32::SetShellExecuteObserver({});
    corvane::win32::SetSpawner({});
  }

  SHELLEXECUTEINFO record_{};
  std::wstring file_;
  std::vector<std::vector<std::string>> started_;
};

TEST_F(LaunchAppTest, FillsOnlySizeAndFile) {
  const std::string program = corvane::base::MapDevicePath("\\Windows\\Calc");
  ASSERT_TRUE(corvane::base::WriteFileAtomic(program, "#!/bin/sh\n"));
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

  EXPECT_NE(LaunchApp(L"\\Windows\\Calc"), FALSE);
  EXPECT_EQ(record_.cbSize, sizeof(SHELLEXECUTEINFO));
  EXPECT_EQ(file_, L"\\Windows\\Calc");
  // Everything but size and file is zero (field by field: the padding between them may hold anything).
  const SHELLEXECUTEINFO& r = record_;
  EXPECT_EQ(r.fMask, 0u);
  EXPECT_EQ(r.hwnd, nullptr);
  EXPECT_EQ(r.lpVerb, nullptr);
  EXPECT_EQ(r.lpParameters, nullptr);
  EXPECT_EQ(r.lpDirectory, nullptr);
  EXPECT_EQ(r.nShow, 0);
  EXPECT_EQ(r.hInstApp, nullptr);
  EXPECT_EQ(r.lpIDList, nullptr);
  EXPECT_EQ(r.lpClass, nullptr);
  EXPECT_EQ(r.hkeyClass, nullptr);
  EXPECT_EQ(r.dwHotKey, 0u);
  EXPECT_EQ(r.hIcon, nullptr);
  EXPECT_EQ(r.hProcess, nullptr);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], std::vector<std::string>{program});
}

// 255 characters pass whole; a longer path is refused: cut short it would name another
// file (here: a program that exists).
TEST_F(LaunchAppTest, PassesAtMost255CharactersAndRefusesLongerPaths) {
  const std::wstring p255 = L"\\" + std::wstring(254, L'a');
  const std::string cut = corvane::base::MapDevicePath(std::string(p255.begin(), p255.end()));
  ASSERT_TRUE(corvane::base::MakeDirs(corvane::base::DeviceRoot()));
  std::ofstream(cut) << "#!/bin/sh\n";  // a name too long for a temporary name beside it
  ASSERT_EQ(::chmod(cut.c_str(), 0755), 0);
  struct Case {
    std::wstring path;
    BOOL result;
    DWORD error;
    std::wstring file;  // what reaches the shell
  } cases[] = {
      {p255, TRUE, ERROR_SUCCESS, p255},
      {std::wstring(254, L'b'), FALSE, ERROR_FILE_NOT_FOUND, std::wstring(254, L'b')},
      {p255 + L"X", FALSE, ERROR_FILENAME_EXCED_RANGE, L""},
      {p255 + std::wstring(1000, L'Y'), FALSE, ERROR_FILENAME_EXCED_RANGE, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    file_.clear();
    started_.clear();
    EXPECT_EQ(LaunchApp(c.path.c_str()) != FALSE, c.result != FALSE);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(file_, c.file);
    EXPECT_EQ(started_.size(), c.result ? 1u : 0u);
  }
}

// The handheld's file system ignores case: a program or document is found whatever the case
// of its path's letters. Where a folder holds names that differ only in case, the one written
// exactly wins, else the smallest by its bytes ("SETUP" before "Setup" before "setup").
TEST_F(LaunchAppTest, FindsFilesWhateverTheCaseOfTheirLetters) {
  auto program = [](const std::string& device_path) {
    const std::string path = corvane::base::MapDevicePath(device_path);
    EXPECT_TRUE(corvane::base::WriteFileAtomic(path, "#!/bin/sh\n"));
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
  };
  const std::string tool = program("\\Program Files\\Tool");
  const std::string notes = corvane::base::MapDevicePath("\\Program Files\\Notes.txt");
  ASSERT_TRUE(corvane::base::WriteFileAtomic(notes, "notes\n"));
  const std::string upper = program("\\Twins\\SETUP"), mixed = program("\\Twins\\Setup");
  program("\\Twins\\setup");
  const std::string in_upper = program("\\Twins\\BIN\\Go");
  program("\\Twins\\bin\\Other");
  const std::string accent = program("\\Caf\xC3\xA9\\Tool");  // "Café"
  struct Case {
    LPCWSTR path;
    std::vector<std::string> started;  // empty: nothing found
  } cases[] = {
      {L"\\Program Files\\Tool", {tool}},
      {L"\\PROGRAM FILES\\TOOL", {tool}},
      {L"\\program files\\tOOL", {tool}},
      {L"/pRoGrAm fIlEs//TOOL", {tool}},
      {L"\\PROGRAM FILES\\NOTES.TXT", {"xdg-open", notes}},
      {L"\\PROGRAM FILES\\TOOLS", {}},
      {L"\\PROGRAM FILES\\TOOL\\X", {}},
      {L"\\Twins\\Setup", {mixed}},
      {L"\\Twins\\sEtUp", {upper}},
      {L"\\twins\\Bin\\go", {in_upper}},
      {L"\\CAF\u00C9\\TOOL", {accent}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    started_.clear();
    SetLastError(0);
    const BOOL result = LaunchApp(c.path);
    EXPECT_EQ(file_, c.path) << "the record holds the path as the caller wrote it";
    if (c.started.empty()) {
      EXPECT_EQ(result, FALSE);
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      EXPECT_TRUE(started_.empty());
    } else {
      EXPECT_NE(result, FALSE);
      ASSERT_EQ(started_.size(), 1u);
      EXPECT_EQ(started_[0], c.started);
    }
  }
}

// A name that is no valid text is refused, so that different bad names cannot start one
// file; a surrogate pair is one character.
TEST_F(LaunchAppTest, RefusesNamesThatAreNoValidText) {
  const std::string smile = corvane::base::MapDevicePath("\\Windows\\\xF0\x9F\x98\x80");  // U+1F600
  ASSERT_TRUE(corvane::base::WriteFileAtomic(smile, "#!/bin/sh\n"));
  ASSERT_EQ(::chmod(smile.c_str(), 0755), 0);
  const std::string replacement = corvane::base::MapDevicePath("\\Windows\\\xEF\xBF\xBD");  // U+FFFD
  ASSERT_TRUE(corvane::base::WriteFileAtomic(replacement, "#!/bin/sh\n"));
  ASSERT_EQ(::chmod(replacement.c_str(), 0755), 0);
  const wchar_t base[] = L"\\Windows\\";
  struct Case {
    std::vector<wchar_t> name;
    BOOL result;
  } cases[] = {
      {{0x1F600}, TRUE},         {{0xD83D, 0xDE00}, TRUE},  // the same character as a UTF-16 pair
      {{0xD83D}, FALSE},                                    // lone high surrogate
      {{0xDE00}, FALSE},                                    // lone low surrogate
      {{0xDE00, 0xD83D}, FALSE},                            // a pair the wrong way round
      {{0xD83D, L'x'}, FALSE},   {{static_cast<wchar_t>(0x110000)}, FALSE},
      {{0xFFFD}, TRUE},  // the replacement character itself is a name like any other
  };
  for (const Case& c : cases) {
    std::wstring path = base + std::wstring(c.name.begin(), c.name.end());
    SCOPED_TRACE(static_cast<unsigned>(c.name[0]));
    started_.clear();
    EXPECT_EQ(LaunchApp(path.c_str()) != FALSE, c.result != FALSE);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
      EXPECT_TRUE(started_.empty());
    }
  }
}

// What counts is the real location: a link that leads out of the device root starts
// nothing; one that stays inside starts the file it leads to.
TEST_F(LaunchAppTest, RefusesFilesWhoseRealLocationIsOutsideTheDeviceRoot) {
  const std::string outside = corvane::testing::TestTempDir() + "/outside";
  ASSERT_TRUE(corvane::base::WriteFileAtomic(outside + "/Tool", "#!/bin/sh\n"));
  ASSERT_EQ(::chmod((outside + "/Tool").c_str(), 0755), 0);
  const std::string inside = corvane::base::MapDevicePath("\\Windows\\Calc");
  ASSERT_TRUE(corvane::base::WriteFileAtomic(inside, "#!/bin/sh\n"));
  ASSERT_EQ(::chmod(inside.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(outside.c_str(), corvane::base::MapDevicePath("\\Programs").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/Tool").c_str(), corvane::base::MapDevicePath("\\Windows\\Tool").c_str()),
            0);
  ASSERT_EQ(::symlink(inside.c_str(), corvane::base::MapDevicePath("\\Windows\\Shortcut").c_str()), 0);

  // Also when the path names them in other letters, and through "..".
  for (LPCWSTR path : {L"\\Programs\\Tool", L"\\Windows\\Tool", L"\\PROGRAMS\\tool", L"\\windows\\TOOL",
                       L"\\windows\\..\\WINDOWS\\CALC"}) {
    SetLastError(0);
    EXPECT_EQ(LaunchApp(path), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_TRUE(started_.empty());
  for (LPCWSTR path : {L"\\Windows\\Shortcut", L"\\WINDOWS\\SHORTCUT"}) {
    started_.clear();
    EXPECT_NE(LaunchApp(path), FALSE);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0], std::vector<std::string>{inside});
  }
}

TEST_F(LaunchAppTest, EmptyMissingAndNullPathsFail) {
  for (LPCWSTR path : {L"", L"\\Corvane\\NoSuchProgram.exe", static_cast<LPCWSTR>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(LaunchApp(path), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(file_, L"");  // a null path reaches the shell as an empty one
  EXPECT_TRUE(started_.empty());
}

}  // namespace

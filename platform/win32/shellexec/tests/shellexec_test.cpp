/*
 * Tests ShellExecuteEx against a temporary device root, with a recording spawner standing in for
 * process start-up in the fixture tests. SetUp maps the root, writes an executable program and a
 * plain document, and installs a spawner that stores each SpawnRequest and returns spawn_result_
 * as its errno-style result, 0 meaning started. The cases check the argv and PATH search of each
 * request, the Windows error that each failure leaves, and which records are refused before any
 * spawn. Two tests use the real spawner, one starting a script and one running without xdg-open on
 * PATH.
 */
#include "platform/win32/shellexec/shellexec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/testmain/test_env.h"
#include "platform/win32/kernel/kernel.h"

using corvane::base::MapDevicePath;
using corvane::win32::SpawnRequest;

namespace {

// A device root with a program, a document and a folder; the spawner records requests.
class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::base::SetDeviceRoot(corvane::testing::TestTempDir() + "/shellroot");
    Make("\\Program Files\\Tool", "#!/bin/sh\nexit 0\n", 0755);
    Make("\\Corvane\\Notes.txt", "notes\n", 0644);
    // The spawner is called once per launch; a nonzero spawn_result_ is what the failure cases
    // turn into an error code.
    corvane::win32::SetSpawner([this](const SpawnRequest& r) {
      requests_.push_back(r);
      return spawn_result_;
    });
  }
  // The spawner captures this, so it must be cleared before the fixture goes; the real spawner is
  // then in place for later tests.
  void TearDown() override { corvane::win32::SetSpawner({}); }

  // The mode decides how a file is treated: 0755 makes it a program started directly, 0644 a
  // document handed to xdg-open. A failed ASSERT here returns only from Make.
  static void Make(const std::string& device_path, const std::string& text, mode_t mode) {
    const std::string path = MapDevicePath(device_path);
    ASSERT_TRUE(corvane::base::WriteFileAtomic(path, text));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

  // Only cbSize and lpFile are set; every other field stays zero.
  static BOOL Run(LPCWSTR file) {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.lpFile = file;
    return ShellExecuteEx(&info);
  }

  std::vector<SpawnRequest> requests_;
  int spawn_result_ = 0;
};

TEST_F(ShellExecuteTest, StartsProgramsAndOpensOtherFiles) {
  struct Case {
    LPCWSTR file;
    std::vector<std::string> argv;  // device paths are mapped below
    bool search_path;
  } cases[] = {
      {L"\\Program Files\\Tool", {"\\Program Files\\Tool"}, false},
      {L"/Program Files/Tool", {"\\Program Files\\Tool"}, false},
      {L"\\Corvane\\Notes.txt", {"xdg-open", "\\Corvane\\Notes.txt"}, true},
      {L"\\Corvane", {"xdg-open", "\\Corvane"}, true},
  };
  for (const Case& c : cases) {
    requests_.clear();
    SetLastError(12345);
    EXPECT_EQ(Run(c.file), TRUE) << c.file;
    ASSERT_EQ(requests_.size(), 1u) << c.file;
    std::vector<std::string> want = c.argv;
    // Only the last argument is a device path, so "xdg-open" stays as written.
    want.back() = MapDevicePath(want.back());
    EXPECT_EQ(requests_[0].argv, want) << c.file;
    EXPECT_EQ(requests_[0].search_path, c.search_path) << c.file;
  }
}

TEST_F(ShellExecuteTest, FailuresGiveFalseAndTheReason) {
  struct Case {
    LPCWSTR file;
    int spawn_result;
    DWORD error;
    bool spawned;
  } cases[] = {
      {L"", 0, ERROR_FILE_NOT_FOUND, false},
      {nullptr, 0, ERROR_FILE_NOT_FOUND, false},
      {L"\\Corvane\\Missing.exe", 0, ERROR_FILE_NOT_FOUND, false},
      {L"\\Corvane\\..\\..\\bin\\sh", 0, ERROR_ACCESS_DENIED, false},
      {L"\\Corvane\\Notes.txt", ENOENT, ERROR_NO_ASSOCIATION, true},  // no xdg-open
      {L"\\Program Files\\Tool", ENOEXEC, ERROR_BAD_EXE_FORMAT, true},
      {L"\\Program Files\\Tool", EACCES, ERROR_ACCESS_DENIED, true},
  };
  for (const Case& c : cases) {
    requests_.clear();
    // For the file-check cases, a spawn_result of 0 is never used, because nothing is spawned.
    spawn_result_ = c.spawn_result;
    EXPECT_EQ(Run(c.file), FALSE) << (c.file ? c.file : L"(null)");
    EXPECT_EQ(GetLastError(), c.error) << (c.file ? c.file : L"(null)");
    EXPECT_EQ(!requests_.empty(), c.spawned) << (c.file ? c.file : L"(null)");
  }
}

TEST_F(ShellExecuteTest, RefusesBadRecords) {
  EXPECT_EQ(ShellExecuteEx(nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SHELLEXECUTEINFO info{};
  info.lpFile = L"\\Program Files\\Tool";
  // A cbSize of 61 matches the record's size on no build and is refused.
  info.cbSize = 60 + 1;
  EXPECT_EQ(ShellExecuteEx(&info), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  info.cbSize = sizeof info;
  // A parameter text is refused with ERROR_INVALID_PARAMETER, and nothing reaches the spawner.
  info.lpParameters = L"--all; rm -rf /";
  EXPECT_EQ(ShellExecuteEx(&info), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(requests_.empty());
}

TEST(ShellExecuteRecord, KeepsTheShellsFieldOrder) {
  // 32-bit words and pointers: the handheld's 60-byte record with the file in word five.
  EXPECT_EQ(offsetof(SHELLEXECUTEINFO, lpFile), 2 * sizeof(DWORD) + 2 * sizeof(void*));
  // The whole-record size is fixed only where pointers are 4 bytes; the field offset holds on
  // every build.
  if (sizeof(void*) == 4) {
    EXPECT_EQ(sizeof(SHELLEXECUTEINFO), 60u);
  }
}

// The real spawner: a script written here runs (through its #! line, not a shell of
// ours, with its path as the only argument) and leaves a file behind.
TEST(ShellExecuteReal, StartsAProgram) {
  corvane::win32::SetSpawner({});
  const std::string& tmp = corvane::testing::TestTempDir();
  corvane::base::SetDeviceRoot(tmp + "/realroot");
  const std::string script = MapDevicePath("\\Program Files\\Write Mark");
  const std::string mark = tmp + "/mark.txt";
  // The script writes to a .part file and renames it, so the polling loop never reads a
  // half-written mark.
  ASSERT_TRUE(corvane::base::WriteFileAtomic(script, "#!/bin/sh\necho \"started $# $0\" > '" + mark +
                                                         ".part'\nmv '" + mark + ".part' '" + mark + "'\n"));
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);

  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.lpFile = L"\\Program Files\\Write Mark";
  ASSERT_EQ(ShellExecuteEx(&info), TRUE);

  std::string text;
  // Polls for up to 1000 × 10 ms, about 10 s, because the program runs on its own after the call
  // returns.
  for (int i = 0; i < 1000 && !corvane::base::FileExists(mark); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(corvane::base::ReadFile(mark, &text));
  // "0" shows that no arguments were passed, and $0 shows that the script ran by its mapped host
  // path.
  EXPECT_EQ(text, "started 0 " + script + "\n");
}

// Without xdg-open on the PATH a document cannot be opened.
TEST(ShellExecuteReal, NoOpenerIsAnError) {
  corvane::win32::SetSpawner({});
  const std::string& tmp = corvane::testing::TestTempDir();
  corvane::base::SetDeviceRoot(tmp + "/realroot2");
  ASSERT_TRUE(corvane::base::WriteFileAtomic(MapDevicePath("\\Corvane\\Notes.txt"), "x"));
  ASSERT_TRUE(corvane::base::MakeDirs(tmp + "/emptybin"));
  const char* old = std::getenv("PATH");
  // An unset PATH is restored as an empty one.
  const std::string saved = old ? old : "";
  ::setenv("PATH", (tmp + "/emptybin").c_str(), 1);
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.lpFile = L"\\Corvane\\Notes.txt";
  const BOOL ok = ShellExecuteEx(&info);
  // The error is read right after the call, before PATH is put back.
  const DWORD error = GetLastError();
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(ok, FALSE);
  EXPECT_EQ(error, ERROR_NO_ASSOCIATION);
}

}  // namespace

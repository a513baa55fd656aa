#include "launcher/launch_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shellexec/shellexec.h"

namespace {

// Records the record LaunchApp hands to the shell (bytes and file text) and every
// program the shell would start.
class LaunchAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::base::SetDeviceRoot(std::string(std::getenv("CORVANE_TEST_TMP")) + "/launchroot");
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
  SHELLEXECUTEINFO rest = record_;  // everything but size and file is zero
  rest.cbSize = 0;
  rest.lpFile = nullptr;
  const SHELLEXECUTEINFO zero{};
  EXPECT_EQ(std::memcmp(&rest, &zero, sizeof rest), 0);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], std::vector<std::string>{program});
}

TEST_F(LaunchAppTest, PassesAtMost255Characters) {
  const std::wstring p255 = L"\\" + std::wstring(254, L'a');
  struct Case {
    std::wstring path;
    std::wstring file;
  } cases[] = {
      {p255, p255},
      {std::wstring(254, L'b'), std::wstring(254, L'b')},
      {p255 + L"X", p255},
      {p255 + std::wstring(1000, L'Y'), p255},
  };
  for (const Case& c : cases) {
    file_.clear();
    EXPECT_EQ(LaunchApp(c.path.c_str()), FALSE);  // no such file
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(file_, c.file) << c.path.size();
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

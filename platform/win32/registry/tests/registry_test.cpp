#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/win32/registry/registry.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    corvane::base::SetDeviceRoot(std::string(std::getenv("CORVANE_TEST_TMP")) + "/reg" + std::to_string(++n));
  }
};

TEST_F(Registry, CreateTellsNewFromExistingAndValuesKeepTypeAndBytes) {
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, KEY_ALL_ACCESS, &k), ERROR_FILE_NOT_FOUND);
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp), 0);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  const char raw[] = "I\xE9";  // 8-bit bytes in a string value, with the zero
  ASSERT_EQ(RegSetValueEx(k, L"ReaderType", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 3), 0);
  DWORD id = 0x12345678;
  ASSERT_EQ(RegSetValueEx(k, L"ReaderID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), 4), 0);
  RegCloseKey(k);

  HKEY k2 = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"software\\brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k2, &disp), 0);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  BYTE buf[8] = {};
  DWORD type = 0, size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(k2, L"ReaderType", nullptr, &type, buf, &size), 0);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(buf, raw, 3), 0);
  DWORD got = 0;
  size = 4;
  ASSERT_EQ(RegQueryValueEx(k2, L"ReaderID", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), 0);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(got, id);
  size = 2;
  EXPECT_EQ(RegQueryValueEx(k2, L"ReaderType", nullptr, &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(RegQueryValueEx(k2, L"Missing", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k2);
  // The parent exists too.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &k), 0);
  RegCloseKey(k);
}

TEST_F(Registry, AFailedWriteKeepsTheOldFile) {
  HKEY k = nullptr;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp), 0);
  DWORD one = 1, two = 2;
  ASSERT_EQ(RegSetValueEx(k, L"ReaderID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 0);
  corvane::base::SetFileFaultHook([](corvane::base::FileStep step, const std::string&) {
    return step == corvane::base::FileStep::kRename ? EIO : 0;
  });
  EXPECT_EQ(RegSetValueEx(k, L"ReaderID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_REGISTRY_IO_FAILED);
  corvane::base::SetFileFaultHook(nullptr);
  DWORD got = 0, size = 4, type = 0;
  ASSERT_EQ(RegQueryValueEx(k, L"ReaderID", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), 0);
  EXPECT_EQ(got, 1u);
  RegCloseKey(k);
}

}  // namespace

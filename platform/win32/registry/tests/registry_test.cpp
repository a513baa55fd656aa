/*
 * Tests the registry layer through its Win32-style calls, against a file kept under a separate
 * device root for each test. One group checks that keys and values round trip with their type and
 * bytes, and that a rename failing during a write leaves the stored value as it was. The
 * RegistryDamage group first has the layer write a known good file. It then overwrites that file
 * directly with cut, altered or hand-built bytes, and requires opening, querying, creating,
 * writing and deleting to report ERROR_REGISTRY_CORRUPT without reading a partial file or
 * rewriting it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/testing/file_faults.h"
#include "platform/testmain/test_env.h"
#include "platform/win32/registry/registry.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter gives each test its own folder (reg1, reg2, ...) within one process, so no
    // registry file carries over from an earlier test.
    static int n = 0;
    corvane::base::SetDeviceRoot(corvane::testing::TestTempDir() + "/reg" + std::to_string(++n));
  }
};

TEST_F(Registry, CreateTellsNewFromExistingAndValuesKeepTypeAndBytes) {
  HKEY k = nullptr;
  // Before any create the key is absent, so opening reports it missing rather than making it.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, KEY_ALL_ACCESS, &k),
            ERROR_FILE_NOT_FOUND);
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &k, &disp),
            0);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  const char raw[] = "I\xE9";  // 8-bit bytes in a string value, with the zero
  // Size 3 covers both bytes and the terminating zero; the zero is stored and read back as data.
  ASSERT_EQ(RegSetValueEx(k, L"ReaderType", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 3), 0);
  DWORD id = 0x12345678;
  ASSERT_EQ(RegSetValueEx(k, L"ReaderID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), 4), 0);
  RegCloseKey(k);

  HKEY k2 = nullptr;
  // The same path in other letter case finds the key made above: the disposition is
  // REG_OPENED_EXISTING_KEY, not a second new key.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"software\\brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &k2, &disp),
            0);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  BYTE buf[8] = {};
  DWORD type = 0, size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(k2, L"ReaderType", nullptr, &type, buf, &size), 0);
  EXPECT_EQ(type, REG_SZ);
  // The reported size is the stored 3 bytes, not the 8 the buffer could take.
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(buf, raw, 3), 0);
  DWORD got = 0;
  size = 4;
  ASSERT_EQ(RegQueryValueEx(k2, L"ReaderID", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), 0);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(got, id);
  size = 2;
  // With room for 2 of the 3 bytes the query fails with ERROR_MORE_DATA and sets size to the 3
  // bytes needed.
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
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &k, &disp),
            0);
  DWORD one = 1, two = 2;
  ASSERT_EQ(RegSetValueEx(k, L"ReaderID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 0);
  {
    const corvane::testing::ScopedFileFaultHook faults([](corvane::base::FileStep step, const std::string&) {
      // Only the rename step fails, with EIO; the hook ends with this scope, so the query below
      // runs without faults.
      return step == corvane::base::FileStep::kRename ? EIO : 0;
    });
    EXPECT_EQ(RegSetValueEx(k, L"ReaderID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
              ERROR_REGISTRY_IO_FAILED);
  }
  DWORD got = 0, size = 4, type = 0;
  ASSERT_EQ(RegQueryValueEx(k, L"ReaderID", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), 0);
  // The failed write of 2 left the earlier value 1 in place.
  EXPECT_EQ(got, 1u);
  RegCloseKey(k);
}

std::string FileBytes() {
  std::string data;
  corvane::base::ReadFile(corvane::win32::RegistryFilePath(HKEY_LOCAL_MACHINE), &data);
  return data;
}
// Puts bytes in place as damage would: straight into the file, without the layer.
void PutFileBytes(const std::string& data) {
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next registry call.
  std::ofstream(corvane::win32::RegistryFilePath(HKEY_LOCAL_MACHINE), std::ios::binary | std::ios::trunc)
      << data;
}

// What opening, reading and creating say of a damaged file (one code when they agree).
LONG Verdict() {
  HKEY k = nullptr;
  LONG open = RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, KEY_ALL_ACCESS, &k);
  BYTE buf[16] = {};
  DWORD type = 0, size = sizeof buf;
  // The query uses the root handle, so its result does not depend on whether the open above
  // succeeded.
  LONG query = RegQueryValueEx(HKEY_LOCAL_MACHINE, L"x", nullptr, &type, buf, &size);
  DWORD disposition = 0;
  HKEY k2 = nullptr;
  LONG create = RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &k2, &disposition);
  // A handle is closed only when its call set one.
  if (k) RegCloseKey(k);
  if (k2) RegCloseKey(k2);
  // The common code is returned only when all three calls agree; if open gives
  // ERROR_REGISTRY_CORRUPT but create gives 0, the result is -1 and the caller's check fails.
  return open == query && query == create ? open : -1;
}

class RegistryDamage : public Registry {
 protected:
  void SetUp() override {
    Registry::SetUp();
    HKEY k = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &k, &disposition),
              0);
    // Two bytes: the letter and its terminating zero.
    ASSERT_EQ(RegSetValueEx(k, L"ReaderType", 0, REG_SZ, reinterpret_cast<const BYTE*>("M\0"), 2), 0);
    DWORD id = 4711;
    ASSERT_EQ(RegSetValueEx(k, L"ReaderID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), 4), 0);
    RegCloseKey(k);
    // The file as the layer itself wrote it, the base for every damaged variant below.
    good_ = FileBytes();
  }
  std::string good_;
};

// A file cut anywhere, or with any one byte changed, is reported and never read as far as
// it goes; a write does not replace it.
TEST_F(RegistryDamage, ACutOrChangedFileIsReportedNotReadShorter) {
  // Every proper prefix, from the empty file up to one byte short, must be rejected.
  for (std::size_t length = 0; length < good_.size(); ++length) {
    PutFileBytes(good_.substr(0, length));
    ASSERT_EQ(Verdict(), ERROR_REGISTRY_CORRUPT) << "cut to " << length << " bytes";
  }
  for (std::size_t at = 0; at < good_.size(); ++at) {
    std::string changed = good_;
    // The new byte always differs from the old one: '1' becomes '2', and any other byte becomes
    // '1'.
    changed[at] = changed[at] == '1' ? '2' : '1';
    PutFileBytes(changed);
    ASSERT_EQ(Verdict(), ERROR_REGISTRY_CORRUPT) << "byte " << at << " changed";
  }
  // With the file damaged, a write and a delete must fail as well and leave its bytes exactly as
  // they were.
  const std::string damaged = good_.substr(0, good_.size() - 3);
  PutFileBytes(damaged);
  HKEY k = nullptr;
  EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, L"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>("abcd"), 4),
            ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, L"x"), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(FileBytes(), damaged);
  // Putting the good bytes back makes the key and value readable again, so a corrupt verdict is
  // not kept from one call to the next.
  PutFileBytes(good_);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, KEY_ALL_ACCESS, &k), 0);
  DWORD id = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueEx(k, L"ReaderID", nullptr, &type, reinterpret_cast<BYTE*>(&id), &size), 0);
  EXPECT_EQ(id, 4711u);
  RegCloseKey(k);
}

// Files of the first form have no check line: they are read, each line as strictly.
TEST_F(RegistryDamage, FirstFormFilesAreReadWithStrictLines) {
  const std::string key =
      "key 000000530000006f000000660000007400000077000000610000007200000065\n";  // "Software"
  const std::string value_name = "000000780000006e";                             // "xn"
  // A header line, a key line, then a value line of name, type number and data in hex digits; the
  // value belongs to the key line before it.
  const std::string good = "# Corvane registry\n" + key + "value " + value_name + " 3 41424344\n";
  // Each entry breaks one rule: an odd count of data digits, a missing line end, a sign or a
  // prefix in the data, a type with a letter, a blank inside the data, an unknown line, a value
  // before any key, or a different header.
  const std::string damaged[] = {
      "# Corvane registry\n" + key + "value " + value_name + " 3 4142434\n",  // cut inside a byte
      "# Corvane registry\n" + key + "value " + value_name + " 3 4142",       // cut, no line end
      "# Corvane registry\n" + key + "value " + value_name + " 3 -1\n",
      "# Corvane registry\n" + key + "value " + value_name + " 3 0x\n",
      "# Corvane registry\n" + key + "value " + value_name + " 3x 41\n",
      "# Corvane registry\n" + key + "value " + value_name + " 3 41 42\n",
      "# Corvane registry\n" + key + "junk\n",
      "# Corvane registry\nvalue " + value_name + " 3 41\n",  // a value of no key
      "# Other file\n" + key,
  };
  for (const std::string& file : damaged) {
    SCOPED_TRACE(file);
    PutFileBytes(file);
    // EXPECT rather than ASSERT, so every damaged form is checked and reported in one run.
    EXPECT_EQ(Verdict(), ERROR_REGISTRY_CORRUPT);
  }
  PutFileBytes(good);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS, &k), 0);
  BYTE buf[8] = {};
  DWORD type = 0, size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(k, L"xn", nullptr, &type, buf, &size), 0);
  // The type number written in the file comes back unchanged.
  EXPECT_EQ(type, 3u);
  // The eight data digits become four bytes, which the test compares with ABCD.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), "ABCD");
  RegCloseKey(k);
}

}  // namespace

/*
 * Tests of TRegistry on the per-user registry file, which SetUp moves into a fresh directory for
 * each test through CORVANE_SETTINGS. They cover opening and creating keys, paths relative to the
 * open key, reads of missing, mistyped or short values, byte-exact string round trips, and file
 * failures. PutRaw writes values with the raw registry calls, so that tests can set up types and
 * sizes TRegistry itself would not write. A ScopedFileFaultHook then fails one chosen step on the
 * registry file only.
 */
#include "platform/vcl/registry.h"
#include "platform/base/testing/file_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "platform/base/files.h"
#include "platform/testmain/test_env.h"

namespace corvane::vcl {
namespace {

// PutRaw spells this same path as a wide literal, so the two must stay equal.
constexpr const char* kKey = "Software\\Brennix\\Corvane";

// Each test gets its own per-user registry file.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static counter gives directories registry-1, registry-2 and so on, and setenv's
    // overwrite flag replaces the previous test's setting.
    static int n = 0;
    dir_ = corvane::testing::TestTempDir() + "/registry-" + std::to_string(++n);
    base::MakeDirs(dir_);
    ::setenv("CORVANE_SETTINGS", (dir_ + "/settings.conf").c_str(), 1);
  }
  // A value written with the raw call, as another program (or damage) could leave it.
  void PutRaw(const std::string& name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Brennix\\Corvane", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Widening copies each byte into one wide character, which suits the plain ASCII names used
    // here.
    std::wstring wide(name.begin(), name.end());
    ASSERT_EQ(RegSetValueEx(key, wide.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  std::string dir_;
};

TEST_F(RegistryTest, OpenWithoutCreateFailsUntilCreatedAndTheKeyThenStays) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.OpenKey(kKey, false));
  // With no key open, writes raise and ValueExists answers false.
  EXPECT_EQ(reg.CurrentKey(), nullptr);
  EXPECT_THROW(reg.WriteString("ReaderType", "None"), ERegistryException) << "no key open";
  EXPECT_FALSE(reg.ValueExists("ReaderType"));

  ASSERT_TRUE(reg.OpenKey(kKey, true));
  EXPECT_EQ(reg.CurrentPath(), kKey);
  reg.WriteString("ReaderType", "None");
  reg.WriteInteger("ReaderCOMPort", 255);
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentKey(), nullptr);

  TRegistry again;  // a second object, as the configuration dialog makes its own
  ASSERT_TRUE(again.OpenKey("\\Software\\Brennix\\Corvane\\", false)) << "a leading '\\' and a trailing one";
  EXPECT_EQ(again.ReadString("ReaderType"), "None");
  EXPECT_EQ(again.ReadInteger("ReaderCOMPort"), 255);
  EXPECT_TRUE(again.ValueExists("readertype")) << "names match without regard to case";
  EXPECT_FALSE(again.ValueExists("ReaderModel"));
  // Relative to the open key; a failed open keeps the key open before.
  EXPECT_FALSE(again.OpenKey("Nowhere", false));
  EXPECT_EQ(again.CurrentPath(), kKey);
  // A relative open with create makes Sub under the open key and moves to it.
  ASSERT_TRUE(again.OpenKey("Sub", true));
  EXPECT_EQ(again.CurrentPath(), std::string(kKey) + "\\Sub");
}

TEST_F(RegistryTest, ReadsOfMissingAndMistypedValues) {
  // Nine bytes with a NUL after "S001": the read stops at the first NUL.
  PutRaw("Text", REG_SZ, std::string("S001\0junk", 9));
  // No terminating NUL: all four bytes are the text.
  PutRaw("Unterminated", REG_SZ, "S011");
  PutRaw("Port", REG_DWORD, std::string("\x03\x00\x00\x00", 4));
  // Four 0xff bytes read as the signed value -1.
  PutRaw("Negative", REG_DWORD, std::string("\xff\xff\xff\xff", 4));
  // A DWORD of only two bytes is refused rather than widened.
  PutRaw("ShortNumber", REG_DWORD, std::string("\x03\x00", 2));
  PutRaw("Bytes", REG_BINARY, std::string("\x01\x02\x03\x04", 4));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  // A null expected means the read must raise ERegistryException; otherwise the string it returns
  // is compared.
  struct Case {
    const char* name;
    std::function<std::string(TRegistry&)> read;
    // clang-format off
    const char* expected;  // null: raises ERegistryException
  } cases[] = {
      {"string", [](TRegistry& r) { return r.ReadString("Text"); }, "S001"},
      {"string without a NUL", [](TRegistry& r) { return r.ReadString("Unterminated"); }, "S011"},
      {"missing string", [](TRegistry& r) { return r.ReadString("ReaderType"); }, ""},
      {"integer read as string", [](TRegistry& r) { return r.ReadString("Port"); }, nullptr},
      {"bytes read as string", [](TRegistry& r) { return r.ReadString("Bytes"); }, nullptr},
      {"integer", [](TRegistry& r) { return std::to_string(r.ReadInteger("Port")); }, "3"},
      {"negative integer", [](TRegistry& r) { return std::to_string(r.ReadInteger("Negative")); }, "-1"},
      {"missing integer", [](TRegistry& r) { return std::to_string(r.ReadInteger("ReaderCOMPort")); }, nullptr},
      {"string read as integer", [](TRegistry& r) { return std::to_string(r.ReadInteger("Text")); }, nullptr},
      {"two-byte integer", [](TRegistry& r) { return std::to_string(r.ReadInteger("ShortNumber")); }, nullptr},
      {"bytes read as integer", [](TRegistry& r) { return std::to_string(r.ReadInteger("Bytes")); }, nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.expected) {
      EXPECT_EQ(c.read(reg), c.expected);
    } else {
      EXPECT_THROW(c.read(reg), ERegistryException);
    }
  }
}

TEST_F(RegistryTest, WrittenTextsKeepTheirBytesUpToANul) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  // These cover an empty text, bytes above 0x7f with control characters, and a 5000-byte text.
  const std::string texts[] = {"", "caf\xe9 \x80 | \t\x01", std::string(5000, 'x')};
  for (const auto& t : texts) {
    reg.WriteString("Value", t);
    EXPECT_EQ(reg.ReadString("Value"), t);
  }
  reg.WriteString("Value", std::string("ab\0cd", 5));
  // The text is cut at the NUL, so "ab" remains.
  EXPECT_EQ(reg.ReadString("Value"), "ab");
  reg.WriteInteger("Value", -7);  // a value changes its type with the write
  EXPECT_EQ(reg.ReadInteger("Value"), -7);
  // After WriteInteger the value is an integer, so reading it as a string raises.
  EXPECT_THROW(reg.ReadString("Value"), ERegistryException);
  // A NUL in a key name makes OpenKey return false rather than raise.
  EXPECT_FALSE(reg.OpenKey(std::string("Bad\0Name", 8), true)) << "a NUL in a key name";
}

TEST_F(RegistryTest, AFailingRegistryFileOpensNothingAndRefusesWrites) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("ReaderType", "S001");
  const std::string file = win32::RegistryFilePath(HKEY_CURRENT_USER);
  // Read, write and rename each fail in turn.
  for (base::FileStep failing : {base::FileStep::kRead, base::FileStep::kWrite, base::FileStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    {
      const corvane::testing::ScopedFileFaultHook faults([&](base::FileStep step, const std::string& path) {
        // rfind with position 0 checks whether the path starts with the registry file's path, so
        // files whose names extend it fail too.
        return step == failing && path.rfind(file, 0) == 0 ? EIO : 0;
      });
      EXPECT_THROW(reg.WriteString("ReaderType", "None"), ERegistryException);
      EXPECT_THROW(reg.WriteInteger("ReaderCOMPort", 1), ERegistryException);
      TRegistry other;
      // Opening another key fails even with create.
      EXPECT_EQ(other.OpenKey("Software\\Other", true), false);
      // When reading fails, reads raise, ValueExists answers false, and an existing key cannot be
      // opened.
      if (failing == base::FileStep::kRead) {
        EXPECT_THROW(reg.ReadString("ReaderType"), ERegistryException);
        EXPECT_FALSE(reg.ValueExists("ReaderType"));
        EXPECT_FALSE(other.OpenKey(kKey, false));
      }
    }
    // Once the hook is gone, the value written before the failures reads back unchanged.
    EXPECT_EQ(reg.ReadString("ReaderType"), "S001") << "the stored value is unchanged";
  }
}

}  // namespace
}  // namespace corvane::vcl

#include "platform/base/paths.h"

#include <gtest/gtest.h>

#include "platform/base/settings.h"

namespace corvane::base {
namespace {

TEST(DevicePaths, MapBelowTheRoot) {
  SetDeviceRoot("/root/dev");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\\Corvane\\TagDatabase.csv", "/root/dev/Corvane/TagDatabase.csv"},
      {"\\Storage Card\\TagReport.csv", "/root/dev/Storage Card/TagReport.csv"},
      {"\\WINDOWS\\Error.wav", "/root/dev/WINDOWS/Error.wav"},
      {"Corvane/./x.jpg", "/root/dev/Corvane/x.jpg"},
      {"\\Corvane\\..\\..\\etc\\passwd", ""},
      {"..", ""},
      {"", ""},
      {"\\", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapDevicePath(c.in), c.out) << c.in;
  ClearSettingOverrides();
}

TEST(Settings, OverrideThenEnvironmentThenFile) {
  ASSERT_TRUE(StoreSetting("db_server", "10.0.0.5"));
  ASSERT_TRUE(StoreSetting("other", "x"));
  ASSERT_TRUE(StoreSetting("db_server", "db.local"));  // replaced, not repeated
  EXPECT_EQ(GetSetting("db_server", ""), "db.local");
  EXPECT_EQ(GetSetting("other", ""), "x");
  setenv("CORVANE_DB_SERVER", "envhost", 1);
  EXPECT_EQ(GetSetting("db_server", ""), "envhost");
  SetSettingOverride("db_server", "override");
  EXPECT_EQ(GetSetting("db_server", ""), "override");
  ClearSettingOverrides();
  unsetenv("CORVANE_DB_SERVER");
  EXPECT_FALSE(GetSetting("missing").has_value());
}

}  // namespace
}  // namespace corvane::base

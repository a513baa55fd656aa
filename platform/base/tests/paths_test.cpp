/*
 * Checks how device paths map below the device root, where real paths resolve through links, and
 * which source a setting is read from. The tests that call SetDeviceRoot clear setting overrides
 * at their end, so the root they set does not reach later tests. The temporary folder comes from
 * the test environment. The settings test expects a setting to come first from an override, then
 * from the environment, then from the file.
 */
#include "platform/base/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/base/files.h"

#include "platform/base/settings.h"
#include "platform/testmain/test_env.h"

namespace corvane::base {
namespace {

// Backslashes become slashes and "." parts are dropped. A path that climbs above the root, an
// empty path and the bare root each map to "".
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
  // The input path is streamed after the check, so a failure names its case.
  for (const Case& c : cases) EXPECT_EQ(MapDevicePath(c.in), c.out) << c.in;
  ClearSettingOverrides();
}

// Real files and links: where a path really leads, and whether that is below the root.
TEST(DevicePaths, RealLocationBelowTheRoot) {
  const std::string& tmp = corvane::testing::TestTempDir();
  const std::string real_root = tmp + "/real-root", outside = tmp + "/outside";
  ASSERT_TRUE(MakeDirs(real_root + "/Corvane"));
  ASSERT_TRUE(MakeDirs(outside));
  ASSERT_TRUE(WriteFileAtomic(real_root + "/Corvane/db.sqlite", "db"));
  // The root is reached only through a link. An expected real path is therefore spelled with
  // real_root, which shows that links are resolved before the comparison.
  ASSERT_EQ(symlink(real_root.c_str(), (tmp + "/root").c_str()), 0);  // the root through a link
  const std::string root = tmp + "/root";
  // "out" leads outside the root, "in" leads back inside it, and "dangling.db" names a missing
  // file outside, so both existing and missing targets are covered.
  ASSERT_EQ(symlink(outside.c_str(), (root + "/out").c_str()), 0);
  ASSERT_EQ(symlink((root + "/Corvane").c_str(), (root + "/in").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/made.db").c_str(), (root + "/Corvane/dangling.db").c_str()), 0);
  SetDeviceRoot(root);
  struct Case {
    std::string path, real;
  } cases[] = {
      {root + "/Corvane/db.sqlite", real_root + "/Corvane/db.sqlite"},
      {root + "/in/db.sqlite", real_root + "/Corvane/db.sqlite"},
      {root + "/Corvane/new.db", real_root + "/Corvane/new.db"},
      {root + "/New Folder/sub/new.db", real_root + "/New Folder/sub/new.db"},
      {root + "/out/x.db", ""},
      {root + "/Corvane/dangling.db", ""},  // would create a file outside
      {root + "/Corvane/../../outside/x.db", ""},
      {root + "/missing/../../outside/x.db", ""},
      {root, ""},
      {outside + "/x.db", ""},
      {"Corvane/db.sqlite", ""},
      {"", ""},
  };
  // Files that do not exist yet still resolve when the folder they would go into stays below the
  // root, as the "New Folder/sub" case shows.
  for (const Case& c : cases) EXPECT_EQ(RealPathBelowDeviceRoot(c.path), c.real) << c.path;
  ClearSettingOverrides();
}

// Precedence is checked from the lowest source upward: the file value first, then the environment
// over it, then an override over both.
TEST(Settings, OverrideThenEnvironmentThenFile) {
  ASSERT_TRUE(StoreSetting("db_server", "10.0.0.5"));
  ASSERT_TRUE(StoreSetting("other", "x"));
  ASSERT_TRUE(StoreSetting("db_server", "db.local"));  // replaced, not repeated
  EXPECT_EQ(GetSetting("db_server", ""), "db.local");
  EXPECT_EQ(GetSetting("other", ""), "x");
  // The environment name is "CORVANE_" plus the key in upper case.
  setenv("CORVANE_DB_SERVER", "envhost", 1);
  EXPECT_EQ(GetSetting("db_server", ""), "envhost");
  SetSettingOverride("db_server", "override");
  EXPECT_EQ(GetSetting("db_server", ""), "override");
  ClearSettingOverrides();
  // Removed so that later tests read the file value again.
  unsetenv("CORVANE_DB_SERVER");
  // The one-argument form returns an empty optional when no source holds the key.
  EXPECT_FALSE(GetSetting("missing").has_value());
}

}  // namespace
}  // namespace corvane::base

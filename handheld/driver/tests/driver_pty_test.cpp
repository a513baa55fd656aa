/*
 * Runs the driver against the coupler simulator started as a child process. The child prints its
 * pseudo-terminal's path on its first line, and the settings override aims the port name at that
 * path before the driver is built. A counting hook replaces the message box. The driver lives in
 * an inner scope, so its port is closed before the child is awaited; the hook and overrides are
 * restored at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>

#include "handheld/driver/driver_ui.h"
#include "handheld/driver/gemplus_s011ce.h"
#include "platform/base/settings.h"
#include "readers/coupler/tests/subprocess.h"

namespace corvane::driver {
namespace {

using corvane::readers::testing::Child;
using corvane::readers::testing::Finish;
using corvane::readers::testing::ReadLine;
using corvane::readers::testing::Spawn;

// The handheld's road in real time: "COM8:" on a pseudo-terminal served by coupler-sim,
// paced at the line's baud rate.
TEST(DriverPty, ReadsAndWritesATagInRealTime) {
  Child sim = Spawn({COUPLER_SIM_PROGRAM, "--model", "S011", "--pace", "--ids", "7,4242"});
  ASSERT_GT(sim.pid, 0);
  const std::string path = ReadLine(sim.out, 10000);
  ASSERT_FALSE(path.empty());
  base::SetSettingOverride("com8", path);
  int boxes = 0;
  auto previous = SetDriverMessageBoxHook([&](const wchar_t*, const wchar_t*, unsigned) {
    ++boxes;
    return kMessageBoxAnswerOk;
  });

  {
    TGemplusS011CE driver;
    driver.SetActive(true);
    ASSERT_TRUE(driver.Active()) << driver.Error();
    EXPECT_EQ(driver.Error(), 0);
    EXPECT_EQ(driver.GetVersion(), L"2.10");
    driver.SetLED(1);
    EXPECT_EQ(driver.Error(), 0);
    EXPECT_TRUE(driver.CheckTagPresent());
    std::int32_t first = 0, second = 0;
    driver.ReadTagIDs(first, second);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 4242);

    // The write is handed 225 bytes, but only 224 fit from linear page 4, so only 224 are read
    // back and compared.
    std::uint8_t record[225], back[224] = {};
    std::iota(record, record + 225, 3);
    driver.WriteTagStruct(record, 225, 4);
    EXPECT_EQ(driver.Error(), 0) << driver.Error();
    driver.ReadTagStruct(back, 224, 4);
    EXPECT_EQ(driver.Error(), 0) << driver.Error();
    EXPECT_EQ(0, std::memcmp(record, back, 224));
    driver.SetLED(4);
    driver.SetActive(false);
    EXPECT_FALSE(driver.Active());
    EXPECT_EQ(driver.Error(), 0);
  }
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(Finish(sim), 0);
  SetDriverMessageBoxHook(previous);
  base::ClearSettingOverrides();
}

}  // namespace
}  // namespace corvane::driver

#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "readers/coupler/tests/subprocess.h"
#include "readers/s011/gemplus_s011.h"

namespace corvane::readers::testing {
namespace {

// In real time: termios port at 19200 baud, coupler-sim paced at the line's rate, the
// scan timer running on the real clock while the owner's thread idles.
TEST(TGemplusS011Pty, ActivatesAndScansInRealTime) {
  Child sim = Spawn({COUPLER_SIM_PROGRAM, "--model", "S011", "--pace", "--ids", "7,4242"});
  ASSERT_GT(sim.pid, 0);
  const std::string path = ReadLine(sim.out, 10000);
  ASSERT_FALSE(path.empty());
  base::SetSettingOverride("com1", path);
  {
    TGemplusS011 reader;
    reader.SetActive(true);
    ASSERT_EQ(reader.Error(), 0) << reader.ErrorMsg();
    EXPECT_EQ(reader.CouplerVersion(), "2.10");
    reader.SetScanTime(50);
    reader.SetAutoScanning(true);
    base::Clock& clock = base::SystemClock();
    const std::uint64_t give_up = clock.Now() + 10000;
    while (!reader.GoodScan() && clock.Now() < give_up) clock.Idle(10);
    ASSERT_TRUE(reader.GoodScan()) << reader.ErrorMsg();
    const std::string page = reader.TagData();  // block 0 page 0: the two ids
    ASSERT_EQ(page.size(), 8u);
    EXPECT_EQ(static_cast<unsigned char>(page[3]), 7);
    EXPECT_EQ(static_cast<unsigned char>(page[6]), 4242 >> 8);
    EXPECT_EQ(static_cast<unsigned char>(page[7]), 4242 & 0xFF);
  }
  EXPECT_EQ(Finish(sim), 0);
}

}  // namespace
}  // namespace corvane::readers::testing

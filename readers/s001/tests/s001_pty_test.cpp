// In real time: the S001 component on a termios port at 38400 baud against coupler-sim,
// paced at the line's rate.
#include <gtest/gtest.h>

#include "platform/base/settings.h"
#include "readers/coupler/tests/subprocess.h"
#include "readers/s001/gemplus_s001.h"

namespace corvane::readers::testing {
namespace {

// A coupler that starts with its field off answers every tag command with 135 until the
// host turns the field on: the component's activation does, so the desktop reads tags.
TEST(TGemplusS001Pty, ReadsATagFromACouplerThatStartsWithItsFieldOff) {
  Child sim = Spawn({COUPLER_SIM_PROGRAM, "--model", "S001", "--pace", "--rf-off", "--ids", "7,4242"});
  ASSERT_GT(sim.pid, 0);
  const std::string path = ReadLine(sim.out, 10000);
  ASSERT_FALSE(path.empty());
  base::SetSettingOverride("com1", path);
  {
    TGemplusS001 reader;
    reader.BaudRate = 38400;
    reader.SetActive(true);
    ASSERT_EQ(reader.Error(), 0) << reader.ErrorMsg();
    EXPECT_EQ(reader.CouplerVersion(), "3.2");
    EXPECT_TRUE(reader.CheckTagPresent()) << reader.Error() << " " << reader.ErrorMsg();
    std::int32_t first = 0, second = 0;
    reader.C210_C240_ReadTagIDs(first, second);
    EXPECT_EQ(reader.Error(), 0) << reader.ErrorMsg();
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 4242);
  }
  base::ClearSettingOverrides();
  EXPECT_EQ(Finish(sim), 0);
}

}  // namespace
}  // namespace corvane::readers::testing

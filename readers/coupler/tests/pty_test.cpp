/*
 * Runs the coupler simulator as a separate process behind a pseudo-terminal, paced in real time,
 * and drives a CouplerCore with the S001 variant through a termios port opened on the path the
 * simulator prints. It checks the version, the ids and a 224-byte write and read back, then the
 * tag image the simulator saved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>

#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/serial/com_port.h"
#include "platform/testmain/test_env.h"
#include "readers/coupler/coupler_core.h"
#include "readers/coupler/status_texts.h"
#include "readers/coupler/tests/subprocess.h"

namespace corvane::readers::testing {
namespace {

// The desktop's road in real time: termios port, pseudo-terminal, coupler-sim paced at
// the line's baud rate.
TEST(CouplerSimPty, ReadsAndWritesATagInRealTime) {
  const std::string image = corvane::testing::TestTempDir() + "/tag.bin";
  std::remove(image.c_str());
  Child sim = Spawn({COUPLER_SIM_PROGRAM, "--model", "S001", "--pace", "--tag", image, "--ids", "7,4242"});
  ASSERT_GT(sim.pid, 0);
  // The simulator's first output line is the slave path; an empty line means none arrived in time.
  const std::string path = ReadLine(sim.out, 10000);
  ASSERT_FALSE(path.empty());
  // The override points port 0 at the pseudo-terminal, so it must come before OpenComPort.
  base::SetSettingOverride("com1", path);
  auto port = serial::OpenComPort(0, 38400, 'N', 8, 1);
  ASSERT_EQ(port->Status(), 0);
  ComPortTransport transport(port.get());
  CouplerCore core(
      S001Variant(S011ResultText), [] { return true; }, nullptr);
  core.SetTransport(&transport);

  EXPECT_EQ(core.GetVersion(), "3.2");
  std::int32_t first = 0, second = 0;
  core.ReadTagIDs(first, second);
  EXPECT_EQ(second, 4242);
  std::uint8_t record[224], back[224] = {};
  // The bytes run 3 to 226, so no byte is zero and the read-back cannot match a zeroed buffer by
  // chance.
  std::iota(record, record + 224, 3);
  core.WriteTagStruct(record, 224, 4);
  EXPECT_EQ(core.Error(), 0) << core.ErrorMsg();
  core.ReadTagStruct(back, 224, 4);
  EXPECT_EQ(core.Error(), 0) << core.ErrorMsg();
  EXPECT_EQ(0, std::memcmp(record, back, 224));
  port->Close();
  EXPECT_EQ(Finish(sim), 0);

  // The image kept every write.
  std::string saved;
  ASSERT_TRUE(base::ReadFile(image, &saved));
  ASSERT_EQ(saved.size(), 256u);
  // Linear page 4 at 8 bytes per page puts the record at offset 4 * 8 = 32 of the 256-byte image.
  EXPECT_EQ(0, std::memcmp(saved.data() + 32, record, 224));
  base::ClearSettingOverrides();
}

}  // namespace
}  // namespace corvane::readers::testing

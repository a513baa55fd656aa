#include <gtest/gtest.h>

#include <cstring>

#include "readers/coupler/frame.h"
#include "readers/coupler/tests/sim_fixture.h"

namespace corvane::readers::testing {
namespace {

TEST(CouplerFrame, Crc16IsKermit) {
  const char* digits = "123456789";
  EXPECT_EQ(CalculateCRC16(0, 9, reinterpret_cast<const std::uint8_t*>(digits)), 0x2189);
  EXPECT_EQ(CalculateCRC16(3, 3, reinterpret_cast<const std::uint8_t*>(digits)), 0);
  // The CRC of a reply 02 00 00 00 is 00 00.
  const std::uint8_t empty_reply[] = {0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(CalculateCRC16(1, 4, empty_reply), 0);
}

TEST(CouplerFrame, VersionRequestOnTheWire) {
  base::ScopedVirtualClock vc(SimCoupler::kStart);
  for (Reader r : {Reader::kS011, Reader::kS001, Reader::kHandheld}) {
    SCOPED_TRACE(ReaderName(r));
    SimCoupler sim(r);
    EXPECT_EQ(sim.core->GetVersion(), r == Reader::kS001 ? "3.2" : "2.10");
    ASSERT_EQ(sim.device->host_writes().size(), 1u);
    EXPECT_EQ(sim.device->host_writes()[0], (Bytes{0x02, 0x00, 0x0B, 0x00, 0xE4, 0xA8}));
  }
}

TEST(CouplerFrame, CommandTooLongForTheBufferIsRefused) {
  std::uint8_t command[130] = {0x01, 125};
  std::uint8_t frame[kFrameBufferSize];
  EXPECT_EQ(BuildRequestFrame(command, 125, frame), serial::kErrBufferTooSmall);
  EXPECT_EQ(BuildRequestFrame(command, 124, frame), 128);
}

}  // namespace
}  // namespace corvane::readers::testing

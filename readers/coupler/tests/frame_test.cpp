#include <gtest/gtest.h>

#include <algorithm>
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

// A command buffer holds at least the command byte and LEN and fits the 128-byte frame;
// any other is refused before anything goes to the coupler.
TEST(CouplerFrame, CommandsThatMakeNoRequestFrameAreRefused) {
  struct Case {
    int length;
    int frame_length;
  } cases[] = {{0, serial::kErrBufferTooSmall},
               {1, serial::kErrBufferTooSmall},
               {2, 6},
               {124, 128},
               {125, serial::kErrBufferTooSmall}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    base::ScopedVirtualClock vc(SimCoupler::kStart);
    SimCoupler sim(Reader::kS011);
    std::uint8_t command[130] = {0x0B, static_cast<std::uint8_t>(std::max(c.length - 2, 0))};
    std::uint8_t frame[kFrameBufferSize];
    EXPECT_EQ(BuildRequestFrame(command, c.length, frame), c.frame_length);
    if (c.frame_length > 0) continue;
    std::uint8_t reply[kFrameBufferSize];
    int reply_length = 0;
    EXPECT_EQ(sim.core->WriteCMDReadResponse(command, c.length, reply, &reply_length), c.frame_length);
    EXPECT_TRUE(sim.device->host_writes().empty());
  }
}

// Noise before a reply: the receiver keeps it at the front, collects the whole frame after
// it (its LEN counted from its own start byte) and ends the wait with the frame's last
// byte; such a frame is never complete, so the check finds a CRC fault.
TEST(CouplerFrame, AFrameAfterNoiseIsCollectedWholeButNeverComplete) {
  const std::uint8_t read_ids[] = {0x01, 0x02, 0x00, 0x01};
  const Bytes noises[] = {{}, {0x55}, {0x00, 0x00, 0x00}, {0xFF, 0x08, 0x00, 0x04, 0x00}};
  for (const Bytes& noise : noises) {
    SCOPED_TRACE(::testing::PrintToString(noise));
    base::ScopedVirtualClock vc(SimCoupler::kStart);
    SimCoupler sim(Reader::kS011);
    sim.tag().SetIds(0x11223344, 0x55667788);
    std::uint8_t request[kFrameBufferSize];
    const int request_length = BuildRequestFrame(read_ids, 4, request);
    std::uint8_t buffer[kFrameBufferSize];
    // The reply as it comes without noise: 14 bytes.
    ASSERT_EQ(sim.recorder->Write(request, request_length, 250), 0);
    const ReceiveOutcome clean = ReceiveFrame(*sim.recorder, buffer, 0, 250);
    ASSERT_TRUE(clean.complete);
    ASSERT_EQ(clean.count, 14);
    Bytes expected = noise;
    expected.insert(expected.end(), buffer, buffer + clean.count);

    if (!noise.empty()) sim.firmware().InjectFault(sim::Fault{sim::FaultKind::kStrayBytes, 0, noise});
    ASSERT_EQ(sim.recorder->Write(request, request_length, 250), 0);
    const ReceiveOutcome r = ReceiveFrame(*sim.recorder, buffer, 0, 250);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(Bytes(buffer, buffer + r.count), expected);
    EXPECT_EQ(r.complete, noise.empty());
    EXPECT_EQ(base::NowMs(), SimCoupler::kStart);
    EXPECT_EQ(CheckReply(buffer, r, nullptr, 0, nullptr), noise.empty() ? 0 : kReplyCrcMismatch);
  }
}

}  // namespace
}  // namespace corvane::readers::testing

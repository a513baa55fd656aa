#include <gtest/gtest.h>

#include <cstring>

#include "readers/coupler/tests/sim_fixture.h"

namespace corvane::readers::testing {
namespace {

using sim::Fault;
using sim::FaultKind;

const std::uint8_t kReadIds[] = {0x01, 0x02, 0x00, 0x01};

struct ReplyCase {
  const char* name;
  Fault fault;
  int reply_length_before;
  int expected;
  bool empty_reply = false;  // a command whose reply has no data (RF on)
};

// One transaction of the S011 profile against each kind of reply.
TEST(CouplerTransaction, RepliesAreCheckedBeforeAnythingIsCopied) {
  const ReplyCase cases[] = {
      {"status 0xC1", Fault{FaultKind::kStatus, 0, {}, 0xC1}, 5, 193},
      {"bad CRC", Fault{FaultKind::kBadCrc}, 5, 197},
      {"stray byte before the start byte", Fault{FaultKind::kStrayBytes, 0, {0x33}}, 5, 197},
      {"cut off after 10 of 14 bytes, minimum 8", Fault{FaultKind::kCutOff, 10}, 8, 197},
      {"cut off after 10 of 14 bytes, minimum 11", Fault{FaultKind::kCutOff, 10}, 11, -8},
      {"fragment 02 00 00 00 of an empty reply", Fault{FaultKind::kCutOff, 4}, 0, 197, true},
      {"endless noise", Fault{FaultKind::kNoise, 0, {}, 0, 5000}, 0, 197},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    base::ScopedVirtualClock vc(SimCoupler::kStart);
    SimCoupler sim(Reader::kS011);
    sim.firmware().InjectFault(c.fault, -1);
    std::uint8_t reply[kFrameBufferSize];
    std::memset(reply, 0xEE, sizeof reply);
    int reply_length = c.reply_length_before;
    const std::uint8_t rf_on[] = {0x0C, 0x00};
    EXPECT_EQ(c.empty_reply ? sim.core->WriteCMDReadResponse(rf_on, 2, reply, &reply_length)
                            : sim.core->WriteCMDReadResponse(kReadIds, 4, reply, &reply_length),
              c.expected);
    EXPECT_EQ(reply_length, c.reply_length_before);
    EXPECT_EQ(reply[0], 0xEE);
  }
}

TEST(CouplerTransaction, GoodReplyIsCopiedAndItsLengthKept) {
  base::ScopedVirtualClock vc(SimCoupler::kStart);
  SimCoupler sim(Reader::kS011);
  sim.tag().SetIds(0x11223344, 0x55667788);
  std::uint8_t reply[kFrameBufferSize] = {};
  int reply_length = 0;
  EXPECT_EQ(sim.core->WriteCMDReadResponse(kReadIds, 4, reply, &reply_length), 0);
  EXPECT_EQ(reply_length, 8);
  EXPECT_EQ(Bytes(reply, reply + 8), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  EXPECT_EQ(base::NowMs(), SimCoupler::kStart);  // a complete frame ends the wait at once

  // An empty success (02 00 00 00 00 00) copies nothing and sets the length to 0.
  const std::uint8_t rf_on[] = {0x0C, 0x00};
  std::memset(reply, 0xEE, sizeof reply);
  EXPECT_EQ(sim.core->WriteCMDReadResponse(rf_on, 2, reply, &reply_length), 0);
  EXPECT_EQ(reply_length, 0);
  EXPECT_EQ(reply[0], 0xEE);
}

TEST(CouplerTransaction, ReceiverNeverStoresBeyondItsBuffer) {
  base::ScopedVirtualClock vc(SimCoupler::kStart);
  SimCoupler sim(Reader::kS011);
  sim.firmware().InjectFault(Fault{FaultKind::kNoise, 0, {}, 0, 100000}, 1);
  sim.recorder->Write(reinterpret_cast<const std::uint8_t*>("\x02\x00\x0B\x00\xE4\xA8"), 6, 250);
  struct {
    std::uint8_t buffer[kFrameBufferSize];
    std::uint8_t guard[64];
  } space;
  std::memset(space.guard, 0xA5, sizeof space.guard);
  int count = -1;
  EXPECT_EQ(sim.core->ReadComString(space.buffer, count, 0, 250), 0);
  EXPECT_EQ(count, kFrameBufferSize);
  for (std::uint8_t g : space.guard) ASSERT_EQ(g, 0xA5);
}

struct SilenceCase {
  Reader reader;
  int reply_length;
  std::vector<std::uint64_t> windows;  // reply windows open at these offsets
  std::uint64_t ends_at;
  int waits;  // waits on the clock
};

// A virtual clock that counts how often the code waits on it.
class CountingClock : public base::VirtualClock {
 public:
  explicit CountingClock(std::uint64_t start) : VirtualClock(start) { base::SetSystemClock(this); }
  ~CountingClock() override { base::SetSystemClock(nullptr); }
  void Idle(std::uint64_t max_ms) override {
    ++waits;
    VirtualClock::Idle(max_ms);
  }
  int waits = 0;
};

// A silent coupler under each profile: attempts and pauses at exact virtual times. Each
// reply window is one wait until its deadline and each pause one more, never a wait
// every millisecond.
TEST(CouplerTransaction, SilenceUnderEachProfile) {
  const SilenceCase cases[] = {
      {Reader::kS011, 0, {0}, 250, 1},  // 0 bytes reach the minimum 0: one window, then -8
      {Reader::kS011, 8, {0, 350}, 700, 4},
      {Reader::kS001, 8, {0}, 5000, 1},
      {Reader::kHandheld, 8, {0}, 1010, 1},  // the last single-byte read runs its own time-out
  };
  for (const SilenceCase& c : cases) {
    SCOPED_TRACE(std::string(ReaderName(c.reader)) + " minimum " + std::to_string(c.reply_length));
    CountingClock clock(SimCoupler::kStart);
    SimCoupler sim(c.reader);
    sim.firmware().InjectFault(Fault{FaultKind::kSilence}, -1);
    std::uint8_t reply[kFrameBufferSize];
    int reply_length = c.reply_length;
    EXPECT_EQ(sim.core->WriteCMDReadResponse(kReadIds, 4, reply, &reply_length), -8);
    std::vector<std::uint64_t> windows;
    for (std::uint64_t t : sim.recorder->Times('R')) windows.push_back(t - SimCoupler::kStart);
    EXPECT_EQ(windows, c.windows);
    EXPECT_EQ(base::NowMs() - SimCoupler::kStart, c.ends_at);
    EXPECT_EQ(clock.waits, c.waits);
    EXPECT_EQ(sim.device->host_writes().size(), 1u);  // the request is never repeated
  }
}

// A port whose writes fail.
class RefusingDevice : public sim::CouplerSimDevice {
 public:
  int OnHostBytes(serial::InProcessLink&, const std::uint8_t*, std::size_t) override {
    return serial::kErrIo;
  }
};

TEST(CouplerTransaction, FailedWrites) {
  base::ScopedVirtualClock vc(SimCoupler::kStart);
  {
    // S011: flush and write twice, 100 ms after each failure, then the port's result.
    SimCoupler sim(Reader::kS011);
    serial::RegisterInProcessDevice("refusing", std::make_shared<RefusingDevice>());
    base::SetSettingOverride("com2", "inproc:refusing");
    auto port = serial::OpenComPort(1, 19200, 'N', 8, 1);
    ComPortTransport com(port.get());
    RecordingTransport rec(&com);
    sim.core->SetTransport(&rec);
    std::uint8_t reply[kFrameBufferSize];
    int reply_length = 0;
    const std::uint64_t t0 = base::NowMs();
    EXPECT_EQ(sim.core->WriteCMDReadResponse(kReadIds, 4, reply, &reply_length), serial::kErrIo);
    std::string order;
    for (const auto& e : rec.events) order += e.what;
    EXPECT_EQ(order, "DWDW");
    EXPECT_EQ(rec.Times('W')[1] - t0, 100u);
    EXPECT_EQ(base::NowMs() - t0, 200u);
    port->Close();
    serial::UnregisterInProcessDevice("refusing");
  }
  {
    // Handheld: one write; the system's error code is the (positive) result.
    serial::RegisterInProcessDevice("refusing", std::make_shared<RefusingDevice>());
    base::SetSettingOverride("com7", "inproc:refusing");
    HANDLE h = CreateFileW(L"COM7:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CePortTransport ce(h);
    CouplerCore core(
        HandheldVariant(), [] { return true; }, nullptr);
    core.SetTransport(&ce);
    core.TurnRFOn();
    EXPECT_GT(core.Error(), 0);
    EXPECT_EQ(static_cast<DWORD>(core.Error()), GetLastError());
    EXPECT_EQ(core.ErrorMsg(), "Unknown GemplusS011 Error Code: " + std::to_string(core.Error()));
    CloseHandle(h);
    serial::UnregisterInProcessDevice("refusing");
  }
}

}  // namespace
}  // namespace corvane::readers::testing

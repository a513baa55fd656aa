// In-process lines on the virtual clock: bytes arrive at exact virtual times.
#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/com_port.h"
#include "platform/serial/tests/fake_device.h"

namespace corvane::serial {
namespace {

using testing::FakeDevice;

// "com1" maps to the in-process device "fake", so these tests open port index 0.
class InProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = std::make_shared<FakeDevice>();
    RegisterInProcessDevice("fake", dev_);
    base::SetSettingOverride("com1", "inproc:fake");
  }
  void TearDown() override {
    UnregisterInProcessDevice("fake");
    base::ClearSettingOverrides();
  }
  std::shared_ptr<FakeDevice> dev_;
};

// The write happens at 1000, and the reply starts 10 ms later. Each byte takes 5 ms, so byte k
// arrives at 1010+5*(k+1), giving 1015, 1020, 1025 and 1030.
TEST_F(InProcTest, PacedReplyArrivesByteByByteAtVirtualTimes) {
  base::ScopedVirtualClock vc(1000);
  dev_->reply = {1, 2, 3, 4};
  dev_->reply_delay_ms = 10;
  dev_->byte_ms = 5;
  auto port = OpenComPort(0, 38400, 'N', 8, 1);
  ASSERT_EQ(port->Status(), kOk);
  EXPECT_EQ(dev_->settings.baud, 38400);
  const std::uint8_t req[] = {0x02};
  ASSERT_EQ(port->Write(req, 1, 250), 1);
  std::vector<std::uint64_t> arrival;
  // Nothing in this loop advances the virtual clock itself, so the recorded times come from the
  // port calls moving it.
  while (arrival.size() < 4) {
    if (port->BytesWaiting() > 0) {
      port->ReadByte();
      arrival.push_back(base::NowMs());
    }
  }
  EXPECT_EQ(arrival, (std::vector<std::uint64_t>{1015, 1020, 1025, 1030}));
}

TEST_F(InProcTest, ReadTimesOutAtTheExactVirtualDeadline) {
  base::ScopedVirtualClock vc(0);
  auto port = OpenComPort(0, 19200, 'N', 8, 1);
  std::uint8_t buf[4];
  // No reply is set, so the read times out and the clock sits at exactly the 5000 ms deadline.
  EXPECT_EQ(port->Read(buf, 4, 5000), kErrTimeout);
  EXPECT_EQ(base::NowMs(), 5000u);
  EXPECT_EQ(port->ReceivedCount(), 0);
}

TEST_F(InProcTest, FlushDropsWhatArrivedButNotWhatIsStillOnTheWire) {
  base::ScopedVirtualClock vc(0);
  dev_->reply = {7, 8};
  dev_->reply_delay_ms = 0;
  auto port = OpenComPort(0, 19200, 'N', 8, 1);
  const std::uint8_t req[] = {0};
  // The write at time 0 triggers the reply {7, 8} with no delay. The extra byte 0 is scheduled for
  // time 50, and the 1 ms advance lets the reply arrive before Flush drops it.
  port->Write(req, 1, 100);
  dev_->link->SendToHost(req, 1, 50);  // arrives later
  vc->Advance(1);
  port->Flush();
  std::uint8_t b[1];
  ASSERT_EQ(port->Read(b, 1, 100), 1);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(base::NowMs(), 50u);
}

TEST_F(InProcTest, OpenFailuresAndHangUp) {
  base::ScopedVirtualClock vc(0);
  // The device's refusal to open is passed on as the port's status.
  dev_->open_result = kErrInUse;
  EXPECT_EQ(OpenComPort(0, 19200, 'N', 8, 1)->Status(), kErrInUse);
  dev_->open_result = kOk;
  dev_->configure_result = kErrBadSetting;
  EXPECT_EQ(OpenComPort(0, 19200, 'N', 8, 1)->Status(), kErrBadSetting);
  dev_->configure_result = kOk;
  auto port = OpenComPort(0, 19200, 'N', 8, 1);
  ASSERT_EQ(port->Status(), kOk);
  // A second open of a port that is already open is kErrInUse.
  EXPECT_EQ(OpenComPort(0, 19200, 'N', 8, 1)->Status(), kErrInUse);
  // The device side hangs up, and both BytesWaiting and ReadByte then report kErrHangup.
  dev_->link->HangUp();
  EXPECT_EQ(port->BytesWaiting(), kErrHangup);
  EXPECT_EQ(port->ReadByte(), kErrHangup);
  base::SetSettingOverride("com2", "inproc:nobody");
  // "nobody" names no registered device, which gives kErrNoDevice.
  EXPECT_EQ(OpenComPort(1, 19200, 'N', 8, 1)->Status(), kErrNoDevice);
}

}  // namespace
}  // namespace corvane::serial

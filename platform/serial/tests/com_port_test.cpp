// The desktop's port objects against real pseudo-terminals.
#include "platform/serial/com_port.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/ce_port.h"
#include "platform/serial/pty.h"

namespace corvane::serial {
namespace {

using Ms = std::chrono::milliseconds;

// Collects bytes from the master until n have arrived or timeout_ms has passed. It polls in 50 ms
// slices, so a silent port cannot keep it past the deadline. It may return fewer than n bytes.
std::vector<std::uint8_t> ReadMaster(int fd, std::size_t n, int timeout_ms = 2000) {
  std::vector<std::uint8_t> out;
  auto until = std::chrono::steady_clock::now() + Ms(timeout_ms);
  while (out.size() < n && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      std::uint8_t buf[512];
      ssize_t r = ::read(fd, buf, sizeof buf);
      // Only positive read counts are appended, so an error or an empty read just loops again.
      if (r > 0) out.insert(out.end(), buf, buf + r);
    }
  }
  return out;
}

// OpenComPort takes a zero-based index, so the setting "com3" set here is opened as index 2. The
// later tests follow the same pattern: "com2" is index 1 and "com5" is index 4.
class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenPtyPair(&pty_));
    base::SetSettingOverride("com3", pty_.slave_path);
  }
  void TearDown() override {
    ClosePtyPair(&pty_);
    base::ClearSettingOverrides();
  }
  PtyPair pty_;
};

TEST_F(ComPortTest, EveryByteValueRoundTrips) {
  // The arguments are index 2, 38400 baud, parity 'N', 8 data bits and 1 stop bit.
  auto port = OpenComPort(2, 38400, 'N', 8, 1);
  ASSERT_EQ(port->Status(), kOk);
  std::vector<std::uint8_t> all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(port->Write(all.data(), 256, 1000), 256);
  EXPECT_EQ(ReadMaster(pty_.master, 256), all);

  ASSERT_EQ(::write(pty_.master, all.data(), all.size()), 256);
  std::vector<std::uint8_t> got(256);
  ASSERT_EQ(port->Read(got.data(), 256, 2000), 256);
  EXPECT_EQ(got, all);
  // ReceivedCount gives what the last Read took in. With the queue empty, BytesWaiting is 0 and
  // ReadByte returns kErrTimeout instead of blocking.
  EXPECT_EQ(port->ReceivedCount(), 256);
  EXPECT_EQ(port->BytesWaiting(), 0);
  EXPECT_EQ(port->ReadByte(), kErrTimeout);
  EXPECT_EQ(port->Close(), kOk);
  // Once the port is closed, Status reports a negative code.
  EXPECT_LT(port->Status(), 0);
}

TEST_F(ComPortTest, ShortReadTimesOutWithTheReceivedCount) {
  auto port = OpenComPort(2, 19200, 'N', 8, 1);
  ASSERT_EQ(port->Status(), kOk);
  const std::uint8_t two[] = {0x02, 0x00};
  ASSERT_EQ(::write(pty_.master, two, 2), 2);
  std::uint8_t buf[4];
  auto t0 = std::chrono::steady_clock::now();
  // Only 2 of the 4 bytes arrive. Read still waits the full 120 ms and returns kErrTimeout, yet
  // the two bytes are already in buf and counted.
  EXPECT_EQ(port->Read(buf, 4, 120), kErrTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, Ms(119));  // whole milliseconds
  EXPECT_EQ(port->ReceivedCount(), 2);
  EXPECT_EQ(buf[0], 0x02);
}

TEST_F(ComPortTest, BytesWaitingDeliversAByteAsItArrives) {
  auto port = OpenComPort(2, 19200, 'N', 8, 1);
  ASSERT_EQ(port->Status(), kOk);
  std::thread peer([&] {
    std::this_thread::sleep_for(Ms(30));
    const std::uint8_t b = 0xA5;
    (void)!::write(pty_.master, &b, 1);
  });
  int waiting = 0;
  // The loop ends on the first nonzero count, and the peer writes its byte after about 30 ms.
  for (int i = 0; i < 2000 && waiting == 0; ++i) waiting = port->BytesWaiting();
  peer.join();
  ASSERT_EQ(waiting, 1);
  EXPECT_EQ(port->ReadByte(), 0xA5);
}

// Times this thread gave up the processor to wait: one per sleep in the kernel.
long VoluntarySwitches() {
  rusage ru;
  getrusage(RUSAGE_THREAD, &ru);
  return ru.ru_nvcsw;
}

// Waiting until a deadline is one sleep in the kernel that the deadline, a byte or a
// hang-up ends; a loop of 1 ms waits would give up the processor hundreds of times.
TEST_F(ComPortTest, WaitingUntilADeadlineIsOneWaitThatAByteOrAHangUpEnds) {
  auto port = OpenComPort(2, 19200, 'N', 8, 1);
  ASSERT_EQ(port->Status(), kOk);
  // With nothing to read, BytesWaitingUntil returns 0 only once the deadline has passed. The
  // switch count over that 200 ms must stay below 10.
  const long switches = VoluntarySwitches();
  const std::uint64_t deadline = base::NowMs() + 200;
  EXPECT_EQ(port->BytesWaitingUntil(deadline), 0);
  EXPECT_GE(base::NowMs(), deadline);
  EXPECT_LT(VoluntarySwitches() - switches, 10);

  struct Case {
    const char* name;
    std::function<void()> peer;
    int expected;
  };
  // clang-format off
  const Case cases[] = {
      {"a byte", [&] { const std::uint8_t b = 0xA5; (void)!::write(pty_.master, &b, 1); }, 1},
      {"a hang-up", [&] { ClosePtyPair(&pty_); }, kErrHangup},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The thread captures c by reference, and joining it before the next iteration keeps that
    // reference valid.
    std::thread peer([&] {
      std::this_thread::sleep_for(Ms(30));
      c.peer();
    });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(port->BytesWaitingUntil(base::NowMs() + 10000), c.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, Ms(5000)) << "the wait ended before its deadline";
    peer.join();
    // Only the byte case leaves something to read.
    if (c.expected > 0) {
      EXPECT_EQ(port->ReadByte(), 0xA5);
    }
  }
}

// On a virtual clock a real port still answers in real time: a wait gives it as long in
// real time and then moves the clock to the deadline, so a silent port cannot hang a loop
// on the virtual clock, and a byte that comes in time is delivered.
TEST_F(ComPortTest, WaitingOnAVirtualClockWaitsInRealTimeThenJumps) {
  base::ScopedVirtualClock vc(1000);
  auto port = OpenComPort(2, 19200, 'N', 8, 1);
  ASSERT_EQ(port->Status(), kOk);
  // The port is silent, so the wait lasts about 50 ms of real time and then sets the virtual clock
  // from 1000 to 1050.
  EXPECT_EQ(port->BytesWaitingUntil(1050), 0);
  EXPECT_EQ(base::NowMs(), 1050u);
  std::thread peer([&] {
    std::this_thread::sleep_for(Ms(30));
    const std::uint8_t two[] = {7, 8};
    (void)!::write(pty_.master, two, 2);
  });
  // The bytes come after about 30 ms of real time, well inside the 5000 ms allowance, so the wait
  // returns 2 without moving the clock.
  EXPECT_EQ(port->BytesWaitingUntil(base::NowMs() + 5000), 2);
  peer.join();
  EXPECT_EQ(base::NowMs(), 1050u) << "the clock stays where it was when the bytes came";
  EXPECT_EQ(port->ReadByte(), 7);
}

TEST_F(ComPortTest, SecondOpenOfTheSamePortIsInUse) {
  auto first = OpenComPort(2, 19200, 'N', 8, 1);
  ASSERT_EQ(first->Status(), kOk);
  auto second = OpenComPort(2, 19200, 'N', 8, 1);
  // A second object for a port that is already open reports kErrInUse.
  EXPECT_EQ(second->Status(), kErrInUse);
  first->Close();
  auto third = OpenComPort(2, 19200, 'N', 8, 1);
  EXPECT_EQ(third->Status(), kOk) << "closing frees the port";
}

// Another program holds the port: the desktop's port object says -3, the code whose texts
// tell the user the port is in use, and the handheld's "COMn:" fails with the system's 55.
TEST_F(ComPortTest, APortAnotherProgramHoldsIsInUseUntilItLetsGo) {
  // "com8" is mapped to the same slave, so CreateFileW("COM8:") meets the same holder.
  base::SetSettingOverride("com8", pty_.slave_path);
  PortHolder holder(pty_.slave_path);
  ASSERT_TRUE(holder.held()) << "flock could not hold " << pty_.slave_path;
  auto port = OpenComPort(2, 38400, 'N', 8, 1);
  EXPECT_EQ(port->Status(), kErrInUse);
  EXPECT_EQ(port->Status(), -3);
  EXPECT_STREQ(ComResultText(port->Status()), "Serial port already in use");
  // The error is cleared first, so the 55 checked below must come from the failing CreateFileW.
  SetLastError(0);
  EXPECT_EQ(CreateFileW(L"COM8:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), 55u);

  // After Release, both the desktop port object and "COM8:" open.
  holder.Release();
  auto again = OpenComPort(2, 38400, 'N', 8, 1);
  EXPECT_EQ(again->Status(), kOk) << "the port is free once the program let go";
  again->Close();
  HANDLE h = CreateFileW(L"COM8:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(ComPortTest, PeerHangingUpMidReadIsAnErrorNotAHang) {
  auto port = OpenComPort(2, 19200, 'N', 8, 1);
  ASSERT_EQ(port->Status(), kOk);
  // The peer writes one byte at about 30 ms and hangs up at about 60 ms. The 8-byte Read must end
  // with kErrHangup long before its 5000 ms timeout.
  std::thread peer([&] {
    std::this_thread::sleep_for(Ms(30));
    const std::uint8_t b = 0x02;
    (void)!::write(pty_.master, &b, 1);
    std::this_thread::sleep_for(Ms(30));
    ClosePtyPair(&pty_);
  });
  std::uint8_t buf[8];
  auto t0 = std::chrono::steady_clock::now();
  int r = port->Read(buf, 8, 5000);
  peer.join();
  EXPECT_EQ(r, kErrHangup);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, Ms(4000));
  // The hang-up stays reported by BytesWaiting and Write after the failed Read.
  EXPECT_EQ(port->BytesWaiting(), kErrHangup);
  EXPECT_LT(port->Write(buf, 1, 100), 0);
}

TEST(ComPortOpen, FailuresGiveSpecificStatusesWithTexts) {
  base::SetSettingOverride("com2", "/nonexistent/ttyCorvane");
  base::SetSettingOverride("com4", "/dev/null");  // not a terminal: settings refused
  // An index mapped to a missing path gives kErrNoDevice, and /dev/null gives kErrBadSetting.
  // Indices 8 and -1 are kErrBadPort, while 0 and 7 have default paths.
  EXPECT_EQ(OpenComPort(1, 19200, 'N', 8, 1)->Status(), kErrNoDevice);
  EXPECT_EQ(OpenComPort(3, 19200, 'N', 8, 1)->Status(), kErrBadSetting);
  EXPECT_EQ(OpenComPort(8, 19200, 'N', 8, 1)->Status(), kErrBadPort);
  EXPECT_EQ(OpenComPort(-1, 19200, 'N', 8, 1)->Status(), kErrBadPort);
  base::ClearSettingOverrides();
  // Without overrides, PortPath gives /dev/ttyS followed by the index.
  EXPECT_EQ(PortPath(0), "/dev/ttyS0");
  EXPECT_EQ(PortPath(7), "/dev/ttyS7");

  std::set<std::string> texts;
  // Codes 0 down to -12 are 13 values, so a set of size 13 means no two texts are the same.
  for (int code = 0; code >= -12; --code) {
    std::string t = ComResultText(code);
    EXPECT_FALSE(t.empty()) << code;
    texts.insert(t);
  }
  EXPECT_EQ(texts.size(), 13u) << "every code has its own text";
}

TEST(ComPortOpen, UnsupportedBaudRateIsRefused) {
  PtyPair pty;
  ASSERT_TRUE(OpenPtyPair(&pty));
  base::SetSettingOverride("com5", pty.slave_path);
  // 12345 baud and parity 'X' are both refused as kErrBadSetting.
  EXPECT_EQ(OpenComPort(4, 12345, 'N', 8, 1)->Status(), kErrBadSetting);
  EXPECT_EQ(OpenComPort(4, 19200, 'X', 8, 1)->Status(), kErrBadSetting);
  auto ok = OpenComPort(4, 19200, 'N', 8, 1);
  EXPECT_EQ(ok->Status(), kOk) << "a refused open leaves the port free";
  EXPECT_EQ(ok->SetControlLine(1), kOk) << "a pseudo-terminal has no DTR: tolerated";
  base::ClearSettingOverrides();
  ClosePtyPair(&pty);
}

}  // namespace
}  // namespace corvane::serial

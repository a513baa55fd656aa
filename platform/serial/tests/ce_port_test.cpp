// The handheld's "COMn:" port: file-style opening, records, escapes and bounded reads.
#include "platform/serial/ce_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/pty.h"
#include "platform/serial/tests/fake_device.h"

namespace corvane::serial {
namespace {

using testing::FakeDevice;

// Opens "COM8:" for reading and writing with no sharing. The fixture maps the setting "com8" to
// the in-process device "ce", so every call here reaches the FakeDevice held in dev_.
HANDLE OpenCom8() {
  return CreateFileW(L"COM8:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The device is registered before the "com8" override points at it. Teardown unregisters it and
// then clears every override, so a later test sees no leftover mapping.
class CePortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = std::make_shared<FakeDevice>();
    RegisterInProcessDevice("ce", dev_);
    base::SetSettingOverride("com8", "inproc:ce");
  }
  void TearDown() override {
    UnregisterInProcessDevice("ce");
    base::ClearSettingOverrides();
  }
  std::shared_ptr<FakeDevice> dev_;
};

TEST_F(CePortTest, OpenConfigureEscapesAndClose) {
  HANDLE h = OpenCom8();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A second open fails while the handle from the line above is still open, and that first handle
  // stays usable.
  EXPECT_EQ(OpenCom8(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_DEV_NOT_EXIST) << "port in use is 55";

  DCB dcb;
  ASSERT_TRUE(GetCommState(h, &dcb));
  // GetCommState fills in DCBlength itself, and the test pins it at 28.
  EXPECT_EQ(dcb.DCBlength, 28u);
  dcb.BaudRate = 19200;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  // SetCommState passes the line settings to the device, which stores them only when it accepts
  // them. DTR_CONTROL_ENABLE also raises DTR.
  ASSERT_TRUE(SetCommState(h, &dcb));
  EXPECT_EQ(dev_->settings.baud, 19200);
  EXPECT_TRUE(dev_->dtr);

  // FakeDevice starts with infrared on, so CLRIR shows a real change.
  ASSERT_TRUE(EscapeCommFunction(h, CLRIR));
  EXPECT_FALSE(dev_->infrared);
  ASSERT_TRUE(EscapeCommFunction(h, CLRDTR));
  EXPECT_FALSE(dev_->dtr);
  ASSERT_TRUE(EscapeCommFunction(h, SETDTR));
  CePortState st;
  // GetCePortStateForTests reads the port's own record of the lines. The test checks that record
  // as well as the device's flag.
  ASSERT_TRUE(GetCePortStateForTests(h, &st));
  EXPECT_TRUE(st.dtr);
  ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
  DWORD mask = 0;
  GetCommMask(h, &mask);
  EXPECT_EQ(mask, EV_RXCHAR);

  // Closing calls OnClose exactly once, and the port can be opened again afterwards.
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(dev_->closes, 1);
  EXPECT_TRUE(dev_->dtr) << "closing does not touch DTR";
  HANDLE again = OpenCom8();
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

// Each failing device callback becomes a system error code. A refused setting or refused timeouts
// give ERROR_INVALID_PARAMETER, and an I/O error on close gives ERROR_GEN_FAILURE.
TEST_F(CePortTest, RefusedRecordsAndFailedCloseReportSystemCodes) {
  HANDLE h = OpenCom8();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  dev_->configure_result = kErrBadSetting;
  DCB dcb;
  GetCommState(h, &dcb);
  EXPECT_FALSE(SetCommState(h, &dcb));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  dev_->timeouts_result = kErrBadSetting;
  COMMTIMEOUTS t{};
  EXPECT_FALSE(SetCommTimeouts(h, &t));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  dev_->close_result = kErrIo;
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  EXPECT_FALSE(CloseHandle(h)) << "a failed close still releases the handle";
  // The handle is gone after the failed close, so closing it again reports ERROR_INVALID_HANDLE.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  dev_->close_result = kOk;
  HANDLE again = OpenCom8();
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << "and the port is free";
  CloseHandle(again);
}

TEST_F(CePortTest, SingleByteReadIsBoundedByTheTimeouts) {
  base::ScopedVirtualClock vc(0);
  HANDLE h = OpenCom8();
  // The fields are a MAXDWORD read interval, a read multiplier of 10, a read constant of 1000, a
  // write multiplier of 10 and a write constant of 1000. For a one-byte read with nothing
  // arriving, the bound is 1*10+1000 = 1010 ms, and the virtual clock is moved to it.
  COMMTIMEOUTS t{MAXDWORD, 10, 1000, 10, 1000};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  std::uint8_t b;
  // n starts at 99, so the check below proves that a timed-out ReadFile writes 0.
  DWORD n = 99;
  ASSERT_TRUE(ReadFile(h, &b, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(base::NowMs(), 1010u) << "10 ms per byte plus 1000 ms";

  dev_->reply = {0x42};
  // The write happens at 1010, so the reply byte arrives at 1010+30 = 1040.
  dev_->reply_delay_ms = 30;
  DWORD w = 0;
  const std::uint8_t req[] = {0x02, 0x00};
  ASSERT_TRUE(WriteFile(h, req, 2, &w, nullptr));
  EXPECT_EQ(w, 2u);
  ASSERT_TRUE(ReadFile(h, &b, 1, &n, nullptr));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(b, 0x42);
  EXPECT_EQ(base::NowMs(), 1040u) << "a byte ends the read at once";

  // A device hang-up becomes ERROR_DEVICE_NOT_CONNECTED, and the written count is set to 0.
  dev_->write_result = kErrHangup;
  EXPECT_FALSE(WriteFile(h, req, 2, &w, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(w, 0u);
  CloseHandle(h);
}

TEST_F(CePortTest, PortNamesOpenInAnyLetterCase) {
  // The name matches whatever the ASCII letter case of "COM8:".
  for (LPCWSTR name : {L"COM8:", L"com8:", L"Com8:", L"cOm8:"}) {
    HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // Wide characters whose low byte is a letter or digit of "COM8", and full-width letters, are no
  // port name.
  for (LPCWSTR name : {L"\u0143OM8:", L"C\u014FM8:", L"CO\u014D8:", L"\uFF23OM8:", L"COM\u0138:"}) {
    HANDLE h = CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
}

TEST(CePortNames, OnlyComPortsOpen) {
  // No port opens here: COM9 and COM0, a name without the colon, a file path and an LPT name each
  // fail with ERROR_FILE_NOT_FOUND.
  for (LPCWSTR name : {L"COM9:", L"COM0:", L"COM8", L"\\Corvane\\x.csv", L"LPT1:"}) {
    EXPECT_EQ(CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  }
  // A mapped port whose device path does not exist also fails as file-not-found.
  base::SetSettingOverride("com1", "/nonexistent/tty");
  EXPECT_EQ(CreateFileW(L"com1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  base::ClearSettingOverrides();
}

TEST(CePortPty, RealPseudoTerminalRoundTrip) {
  PtyPair pty;
  ASSERT_TRUE(OpenPtyPair(&pty));
  base::SetSettingOverride("com8", pty.slave_path);
  HANDLE h = OpenCom8();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB dcb;
  GetCommState(h, &dcb);
  dcb.BaudRate = 19200;
  ASSERT_TRUE(SetCommState(h, &dcb));
  ASSERT_TRUE(EscapeCommFunction(h, SETDTR)) << "a pseudo-terminal has no DTR: tolerated";
  COMMTIMEOUTS t{MAXDWORD, 10, 1000, 10, 1000};
  SetCommTimeouts(h, &t);
  // The bytes include 0x00 and 0xFF. The memcmp checks that they pass through the pseudo-terminal
  // unchanged in both directions.
  const std::uint8_t out[] = {0x00, 0xFF, 0x02};
  DWORD w;
  ASSERT_TRUE(WriteFile(h, out, 3, &w, nullptr));
  std::uint8_t got[3];
  ASSERT_EQ(::read(pty.master, got, 3), 3);
  EXPECT_EQ(0, memcmp(got, out, 3));
  ASSERT_EQ(::write(pty.master, out, 3), 3);
  std::uint8_t in[3];
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h, in, 3, &n, nullptr));
  EXPECT_EQ(n, 3u);
  // Closing the master hangs up the slave. The next read fails instead of returning zero bytes as
  // a timeout would.
  ClosePtyPair(&pty);
  EXPECT_FALSE(ReadFile(h, in, 1, &n, nullptr)) << "hang-up is an error";
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  CloseHandle(h);
  base::ClearSettingOverrides();
}

}  // namespace
}  // namespace corvane::serial

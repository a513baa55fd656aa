/*
 * Exercises the driver against an in-process coupler simulator that is registered by name, with
 * the port-name setting pointed at it and a virtual clock supplying the driver's waits. SetUp
 * installs a box recorder and fills tag memory bytes 32 to 255 with a pattern. TearDown destroys
 * the driver first, so its port closes while the simulator is still registered, then restores the
 * hook and removes the device and overrides. Tests judge the driver by what the simulator saw: its
 * request log, DTR history, open and close counts, port settings and tag memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "handheld/driver/driver_ui.h"
#include "handheld/driver/gemplus_s011ce.h"
#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/ce_port.h"
#include "sim/handheld_coupler/handheld_coupler_sim.h"

namespace corvane::driver {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The exact text expected for Error -8, which the tests get from a silent coupler; it is compared
// character for character.
const std::wstring kTimeoutText =
    L"The Communications Port Is Not Unable To Communicate With The Tag Reader.  Check The Power Supply As Well As "
    L"All Cables.";

struct Box {
  std::wstring text, caption;
  unsigned flags;
};

// A handheld coupler on "COM8:" on the virtual clock, and a recorder in place of the
// message box. The recorder clears the thread's last error, as a real box may.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = sim::RegisterHandheldCouplerSim("handheld-coupler");
    base::SetSettingOverride("com8", "inproc:handheld-coupler");
    previous_hook_ =
        SetDriverMessageBoxHook([this](const wchar_t* text, const wchar_t* caption, unsigned flags) {
          boxes.push_back({text, caption, flags});
          // Clearing the last error makes FailActivation's capture order visible: a code read
          // after the box would be ERROR_GEN_FAILURE instead of the simulator's
          // ERROR_INVALID_PARAMETER.
          SetLastError(ERROR_SUCCESS);
          return kMessageBoxAnswerOk;
        });
    // The cast keeps the low byte: byte 32 becomes 225, and byte 40 becomes 25 (281 − 256).
    for (int i = 32; i < 256; ++i) sim->tag().memory()[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
  void TearDown() override {
    // The driver goes first, so its port is closed while the simulated device is still registered.
    driver.reset();
    SetDriverMessageBoxHook(previous_hook_);
    serial::UnregisterInProcessDevice("handheld-coupler");
    base::ClearSettingOverrides();
  }

  // The command bytes (command, LEN, data) of every request the coupler got.
  std::vector<Bytes> Requests() const { return sim->firmware().RequestBytes(); }
  // Dropping the requests of activation (the RF-on command) leaves each test with only its own
  // requests in the log.
  void Activate() {
    driver->SetActive(true);
    ASSERT_TRUE(driver->Active());
    ASSERT_EQ(driver->Error(), 0);
    sim->firmware().ClearRequests();
  }

  // Declared before the driver, so the clock outlives it and covers the settle wait of every
  // activation.
  base::ScopedVirtualClock vc{5000000};
  std::shared_ptr<sim::HandheldCouplerSim> sim;
  // The driver is built before SetUp registers the simulator, which works because construction
  // opens nothing.
  std::unique_ptr<TGemplusS011CE> driver = std::make_unique<TGemplusS011CE>();
  std::vector<Box> boxes;

 private:
  DriverMessageBoxHook previous_hook_;
};

// The third byte is block × 16; for example, block 4 gives 0x40.
Bytes ReadBlockRequest(int block) { return {0x01, 0x02, static_cast<std::uint8_t>(block * 16), 0x04}; }

TEST_F(DriverTest, ActivationConfiguresThePortRaisesDtrAndTurnsTheRfOn) {
  EXPECT_FALSE(driver->Active());
  EXPECT_EQ(driver->PortHandle(), INVALID_HANDLE_VALUE);
  const std::uint64_t t0 = base::NowMs();
  driver->SetActive(true);
  EXPECT_TRUE(driver->Active());
  EXPECT_EQ(driver->Error(), 0);
  // A success leaves the communication text of 0, which nobody shows.
  EXPECT_EQ(driver->ErrorMsg(), L"Unknown Communications Port Error Code: 0");
  // The 250 ms settle wait after DTR rises, read from the virtual clock.
  EXPECT_GE(base::NowMs() - t0, 250u);
  EXPECT_TRUE(boxes.empty());

  EXPECT_TRUE(sim->open());
  EXPECT_FALSE(sim->infrared());
  EXPECT_EQ(sim->baud(), 19200);
  EXPECT_EQ(sim->dtr_log(), std::vector<bool>{true});
  // Activation sends exactly one request: the RF-on command with no data bytes.
  EXPECT_EQ(Requests(), (std::vector<Bytes>{{0x0C, 0x00}}));

  DCB dcb{};
  ASSERT_TRUE(GetCommState(driver->PortHandle(), &dcb));
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fParity, 1u);
  EXPECT_EQ(dcb.fOutxCtsFlow | dcb.fOutxDsrFlow | dcb.fDsrSensitivity | dcb.fTXContinueOnXoff | dcb.fOutX |
                dcb.fInX | dcb.fErrorChar | dcb.fNull | dcb.fAbortOnError,
            0u);
  EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
  EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_DISABLE);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  COMMTIMEOUTS t{};
  ASSERT_TRUE(GetCommTimeouts(driver->PortHandle(), &t));
  EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 10u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 1000u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 10u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);

  // A second activation only clears the outcome of the call before.
  sim->firmware().InjectFault(sim::Fault{sim::FaultKind::kSilence});
  // A silent coupler gives an empty version and Error -8, so the next call has an outcome to
  // clear.
  EXPECT_EQ(driver->GetVersion(), L"");
  ASSERT_EQ(driver->Error(), -8);
  sim->firmware().ClearRequests();
  driver->SetActive(true);
  EXPECT_EQ(driver->Error(), 0);
  EXPECT_EQ(driver->ErrorMsg(), L"");
  EXPECT_TRUE(Requests().empty());
  // The second call did not reopen the port.
  EXPECT_EQ(sim->opens(), 1);
}

TEST_F(DriverTest, ActivationStaysActiveWhenTheRfOnFails) {
  sim->firmware().InjectFault(sim::Fault{sim::FaultKind::kSilence});
  driver->SetActive(true);
  EXPECT_TRUE(driver->Active());
  EXPECT_EQ(driver->Error(), -8);
  EXPECT_EQ(driver->ErrorMsg(), kTimeoutText);
}

TEST_F(DriverTest, PortThatCannotBeOpened) {
  struct Case {
    const char* what;
    int error;
    std::wstring text;
  } cases[] = {
      {"held by another program", 55, L"COM Port Already Is In Use. Stop Active Sync."},
      {"open on another handle", 55, L"COM Port Already Is In Use. Stop Active Sync."},
      {"no such device", 2, L"Unknown GemplusS011 Error Code: 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    HANDLE other = INVALID_HANDLE_VALUE;
    sim->held_elsewhere = what == "held by another program";
    if (what == "open on another handle")
      other = CreateFileW(L"COM8:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (what == "no such device") base::SetSettingOverride("com8", "inproc:no-such-coupler");
    driver->SetActive(true);
    EXPECT_FALSE(driver->Active());
    EXPECT_EQ(driver->Error(), c.error);
    EXPECT_EQ(driver->ErrorMsg(), c.text);
    EXPECT_EQ(driver->PortHandle(), INVALID_HANDLE_VALUE);
    // An open failure shows no box, unlike a refused setting.
    EXPECT_TRUE(boxes.empty());
    // Nothing happens while inactive.
    driver->SetLED(1);
    EXPECT_EQ(driver->Error(), 0);
    EXPECT_TRUE(sim->host_writes().empty());
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    sim->held_elsewhere = false;
    // Each case ends with the simulator and the port setting back to normal for the next case.
    base::SetSettingOverride("com8", "inproc:handheld-coupler");
  }
}

// The box may reset the thread's last error (the recorder does): Error keeps the code of
// the refusal, and the port is closed.
TEST_F(DriverTest, RefusedPortSettingsOrTimeOutsCloseThePort) {
  struct Case {
    bool settings;
    std::wstring text;
  } cases[] = {
      {true, L"Unable to configure the serial port"},
      {false, L"Unable to set the time-out parameters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings ? "settings" : "time-outs");
    boxes.clear();
    sim->refuse_settings = c.settings;
    sim->refuse_timeouts = !c.settings;
    const int closes = sim->closes();
    driver->SetActive(true);
    EXPECT_FALSE(driver->Active());
    // The refusal's code survives even though the recorder cleared the last error before SetError
    // ran.
    EXPECT_EQ(driver->Error(), static_cast<int>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(driver->ErrorMsg(), L"");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_EQ(boxes[0].flags, kMessageBoxOk);
    EXPECT_EQ(driver->PortHandle(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(sim->open());
    // Exactly one close, done by FailActivation.
    EXPECT_EQ(sim->closes(), closes + 1);
    EXPECT_TRUE(sim->host_writes().empty());
  }
  // The port was released: a later activation opens it.
  sim->refuse_settings = sim->refuse_timeouts = false;
  driver->SetActive(true);
  EXPECT_TRUE(driver->Active());
  EXPECT_EQ(driver->Error(), 0);
}

TEST_F(DriverTest, DtrFollowsActivationAndDeactivationButNotTheDestructor) {
  Activate();
  driver->SetActive(false);
  EXPECT_FALSE(driver->Active());
  EXPECT_EQ(driver->Error(), 0);
  EXPECT_EQ(driver->PortHandle(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(sim->open());
  // Activation raised DTR once, and deactivation lowered it once.
  EXPECT_EQ(sim->dtr_log(), (std::vector<bool>{true, false}));

  // Destroying an active driver closes the port with DTR still high.
  Activate();
  // The DTR log holds only this open's change.
  EXPECT_EQ(sim->dtr_log(), std::vector<bool>{true});
  driver.reset();
  EXPECT_FALSE(sim->open());
  EXPECT_EQ(sim->dtr_log(), std::vector<bool>{true});

  // Destroying an inactive driver touches nothing.
  const int closes = sim->closes();
  driver = std::make_unique<TGemplusS011CE>();
  driver.reset();
  EXPECT_EQ(sim->closes(), closes);
  // The inactive driver never opened the port, so only the two activations count.
  EXPECT_EQ(sim->opens(), 2);
}

// A close that fails reports the system's code, and the port is released all the same.
TEST_F(DriverTest, FailedCloseStillReleasesThePort) {
  Activate();
  // The simulator's next close fails, yet the driver still gives up the handle.
  sim->fail_close = true;
  driver->SetActive(false);
  EXPECT_FALSE(driver->Active());
  EXPECT_EQ(driver->Error(), static_cast<int>(ERROR_GEN_FAILURE));
  EXPECT_EQ(driver->PortHandle(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(sim->open());
  sim->fail_close = false;
  // The failed close released the handle, so the exclusive reopen succeeds.
  driver->SetActive(true);
  EXPECT_TRUE(driver->Active());
  EXPECT_EQ(driver->Error(), 0);
}

TEST_F(DriverTest, WriteOf225BytesMovesTheUserArea) {
  Activate();
  std::uint8_t record[225];
  std::iota(record, record + 225, 1);
  driver->WriteTagStruct(record, 225, 4);
  EXPECT_EQ(driver->Error(), 0);
  EXPECT_EQ(driver->ErrorMsg(), L"");
  const auto requests = Requests();
  // Linear page 4 starts at memory byte 32 and the tag ends at byte 256, so 224 of the 225 bytes
  // fit, written as 28 requests of 8 bytes each.
  ASSERT_EQ(requests.size(), 28u);
  EXPECT_EQ(requests.front()[2], 0x18);
  EXPECT_EQ(requests.back()[2], 0x7B);
  EXPECT_EQ(0, std::memcmp(sim->tag().memory().data() + 32, record, 224));

  std::uint8_t back[225];
  std::memset(back, 0xEE, sizeof back);
  driver->ReadTagStruct(back, 225, 4);
  EXPECT_EQ(driver->Error(), 0);
  EXPECT_EQ(0, std::memcmp(back, record, 224));
  // The read also stops at the tag's end, so the 225th buffer byte keeps its fill value.
  EXPECT_EQ(back[224], 0xEE);
}

// Each request of a walk is tried ten times; nine failures are forgiven.
TEST_F(DriverTest, WalkTriesEachRequestTenTimes) {
  for (int failures : {9, 10}) {
    SCOPED_TRACE(failures);
    Activate();
    // The simulator answers the given number of requests with a failing status.
    sim->firmware().InjectFault(sim::Fault{sim::FaultKind::kStatus}, failures);
    std::uint8_t buffer[224];
    std::memset(buffer, 0xEE, sizeof buffer);
    driver->ReadTagStruct(buffer, 224, 4);
    if (failures == 9) {
      EXPECT_EQ(driver->Error(), 0);
      EXPECT_EQ(driver->ErrorMsg(), L"");
      // Nine failed tries of the first request come first, then seven 32-byte block reads cover
      // bytes 32 to 255.
      EXPECT_EQ(Requests().size(), 9u + 7u);
      EXPECT_EQ(0, std::memcmp(buffer, sim->tag().memory().data() + 32, 224));
    } else {
      EXPECT_EQ(driver->Error(), 193);
      EXPECT_EQ(driver->ErrorMsg(), L"No Tag Detected");
      // The tenth failure ends the walk on block 1, and nothing was copied.
      EXPECT_EQ(Requests(), std::vector<Bytes>(10, ReadBlockRequest(1)));
      EXPECT_EQ(buffer[0], 0xEE);
    }
    driver->SetActive(false);
  }
}

// A walk that fails part-way ends there with 193, also when the tag is back before the
// caller looks; the bytes moved before stay in place.
TEST_F(DriverTest, WalkThatFailsPartWayReportsTheFailure) {
  Activate();
  // The tag stays for three requests and is gone from the fourth on.
  sim->tag().LeaveFieldAfter(3);
  std::uint8_t buffer[224];
  std::memset(buffer, 0xEE, sizeof buffer);
  driver->ReadTagStruct(buffer, 224, 4);
  EXPECT_EQ(driver->Error(), 193);
  EXPECT_EQ(driver->ErrorMsg(), L"No Tag Detected");
  std::vector<Bytes> expected = {ReadBlockRequest(1), ReadBlockRequest(2), ReadBlockRequest(3)};
  for (int i = 0; i < 10; ++i) expected.push_back(ReadBlockRequest(4));
  EXPECT_EQ(Requests(), expected);
  // Three block reads of 32 bytes each landed, 96 bytes in all; the fourth block's ten tries
  // copied nothing.
  EXPECT_EQ(0, std::memcmp(buffer, sim->tag().memory().data() + 32, 96));
  EXPECT_EQ(buffer[96], 0xEE);

  // A write whose tag leaves after two pages, and comes back after the walk.
  sim->tag().SetInField(true);
  sim->tag().LeaveFieldAfter(2);
  sim->firmware().ClearRequests();
  std::uint8_t record[224];
  std::iota(record, record + 224, 100);
  const auto before = sim->tag().memory();
  driver->WriteTagStruct(record, 224, 4);
  sim->tag().SetInField(true);
  EXPECT_EQ(driver->Error(), 193);
  // Two 8-byte page writes landed, 16 bytes in all, followed by ten tries of the third page; bytes
  // 48 onward are unchanged.
  EXPECT_EQ(Requests().size(), 2u + 10u);
  EXPECT_EQ(0, std::memcmp(sim->tag().memory().data() + 32, record, 16));
  EXPECT_EQ(0, std::memcmp(sim->tag().memory().data() + 48, before.data() + 48, 256 - 48));

  // A coupler that falls silent: ten reply windows of about a second each.
  sim->firmware().ClearRequests();
  sim->firmware().InjectFault(sim::Fault{sim::FaultKind::kSilence}, -1);
  const std::uint64_t t0 = base::NowMs();
  driver->ReadTagStruct(buffer, 224, 4);
  const std::uint64_t elapsed = base::NowMs() - t0;
  EXPECT_EQ(driver->Error(), 193);
  EXPECT_EQ(Requests().size(), 10u);
  // Each try waits out about 1000 ms, so ten tries take at least 10000 ms; the upper bound allows
  // up to 10 ms more per try.
  EXPECT_GE(elapsed, 10u * 1000u);
  EXPECT_LE(elapsed, 10u * 1010u);
}

TEST_F(DriverTest, PresenceCheckKeepsEveryResult) {
  struct Case {
    const char* what;
    bool present;
    int type;
    int error;
    std::wstring text;
  } cases[] = {
      {"tag", true, 8, 0, L"Unknown Communications Port Error Code: 0"},
      {"tag of type 32", true, 32, 0, L"Unknown Communications Port Error Code: 0"},
      {"no tag", false, 0, 196, L"Neither A Short Nor A Long Listening Window Found"},
      {"silent coupler", false, 0, -8, kTimeoutText},
  };
  Activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    // The simulator's presence reply carries this type, and the driver's TagType must follow it.
    sim->firmware().presence_type = what == "tag of type 32" ? 32 : 8;
    sim->tag().SetInField(what != "no tag");
    if (what == "silent coupler") sim->firmware().InjectFault(sim::Fault{sim::FaultKind::kSilence});
    EXPECT_EQ(driver->CheckTagPresent(), c.present);
    EXPECT_EQ(driver->TagPresent(), c.present);
    EXPECT_EQ(driver->TagType(), c.type);
    EXPECT_EQ(driver->Error(), c.error);
    // A success leaves the communication text of 0, a refusal leaves the status text of 196, and
    // silence leaves the text of -8.
    EXPECT_EQ(driver->ErrorMsg(), c.text);
  }
  // Inactive: the presence state is reset, nothing is sent.
  sim->tag().SetInField(true);
  ASSERT_TRUE(driver->CheckTagPresent());
  driver->SetActive(false);
  sim->firmware().ClearRequests();
  // While inactive, the call returns false and resets TagType without sending anything, even
  // though the tag is in the field.
  EXPECT_FALSE(driver->CheckTagPresent());
  EXPECT_EQ(driver->TagType(), 0);
  EXPECT_EQ(driver->Error(), 0);
  EXPECT_TRUE(Requests().empty());
}

// A rights reply cut short fails with 197 and gives no rights, so a locked tag is never
// taken for an unlocked one; a whole reply gives the word.
TEST_F(DriverTest, ACutAccessRightsReplyIsAFailure) {
  Activate();
  for (int length : {0, 4, 8}) {
    SCOPED_TRACE(length);
    sim->firmware().SetHandler(0x01, [length](sim::CouplerFirmware&, const sim::CouplerRequest&) {
      Bytes page = {0, 0, 0, 0, 0x40, 0, 0, 0x03};
      // Trimming the 8-byte page to 0, 4 or 8 bytes gives an empty, half or whole rights reply.
      page.resize(static_cast<std::size_t>(length));
      return std::optional<sim::CouplerReply>(sim::CouplerReply{0, page});
    });
    // Bytes 4 to 7 of the page, 40 00 00 03, form the word 0x40000003; a cut reply gives 0.
    EXPECT_EQ(driver->ReadAccessRights(), length == 8 ? 0x40000003 : 0);
    EXPECT_EQ(driver->Error(), length == 8 ? 0 : 197);
  }
}

TEST_F(DriverTest, VersionOfAnsweringAndSilentCoupler) {
  // An inactive driver returns an empty version and leaves Error at 0.
  EXPECT_EQ(driver->GetVersion(), L"");  // inactive
  EXPECT_EQ(driver->Error(), 0);
  Activate();
  EXPECT_EQ(driver->GetVersion(), L"2.10");
  EXPECT_EQ(driver->Error(), 0);
  sim->firmware().InjectFault(sim::Fault{sim::FaultKind::kSilence});
  const std::uint64_t t0 = base::NowMs();
  EXPECT_EQ(driver->GetVersion(), L"");
  EXPECT_EQ(driver->Error(), -8);
  EXPECT_EQ(driver->ErrorMsg(), kTimeoutText);
  // The silent coupler costs one reply window of about 1000 ms.
  EXPECT_GE(base::NowMs() - t0, 1000u);
}

TEST_F(DriverTest, LedCommands) {
  Activate();
  for (int value : {1, 2, 4, 0}) {
    driver->SetLED(value);
    EXPECT_EQ(driver->Error(), 0);
  }
  // The simulator logs each LED value it received, in order.
  EXPECT_EQ(sim->firmware().led_log, (std::vector<int>{1, 2, 4, 0}));
  // clang-format off
  EXPECT_EQ(Requests(), (std::vector<Bytes>{{0x07, 0x02, 0x30, 1}, {0x07, 0x02, 0x30, 2}, {0x07, 0x02, 0x30, 4},
                                            {0x07, 0x02, 0x30, 0}}));
  // clang-format on
  // A coupler that refuses it: the status and its text.
  sim->firmware().InjectFault(sim::Fault{sim::FaultKind::kStatus, 4, {}, 171});
  driver->SetLED(1);
  EXPECT_EQ(driver->Error(), 171);
  // Status 171 from the coupler becomes Error 171 and its status text.
  EXPECT_EQ(driver->ErrorMsg(), L"Missing LED Control Operand Field");
}

// Rejected arguments take the communication texts.
TEST_F(DriverTest, ArgumentChecksTakeTheCommunicationTexts) {
  Activate();
  std::uint8_t buffer[32];
  driver->ReadBlock(3, buffer, 16);
  EXPECT_EQ(driver->Error(), -4);
  EXPECT_EQ(driver->ErrorMsg(), L"Unknown Communications Port Error Code: -4");
  driver->ReadBlockPage(8, 0, buffer, 8);
  EXPECT_EQ(driver->Error(), -7);
  EXPECT_EQ(driver->ErrorMsg(), L"Unknown Communications Port Error Code: -7");
  // Neither call reached the coupler, and the texts show that the communication table has no entry
  // for -4 or -7.
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace corvane::driver

#include "readers/s011/gemplus_s011.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "platform/testmain/test_env.h"
#include "platform/vcl/component.h"
#include "sim/coupler/sim_device.h"

namespace corvane::readers {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A TGemplusS011 on COM1 wired to a simulated S011 coupler on the virtual clock. Page
// reads are answered from the tag and their virtual times are kept.
class S011Test : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kStart = 1000000;

  S011Test() {
    device = sim::RegisterCouplerSim("s011", sim::CouplerModel::kS011);
    base::SetSettingOverride("com1", "inproc:s011");
    firmware().SetHandler(
        0x01,
        [this](sim::CouplerFirmware& fw, const sim::CouplerRequest& r) -> std::optional<sim::CouplerReply> {
          read_times.push_back(base::NowMs());
          read_addresses.push_back(r.data.at(0));
          if (!fw.tag().in_field()) return sim::CouplerReply{sim::status::kNoTagDetected, {}};
          const std::uint8_t* p = fw.tag().Page(r.data[0] >> 4, r.data[0] & 3);
          return sim::CouplerReply{0, Bytes(p, p + 8)};
        });
    reader = std::make_unique<TGemplusS011>();
    dir = corvane::testing::TestTempDir() + "/";
  }
  ~S011Test() override {
    base::SetFileFaultHook({});
    reader.reset();
    serial::UnregisterInProcessDevice("s011");
  }

  void Activate() {
    reader->SetActive(true);
    ASSERT_EQ(reader->Error(), 0) << reader->ErrorMsg();
    ASSERT_TRUE(reader->Active());
    device->ClearHostWrites();
    firmware().ClearRequests();
  }
  sim::CouplerFirmware& firmware() { return device->firmware(); }
  std::uint64_t Now() { return base::NowMs(); }

  base::ScopedVirtualClock vc{kStart};
  std::shared_ptr<sim::CouplerSimDevice> device;
  std::unique_ptr<TGemplusS011> reader;
  std::vector<std::uint64_t> read_times;
  std::vector<std::uint8_t> read_addresses;
  std::string dir;
};

TEST_F(S011Test, DefaultsAndSettersThatIgnoreBadValues) {
  RegisterGemplusS011();
  EXPECT_EQ(vcl::RegisteredPage("TGemplusS011"), "VovIve");
  EXPECT_FALSE(reader->Active());
  EXPECT_EQ(reader->COMPort(), GEMS011Com1);
  EXPECT_EQ(reader->ScanTime(), 100);
  EXPECT_FALSE(reader->AutoScanning());
  EXPECT_FALSE(reader->ScanTimer()->Enabled());
  EXPECT_EQ(reader->ScanTimer()->Interval(), 100u);
  EXPECT_EQ(reader->ScanTimer()->Owner(), reader.get());

  reader->SetScanTime(40);
  EXPECT_EQ(reader->ScanTime(), 100);
  EXPECT_EQ(reader->ScanTimer()->Interval(), 100u);
  reader->SetScanTime(50);
  EXPECT_EQ(reader->ScanTime(), 50);
  EXPECT_EQ(reader->ScanTimer()->Interval(), 50u);
  reader->SetScanBlock(7);
  reader->SetScanBlock(8);
  reader->SetScanBlock(-1);
  reader->SetScanPage(3);
  reader->SetScanPage(4);
  EXPECT_EQ(reader->ScanBlock(), 7);
  EXPECT_EQ(reader->ScanPage(), 3);

  // Inactive: the presence property answers false without traffic.
  EXPECT_FALSE(reader->TagPresent());
  EXPECT_EQ(reader->Error(), 0);
  EXPECT_TRUE(device->host_writes().empty());

  Activate();
  reader->SetCOMPort(GEMS011Com3);
  EXPECT_EQ(reader->COMPort(), GEMS011Com1) << "ignored while active";
  EXPECT_TRUE(reader->TagPresent());
  EXPECT_EQ(reader->TagType(), 8);
}

TEST_F(S011Test, ActivationOpensAt19200AsksTheVersionAndTurnsTheFieldOn) {
  reader->SetActive(true);
  EXPECT_TRUE(reader->Active());
  EXPECT_EQ(reader->Error(), 0);
  EXPECT_EQ(device->baud(), 19200);
  EXPECT_EQ(reader->CouplerVersion(), "2.10");
  ASSERT_EQ(device->host_writes().size(), 2u);
  EXPECT_EQ(device->host_writes()[0], (Bytes{0x02, 0x00, 0x0B, 0x00, 0xE4, 0xA8}));
  EXPECT_EQ(device->host_writes()[1].at(2), 0x0C);
  reader->SetActive(false);
  EXPECT_FALSE(reader->Active());
  EXPECT_EQ(reader->ErrorMsg(), serial::ComResultText(0)) << "deactivation leaves the texts";

  // A port that does not open: its status and text, inactive.
  reader->SetCOMPort(GEMS011Com2);
  base::SetSettingOverride("com2", "inproc:nothing-here");
  reader->SetActive(true);
  EXPECT_FALSE(reader->Active());
  EXPECT_LT(reader->Error(), 0);
  EXPECT_EQ(reader->ErrorMsg(), serial::ComResultText(reader->Error()));

  // A coupler that does not answer the version request: -8, inactive, port closed.
  reader->SetCOMPort(GEMS011Com1);
  firmware().InjectFault({sim::FaultKind::kSilence});
  const int opens = device->opens();
  reader->SetActive(true);
  EXPECT_FALSE(reader->Active());
  EXPECT_EQ(reader->Error(), -8);
  EXPECT_EQ(reader->CouplerVersion(), "0.0");

  // An RF-on refusal is reported, but the component stays active.
  firmware().SetHandler(
      0x0C, [](sim::CouplerFirmware&, const sim::CouplerRequest&) -> std::optional<sim::CouplerReply> {
        return sim::CouplerReply{0x87, {}};
      });
  reader->SetActive(true);
  EXPECT_EQ(device->opens(), opens + 2) << "the failed activation closed its port";
  EXPECT_TRUE(reader->Active());
  EXPECT_EQ(reader->Error(), 135);
  EXPECT_EQ(reader->ErrorMsg(), "Synchronization Time Out: RF Is Not Turned On!");
}

// A rights reply cut short fails with 197 and gives no rights, whatever its data held; a
// whole reply gives the word. An id reply of the same length keeps its own rule: no ids,
// no error.
TEST_F(S011Test, ACutAccessRightsReplyIsAFailure) {
  Activate();
  struct {
    int length;
    int error;
    std::int32_t rights;
  } cases[] = {{0, 197, 0}, {4, 197, 0}, {7, 197, 0}, {8, 0, 0x7F000001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    firmware().SetHandler(0x01, [&](sim::CouplerFirmware&, const sim::CouplerRequest&) {
      Bytes page = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x01};
      page.resize(static_cast<std::size_t>(c.length));
      return std::optional<sim::CouplerReply>(sim::CouplerReply{0, page});
    });
    EXPECT_EQ(reader->ReadAccessRights(), c.rights);
    EXPECT_EQ(reader->Error(), c.error);
    std::int32_t first = -1, second = -1;
    reader->ReadTagIDs(first, second);
    EXPECT_EQ(reader->Error(), 0);
    EXPECT_EQ(second, c.length == 8 ? 0x7F000001 : 0);
  }
}

TEST_F(S011Test, ScanTimerReadsThePageAtExactTimes) {
  Activate();
  std::uint8_t* page = device->tag().Page(2, 3);
  const Bytes data{0x41, 0x00, 0x42, 0x00, 0x00, 0x43, 0x44, 0x00};
  std::copy(data.begin(), data.end(), page);
  reader->SetScanBlock(2);
  reader->SetScanPage(3);
  const std::uint64_t t0 = Now();
  reader->SetAutoScanning(true);
  vc->Advance(350);
  EXPECT_EQ(read_times, (std::vector<std::uint64_t>{t0 + 100, t0 + 200, t0 + 300}));
  EXPECT_EQ(device->host_writes().at(0).at(2), 0x01);
  EXPECT_EQ(Bytes(device->host_writes()[0].begin() + 2, device->host_writes()[0].end() - 2),
            (Bytes{0x01, 0x02, 0x23, 0x01}));
  EXPECT_TRUE(reader->GoodScan());
  EXPECT_EQ(reader->TagData(), std::string(data.begin(), data.end()));
  EXPECT_FALSE(reader->GoodScan()) << "reading TagData clears GoodScan";

  // No tag: 193 and its text; GoodScan and TagData stay as they were.
  vc->Advance(50);  // to the next good read at t0 + 400
  ASSERT_TRUE(reader->GoodScan());
  device->tag().SetInField(false);
  vc->Advance(100);
  EXPECT_EQ(reader->Error(), 193);
  EXPECT_EQ(reader->ErrorMsg(), "No Tag Detected");
  EXPECT_TRUE(reader->GoodScan());
  EXPECT_EQ(reader->TagData(), std::string(data.begin(), data.end()));
  device->tag().SetInField(true);

  // A silent coupler holds the timer for the read's time-outs (2 x 250 ms and two
  // 100 ms pauses); the next read comes one interval after the failed one ended.
  firmware().InjectFault({sim::FaultKind::kSilence});
  read_times.clear();
  const std::uint64_t t1 = Now();  // t0 + 500
  vc->Advance(100 + 700 + 100);
  EXPECT_EQ(reader->Error(), 0);
  EXPECT_EQ(read_times, (std::vector<std::uint64_t>{t1 + 900}));

  // Scanning off, or an inactive component: no further reads.
  reader->SetAutoScanning(false);
  vc->Advance(500);
  EXPECT_EQ(read_times.size(), 1u);
  reader->SetAutoScanning(true);
  reader->SetActive(false);
  device->ClearHostWrites();
  vc->Advance(500);
  EXPECT_TRUE(device->host_writes().empty());
  EXPECT_EQ(read_times.size(), 1u);
}

TEST_F(S011Test, DirectCallOfTheHandlerDoesNotStartTheTimer) {
  Activate();
  reader->OnTimer(reader.get());
  EXPECT_TRUE(reader->GoodScan());
  EXPECT_FALSE(reader->ScanTimer()->Enabled());
  vc->Advance(1000);
  EXPECT_EQ(read_times.size(), 1u);
}

TEST_F(S011Test, TicksDuringAnOperationAreSkipped) {
  // The timer fires inside the waits of the owner's thread; a tick that comes while an
  // operation waits for its reply must not start a transaction of its own.
  Activate();
  reader->SetScanTime(50);
  reader->SetAutoScanning(true);
  firmware().InjectFault({sim::FaultKind::kSilence});
  std::uint8_t page[8];
  const std::uint64_t t0 = Now();
  // A first read has a minimum reply length of 0: one 250 ms window, then -8.
  reader->ReadBlockPage(1, 0, page, sizeof page);
  EXPECT_EQ(reader->Error(), -8);
  EXPECT_EQ(Now() - t0, 250u);
  ASSERT_EQ(device->host_writes().size(), 1u) << "no automatic read went out meanwhile";
  vc->Advance(60);
  ASSERT_EQ(read_times.size(), 1u);  // the first tick after the operation
  EXPECT_GT(read_times[0], t0 + 250);
  EXPECT_LE(read_times[0], t0 + 300);
  EXPECT_EQ(reader->Error(), 0);
}

TEST_F(S011Test, SettingsFileRoundTrip) {
  reader->SetCOMPort(GEMS011Com6);
  reader->SetScanTime(250);
  reader->SetScanBlock(5);
  reader->SetScanPage(2);
  reader->SetAutoScanning(true);
  ASSERT_EQ(reader->StoreConfiguration(dir, "gem"), 0);
  std::string bytes;
  ASSERT_TRUE(base::ReadFile(dir + "gem.cfg", &bytes));
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
            (Bytes{5, 0, 0, 0, 250, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0}));

  TGemplusS011 other;
  ASSERT_EQ(other.RecallConfiguration(dir, "gem"), 0);
  EXPECT_EQ(other.COMPort(), GEMS011Com6);
  EXPECT_EQ(other.ScanTime(), 250);
  EXPECT_EQ(other.ScanTimer()->Interval(), 250u);
  EXPECT_EQ(other.ScanBlock(), 5);
  EXPECT_EQ(other.ScanPage(), 2);
  EXPECT_TRUE(other.AutoScanning());
  EXPECT_TRUE(other.ScanTimer()->Enabled());
  EXPECT_FALSE(other.Active());

  // Bytes beyond the record stay; a stored Active 1 opens the port on recall.
  ASSERT_TRUE(base::WriteFileAtomic(dir + "gem.cfg", bytes + "tail"));
  reader->SetCOMPort(GEMS011Com1);
  reader->SetAutoScanning(false);
  Activate();
  ASSERT_EQ(reader->StoreConfiguration(dir, "gem"), 0);
  ASSERT_TRUE(base::ReadFile(dir + "gem.cfg", &bytes));
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(20), "tail");
  EXPECT_EQ(bytes[16], 1);
  reader->SetActive(false);
  ASSERT_EQ(reader->RecallConfiguration(dir, "gem"), 0);
  EXPECT_TRUE(reader->Active());

  // A short file: the missing fields are zeros (ScanTime 0 ignored, Active 0 closes).
  ASSERT_TRUE(base::WriteFileAtomic(dir + "short.cfg", std::string("\x03", 1)));
  ASSERT_EQ(reader->RecallConfiguration(dir, "short"), 0);
  EXPECT_FALSE(reader->Active());
  EXPECT_EQ(reader->COMPort(), GEMS011Com1) << "the port is applied before the deactivation";
  EXPECT_EQ(reader->ScanTime(), 250);
  EXPECT_EQ(reader->ScanBlock(), 0);
}

TEST_F(S011Test, SettingsFileFailuresReportTheSystemCode) {
  reader->SetScanTime(300);
  ASSERT_EQ(reader->StoreConfiguration(dir, "keep"), 0);
  std::string before;
  ASSERT_TRUE(base::ReadFile(dir + "keep.cfg", &before));

  base::SetFileFaultHook(
      [](base::FileStep step, const std::string&) { return step == base::FileStep::kWrite ? ENOSPC : 0; });
  reader->SetScanTime(400);
  EXPECT_EQ(reader->StoreConfiguration(dir, "keep"), 112);
  EXPECT_EQ(reader->Error(), 112);
  EXPECT_EQ(reader->ErrorMsg(), "");
  base::SetFileFaultHook({});
  std::string after;
  ASSERT_TRUE(base::ReadFile(dir + "keep.cfg", &after));
  EXPECT_EQ(after, before) << "the old settings survive a failed write";

  reader->SetScanTime(100);
  EXPECT_EQ(reader->RecallConfiguration(dir, "missing"), 2);
  EXPECT_EQ(reader->Error(), 2);
  EXPECT_EQ(reader->ErrorMsg(), "");
  EXPECT_EQ(reader->ScanTime(), 100) << "settings unchanged";
}

TEST_F(S011Test, AutomaticReadWaitsForTheReaderMutex) {
  Activate();
  std::atomic<bool> held{false}, released{false};
  std::thread other([&] {
    ReaderMutex same(reader->MutexName());
    same.Acquire();
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    released = true;
    same.Release();
  });
  while (!held) std::this_thread::yield();
  bool released_at_read = false;
  firmware().SetHandler(
      0x01, [&](sim::CouplerFirmware&, const sim::CouplerRequest&) -> std::optional<sim::CouplerReply> {
        released_at_read = released.load();
        return sim::CouplerReply{0, Bytes(8, 0x11)};
      });
  reader->SetAutoScanning(true);
  vc->Advance(100);
  other.join();
  EXPECT_TRUE(released_at_read) << "the read went out while another holder had the mutex";
  EXPECT_TRUE(reader->GoodScan());

  TGemplusS011 second;
  EXPECT_NE(second.MutexName(), reader->MutexName());
}

}  // namespace
}  // namespace corvane::readers

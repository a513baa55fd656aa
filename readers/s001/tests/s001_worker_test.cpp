// The worker thread on the virtual clock. The worker's sleep is an event on the clock, so
// the test sees it asleep (the clock's next event is its wake-up) and wakes it by moving
// time; while it checks, it moves the clock itself and the test only waits.
#include <chrono>
#include <thread>

#include "platform/win32/kernel/kernel.h"
#include "readers/s001/tests/s001_fixture.h"

namespace corvane::readers::testing {
namespace {

// A coupler whose presence requests wait at a gate (as a slow port would) until the test
// opens it.
class GatedCoupler : public sim::CouplerSimDevice {
 public:
  GatedCoupler() : sim::CouplerSimDevice(sim::CouplerModel::kS001) {}
  int OnHostBytes(serial::InProcessLink& link, const std::uint8_t* data, std::size_t n) override {
    if (n >= 5 && data[2] == 0x00 && data[4] == 0x10) {
      asked = true;
      while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return sim::CouplerSimDevice::OnHostBytes(link, data, n);
  }
  std::atomic<bool> asked{false};
  std::atomic<bool> open{true};
};

class S001WorkerTest : public S001Fixture {
 protected:
  // Waits (real time, bounded) until the worker sleeps with a wake-up due after `after`;
  // the wake-up time, or 0.
  std::uint64_t WaitUntilAsleepAfter(std::uint64_t after) {
    for (int i = 0; i < 100000; ++i) {
      if (auto due = vc->NextDue(); due && *due > after) return *due;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return 0;
  }
  int PresenceRequests() {
    int n = 0;
    for (const sim::CouplerRequest& r : firmware().requests())
      n += r.command == 0x00 && r.data == std::vector<std::uint8_t>{0x10};
    return n;
  }
};

TEST_F(S001WorkerTest, ChecksOnlyWhileAutoScanningIsOn) {
  Activate();  // AutoScanning off, AutoScanDelay 150
  const std::uint64_t t = Now();
  ASSERT_EQ(WaitUntilAsleepAfter(t), t + 150);
  vc->AdvanceTo(t + 150);
  ASSERT_EQ(WaitUntilAsleepAfter(t + 150), t + 300) << "the worker only sleeps";
  EXPECT_EQ(PresenceRequests(), 0);

  reader->SetAutoScanning(true);
  reader->SetAutoScanDelay(40);
  vc->AdvanceTo(t + 300);
  std::uint64_t wake = WaitUntilAsleepAfter(t + 300);
  ASSERT_NE(wake, 0u);
  EXPECT_EQ(PresenceRequests(), 1);
  EXPECT_GT(wake, t + 340) << "the check took its time, then the new delay";
  EXPECT_TRUE(reader->TagPresent());
  EXPECT_TRUE(reader->TagPresentOneShot());
  EXPECT_FALSE(reader->TagPresentOneShot());

  // The tag leaves: the next pass clears the latch.
  EXPECT_TRUE(reader->CheckTagPresent());  // the owner's own check sets it again
  std::uint64_t next = WaitUntilAsleepAfter(0);
  tag().SetInField(false);
  vc->AdvanceTo(next);
  ASSERT_NE(WaitUntilAsleepAfter(next), 0u);
  EXPECT_EQ(PresenceRequests(), 3);
  EXPECT_FALSE(reader->TagPresent());
  EXPECT_FALSE(reader->TagPresentOneShot());
  EXPECT_EQ(reader->Error(), 0) << "196 is no tag";

  reader->SetAutoScanning(false);
  next = WaitUntilAsleepAfter(0);
  vc->AdvanceTo(next);
  ASSERT_EQ(WaitUntilAsleepAfter(next), next + 40);
  EXPECT_EQ(PresenceRequests(), 3);

  // An idle worker stops at once: deactivation does not wait on the clock.
  const std::uint64_t before = Now();
  reader->SetActive(false);
  EXPECT_EQ(Now(), before);
  EXPECT_FALSE(vc->NextDue().has_value()) << "the worker's wake-up was withdrawn";
}

TEST_F(S001WorkerTest, StopDuringASlowReplyWaitsForTheCheckAndFreesThePortAndMutex) {
  auto gated = std::make_shared<GatedCoupler>();
  gated->SetPacing(true);
  gated->SetReplyDelayMs(3000);
  serial::RegisterInProcessDevice("s001", gated);
  device = gated;

  gated->open = false;
  reader->SetAutoScanning(true);
  Activate();  // the version and RF-on replies take 3 s each; then the worker checks at once
  for (int i = 0; i < 100000 && !gated->asked; ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  ASSERT_TRUE(gated->asked);

  // The gate opens once deactivation has begun; the reply then takes 3 s more.
  std::thread opener([&] {
    while (reader->Active()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gated->open = true;
  });
  reader->SetActive(false);
  opener.join();

  EXPECT_FALSE(reader->Active());
  EXPECT_TRUE(reader->TagPresent()) << "the check ran to its end before deactivation returned";
  EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  const std::size_t writes = gated->host_writes().size();
  EXPECT_EQ(writes, 3u);  // version, RF-on and presence
  vc->Advance(60000);
  EXPECT_EQ(gated->host_writes().size(), writes) << "no worker touches the port any more";

  // Nobody holds the reader mutex: another thread takes it at once.
  HANDLE other = CreateMutexA(nullptr, FALSE, reader->MutexName().c_str());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
  ReleaseMutex(other);
  CloseHandle(other);

  Activate();  // and the port opens again
  EXPECT_EQ(gated->opens(), 2);
}

// The owner's reads and the worker's checks share the component: each read still gets
// the tag's bytes and every outcome is success.
TEST_F(S001WorkerTest, OwnerReadsWhileTheWorkerChecks) {
  std::vector<std::uint8_t> image(224);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  std::copy(image.begin(), image.end(), tag().memory().begin() + 32);
  reader->SetAutoScanDelay(5);
  reader->SetAutoScanning(true);
  Activate();
  // The latch tells the owner's thread that a check of the worker found the tag.
  int worker_checks = 0;
  for (int i = 0; i < 5000 && worker_checks < 5; ++i) {
    std::vector<std::uint8_t> got(224);
    reader->C240_ReadTagStruct(got.data(), 224, 4);
    ASSERT_EQ(reader->Error(), 0) << reader->ErrorMsg();
    ASSERT_EQ(got, image) << "read " << i;
    worker_checks += reader->TagPresentOneShot();
    // On the virtual clock a read takes no real time: leave the worker a moment to take
    // the mutex.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(worker_checks, 5) << "the worker ran between the reads";
  reader->SetActive(false);
}

}  // namespace
}  // namespace corvane::readers::testing

// Prints what the inspector waits for on the handheld's road through coupler-sim paced at
// the handheld's 19200 baud on a pseudo-terminal: from a tap on "Read Tag..." to the filled
// form, and from a tap on "Write Tag..." to the line in the queues. Each time is given
// without the program's own pauses (the first scan tick, the 100 ms settles before the id
// and record reads, the 100 ms of timer 2) as a ratio of the wire time of all frames that
// the operation exchanges (target <= 1.10). The frames are counted on the same road run
// against the simulated coupler in-process.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "handheld/driver/gemplus_s011ce.h"
#include "handheld/queues/record_queues.h"
#include "handheld/scan/tests/real_time_road.h"
#include "handheld/tagio/tag_io.h"
#include "platform/base/clock.h"
#include "platform/serial/line.h"
#include "platform/testmain/benchmark.h"
#include "readers/coupler/tests/subprocess.h"
#include "sim/coupler/coupler_firmware.h"

using namespace corvane;
using corvane::tagio::FormFields;

namespace {

constexpr int kBaud = 19200;
constexpr double kReadPausesMs = 50 + 100 + 100;
constexpr double kWritePausesMs = 50 + 100 + 100;
constexpr int kRounds = 5;

const std::vector<std::pair<std::string, std::vector<std::string>>> kLists = {
    {"DeviceNames.csv", {"BIG WHEEL", "TILT-A-WHIRL"}},
    {"DeviceManufacturers.csv", {"CHANCE", "SELLNER"}},
    {"DeviceOwners.csv", {"FUN FAIR INC", "MIDWAY"}},
    {"InspectionTypes.csv", {"ANNUAL"}}};

std::string TagImage() {
  records::TTagRecord r;
  r.Header = records::kInspectionHeader;
  r.OwnerReaderType = 'I';
  r.OwnerReaderID = 9999;
  r.StateNumber.SetText("10001");
  r.DeviceNameCRC = records::CalculateNameCRC("BIG WHEEL");
  std::string image(256, '\0');
  const unsigned char ids[8] = {0, 0, 0, 1, 0, 0, 0x10, 0x92};
  image.replace(0, 8, reinterpret_cast<const char*>(ids), 8);
  auto stored = r.PackStored();
  image.replace(32, stored.size(), reinterpret_cast<const char*>(stored.data()), stored.size());
  return image;
}

// The coupler firmware in-process, counting every byte on the wire both ways.
class CountingCoupler : public serial::InProcessDevice {
 public:
  explicit CountingCoupler(const std::string& image) {
    std::copy(image.begin(), image.end(), firmware.tag().memory().begin());
  }
  int OnHostBytes(serial::InProcessLink& link, const std::uint8_t* data, std::size_t n) override {
    bytes += n;
    for (const auto& reply : firmware.OnHostBytes(data, n)) {
      bytes += reply.size();
      link.SendToHost(reply.data(), reply.size(), base::NowMs());
    }
    return serial::kOk;
  }
  sim::CouplerFirmware firmware;
  std::size_t bytes = 0;
};

void FillForWrite(FormFields& form) {
  form.SetText(tagio::kStateNumberField, L"20002");
  form.SetText(tagio::kHandDeliveredToField, L"MR SMITH");
}

double WireMs(std::size_t bytes) { return bytes * 10.0 * 1000.0 / kBaud; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char kProgram[] = "bench_inspection_road";
  // Every wait below is bounded; the watchdog ends the run should the program wait on
  // something nobody answers.
  bench::StartWatchdog(kProgram, 120);
  bench::RequireQtPlatform(kProgram);
  const std::string tmp = bench::PrepareScratch(kProgram);
  base::MakeDirs(tmp + "/device");
  base::SetDeviceRoot(tmp + "/device");
  QApplication app(argc, argv);
  const std::string image = TagImage();

  // The frames of one read and one write, counted in-process on a virtual clock.
  std::size_t read_bytes = 0, write_bytes = 0;
  {
    base::ScopedVirtualClock vc;
    auto counter = std::make_shared<CountingCoupler>(image);
    serial::RegisterInProcessDevice("bench-count", counter);
    base::SetSettingOverride("com8", "inproc:bench-count");
    road_testing::RealTimeRoad road(kLists);
    road.PressRead();  // the first read also opens the port: not counted
    counter->bytes = 0;
    road.PressRead();
    read_bytes = counter->bytes;
    FillForWrite(road.form());
    counter->bytes = 0;
    road.PressWrite();
    write_bytes = counter->bytes;
    serial::UnregisterInProcessDevice("bench-count");
  }

  base::WriteFileAtomic(tmp + "/tag.bin", image);
  readers::testing::Child sim = readers::testing::Spawn(
      {COUPLER_SIM_PROGRAM, "--model", "S011", "--pace=" + std::to_string(kBaud), "--tag", tmp + "/tag.bin"});
  const std::string path = readers::testing::ReadLine(sim.out, 10000);
  if (path.empty())
    bench::CannotRun(kProgram, std::string("coupler-sim did not start: ") + COUPLER_SIM_PROGRAM);
  base::SetSettingOverride("com8", path);
  std::vector<double> reads, writes;
  {
    road_testing::RealTimeRoad road(kLists);
    road.PressRead();  // opens the port
    for (int i = 0; i < kRounds; ++i) {
      std::uint64_t start = road_testing::WallMs();
      road.PressRead();
      if (road.notice_at_us < start) bench::CannotRun(kProgram, "Read Tag showed no tag notice");
      reads.push_back((road.notice_at_us - start) / 1000.0);
      FillForWrite(road.form());
      start = road_testing::WallMs();
      road.PressWrite();
      if (!road.RunUntil([] { return !queues::RecordLinePending(); }, 5000))
        bench::CannotRun(kProgram, "the written record was not queued within 5 s");
      writes.push_back((road_testing::WallMs() - start) / 1000.0);
    }
    if (!road.boxes.empty()) {
      std::fprintf(stderr, "unexpected message: %ls\n", road.boxes[0].c_str());
      bench::CannotRun(kProgram, "a message box came up during the read and write");
    }
  }
  // The record write alone, straight through the driver: what the port and the coupler's
  // pacing cost per transaction, whatever the program around it does.
  double bare_write_ms = 0;
  {
    driver::TGemplusS011CE reader;
    reader.SetActive(true);
    const records::TagUserArea stored = records::TTagRecord{}.PackStored();
    const std::uint64_t start = road_testing::WallMs();
    reader.WriteTagStruct(stored.data(), static_cast<int>(stored.size()), 4);
    bare_write_ms = (road_testing::WallMs() - start) / 1000.0;
    reader.SetActive(false);
  }
  readers::testing::Finish(sim);

  const double read_ms = Median(reads), write_ms = Median(writes);
  const double read_wire = WireMs(read_bytes), write_wire = WireMs(write_bytes);
  std::printf("bench_inspection_road (coupler-sim paced at %d baud, median of %d)\n", kBaud, kRounds);
  // clang-format off
  std::printf("  Read Tag -> filled form:  %.1f ms, of which %.0f ms the program's pauses; wire %.1f ms (%zu bytes); ratio %.3f (target <= 1.10)\n",
              read_ms, kReadPausesMs, read_wire, read_bytes, (read_ms - kReadPausesMs) / read_wire);
  std::printf("  Write Tag -> queued line: %.1f ms, of which %.0f ms the program's pauses; wire %.1f ms (%zu bytes); ratio %.3f (target <= 1.10)\n",
              write_ms, kWritePausesMs, write_wire, write_bytes, (write_ms - kWritePausesMs) / write_wire);
  // clang-format on
  constexpr std::size_t kPageWriteFrames = 28 * (15 + 6);
  // clang-format off
  std::printf("  record write alone (driver, 28 page writes): %.1f ms; wire %.1f ms; ratio %.3f\n", bare_write_ms,
              WireMs(kPageWriteFrames), bare_write_ms / WireMs(kPageWriteFrames));
  // clang-format on
  bench::Report("road_read_per_wire", (read_ms - kReadPausesMs) / read_wire, "<=1.10", "ratio");
  bench::Report("road_write_per_wire", (write_ms - kWritePausesMs) / write_wire, "<=1.10", "ratio");
  bench::Report("road_record_write_per_wire", bare_write_ms / WireMs(kPageWriteFrames), "none", "ratio");
  return 0;
}

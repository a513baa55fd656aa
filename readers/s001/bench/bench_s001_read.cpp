// Prints what the desktop's read of one tag costs through TGemplusS001 on its real road:
// termios port, pseudo-terminal, coupler-sim --model S001 paced at 38400 baud. One read is
// the desktop's: the two tag ids, the access rights, then 224 bytes from page 4. Wall
// time against the wire time of all its frames (target <= 1.05), CPU time of the whole
// process (worker thread included) against wall time (target < 5%).
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/testmain/benchmark.h"
#include "readers/coupler/tests/subprocess.h"
#include "readers/s001/gemplus_s001.h"

using namespace corvane;

static double Seconds(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  // Seconds since boot or of CPU time are far below 2^53: exact in a double.
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int main() {
  constexpr int kBaud = 38400;
  const char kProgram[] = "bench_s001_read";
  bench::StartWatchdog(kProgram, 120);
  readers::testing::Child sim = readers::testing::Spawn(
      {COUPLER_SIM_PROGRAM, "--model", "S001", "--pace=" + std::to_string(kBaud), "--access-rights", "0"});
  if (sim.pid <= 0) bench::CannotRun(kProgram, std::string("cannot start ") + COUPLER_SIM_PROGRAM);
  const std::string path = readers::testing::ReadLine(sim.out, 5000);
  if (path.empty()) bench::CannotRun(kProgram, "coupler-sim named no pseudo-terminal within 5 s");

  base::SetSettingOverride("com1", path);
  readers::TGemplusS001 reader;
  reader.SetCOMPort(readers::GEMS001Com1);
  reader.BaudRate = kBaud;
  reader.SetActive(true);
  if (reader.Error() != 0) {
    std::fprintf(stderr, "activation failed: %d %s\n", reader.Error(), reader.ErrorMsg().c_str());
    return 1;
  }
  reader.SetAutoScanning(false);  // as the desktop runs it: the worker idles
  reader.SetTagType(8);

  // Requests of 8 bytes; replies of 8 + 6 (ids, access rights) and 32 + 6 (seven blocks);
  // 10 bits a byte.
  const double wire = (2 * (8 + 14) + 7 * (8 + 38)) * 10.0 / kBaud;
  std::vector<double> ratios, shares;
  std::uint8_t buffer[224];
  for (int i = 0; i < 25; ++i) {
    const double w0 = Seconds(CLOCK_MONOTONIC), c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    std::int32_t first = 0, second = 0;
    reader.C210_C240_ReadTagIDs(first, second);
    int error = reader.Error();
    if (error == 0 && reader.C240_ReadAccessRights() != 0) reader.C240_ClearAccessRights();
    if (error == 0) error = reader.Error();
    if (error == 0) {
      reader.C240_ReadTagStruct(buffer, 224, 4);
      error = reader.Error();
    }
    const double wall = Seconds(CLOCK_MONOTONIC) - w0, cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
    if (error != 0) {
      std::fprintf(stderr, "read failed: %d %s\n", reader.Error(), reader.ErrorMsg().c_str());
      return 1;
    }
    if (i == 0) continue;  // warm-up
    ratios.push_back(wall / wire);
    shares.push_back(cpu / wall);
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(shares.begin(), shares.end());
  std::printf("TGemplusS001 desktop read (ids, access rights, 224 bytes) at %d baud: wire time %.1f ms\n",
              kBaud, wire * 1000);
  std::printf("wall / wire time: median %.3f, max %.3f (target <= 1.05)\n", ratios[ratios.size() / 2],
              ratios.back());
  // Three operations, each pausing 1 ms after it takes the reader mutex.
  const double pauses = 3 * 0.001;
  std::printf("wall / (wire time + the S001's three 1 ms pauses): median %.3f\n",
              ratios[ratios.size() / 2] * wire / (wire + pauses));
  std::printf("CPU / wall time: median %.2f%%, max %.2f%% (target < 5%%)\n", 100 * shares[shares.size() / 2],
              100 * shares.back());
  reader.SetActive(false);
  readers::testing::Finish(sim);  // coupler-sim ends when its input closes
  bench::Report("s001_read_wall_per_wire", ratios[ratios.size() / 2], "<=1.05", "ratio");
  bench::Report("s001_read_cpu_share", 100 * shares[shares.size() / 2], "<5", "%");
  return 0;
}

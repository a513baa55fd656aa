// Prints what a 224-byte tag-struct read costs on the desktop's road: termios port,
// pseudo-terminal, coupler-sim paced at 38400 baud. Wall time against the wire time of
// all frames of the walk (target <= 1.05), CPU time against wall time (target < 5%).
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
#include "platform/serial/com_port.h"
#include "platform/testmain/benchmark.h"
#include "readers/coupler/coupler_core.h"
#include "readers/coupler/status_texts.h"
#include "readers/coupler/tests/subprocess.h"

using namespace corvane;

static double Seconds(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  // Seconds since boot or of CPU time are far below 2^53: exact in a double.
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int main() {
  constexpr int kBaud = 38400;
  const char kProgram[] = "bench_coupler_read";
  bench::StartWatchdog(kProgram, 120);
  readers::testing::Child sim =
      readers::testing::Spawn({COUPLER_SIM_PROGRAM, "--model", "S001", "--pace=" + std::to_string(kBaud)});
  if (sim.pid <= 0) bench::CannotRun(kProgram, std::string("cannot start ") + COUPLER_SIM_PROGRAM);
  const std::string path = readers::testing::ReadLine(sim.out, 5000);
  if (path.empty()) bench::CannotRun(kProgram, "coupler-sim named no pseudo-terminal within 5 s");

  base::SetSettingOverride("com1", path);
  auto port = serial::OpenComPort(0, kBaud, 'N', 8, 1);
  if (port->Status() != 0) bench::CannotRun(kProgram, "cannot open " + path);
  readers::ComPortTransport transport(port.get());
  readers::ReaderMutex mutex;
  readers::CouplerCore core(
      readers::S001Variant(readers::S011ResultText), [] { return true; }, &mutex);
  core.SetTransport(&transport);

  // Seven block reads: request 8 bytes, reply 32 + 6 bytes, 10 bits a byte.
  const double wire = 7 * (8 + 38) * 10.0 / kBaud;
  std::vector<double> ratios, shares;
  std::uint8_t buffer[224];
  for (int i = 0; i < 25; ++i) {
    const double w0 = Seconds(CLOCK_MONOTONIC), c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    core.ReadTagStruct(buffer, 224, 4);
    const double wall = Seconds(CLOCK_MONOTONIC) - w0, cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
    if (core.Error() != 0) {
      std::fprintf(stderr, "read failed: %d %s\n", core.Error(), core.ErrorMsg().c_str());
      return 1;
    }
    if (i == 0) continue;  // warm-up
    ratios.push_back(wall / wire);
    shares.push_back(cpu / wall);
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(shares.begin(), shares.end());
  std::printf("ReadTagStruct 224 bytes at %d baud: wire time %.1f ms\n", kBaud, wire * 1000);
  std::printf("wall / wire time: median %.3f, max %.3f (target <= 1.05)\n", ratios[ratios.size() / 2],
              ratios.back());
  std::printf("CPU / wall time: median %.2f%%, max %.2f%% (target < 5%%)\n", 100 * shares[shares.size() / 2],
              100 * shares.back());
  port->Close();
  readers::testing::Finish(sim);  // coupler-sim ends when its input closes
  bench::Report("coupler_read_wall_per_wire", ratios[ratios.size() / 2], "<=1.05", "ratio");
  bench::Report("coupler_read_cpu_share", 100 * shares[shares.size() / 2], "<5", "%");
  return 0;
}

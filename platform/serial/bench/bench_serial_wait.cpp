// Prints what waiting on a serial port costs in the serial layer, on a pseudo-terminal:
// the CPU time of a 5 s "wait for bytes until" on a silent port (target < 0.2% of one
// core), the same for a loop on "bytes waiting" (which waits at most 1 ms a call, for the
// callers that poll), and the latency from a byte's arrival to its delivery through
// "wait for bytes until" + "read one byte" (target: median < 0.2 ms).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/com_port.h"
#include "platform/serial/pty.h"
#include "platform/testmain/benchmark.h"

using namespace corvane;
using namespace corvane::serial;
using Steady = std::chrono::steady_clock;

namespace {

const char kProgram[] = "bench_serial_wait";

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double Seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  bench::StartWatchdog(kProgram, 60);
  PtyPair pty;
  if (!OpenPtyPair(&pty)) bench::CannotRun(kProgram, "no pseudo-terminal");
  base::SetSettingOverride("com1", pty.slave_path);
  auto port = OpenComPort(0, 38400, 'N', 8, 1);
  if (port->Status() != kOk) bench::CannotRun(kProgram, std::string("cannot open ") + pty.slave_path);

  // 1. One 5 s wait for bytes on a silent port.
  double cpu0 = CpuSeconds();
  auto t0 = Steady::now();
  const int r = port->BytesWaitingUntil(base::NowMs() + 5000);
  double wall = Seconds(Steady::now() - t0), cpu = CpuSeconds() - cpu0;
  if (r != 0) bench::CannotRun(kProgram, "the silent port delivered something");
  const double wait_share = 100.0 * cpu / wall;
  std::printf(
      "wait for bytes until, silent port: %.3f s wall, %.6f s CPU = %.4f%% of one core (target < 0.2%%)\n",
      wall, cpu, wait_share);

  // 2. A loop on "bytes waiting" for 1 s, for comparison (its 1 ms waits are its contract).
  cpu0 = CpuSeconds();
  t0 = Steady::now();
  while (Steady::now() - t0 < std::chrono::seconds(1)) {
    if (port->BytesWaiting() > 0) port->ReadByte();
  }
  wall = Seconds(Steady::now() - t0);
  cpu = CpuSeconds() - cpu0;
  const double poll_share = 100.0 * cpu / wall;
  std::printf("bytes-waiting loop, silent port: %.3f s wall, %.4f s CPU = %.2f%% of one core (no target)\n",
              wall, cpu, poll_share);

  // 3. Arrival-to-delivery latency.
  std::vector<double> lat;
  for (int i = 0; i < 200; ++i) {
    std::atomic<long long> sent_ns{0};
    std::thread peer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(500 + (i % 7) * 130));
      const std::uint8_t b = static_cast<std::uint8_t>(i);
      sent_ns = Steady::now().time_since_epoch().count();
      (void)!::write(pty.master, &b, 1);
    });
    const int waiting = port->BytesWaitingUntil(base::NowMs() + 2000);
    const int b = waiting > 0 ? port->ReadByte() : -1;
    const long long got = Steady::now().time_since_epoch().count();
    peer.join();
    if (b != (i & 0xFF)) bench::CannotRun(kProgram, "byte " + std::to_string(i) + " was not delivered");
    lat.push_back(static_cast<double>(got - sent_ns.load()) / 1e6);
  }
  std::sort(lat.begin(), lat.end());
  const double median = lat[lat.size() / 2];
  std::printf("arrival to delivery: median %.3f ms, p95 %.3f ms, max %.3f ms (target median < 0.2 ms)\n",
              median, lat[lat.size() * 95 / 100], lat.back());
  ClosePtyPair(&pty);

  bench::Report("serial_silent_wait_cpu", wait_share, "<0.2", "%");
  bench::Report("serial_bytes_waiting_loop_cpu", poll_share, "none", "%");
  bench::Report("serial_arrival_to_delivery_median", median, "<0.2", "ms");
  return 0;
}

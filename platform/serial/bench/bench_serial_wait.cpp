// Prints what a reader waiting on a serial port costs: the CPU time of a receiver loop
// on a silent pseudo-terminal for 1 s, and the latency from a byte's arrival to its
// delivery through "bytes waiting" + "read one byte".
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/base/settings.h"
#include "platform/serial/com_port.h"
#include "platform/serial/pty.h"

using namespace corvane::serial;
using Clock = std::chrono::steady_clock;

static double CpuSeconds() {
  rusage ru;
  getrusage(RUSAGE_THREAD, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int main() {
  PtyPair pty;
  if (!OpenPtyPair(&pty)) return 1;
  corvane::base::SetSettingOverride("com1", pty.slave_path);
  auto port = OpenComPort(0, 38400, 'N', 8, 1);
  if (port->Status() != kOk) return 1;

  // 1. A receiver polling a silent port for 1 s.
  double cpu0 = CpuSeconds();
  auto t0 = Clock::now();
  while (Clock::now() - t0 < std::chrono::seconds(1)) {
    if (port->BytesWaiting() > 0) port->ReadByte();
  }
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  double cpu = CpuSeconds() - cpu0;
  std::printf("silent wait: %.3f s wall, %.4f s CPU = %.2f%% of one core (target < 1%%)\n", wall, cpu,
              100.0 * cpu / wall);

  // 2. Arrival-to-delivery latency.
  std::vector<double> lat;
  for (int i = 0; i < 200; ++i) {
    std::atomic<long long> sent_ns{0};
    std::thread peer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(500 + (i % 7) * 130));
      const std::uint8_t b = static_cast<std::uint8_t>(i);
      sent_ns = Clock::now().time_since_epoch().count();
      (void)!::write(pty.master, &b, 1);
    });
    for (;;) {
      if (port->BytesWaiting() > 0 && port->ReadByte() >= 0) break;
    }
    auto got = Clock::now().time_since_epoch().count();
    peer.join();
    lat.push_back((got - sent_ns.load()) / 1e6);
  }
  std::sort(lat.begin(), lat.end());
  std::printf("arrival to delivery: median %.3f ms, p95 %.3f ms, max %.3f ms (target median < 0.2 ms)\n",
              lat[lat.size() / 2], lat[lat.size() * 95 / 100], lat.back());
  ClosePtyPair(&pty);
  return 0;
}

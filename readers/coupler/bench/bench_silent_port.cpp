// Prints what the coupler reply receiver costs while it waits, on a pseudo-terminal, for
// the desktop's port object and the handheld's "COM8:": the CPU time of a receiver that
// waits 5 s on a silent port (target < 0.2% of one core), and the latency from a reply's
// arrival to its delivery by the receiver (target: median < 0.2 ms).
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "platform/base/settings.h"
#include "platform/serial/ce_port.h"
#include "platform/serial/com_port.h"
#include "platform/serial/pty.h"
#include "platform/testmain/benchmark.h"
#include "readers/coupler/coupler_core.h"
#include "readers/coupler/status_texts.h"

using namespace corvane;
using Steady = std::chrono::steady_clock;

namespace {

const char kProgram[] = "bench_silent_port";

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The version reply 02 00 00 02 03 02 with its CRC.
std::vector<std::uint8_t> VersionReply() {
  std::vector<std::uint8_t> f = {0x02, 0x00, 0x00, 0x02, 0x03, 0x02};
  const std::uint16_t crc = readers::CalculateCRC16(1, 6, f.data());
  f.push_back(static_cast<std::uint8_t>(crc >> 8));
  f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  return f;
}

struct Figures {
  double silent_share = 0;  // % of one core
  double median_ms = 0;
};

// Silent transactions for about 5 s, then 200 replies that arrive after a short delay.
Figures Measure(const char* what, readers::CouplerCore& core, int master, int silent_transactions) {
  Figures f;
  const std::uint8_t version[] = {0x0B, 0x00};
  std::uint8_t reply[readers::kFrameBufferSize];
  const double cpu0 = CpuSeconds();
  const auto t0 = Steady::now();
  for (int i = 0; i < silent_transactions; ++i) {
    int reply_length = 0;
    if (core.WriteCMDReadResponse(version, 2, reply, &reply_length) != serial::kErrTimeout)
      bench::CannotRun(kProgram, std::string(what) + ": the silent port answered");
    // What the request put on the line is thrown away, as a coupler would take it.
    std::uint8_t sink[64];
    while (::read(master, sink, sizeof sink) > 0) {}
  }
  const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
  const double cpu = CpuSeconds() - cpu0;
  f.silent_share = 100.0 * cpu / wall;

  const std::vector<std::uint8_t> frame = VersionReply();
  std::vector<double> lat;
  for (int i = 0; i < 200; ++i) {
    std::atomic<long long> sent_ns{0};
    std::thread peer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(500 + (i % 7) * 130));
      sent_ns = Steady::now().time_since_epoch().count();
      (void)!::write(master, frame.data(), frame.size());
    });
    std::uint8_t buffer[readers::kFrameBufferSize];
    int count = 0;
    const int r = core.ReadComString(buffer, count, 0, 2000);
    const long long got = Steady::now().time_since_epoch().count();
    peer.join();
    if (r != 0 || count != static_cast<int>(frame.size()))
      bench::CannotRun(kProgram, std::string(what) + ": reply " + std::to_string(i) + " was not received");
    lat.push_back(static_cast<double>(got - sent_ns.load()) / 1e6);
  }
  std::sort(lat.begin(), lat.end());
  f.median_ms = lat[lat.size() / 2];
  std::printf(
      "%s: silent wait %.2f s, %.6f s CPU = %.4f%% of one core (target < 0.2%%); "
      "reply arrival to delivery median %.3f ms, p95 %.3f ms (target median < 0.2 ms)\n",
      what, wall, cpu, f.silent_share, f.median_ms, lat[lat.size() * 95 / 100]);
  return f;
}

}  // namespace

int main() {
  bench::StartWatchdog(kProgram, 60);
  serial::PtyPair desktop_pty, handheld_pty;
  if (!serial::OpenPtyPair(&desktop_pty) || !serial::OpenPtyPair(&handheld_pty))
    bench::CannotRun(kProgram, "no pseudo-terminal");
  ::fcntl(desktop_pty.master, F_SETFL, O_NONBLOCK);
  ::fcntl(handheld_pty.master, F_SETFL, O_NONBLOCK);

  // The desktop: the S001 profile waits 5000 ms for a reply, once.
  base::SetSettingOverride("com1", desktop_pty.slave_path);
  auto port = serial::OpenComPort(0, 38400, 'N', 8, 1);
  if (port->Status() != 0) bench::CannotRun(kProgram, "cannot open " + desktop_pty.slave_path);
  readers::ComPortTransport com(port.get());
  readers::CouplerCore desktop(
      readers::S001Variant(readers::S011ResultText), [] { return true; }, nullptr);
  desktop.SetTransport(&com);
  const Figures d = Measure("desktop receiver (S001 profile)", desktop, desktop_pty.master, 1);
  port->Close();

  // The handheld: 1000 ms a reply window, single-byte reads bounded by the port's time-outs.
  base::SetSettingOverride("com8", handheld_pty.slave_path);
  HANDLE h = CreateFileW(L"COM8:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    bench::CannotRun(kProgram, "cannot open COM8: on " + handheld_pty.slave_path);
  COMMTIMEOUTS t{MAXDWORD, 10, 1000, 10, 1000};
  SetCommTimeouts(h, &t);
  readers::CePortTransport ce(h);
  readers::CouplerCore handheld(
      readers::HandheldVariant(), [] { return true; }, nullptr);
  handheld.SetTransport(&ce);
  const Figures hh = Measure("handheld receiver", handheld, handheld_pty.master, 5);
  CloseHandle(h);
  serial::ClosePtyPair(&desktop_pty);
  serial::ClosePtyPair(&handheld_pty);

  bench::Report("receiver_silent_wait_cpu_desktop", d.silent_share, "<0.2", "%");
  bench::Report("receiver_silent_wait_cpu_handheld", hh.silent_share, "<0.2", "%");
  bench::Report("receiver_arrival_to_delivery_desktop", d.median_ms, "<0.2", "ms");
  bench::Report("receiver_arrival_to_delivery_handheld", hh.median_ms, "<0.2", "ms");
  return 0;
}

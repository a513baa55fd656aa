// CPU time per read of 10 holding registers: our client (TGemplusL200, through its full
// operation: lock, spacing, frame, transaction) next to libmodbus's own client, both
// against the same libmodbus server on a pseudo-terminal. The 100 ms command spacing is
// left out: the component runs on a virtual clock that is moved past it between reads.
// The two clients take turns in several rounds, so a busy machine weighs on both alike;
// the figures are the medians of the rounds, and the ratio is the median of the rounds'
// ratios (each taken from two neighbouring measurements).
#include <modbus.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/testmain/benchmark.h"
#include "readers/l200/gemplus_l200.h"
#include "readers/l200/tests/libmodbus_server.h"

using corvane::readers::TGemplusL200;
using corvane::readers::testing::LibmodbusServer;
namespace bench = corvane::bench;

namespace {

constexpr int kRounds = 15;
constexpr int kReadsPerRound = 400;
constexpr int kRegister = 0x0502;
constexpr int kCount = 10;

double ThreadCpuSeconds() {
  rusage ru;
  getrusage(RUSAGE_THREAD, &ru);
  // A thread's CPU seconds are far below 2^53: exact in a double.
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// CPU seconds per read, or a negative value on failure.
double OursRound(TGemplusL200& reader, corvane::base::ScopedVirtualClock& vc) {
  reader.SetActive(true);
  if (!reader.Active()) {
    std::fprintf(stderr, "activation failed: %d %s\n", reader.Error(), reader.ErrorMsg().c_str());
    return -1;
  }
  std::uint8_t data[255];
  int length = 0;
  double cpu0 = ThreadCpuSeconds();
  for (int i = 0; i < kReadsPerRound; ++i) {
    vc->Advance(100);
    reader.GetGemcoreBufferedTagData(0, kCount, data, length);
    if (reader.Error() != 0 || length != 2 * kCount) {
      std::fprintf(stderr, "read %d failed: %d %s\n", i, reader.Error(), reader.ErrorMsg().c_str());
      return -1;
    }
  }
  double cpu = (ThreadCpuSeconds() - cpu0) / kReadsPerRound;
  reader.SetActive(false);
  return cpu;
}

double TheirsRound(const std::string& path) {
  modbus_t* ctx = modbus_new_rtu(path.c_str(), 19200, 'N', 8, 1);
  if (!ctx || modbus_set_slave(ctx, LibmodbusServer::kSlave) != 0 || modbus_connect(ctx) != 0) {
    std::fprintf(stderr, "libmodbus client failed\n");
    if (ctx) modbus_free(ctx);
    return -1;
  }
  std::uint16_t regs[kCount];
  double cpu0 = ThreadCpuSeconds();
  for (int i = 0; i < kReadsPerRound; ++i) {
    if (modbus_read_registers(ctx, kRegister, kCount, regs) != kCount) {
      std::fprintf(stderr, "libmodbus read %d failed: %s\n", i, modbus_strerror(errno));
      return -1;
    }
  }
  double cpu = (ThreadCpuSeconds() - cpu0) / kReadsPerRound;
  modbus_close(ctx);
  modbus_free(ctx);
  return cpu;
}

}  // namespace

int main() {
  const char kProgram[] = "bench_l200_read";
  bench::StartWatchdog(kProgram, 300);  // a server that stops answering must not hang the run
  LibmodbusServer server(0, 0x104E);
  if (!server.ok()) bench::CannotRun(kProgram, "no libmodbus server on a pseudo-terminal");
  for (int i = 0; i < kCount; ++i) server.reg(kRegister + i) = static_cast<std::uint16_t>(0x0101 * i);

  corvane::base::ScopedVirtualClock vc;
  corvane::base::SetSettingOverride("com1", server.client_path());
  TGemplusL200 reader;
  std::vector<double> ours, theirs, ratios;
  for (int round = 0; round <= kRounds; ++round) {
    double a = OursRound(reader, vc);
    double b = TheirsRound(server.client_path());
    if (a < 0 || b < 0) return 1;
    if (round == 0) continue;  // warm-up
    ours.push_back(a);
    theirs.push_back(b);
    ratios.push_back(a / b);
  }
  const double o = Median(ours), t = Median(theirs);
  std::printf(
      "read of %d holding registers, CPU time per read (spacing excluded, median of %d rounds of %d):\n",
      kCount, kRounds, kReadsPerRound);
  std::printf("  TGemplusL200:      %8.2f us\n", o * 1e6);
  std::printf("  libmodbus client:  %8.2f us\n", t * 1e6);
  std::printf("  ratio ours/libmodbus: %.2f (target <= 1.00)\n", Median(ratios));
  bench::Report("l200_read_cpu_per_libmodbus", Median(ratios), "<=1.00", "ratio");
  return 0;
}

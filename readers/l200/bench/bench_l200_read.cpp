// CPU time per read of 10 holding registers: our client (TGemplusL200, through its full
// operation: lock, spacing, frame, transaction) next to libmodbus's own client, both
// against the same libmodbus server on a pseudo-terminal. The 100 ms command spacing is
// left out: the component runs on a virtual clock that is moved past it between reads.
#include <modbus.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "readers/l200/gemplus_l200.h"
#include "readers/l200/tests/libmodbus_server.h"

using corvane::readers::TGemplusL200;
using corvane::readers::testing::LibmodbusServer;

static double ThreadCpuSeconds() {
  rusage ru;
  getrusage(RUSAGE_THREAD, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int main() {
  alarm(120);  // a server that stops answering must not hang the benchmark run
  constexpr int kReads = 3000;
  constexpr int kRegister = 0x0502;
  constexpr int kCount = 10;
  LibmodbusServer server(0, 0x104E);
  if (!server.ok()) {
    std::fprintf(stderr, "no libmodbus server\n");
    return 1;
  }
  for (int i = 0; i < kCount; ++i) server.reg(kRegister + i) = static_cast<std::uint16_t>(0x0101 * i);

  // Ours.
  double ours = 0;
  {
    corvane::base::ScopedVirtualClock vc;
    corvane::base::SetSettingOverride("com1", server.client_path());
    TGemplusL200 reader;
    reader.SetActive(true);
    if (!reader.Active()) {
      std::fprintf(stderr, "activation failed: %d %s\n", reader.Error(), reader.ErrorMsg().c_str());
      return 1;
    }
    std::uint8_t data[255];
    int length = 0;
    for (int i = 0; i < 50; ++i) {  // warm-up
      vc->Advance(100);
      reader.GetGemcoreBufferedTagData(0, kCount, data, length);
    }
    double cpu0 = ThreadCpuSeconds();
    for (int i = 0; i < kReads; ++i) {
      vc->Advance(100);
      reader.GetGemcoreBufferedTagData(0, kCount, data, length);
      if (reader.Error() != 0 || length != 2 * kCount) {
        std::fprintf(stderr, "read %d failed: %d %s\n", i, reader.Error(), reader.ErrorMsg().c_str());
        return 1;
      }
    }
    ours = (ThreadCpuSeconds() - cpu0) / kReads;
    reader.SetActive(false);
  }

  // libmodbus's own client.
  double theirs = 0;
  {
    modbus_t* ctx = modbus_new_rtu(server.client_path().c_str(), 19200, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, LibmodbusServer::kSlave) != 0 || modbus_connect(ctx) != 0) {
      std::fprintf(stderr, "libmodbus client failed\n");
      return 1;
    }
    std::uint16_t regs[kCount];
    for (int i = 0; i < 50; ++i) modbus_read_registers(ctx, kRegister, kCount, regs);
    double cpu0 = ThreadCpuSeconds();
    for (int i = 0; i < kReads; ++i) {
      if (modbus_read_registers(ctx, kRegister, kCount, regs) != kCount) {
        std::fprintf(stderr, "libmodbus read %d failed: %s\n", i, modbus_strerror(errno));
        return 1;
      }
    }
    theirs = (ThreadCpuSeconds() - cpu0) / kReads;
    modbus_close(ctx);
    modbus_free(ctx);
  }

  std::printf("read of %d holding registers, CPU time per read (spacing excluded):\n", kCount);
  std::printf("  TGemplusL200:      %8.2f us\n", ours * 1e6);
  std::printf("  libmodbus client:  %8.2f us\n", theirs * 1e6);
  std::printf("  ratio ours/libmodbus: %.2f (target <= 1.00)\n", ours / theirs);
  return 0;
}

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
#include "readers/coupler/coupler_core.h"
#include "readers/coupler/status_texts.h"

extern char** environ;
using namespace corvane;

static double Seconds(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main() {
  constexpr int kBaud = 38400;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return 1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  std::string program = COUPLER_SIM_PROGRAM;
  std::string pace = "--pace=" + std::to_string(kBaud);
  char* argv[] = {program.data(), const_cast<char*>("--model"), const_cast<char*>("S001"), pace.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    return 1;
  }
  close(in[0]);
  close(out[1]);
  std::string path;
  char ch;
  pollfd p{out[0], POLLIN, 0};
  while (poll(&p, 1, 5000) > 0 && read(out[0], &ch, 1) == 1 && ch != '\n') path.push_back(ch);
  if (path.empty()) return 1;

  base::SetSettingOverride("com1", path);
  auto port = serial::OpenComPort(0, kBaud, 'N', 8, 1);
  if (port->Status() != 0) return 1;
  readers::ComPortTransport transport(port.get());
  readers::ReaderMutex mutex;
  readers::CouplerCore core(readers::S001Variant(readers::S011ResultText), [] { return true; }, &mutex);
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
  std::printf("wall / wire time: median %.3f, max %.3f (target <= 1.05)\n", ratios[ratios.size() / 2], ratios.back());
  std::printf("CPU / wall time: median %.2f%%, max %.2f%% (target < 5%%)\n", 100 * shares[shares.size() / 2],
              100 * shares.back());
  port->Close();
  close(in[1]);  // coupler-sim ends when its input closes
  int status;
  waitpid(pid, &status, 0);
  return 0;
}

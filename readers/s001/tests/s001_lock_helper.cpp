// Runs a TGemplusS001 (the first reader component of this process) on a simulated
// coupler in real time, with its worker checking for a tag while the owner reads ids,
// and logs in a file shared with another process when each request reaches the coupler
// and when its handling ends.
//   s001_lock_helper LOG ITERATIONS
// Prints the mutex name.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/base/settings.h"
#include "readers/s001/gemplus_s001.h"
#include "sim/coupler/sim_device.h"

using namespace corvane;

namespace {

class LoggingCoupler : public sim::CouplerSimDevice {
 public:
  explicit LoggingCoupler(int log) : sim::CouplerSimDevice(sim::CouplerModel::kS001), log_(log) {}
  int OnHostBytes(serial::InProcessLink& link, const std::uint8_t* data, std::size_t n) override {
    Log('B');
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int r = sim::CouplerSimDevice::OnHostBytes(link, data, n);
    Log('E');
    return r;
  }

 private:
  void Log(char what) {
    std::string line = std::string(1, what) + " " + std::to_string(getpid()) + "\n";
    (void)!write(log_, line.data(), line.size());
  }
  int log_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int log = open(argv[1], O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (log < 0) return 2;
  const int iterations = std::atoi(argv[2]);
  serial::RegisterInProcessDevice("locked", std::make_shared<LoggingCoupler>(log));
  base::SetSettingOverride("com1", "inproc:locked");

  readers::TGemplusS001 reader;
  std::printf("%s\n", reader.MutexName().c_str());
  std::fflush(stdout);
  reader.SetAutoScanDelay(1);
  reader.SetAutoScanning(true);
  reader.BaudRate = 38400;
  reader.SetActive(true);
  if (reader.Error() != 0) return 1;
  for (int i = 0; i < iterations; ++i) {
    std::int32_t a = 0, b = 0;
    reader.C210_C240_ReadTagIDs(a, b);
    if (reader.Error() != 0) return 1;
  }
  reader.SetActive(false);
  close(log);
  return 0;
}

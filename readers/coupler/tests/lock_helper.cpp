// Runs reader operations under the first reader mutex of the process and logs, in a
// file shared with another process, when each transaction starts and ends.
//   coupler_lock_helper LOG ITERATIONS
// Prints the mutex name.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "readers/coupler/coupler_core.h"
#include "readers/coupler/status_texts.h"

using namespace corvane::readers;

namespace {

// Answers every request with an empty success, slowly, and logs the transaction.
class SlowCoupler : public CouplerTransport {
 public:
  explicit SlowCoupler(int log) : log_(log) {}
  void Discard() override {}
  int Write(const std::uint8_t*, int, int) override {
    Log('B');
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Log('E');
    next_ = 0;
    return 0;
  }
  int NextByte() override {
    static const std::uint8_t kReply[] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
    return next_ < 6 ? kReply[next_++] : kNoByte;
  }

 private:
  void Log(char what) {
    std::string line = std::string(1, what) + " " + std::to_string(getpid()) + "\n";
    (void)!write(log_, line.data(), line.size());
  }
  int log_;
  int next_ = 6;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int log = open(argv[1], O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (log < 0) return 2;
  const int iterations = std::atoi(argv[2]);
  ReaderMutex mutex;  // the first reader mutex of this process
  SlowCoupler coupler(log);
  CouplerCore core(
      S011Variant(), [] { return true; }, &mutex);
  core.SetTransport(&coupler);
  std::printf("%s\n", mutex.name().c_str());
  std::fflush(stdout);
  for (int i = 0; i < iterations; ++i) {
    core.TurnRFOn();
    if (core.Error() != 0) return 1;
  }
  close(log);
  return 0;
}

// Stands for foreign code in the tests of the data source file: when anything loads this
// library, it leaves the file named by CORVANE_LOAD_MARK behind.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMark() {
  const char* mark = std::getenv("CORVANE_LOAD_MARK");
  if (!mark) return;
  int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

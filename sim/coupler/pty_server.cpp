#include "sim/coupler/pty_server.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/serial/pty.h"
#include "sim/coupler/sim_device.h"

namespace corvane::sim {

namespace {

std::int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntilNs(std::int64_t t) {
  timespec ts{static_cast<time_t>(t / 1000000000), static_cast<long>(t % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

int LineBaud(int fd) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return 0;
  switch (cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd q{fd, POLLOUT, 0};
        ::poll(&q, 1, 10);
        continue;
      }
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int ServeCouplerOnPty(CouplerFirmware& firmware, const PtyServerOptions& options,
                      volatile std::sig_atomic_t* stop) {
  corvane::serial::PtyPair pty;
  if (!corvane::serial::OpenPtyPair(&pty)) return 1;
  if (options.on_ready) options.on_ready(pty.slave_path);

  std::uint8_t buffer[512];
  while (!*stop) {
    pollfd fds[2] = {{pty.master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int nfds = options.watch_stdin ? 2 : 1;
    int r = ::poll(fds, nfds, 200);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (options.watch_stdin && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) break;  // standard input closed: the user is done
    }
    if (!(fds[0].revents & POLLIN)) {
      if (fds[0].revents & (POLLHUP | POLLERR)) ::usleep(10000);
      continue;
    }
    const std::int64_t arrived = MonotonicNs();
    ssize_t got = ::read(pty.master, buffer, sizeof buffer);
    if (got <= 0) continue;
    int baud = options.pace_baud > 0 ? options.pace_baud : LineBaud(pty.master);
    if (baud <= 0) baud = 38400;
    const std::int64_t byte_ns = options.pace ? static_cast<std::int64_t>(ByteMs(baud) * 1e6) : 0;
    // The request took its wire time to come in; the reply starts after it.
    std::int64_t t = arrived + byte_ns * got;
    for (const std::vector<std::uint8_t>& reply :
         firmware.OnHostBytes(buffer, static_cast<std::size_t>(got))) {
      if (!options.pace) {
        WriteAll(pty.master, reply.data(), reply.size());
        continue;
      }
      // Each byte leaves when its last bit would have: a chunk of the bytes that fall due
      // within one delivery slot is written when its last byte is due, as a UART's FIFO
      // or a USB adapter's packet hands them over.
      std::size_t i = 0;
      while (i < reply.size()) {
        const std::int64_t slot_end = t + byte_ns + options.chunk_ns;
        std::size_t j = i;
        while (j < reply.size() && t + byte_ns <= slot_end) {
          t += byte_ns;
          ++j;
        }
        SleepUntilNs(t);
        WriteAll(pty.master, reply.data() + i, j - i);
        i = j;
      }
    }
  }
  corvane::serial::ClosePtyPair(&pty);
  return 0;
}

}  // namespace corvane::sim

// A real serial port (or pseudo-terminal) through termios: raw 8-bit, non-blocking,
// opened exclusively.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/base/clock.h"
#include "platform/serial/line.h"

namespace corvane::serial {
namespace {

// Longest single poll(); a longer wait polls again (the result stays the same).
constexpr std::uint64_t kMaxPollMs = 1u << 30;

std::uint64_t MonotonicMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

int FromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR: return kErrNoDevice;
    case EACCES:
    case EPERM: return kErrPermission;
    case EBUSY:
    case EWOULDBLOCK: return kErrInUse;
    case EIO:
    case EPIPE: return kErrHangup;
    default: return kErrIo;
  }
}

class TermiosLine : public Line {
 public:
  explicit TermiosLine(int fd) : fd_(fd) {
    struct stat st;
    // Pseudo-terminal slaves (UNIX98, majors 136..143) have no modem-control lines.
    is_pty_ =
        ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
  }
  ~TermiosLine() override { Close(); }

  int Configure(const LineSettings& s) override {
    if (fd_ < 0) return kErrNotOpen;
    termios t;
    if (::tcgetattr(fd_, &t) != 0) return kErrBadSetting;
    speed_t speed = SpeedOf(s.baud);
    if (speed == 0 || s.data_bits < 5 || s.data_bits > 8 || (s.stop_bits != 1 && s.stop_bits != 2))
      return kErrBadSetting;
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag |= s.data_bits == 5 ? CS5 : s.data_bits == 6 ? CS6 : s.data_bits == 7 ? CS7 : CS8;
    if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
    switch (s.parity) {
      // clang-format off
      case 'N': case 'n': break;
      case 'E': case 'e': t.c_cflag |= PARENB; break;
      case 'O': case 'o': t.c_cflag |= PARENB | PARODD; break;
      // clang-format on
      default: return kErrBadSetting;
    }
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return kErrBadSetting;
    return kOk;
  }

  int Write(const std::uint8_t* data, std::size_t n, std::uint32_t timeout_ms) override {
    if (fd_ < 0) return kErrNotOpen;
    const std::uint64_t deadline = MonotonicMs() + timeout_ms;
    std::size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(fd_, data + done, n - done);
      if (w > 0) {
        done += static_cast<std::size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno != EAGAIN) return FromErrno(errno);
      std::uint64_t now = MonotonicMs();
      if (now >= deadline) return kErrWriteTimeout;
      pollfd p{fd_, POLLOUT, 0};
      int r = ::poll(&p, 1, static_cast<int>(deadline - now));
      if (r > 0 && (p.revents & (POLLHUP | POLLERR))) return kErrHangup;
    }
    return kOk;
  }

  int WaitUntil(std::uint64_t deadline) override {
    if (fd_ < 0) return kErrNotOpen;
    if (rx_tail_ > rx_head_) return static_cast<int>(rx_tail_ - rx_head_);
    base::Clock& clock = base::SystemClock();
    for (;;) {
      const std::uint64_t now = clock.Now();
      const std::uint64_t left = deadline > now ? deadline - now : 0;
      // One poll() until the earlier of the next byte and the deadline: a silent port costs
      // one system call per wait, and a byte wakes it the moment it arrives. The device
      // answers in real time whatever the clock: on a virtual clock the wait is as long in
      // real time, and the clock then jumps to the deadline, so a silent device ends it.
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(left, kMaxPollMs)));
      if (r < 0 && errno != EINTR) return FromErrno(errno);
      if (r > 0) {
        // Whatever has arrived is taken in one read, so a reply costs one system call
        // rather than one per byte; ReadByte hands it out from here.
        const int n = Fill();
        if (n != 0) return n;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return kErrHangup;
      }
      if (left == 0) return 0;
      if (r == 0 && clock.IsVirtual()) clock.Idle(left);
    }
  }

  int ReadByte() override {
    if (fd_ < 0) return kErrNotOpen;
    if (rx_tail_ == rx_head_) {
      int n = Fill();
      if (n < 0) return n;
      if (n == 0) {
        // A raw terminal with VMIN = VTIME = 0 reads 0 bytes when none is there; only a
        // hang-up flag makes it an end.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) return kErrHangup;
        return kErrTimeout;
      }
    }
    return rx_[rx_head_++];
  }

  void DiscardInput() override {
    rx_head_ = rx_tail_ = 0;
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
  }
  void DiscardOutput() override {
    if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
  }
  void DiscardBoth() override {
    rx_head_ = rx_tail_ = 0;
    if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
  }

  int SetDtr(bool on) override { return ModemLine(TIOCM_DTR, on); }
  int SetRts(bool on) override { return ModemLine(TIOCM_RTS, on); }
  int SetInfrared(bool) override { return fd_ < 0 ? kErrNotOpen : kOk; }

  int Close() override {
    if (fd_ < 0) return kOk;
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    int r = ::close(fd_);
    fd_ = -1;
    rx_head_ = rx_tail_ = 0;
    return r == 0 ? kOk : FromErrno(errno);
  }

 private:
  int ModemLine(int bit, bool on) {
    if (fd_ < 0) return kErrNotOpen;
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return kOk;
    if (is_pty_ && (errno == ENOTTY || errno == EINVAL)) return kOk;
    return FromErrno(errno);
  }

  // Reads what the device has into the read-ahead buffer (which must be empty): the
  // number of bytes, 0 when none is there, or a negative result.
  int Fill() {
    rx_head_ = rx_tail_ = 0;
    for (;;) {
      ssize_t r = ::read(fd_, rx_, sizeof rx_);
      if (r > 0) {
        rx_tail_ = static_cast<std::size_t>(r);
        return static_cast<int>(r);
      }
      if (r == 0) return 0;
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      return FromErrno(errno);
    }
  }

  int fd_;
  bool is_pty_ = false;
  std::uint8_t rx_[512];
  std::size_t rx_head_ = 0, rx_tail_ = 0;
};

}  // namespace

std::unique_ptr<Line> OpenTermiosLine(const std::string& path, int* error) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = FromErrno(errno);
    return nullptr;
  }
  // Another port object or program holding the device keeps it: flock covers the
  // cooperating programs (and this process), TIOCEXCL every other opener.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = kErrInUse;
    ::close(fd);
    return nullptr;
  }
  if (::isatty(fd)) ::ioctl(fd, TIOCEXCL);
  *error = kOk;
  return std::make_unique<TermiosLine>(fd);
}

}  // namespace corvane::serial

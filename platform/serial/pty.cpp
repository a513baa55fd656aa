#include "platform/serial/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace corvane::serial {

bool OpenPtyPair(PtyPair* pair) {
  int master = -1, slave = -1;
  char name[128];
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
  termios t;
  if (::tcgetattr(slave, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  if (::tcgetattr(master, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  pair->master = master;
  pair->slave_keep = slave;
  pair->slave_path = name;
  return true;
}

void ClosePtyMaster(PtyPair* pair) {
  if (pair->master >= 0) ::close(pair->master);
  pair->master = -1;
}

void ClosePtyPair(PtyPair* pair) {
  ClosePtyMaster(pair);
  if (pair->slave_keep >= 0) ::close(pair->slave_keep);
  pair->slave_keep = -1;
}

PortHolder::PortHolder(const std::string& path) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    // A group of its own, so that ending it ends the shell under flock as well.
    ::setpgid(0, 0);
    ::dup2(fds[1], 1);
    // --close: only flock itself holds the lock, so that the port is free once it has ended.
    ::execlp("flock", "flock", "--exclusive", "--nonblock", "--close", path.c_str(), "sh", "-c",
             "echo held; exec sleep 600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ > 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string said;
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c;
      if (::read(fds[0], &c, 1) != 1) break;  // the program ended without holding it
      said += c;
    }
    held_ = said == "held\n";
  }
  ::close(fds[0]);
}

PortHolder::~PortHolder() { Release(); }

void PortHolder::Release() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  held_ = false;
}

}  // namespace corvane::serial

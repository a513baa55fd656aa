#include "platform/serial/pty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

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

}  // namespace corvane::serial

// A pseudo-terminal pair: the master side plays the device, the slave's path is what a
// program opens as its serial port.
#pragma once

#include <sys/types.h>

#include <string>

namespace corvane::serial {

struct PtyPair {
  int master = -1;
  int slave_keep = -1;  // keeps the slave side alive between the port's opens
  std::string slave_path;
};

// Opens a raw pair. Returns false on failure.
bool OpenPtyPair(PtyPair* pair);
// Closing the master is the device hanging up.
void ClosePtyMaster(PtyPair* pair);
void ClosePtyPair(PtyPair* pair);

// Another program holding a port as cooperating programs do, with an exclusive flock(1) on
// the device, for the tests of a port in use. The program runs from construction until
// Release() or destruction.
class PortHolder {
 public:
  // Waits (at most 5 s) until the program holds the port; held() tells whether it does.
  explicit PortHolder(const std::string& path);
  ~PortHolder();
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  bool held() const { return held_; }
  void Release();

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

}  // namespace corvane::serial

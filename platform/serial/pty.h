// A pseudo-terminal pair: the master side plays the device, the slave's path is what a
// program opens as its serial port.
#pragma once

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

}  // namespace corvane::serial

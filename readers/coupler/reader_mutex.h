// The named mutex that serialises a reader component's operations. Its name is the
// decimal text of the next number of the fixed-seed sequence modulo 1000000, so the
// k-th reader component of a process has the same name in every process and two
// running copies of a program exclude each other.
#pragma once

#include <string>

#include "platform/win32/kernel/types.h"

namespace corvane::readers {

class ReaderMutex {
 public:
  ReaderMutex();                           // draws the name
  explicit ReaderMutex(std::string name);  // a given name (tests)
  ~ReaderMutex();
  ReaderMutex(const ReaderMutex&) = delete;
  ReaderMutex& operator=(const ReaderMutex&) = delete;

  const std::string& name() const { return name_; }
  // Empty when the system refused to create it; the component then runs without a lock.
  HANDLE handle() const { return handle_; }
  // Waits without a time limit; true when the wait succeeded.
  bool Acquire();
  void Release();

 private:
  std::string name_;
  HANDLE handle_ = nullptr;
};

// Draws the next mutex name: NextRandom() % 1000000 in decimal.
std::string NextReaderMutexName();

}  // namespace corvane::readers

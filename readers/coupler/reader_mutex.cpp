/*
 * Wraps a named system mutex that is created unowned. Without a handle, Acquire returns false and
 * Release does nothing.
 */
#include "readers/coupler/reader_mutex.h"

#include "platform/base/random.h"
#include "platform/win32/kernel/kernel.h"

namespace corvane::readers {

// The name is 0..999999 in decimal, with no leading zeros.
std::string NextReaderMutexName() { return std::to_string(base::NextRandom() % 1000000u); }

ReaderMutex::ReaderMutex() : ReaderMutex(NextReaderMutexName()) {}

ReaderMutex::ReaderMutex(std::string name) : name_(std::move(name)) {
  handle_ = CreateMutexA(nullptr, FALSE, name_.c_str());
}

ReaderMutex::~ReaderMutex() {
  if (handle_) CloseHandle(handle_);
}

bool ReaderMutex::Acquire() { return handle_ && WaitForSingleObject(handle_, INFINITE) == WAIT_OBJECT_0; }

void ReaderMutex::Release() {
  if (handle_) ReleaseMutex(handle_);
}

}  // namespace corvane::readers

// Kernel objects of our Win32 layer: handles, the thread's last error, named mutexes.
//
// A named mutex is shared across processes by name: an in-process owner record (so the
// owning thread may take it again) plus an flock() on a lock file below the user's
// runtime folder ($XDG_RUNTIME_DIR/corvane-mutex/<name>), which keeps other processes out.
#pragma once

#include <memory>

#include "platform/win32/kernel/types.h"

namespace corvane::win32 {

// Anything a HANDLE can name. Close() runs when the last handle to it is closed.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Returns FALSE and sets the last error when closing fails; the handle is gone anyway.
  virtual BOOL Close() { return TRUE; }
  // WaitForSingleObject on this object; objects that cannot be waited on fail.
  virtual DWORD Wait(DWORD timeout_ms);
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace corvane::win32

// The system error code of a failed file call, from its errno.
DWORD SystemErrorFromErrno(int error);

DWORD GetLastError();
void SetLastError(DWORD error);
BOOL CloseHandle(HANDLE handle);

// Named or unnamed mutex, re-entrant for its owner. attributes are ignored; a name that
// exists already is shared (GetLastError() == ERROR_ALREADY_EXISTS).
HANDLE CreateMutexA(void* attributes, BOOL initial_owner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
// Waits on the system clock (a virtual clock in tests) for a timed wait; INFINITE blocks.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);

/*
 * Maps process-wide handle values to shared kernel objects under one lock, and keeps each thread's
 * last error. Named mutexes are shared inside the process through a map from name to a weak state,
 * and across processes by flock on a lock file in a per-user folder. A mutex counts nested waits
 * by its owning thread and is freed only when every wait has been released.
 */
#include "platform/win32/kernel/kernel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/clock.h"

namespace corvane::win32 {
namespace {

// thread_local, so each thread reads back only the errors it set itself.
thread_local DWORD t_last_error = 0;

std::mutex g_handles_mutex;
std::map<std::uintptr_t, std::shared_ptr<KernelObject>> g_handles;
// Handles start at 0x1000 and step by 4, so none is null, and values are not handed out twice
// while the counter grows.
std::uintptr_t g_next_handle = 0x1000;

// What all handles of one mutex name share inside this process.
struct MutexState {
  std::mutex m;
  std::condition_variable cv;
  std::thread::id owner;
  int depth = 0;
  int fd = -1;  // lock file of a named mutex, -1 for an unnamed one
  ~MutexState() {
    if (fd >= 0) ::close(fd);
  }
};

std::mutex g_names_mutex;
// Weak pointers let a name's state and lock file go away once its last handle is closed; a later
// CreateMutexA with that name finds the entry expired and opens the file again.
std::map<std::string, std::weak_ptr<MutexState>> g_names;

std::string LockFolder() {
  // An empty XDG_RUNTIME_DIR counts as unset; the folder may already exist, so mkdir's result is
  // ignored.
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = (run && *run) ? std::string(run) + "/corvane-mutex"
                                  : "/tmp/corvane-mutex-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

// A mutex name becomes one file name: anything but letters, digits, '-', '_' and '.' is
// replaced, so no name can reach outside the lock folder.
std::string LockFileName(const std::string& name) {
  std::string out;
  for (char c : name) {
    bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    out += ok ? c : '_';
  }
  return out.empty() ? "_" : out;
}

// An unnamed mutex has no file and always succeeds; an interrupted flock is retried, while a
// non-blocking attempt on a file held elsewhere returns false.
bool LockFile(int fd, bool wait) {
  if (fd < 0) return true;
  for (;;) {
    if (::flock(fd, wait ? LOCK_EX : (LOCK_EX | LOCK_NB)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

class MutexObject : public KernelObject {
 public:
  explicit MutexObject(std::shared_ptr<MutexState> state) : state_(std::move(state)) {}

  DWORD Wait(DWORD timeout_ms) override {
    MutexState& s = *state_;
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(s.m);
    // A repeat wait by the owning thread just deepens the count, so it must be matched by as many
    // releases.
    if (s.owner == me) {
      ++s.depth;
      return WAIT_OBJECT_0;
    }
    if (timeout_ms == INFINITE) {
      s.cv.wait(lock, [&] { return s.owner == std::thread::id(); });
      s.owner = me;
      s.depth = 1;
      // The in-process lock is dropped before the blocking flock, so other threads are not stuck
      // on it while another process holds the file.
      lock.unlock();
      LockFile(s.fd, true);  // other processes: block until their holder lets go
      return WAIT_OBJECT_0;
    }
    base::Clock& clock = base::SystemClock();
    const std::uint64_t deadline = clock.Now() + timeout_ms;
    for (;;) {
      if (s.owner == std::thread::id()) {
        if (LockFile(s.fd, false)) {
          s.owner = me;
          s.depth = 1;
          return WAIT_OBJECT_0;
        }
      }
      // The deadline is checked after each attempt, so a timeout of 0 still tries once: the
      // deadline equals now, one try, then WAIT_TIMEOUT.
      if (clock.Now() >= deadline) return WAIT_TIMEOUT;
      lock.unlock();
      // Polls every millisecond of the system clock, so under a virtual clock the wait advances
      // with that clock.
      clock.Idle(1);
      lock.lock();
    }
  }

  BOOL Release() {
    MutexState& s = *state_;
    std::lock_guard<std::mutex> lock(s.m);
    if (s.owner != std::this_thread::get_id()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    // After two waits the first release leaves depth 1; only the second unlocks the file, clears
    // the owner and wakes the waiting threads.
    if (--s.depth == 0) {
      if (s.fd >= 0) ::flock(s.fd, LOCK_UN);
      s.owner = std::thread::id();
      s.cv.notify_all();
    }
    return TRUE;
  }

 private:
  std::shared_ptr<MutexState> state_;
};

}  // namespace

// Kinds of object that cannot be waited on fail here, with ERROR_INVALID_HANDLE.
DWORD KernelObject::Wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> lock(g_handles_mutex);
  std::uintptr_t h = g_next_handle;
  g_next_handle += 4;
  g_handles.emplace(h, std::move(object));
  return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_handles_mutex);
  auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == g_handles.end() ? nullptr : it->second;
}

}  // namespace corvane::win32

using namespace corvane::win32;

DWORD SystemErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC: return ERROR_DISK_FULL;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }

// The entry is removed under the table lock, but Close runs after that lock is released, kept
// alive by the local pointer.
BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> lock(g_handles_mutex);
    auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == g_handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    g_handles.erase(it);
  }
  return object->Close();
}

HANDLE CreateMutexA(void*, BOOL initial_owner, LPCSTR name) {
  std::shared_ptr<MutexState> state;
  bool existed = false;
  // A null or empty name gives a private mutex with no file and no entry in the name map.
  if (name && *name) {
    std::lock_guard<std::mutex> lock(g_names_mutex);
    auto& slot = g_names[name];
    state = slot.lock();
    if (state) {
      existed = true;
    } else {
      std::string path = LockFolder() + "/" + LockFileName(name);
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      // Every failure to open the lock file is reported as ERROR_ACCESS_DENIED, whatever errno
      // says, and no handle is made.
      if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      state = std::make_shared<MutexState>();
      state->fd = fd;
      slot = state;
    }
  } else {
    state = std::make_shared<MutexState>();
  }
  auto object = std::make_shared<MutexObject>(state);
  HANDLE h = RegisterHandle(object);
  // Initial ownership is taken only by the creator of the name, and may block until another
  // process lets go of the file.
  if (initial_owner && !existed) object->Wait(INFINITE);
  // Set after the wait so that it still reports whether the name already existed.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = LookupHandleAs<MutexObject>(mutex);
  // Fails with ERROR_INVALID_HANDLE whenever the lookup yields no mutex object.
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return object->Release();
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  auto object = LookupHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // The wait is dispatched to the object's own kind.
  return object->Wait(timeout_ms);
}

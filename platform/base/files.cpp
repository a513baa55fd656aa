#include "platform/base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace corvane::base {
namespace {

constexpr const char* kNotRegular = "not a regular file (a device, pipe or socket)";

std::mutex g_hook_mutex;
FileFaultHook g_hook;

int Fault(FileStep step, const std::string& path) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  return g_hook ? g_hook(step, path) : 0;
}

// The message names what failed and keeps the system's reason text (or ours, for a
// refusal that is no system error).
FileResult Fail(int err, const std::string& what, const std::string& path, const char* reason = nullptr) {
  FileResult r;
  r.ok = false;
  r.error = err;
  r.message = what + " " + path + ": " + (reason ? reason : std::strerror(err));
  return r;
}

std::string Parent(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Name(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes n bytes to fd; 0 or errno.
int WriteSome(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;  // no progress: never loop for ever
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// Writes all of data to fd in two halves, so that the fault hook can stop a write
// part-way; 0 or errno.
int WriteAll(int fd, std::string_view data, const std::string& path) {
  if (int e = Fault(FileStep::kWrite, path)) return e;
  const size_t half = data.size() >= 2 ? data.size() / 2 : data.size();
  if (int e = WriteSome(fd, data.data(), half)) return e;
  if (half == data.size()) return 0;
  if (int e = Fault(FileStep::kPartWrite, path)) return e;
  return WriteSome(fd, data.data() + half, data.size() - half);
}

void SyncFolder(const std::string& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    if (Fault(FileStep::kSyncFolder, dir) == 0) ::fsync(dfd);
    ::close(dfd);
  }
}

// Six random characters for a temporary file's name.
std::string RandomSuffix() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> counter{0};
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr)) ^
                 (counter++ * 40503u);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 1103515245u + 12345u;
    }
  }
  std::string out;
  for (unsigned char b : bytes) out += kChars[b % (sizeof kChars - 1)];
  return out;
}

// Removes what a crash left beside path: "<name>.tmp*" and "<name>.part". A temporary
// file that a writer still holds (its lock is taken) is left alone; a symbolic link under
// such a name is removed itself, never what it points to.
void RemoveStaleTemps(const std::string& path) {
  const std::string name = Name(path);
  if (name.empty()) return;
  DIR* d = ::opendir(Parent(path).c_str());
  if (!d) return;
  const std::string tmp = name + ".tmp", part = name + ".part";
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n.compare(0, tmp.size(), tmp) == 0 || n == part) stale.push_back(n);
  }
  const int dfd = ::dirfd(d);
  for (const std::string& n : stale) {
    int fd = ::openat(dfd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) ::unlinkat(dfd, n.c_str(), 0);
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dfd, n.c_str(), 0);
    ::close(fd);
  }
  ::closedir(d);
}

void CutBack(int fd, off_t length) {
  while (::ftruncate(fd, length) != 0 && errno == EINTR) {}
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_hook = std::move(hook);
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;  // ENOTDIR (a file on the way), EACCES, ...
  const std::string parent = Parent(path);
  if (parent != path && !MakeDirs(parent)) return false;
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  if (errno != EEXIST) return false;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

FileResult MakeParentDirs(const std::string& path) {
  if (!MakeDirs(Parent(path))) return Fail(errno, "cannot create folder for", path);
  return {};
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileResult CreateTempFile(const std::string& path, TempFile* temp) {
  temp->fd = -1;
  temp->path.clear();
  RemoveStaleTemps(path);
  if (int e = Fault(FileStep::kOpen, path)) return Fail(e, "cannot create", path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path + ".tmp" + RandomSuffix();
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail(errno, "cannot create", path);
    }
    // Held until the file is closed: a cleanup of another writer leaves it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    temp->fd = fd;
    temp->path = std::move(name);
    return {};
  }
  return Fail(EEXIST, "cannot create", path);
}

FileResult CommitTempFile(TempFile* temp, const std::string& path) {
  const int fd = temp->fd;
  const std::string tmp = temp->path;
  temp->fd = -1;
  temp->path.clear();
  if (fd < 0 || tmp.empty()) return Fail(EBADF, "cannot write", path);
  int e = ::fchmod(fd, kFileMode) != 0 ? errno : 0;
  if (!e) e = Fault(FileStep::kSync, path);
  if (!e && ::fsync(fd) != 0) e = errno;
  int ec = Fault(FileStep::kClose, path);
  if (::close(fd) != 0 && !ec) ec = errno;
  if (!e) e = ec;
  if (e) {
    ::unlink(tmp.c_str());
    return Fail(e, "cannot write", path);
  }
  e = Fault(FileStep::kRename, path);
  if (!e && ::rename(tmp.c_str(), path.c_str()) != 0) e = errno;
  if (e) {
    ::unlink(tmp.c_str());
    return Fail(e, "cannot replace", path);
  }
  SyncFolder(Parent(path));  // makes the rename itself durable
  return {};
}

FileResult WriteTempFile(TempFile* temp, std::string_view data, const std::string& path) {
  if (temp->fd < 0) return Fail(EBADF, "cannot write", path);
  if (int e = WriteAll(temp->fd, data, path)) return Fail(e, "cannot write", path);
  return {};
}

void DiscardTempFile(TempFile* temp) {
  if (temp->fd >= 0) ::close(temp->fd);
  if (!temp->path.empty()) ::unlink(temp->path.c_str());
  temp->fd = -1;
  temp->path.clear();
}

FileResult WriteFileAtomic(const std::string& path, const std::string& data) {
  if (FileResult r = MakeParentDirs(path); !r) return r;
  TempFile temp;
  if (FileResult r = CreateTempFile(path, &temp); !r) return r;
  if (int e = WriteAll(temp.fd, data, path)) {
    DiscardTempFile(&temp);
    return Fail(e, "cannot write", path);
  }
  return CommitTempFile(&temp, path);
}

FileResult AppendFile(const std::string& path, const std::string& data) {
  if (FileResult r = MakeParentDirs(path); !r) return r;
  RemoveStaleTemps(path);
  if (int e = Fault(FileStep::kOpen, path)) return Fail(e, "cannot open", path);
  // Never through a symbolic link, never waiting on a pipe; a file made here goes again
  // when the append fails, so a failure leaves everything as it was.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  bool created = true;
  int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kFileMode);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) return Fail(errno, "cannot open", path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return Fail(e, "cannot open", path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(EINVAL, "cannot open", path, kNotRegular);
  }
  const off_t before = st.st_size;
  int e = WriteAll(fd, data, path);
  if (!e) e = Fault(FileStep::kSync, path);
  if (!e && ::fsync(fd) != 0) e = errno;
  if (e) {
    CutBack(fd, before);
    ::close(fd);
    if (created) ::unlink(path.c_str());
    return Fail(e, "cannot write", path);
  }
  // After a failed close the line may be on the disk in part: the file is opened again and
  // cut back. The fault hook's close failure takes this same road.
  e = Fault(FileStep::kClose, path);
  if (::close(fd) != 0 && !e) e = errno;
  if (e) {
    if (created) {
      ::unlink(path.c_str());
    } else if (int again = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); again >= 0) {
      CutBack(again, before);
      ::close(again);
    }
    return Fail(e, "cannot write", path);
  }
  return {};
}

FileResult ReadFile(const std::string& path, std::string* data) {
  data->clear();
  if (int e = Fault(FileStep::kOpen, path)) return Fail(e, "cannot open", path);
  // Non-blocking, so that a pipe without a writer is refused instead of waited on.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(errno, "cannot open", path);
  struct stat st {};
  FileResult refused;
  if (::fstat(fd, &st) != 0) {
    refused = Fail(errno, "cannot read", path);
  } else if (S_ISDIR(st.st_mode)) {
    refused = Fail(EISDIR, "cannot read", path);
  } else if (!S_ISREG(st.st_mode)) {
    refused = Fail(EINVAL, "cannot read", path, kNotRegular);
  } else if (static_cast<std::size_t>(st.st_size) > kMaxReadBytes) {
    refused = Fail(EFBIG, "cannot read", path);
  } else if (int e = Fault(FileStep::kRead, path)) {
    refused = Fail(e, "cannot read", path);
  }
  if (!refused) {
    ::close(fd);
    return refused;
  }
  data->reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      data->clear();
      return Fail(e, "cannot read", path);
    }
    if (n == 0) break;
    if (data->size() + static_cast<std::size_t>(n) > kMaxReadBytes) {  // it grows while read
      ::close(fd);
      data->clear();
      return Fail(EFBIG, "cannot read", path);
    }
    data->append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return {};
}

void FileLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // which lets go of the lock
  fd_ = -1;
}

FileResult TakeFileLock(const std::string& path, bool wait, FileLock* lock) {
  lock->Release();
  if (int e = Fault(FileStep::kOpen, path)) return Fail(e, "cannot open lock file", path);
  // A few tries: the file may be replaced between the open and the lock (below).
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd >= 0) {
      ::fchmod(fd, kFileMode);  // the umask may have narrowed it
    } else if (errno == EEXIST) {
      fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile
    }
    if (fd < 0) return Fail(errno, "cannot open lock file", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Fail(EINVAL, "cannot open lock file", path, kNotRegular);
    }
    int locked;
    while ((locked = ::flock(fd, wait ? LOCK_EX : (LOCK_EX | LOCK_NB))) != 0 && errno == EINTR) {}
    if (locked != 0) {
      const int e = errno;
      ::close(fd);
      return Fail(e, "cannot lock", path, e == EWOULDBLOCK ? "another program holds its lock" : nullptr);
    }
    // The lock counts only on the file that path names now: one that was removed or replaced
    // while this waited is no lock that others see.
    struct stat now {};
    if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      lock->fd_ = fd;
      return {};
    }
    ::close(fd);
  }
  return Fail(EAGAIN, "cannot lock", path, "the lock file keeps being replaced");
}

}  // namespace corvane::base

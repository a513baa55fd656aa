#include "platform/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace corvane::base {
namespace {

std::mutex g_hook_mutex;
FileFaultHook g_hook;

int Fault(FileStep step, const std::string& path) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  return g_hook ? g_hook(step, path) : 0;
}

FileResult Fail(int err, const std::string& what, const std::string& path) {
  FileResult r;
  r.ok = false;
  r.error = err;
  r.message = what + " " + path + ": " + std::strerror(err);
  return r;
}

std::string Parent(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes all of data to fd; returns 0 or errno.
int WriteAll(int fd, const std::string& data, const std::string& path) {
  if (int e = Fault(FileStep::kWrite, path)) return e;
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

int SyncAndClose(int fd, const std::string& path) {
  int e = Fault(FileStep::kSync, path);
  if (!e && ::fsync(fd) != 0) e = errno;
  int ec = Fault(FileStep::kClose, path);
  if (::close(fd) != 0 && !ec) ec = errno;
  return e ? e : ec;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_hook = std::move(hook);
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = Parent(path);
  if (parent != path && !MakeDirs(parent)) return false;
  return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileResult WriteFileAtomic(const std::string& path, const std::string& data) {
  const std::string dir = Parent(path);
  if (!MakeDirs(dir)) return Fail(errno ? errno : ENOTDIR, "cannot create folder for", path);
  std::string tmp = path + ".tmpXXXXXX";
  int fd = -1;
  if (int e = Fault(FileStep::kOpen, path)) return Fail(e, "cannot create", path);
  fd = ::mkstemp(tmp.data());
  if (fd < 0) return Fail(errno, "cannot create", path);
  ::fchmod(fd, 0644);
  if (int e = WriteAll(fd, data, path)) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return Fail(e, "cannot write", path);
  }
  if (int e = SyncAndClose(fd, path)) {
    ::unlink(tmp.c_str());
    return Fail(e, "cannot write", path);
  }
  int e = Fault(FileStep::kRename, path);
  if (!e && ::rename(tmp.c_str(), path.c_str()) != 0) e = errno;
  if (e) {
    ::unlink(tmp.c_str());
    return Fail(e, "cannot replace", path);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

FileResult AppendFile(const std::string& path, const std::string& data) {
  if (!MakeDirs(Parent(path))) return Fail(errno ? errno : ENOTDIR, "cannot create folder for", path);
  if (int e = Fault(FileStep::kOpen, path)) return Fail(e, "cannot open", path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(errno, "cannot open", path);
  if (int e = WriteAll(fd, data, path)) {
    ::close(fd);
    return Fail(e, "cannot write", path);
  }
  if (int e = SyncAndClose(fd, path)) return Fail(e, "cannot write", path);
  return {};
}

FileResult ReadFile(const std::string& path, std::string* data) {
  data->clear();
  if (int e = Fault(FileStep::kOpen, path)) return Fail(e, "cannot open", path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(errno, "cannot open", path);
  if (int e = Fault(FileStep::kRead, path)) {
    ::close(fd);
    return Fail(e, "cannot read", path);
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return Fail(e, "cannot read", path);
    }
    if (n == 0) break;
    data->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return {};
}

}  // namespace corvane::base

#include "platform/win32/shellexec/shellexec.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/base/paths.h"
#include "platform/text/file_names.h"
#include "platform/win32/kernel/kernel.h"

extern char** environ;

namespace corvane::win32 {
namespace {

std::mutex g_mutex;
Spawner g_spawner;
ShellExecuteObserver g_observer;

int DefaultSpawn(const SpawnRequest& request) {
  if (request.argv.empty()) return EINVAL;
  std::vector<char*> argv;
  for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!request.working_dir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.working_dir.c_str());
  pid_t pid = 0;
  int rc = request.search_path ? ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                               : ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return rc;
  // The started program runs on its own; this thread only collects its exit status so
  // that no zombie is left behind.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return 0;
}

int Spawn(const SpawnRequest& request) {
  Spawner spawner;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    spawner = g_spawner;
  }
  return spawner ? spawner(request) : DefaultSpawn(request);
}

// Wide text as UTF-8 for file names: UTF-32 units, or a UTF-16 surrogate pair for one
// character. False for a lone surrogate or a unit beyond U+10FFFF: such a name is no
// text, and two different ones must never name the same file.
bool WideToUtf8(LPCWSTR text, std::string* out) {
  out->clear();
  for (; *text; ++text) {
    auto cp = static_cast<char32_t>(*text);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const auto low = static_cast<char32_t>(text[1]);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      ++text;
    } else if ((cp >= 0xDC00 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      return false;
    }
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return true;
}

bool Empty(LPCWSTR text) { return text == nullptr || *text == L'\0'; }

DWORD ErrorOfProgramStart(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
  }
}

// The handheld's file system ignores case: a name of the path that its folder does not hold
// as written is the entry there that differs from it only in case (the smallest by its
// bytes when there are several). A path with a name that matches nothing stays as written.
std::string FindIgnoringCase(const std::string& mapped) {
  std::string path = corvane::base::DeviceRoot();
  if (mapped.compare(0, path.size(), path) != 0) return mapped;
  const std::string_view rest = std::string_view(mapped).substr(path.size());
  std::size_t pos = 0;
  while (pos < rest.size()) {
    if (rest[pos] == '/') {
      ++pos;
      continue;
    }
    std::size_t next = rest.find('/', pos);
    if (next == std::string_view::npos) next = rest.size();
    const std::string name(rest.substr(pos, next - pos));
    pos = next;
    struct stat st {};
    if (::lstat((path + "/" + name).c_str(), &st) == 0) {
      path += "/" + name;
      continue;
    }
    const std::string other = corvane::text::FindNameIgnoringCase(path, corvane::text::FromFsBytes(name));
    if (other.empty()) return mapped;
    path += "/" + other;
  }
  return path;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

void SetSpawner(Spawner spawner) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_spawner = std::move(spawner);
}

int SpawnProgram(const SpawnRequest& request) { return Spawn(request); }

void SetShellExecuteObserver(ShellExecuteObserver observer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_observer = std::move(observer);
}

}  // namespace corvane::win32

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
  using namespace corvane::win32;
  if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFO)) return Fail(ERROR_INVALID_PARAMETER);
  ShellExecuteObserver observer;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    observer = g_observer;
  }
  if (observer) observer(*info);
  // Verbs, parameters and working folders are not offered: refuse them rather than
  // start something other than what was asked.
  if (!Empty(info->lpVerb) || !Empty(info->lpParameters) || !Empty(info->lpDirectory)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (Empty(info->lpFile)) return Fail(ERROR_FILE_NOT_FOUND);

  std::string name;
  if (!WideToUtf8(info->lpFile, &name)) return Fail(ERROR_INVALID_NAME);
  const std::string as_written = corvane::base::MapDevicePath(name);
  if (as_written.empty()) return Fail(ERROR_ACCESS_DENIED);  // ".." would leave the device root
  const std::string mapped = FindIgnoringCase(as_written);
  struct stat st {};
  if (::stat(mapped.c_str(), &st) != 0) {
    return Fail(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
  }
  // A symbolic link on the way may lead out of the device root: what counts, and what is
  // started, is the real location.
  const std::string path = corvane::base::RealPathBelowDeviceRoot(mapped);
  if (path.empty()) return Fail(ERROR_ACCESS_DENIED);

  if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
    const int err = Spawn(SpawnRequest{{path}, false, {}});
    if (err != 0) return Fail(ErrorOfProgramStart(err));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }

  const int err = Spawn(SpawnRequest{{"xdg-open", path}, true, {}});
  if (err == ENOENT) return Fail(ERROR_NO_ASSOCIATION);
  if (err != 0) return Fail(ErrorOfProgramStart(err));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

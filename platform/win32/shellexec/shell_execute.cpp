/*
 * Implements the desktop ShellExecuteA on Linux. A file name is resolved against the working
 * folder, or PATH for a bare name, and checked to exist. A runnable regular file is started
 * through SpawnProgram, with arguments from SplitParameters. Anything else goes to xdg-open, but
 * only after xdg-mime, run through QueryLine under a time limit, names a type and a default
 * program for it. Results are shell error numbers carried in the HINSTANCE pointer by Result.
 */
#include "platform/win32/shellexec/shell_execute.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

// The caller's environment is passed unchanged to each query program.
extern char** environ;

namespace corvane::win32 {
namespace {

// Each query program gets two seconds in all; kQueryOutputMax bounds how much of its output is
// kept.
constexpr int kQueryTimeoutMs = 2000;
constexpr std::size_t kQueryOutputMax = 4096;

// Packs a shell number into the pointer type; ShellResult in the header turns it back.
HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code)); }

bool Empty(LPCSTR text) { return text == nullptr || *text == '\0'; }

// A program of PATH by its name; empty when PATH has none.
std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // With PATH unset, these common program folders are searched instead.
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t pos = 0;
  // The test is <= so that a last entry is still visited: "a:" yields "a" and then an empty entry,
  // and pos then passes the end.
  while (pos <= dirs.size()) {
    std::size_t end = dirs.find(':', pos);
    if (end == std::string_view::npos) end = dirs.size();
    std::string dir(dirs.substr(pos, end - pos));
    pos = end + 1;
    // Empty entries (leading, trailing or "::") are skipped rather than taken as the current
    // folder.
    if (dir.empty()) continue;  // the current folder is never searched
    std::string candidate = dir + "/" + name;
    struct stat st {};
    // Only a regular file with execute permission counts, so a folder of the same name is passed
    // over.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// Runs a query program and returns its first output line; empty when it says nothing,
// fails, or takes longer than the time allowed (it is then killed).
std::string QueryLine(const std::vector<std::string>& args) {
  int pipe_fds[2];
  // O_CLOEXEC keeps the read end out of the child; dup2 below gives the child its own descriptor
  // 1, which does not inherit that flag.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does no PATH search, so args[0] must already be a path, as FindInPath gives it.
  int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string out;
  if (rc == 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQueryTimeoutMs);
    bool timed_out = false;
    for (;;) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // The time left is worked out again on every pass, so retries after EINTR do not stretch the
      // two seconds.
      if (left.count() <= 0) {
        timed_out = true;
        break;
      }
      pollfd p{pipe_fds[0], POLLIN, 0};
      int n = ::poll(&p, 1, static_cast<int>(left.count()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Only n == 0 is a timeout; a poll error ends the loop without killing the child.
        timed_out = n == 0;
        break;
      }
      char buf[512];
      ssize_t got = ::read(pipe_fds[0], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      // Reading goes on past the cap so the child never blocks on a full pipe; a read started just
      // below the cap can still be kept, so out holds at most kQueryOutputMax + 511 bytes.
      if (out.size() < kQueryOutputMax) out.append(buf, static_cast<std::size_t>(got));
    }
    // The kill comes before waitpid so the wait cannot hang on a stuck program.
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A failed or killed program counts as saying nothing, the same as empty output.
    if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  ::close(pipe_fds[0]);
  // Only the first line is kept: "text/plain\r\nmore" gives "text/plain".
  std::size_t end = out.find_first_of("\r\n");
  if (end != std::string::npos) out.resize(end);
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return out;
}

// ENOEXEC falls to the default here, but ShellExecuteA handles it before calling this.
int ErrorOfStart(int err) {
  switch (err) {
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case EACCES:
    case EPERM:
    case ETXTBSY: return SE_ERR_ACCESSDENIED;
    case ENOMEM:
    case EAGAIN: return SE_ERR_OOM;
    default: return SE_ERR_BAD_FORMAT;
  }
}

int OpenWithOpener(const std::string& file, const std::string& directory) {
  std::string opener = FindInPath("xdg-open");
  if (opener.empty()) return SE_ERR_NOASSOC;
  // The opener says nothing back about a type without a program; ask the MIME database.
  std::string mime = FindInPath("xdg-mime");
  if (!mime.empty()) {
    std::string type = QueryLine({mime, "query", "filetype", file});
    // With no xdg-mime in PATH the check is skipped and the opener is started anyway; otherwise an
    // unknown type, or a type with no default program, ends as SE_ERR_NOASSOC without starting
    // anything.
    if (type.empty() || QueryLine({mime, "query", "default", type}).empty()) return SE_ERR_NOASSOC;
  }
  int err = SpawnProgram(SpawnRequest{{opener, file}, false, directory});
  // ENOENT from the start means the opener could not be found, which is reported as having no
  // program for the file.
  if (err == ENOENT) return SE_ERR_NOASSOC;
  return err == 0 ? SE_RESULT_STARTED : ErrorOfStart(err);
}

}  // namespace

std::vector<std::string> SplitParameters(std::string_view text) {
  std::vector<std::string> args;
  std::string arg;
  // in_arg tells an empty argument made by "" apart from no argument at all.
  bool in_arg = false, quoted = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (in_arg) args.push_back(arg);
      arg.clear();
      in_arg = false;
      ++i;
      continue;
    }
    // This is set before the quote handling, so "" alone still produces one empty argument.
    in_arg = true;
    if (c == '\\') {
      // The run of backslashes is counted; in a\\\"b, three before the quote give one backslash
      // and a literal quote, so the argument is a\"b.
      std::size_t n = 0;
      while (i < text.size() && text[i] == '\\') ++n, ++i;
      if (i < text.size() && text[i] == '"') {
        arg.append(n / 2, '\\');
        if (n % 2 == 1) {
          arg += '"';
          ++i;
        }
      } else {
        arg.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      // Inside quotes, "" adds one quote and quoting goes on, as in "say ""hi""".
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        arg += '"';
        i += 2;
        continue;
      }
      // A quote left open at the end simply ends the text, so "unclosed quote gives one argument.
      quoted = !quoted;
      ++i;
      continue;
    }
    arg += c;
    ++i;
  }
  if (in_arg) args.push_back(arg);
  return args;
}

}  // namespace corvane::win32

using namespace corvane::win32;

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) {
  if (Empty(file)) return Result(SE_ERR_FNF);
  // Only an empty verb or "open" is served; any other, such as "print", gets SE_ERR_NOASSOC.
  if (!Empty(verb) && std::strcmp(verb, "open") != 0) return Result(SE_ERR_NOASSOC);
  std::string dir = Empty(directory) ? std::string() : std::string(directory);
  std::string path = file;
  if (path.find('/') == std::string::npos) {
    // A bare name: in the working folder, or else a program of PATH.
    std::string here = dir.empty() ? path : dir + "/" + path;
    struct stat st {};
    if (::stat(here.c_str(), &st) == 0) {
      path = here;
    } else if (std::string found = FindInPath(path); !found.empty()) {
      path = found;
    } else {
      return Result(SE_ERR_FNF);
    }
  } else if (path[0] != '/' && !dir.empty()) {
    path = dir + "/" + path;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means a part of the path is a file, as in go.sh/x, which gives SE_ERR_PNF.
    return Result(errno == ENOTDIR ? SE_ERR_PNF : (errno == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_FNF));
  }
  if (!dir.empty()) {
    struct stat dst {};
    // The working folder is checked after the file and must be a folder.
    if (::stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return Result(SE_ERR_PNF);
  }
  // The parameters become separate argv entries and no shell runs, so text such as ; or $(x) is
  // passed on literally.
  if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
    SpawnRequest request{{path}, false, dir};
    for (std::string& a : SplitParameters(Empty(parameters) ? "" : parameters))
      request.argv.push_back(std::move(a));
    int err = SpawnProgram(request);
    if (err == 0) return Result(SE_RESULT_STARTED);
    // ENOEXEC goes on to the opener; any other failure is returned now.
    if (err != ENOEXEC) return Result(ErrorOfStart(err));
    // Marked as a program but not one the system can run: a document after all.
  }
  // Folders, files without execute permission and files that failed with ENOEXEC all reach the
  // opener, without the parameters.
  return Result(OpenWithOpener(path, dir));
}

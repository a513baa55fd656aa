// The missing-file search over a medium of 100,000 files in 11,111 folders, against
// find(1) on the same tree: the file is nowhere, so both visit every folder. Each is run
// once to warm the caches, then timed five times; the best runs are compared.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

#include "automenu/find_missing_file.h"

// posix_spawnp passes the bench's own environment on to find, so it searches the same PATH.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Four levels of 10 give 1 + 10 + 100 + 1,000 + 10,000 = 11,111 folders; 10 files in each of the
// 10,000 leaves give 100,000 files.
constexpr int kFanOut = 10;  // folders per folder, four levels deep
constexpr int kFilesPerLeaf = 10;
constexpr int kRuns = 5;

// Builds the tree level by level. On the first failure it returns false, and the counts then hold
// only what was made.
bool MakeTree(const std::string& root, int* files, int* folders) {
  *files = 0;
  *folders = 1;
  std::vector<std::string> level{root};
  for (int depth = 0; depth < 4; ++depth) {
    std::vector<std::string> next;
    for (const std::string& parent : level) {
      for (int i = 0; i < kFanOut; ++i) {
        std::string dir = parent + "/d" + std::to_string(depth) + "_" + std::to_string(i);
        // mkdir fails on a name that already exists, so every folder is fresh.
        if (::mkdir(dir.c_str(), 0755) != 0) return false;
        ++*folders;
        next.push_back(dir);
      }
    }
    level = std::move(next);
  }
  for (const std::string& leaf : level) {
    for (int i = 0; i < kFilesPerLeaf; ++i) {
      std::string file = leaf + "/file" + std::to_string(i) + ".dat";
      // O_EXCL makes an existing file a failure rather than a reuse.
      int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) return false;
      ::close(fd);
      ++*files;
    }
  }
  return true;
}

// Runs find and returns its time in ms, or a negative value when it did not run.
double TimeFind(const std::string& root, const std::string& name) {
  std::vector<std::string> args{"find", root, "-name", name};
  std::vector<char*> argv;
  // The pointers point into args, which must outlive the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // find's output goes to /dev/null, so writing to the terminal is not timed.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn, so the time includes starting the process.
  auto start = Clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // waitpid is retried until it succeeds, so a wait cut short does not lose the child.
  while (::waitpid(pid, &status, 0) < 0) {}
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // A nonzero exit counts as not run, like a failed spawn.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double TimeSearch(const corvane::automenu::Medium& medium, bool* found, int* folders) {
  auto start = Clock::now();
  // The name is nowhere on the medium, so the first-stage candidates all fail and the scan lists
  // every folder.
  auto r = corvane::automenu::SearchMissingFile(medium, L"E:\\setup\\missing.exe", L"E:\\cd");
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  *found = r.found;
  *folders = r.scan.folders;
  return ms;
}

}  // namespace

int main() {
  ::alarm(600);  // never wait for ever, whatever the disk does
  char tmpl[] = "/tmp/bench_missing_file_XXXXXX";
  if (!::mkdtemp(tmpl)) {
    std::printf("bench_missing_file_search: cannot make a temporary folder\n");
    return 1;
  }
  std::string root = tmpl;
  int files = 0, folders = 0;
  auto made = Clock::now();
  bool ok = MakeTree(root, &files, &folders);
  double make_ms = std::chrono::duration<double, std::milli>(Clock::now() - made).count();
  int rc = 0;
  if (!ok) {
    std::printf("bench_missing_file_search: cannot build the tree below %s\n", root.c_str());
    rc = 1;
  } else if (TimeFind(root, "missing.exe") < 0) {
    std::printf("bench_missing_file_search: find(1) does not run here; no comparison\n");
    rc = 1;
  } else {
    corvane::automenu::Medium medium(root);
    bool found = false;
    int scanned = 0;
    // This is the warm-up search; its time is thrown away.
    TimeSearch(medium, &found, &scanned);
    std::vector<double> ours, theirs;
    // find and the search are interleaved in each round, so a drift in disk state touches both
    // alike.
    for (int i = 0; i < kRuns; ++i) {
      theirs.push_back(TimeFind(root, "missing.exe"));
      ours.push_back(TimeSearch(medium, &found, &scanned));
    }
    double best_ours = *std::min_element(ours.begin(), ours.end());
    double best_find = *std::min_element(theirs.begin(), theirs.end());
    // A ratio below 1 means the search beat find; the target printed below is at most 1.5.
    double ratio = best_ours / best_find;
    std::printf("bench_missing_file_search: %d files in %d folders (made in %.0f ms)\n", files, folders,
                make_ms);
    std::printf("  search for a file that is nowhere: %.1f ms, %d folders listed%s\n", best_ours, scanned,
                found ? " (found?!)" : "");
    std::printf("  find <root> -name <file>:          %.1f ms\n", best_find);
    std::printf("BENCHMARK name=automenu_missing_file_search value=%.2f target=<=1.5 unit=ratio\n", ratio);
    // The run fails unless the file was not found and every folder the tree holds, 11,111, was on
    // the work list.
    if (found || scanned != folders) rc = 1;
  }
  std::string cmd = "rm -rf '" + root + "'";
  // A failure to remove the tree also fails the run.
  if (std::system(cmd.c_str()) != 0) rc = 1;
  return rc;
}

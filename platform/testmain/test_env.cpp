#include "platform/testmain/test_env.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// "KEY=VALUE\n" lines given to this test binary by its build (corvane_add_test ENV).
extern const char* const kCorvaneTestEnv;

namespace corvane::testing {
namespace {

std::string g_made_dir;
pid_t g_owner = 0;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

// Only the process that made the folder removes it: a forked child that exits normally
// must not take the folder from under its parent.
void RemoveTempDir() {
  if (g_made_dir.empty() || ::getpid() != g_owner) return;
  ::nftw(g_made_dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

void PrepareTestEnvironment() {
  char tmpl[] = "/tmp/corvane-test-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) return;
  std::string base(dir);
  g_made_dir = base;
  SetTestTempDir(base);
  g_owner = ::getpid();
  if (!std::getenv("CORVANE_KEEP_TEST_TMP")) std::atexit(RemoveTempDir);
  std::string runtime = base + "/run";
  ::mkdir(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("CORVANE_SETTINGS", (base + "/settings.conf").c_str(), 1);
  ::setenv("CORVANE_DEVICE_ROOT", (base + "/device").c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string env = kCorvaneTestEnv ? kCorvaneTestEnv : "";
  for (size_t pos = 0; pos < env.size();) {
    size_t end = env.find('\n', pos);
    if (end == std::string::npos) end = env.size();
    std::string kv = env.substr(pos, end - pos);
    size_t eq = kv.find('=');
    if (eq != std::string::npos) ::setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    pos = end + 1;
  }
}

}  // namespace corvane::testing

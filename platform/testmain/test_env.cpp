#include "platform/testmain/test_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace corvane::testing {

void PrepareTestEnvironment() {
  char tmpl[] = "/tmp/corvane-test-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) return;
  std::string base(dir);
  std::string runtime = base + "/run";
  ::mkdir(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("CORVANE_SETTINGS", (base + "/settings.conf").c_str(), 1);
  ::setenv("CORVANE_DEVICE_ROOT", (base + "/device").c_str(), 1);
  ::setenv("CORVANE_TEST_TMP", base.c_str(), 1);
}

}  // namespace corvane::testing

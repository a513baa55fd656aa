#include <cstdlib>
#include <string>

#include "platform/testmain/test_env.h"

namespace corvane::testing {
namespace {
std::string g_temp_dir;
}  // namespace

void SetTestTempDir(const std::string& dir) {
  g_temp_dir = dir;
  ::setenv("CORVANE_TEST_TMP", dir.c_str(), 1);
}

const std::string& TestTempDir() {
  if (g_temp_dir.empty()) {
    // A program started by a test or a benchmark inherits the folder.
    const char* inherited = std::getenv("CORVANE_TEST_TMP");
    g_temp_dir = inherited && *inherited ? inherited : "/tmp";
  }
  return g_temp_dir;
}

}  // namespace corvane::testing

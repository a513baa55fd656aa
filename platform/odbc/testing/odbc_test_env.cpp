#include "platform/odbc/testing/odbc_test_env.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/base/files.h"

namespace corvane::odbc::testing {

namespace {

// The driver manager unloads a driver, and the driver the installer library, when the last
// connection goes; what they allocated and never freed is then reported by the leak checker
// under an unknown module. Kept loaded for the test's whole run, those allocations carry
// their module's name, which the sanitizer run's suppressions list (tests/sanitizers).
void KeepOdbcModulesLoaded() {
  static const bool done = [] {
    for (const char* module : {"libodbcinst.so.2", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                               "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"})
      (void)::dlopen(module, RTLD_NOW | RTLD_NODELETE);
    return true;
  }();
  (void)done;
}

}  // namespace

void UseTestOdbcEnvironment() {
  ::setenv("ODBCSYSINI", CORVANE_ODBC_TEST_SYSINI, 0);
  ::setenv("ODBCINI", CORVANE_ODBC_TEST_SYSINI "/odbc.ini", 0);
  KeepOdbcModulesLoaded();
}

std::string PostgresTestPort(std::string* error) {
  const std::string state = CORVANE_PG_TEST_STATE;
  std::string port;
  if (!base::ReadFile(state + "/port", &port) || port.empty()) {
    *error = "the PostgreSQL test cluster is not running (no " + state +
             "/port): ctest starts it through the fixture corvane_postgres";
    return "";
  }
  while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  return port;
}

std::string DbScriptsDir() { return CORVANE_DB_SCRIPTS_DIR; }

}  // namespace corvane::odbc::testing

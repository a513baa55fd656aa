/*
 * Points unixODBC at the configured test files and reads the PostgreSQL test cluster's port from
 * its state folder.
 */
#include "platform/odbc/testing/odbc_test_env.h"

#include <cstdlib>

#include "platform/base/files.h"

namespace corvane::odbc::testing {

void UseTestOdbcEnvironment() {
  ::setenv("ODBCSYSINI", CORVANE_ODBC_TEST_SYSINI, 0);
  ::setenv("ODBCINI", CORVANE_ODBC_TEST_SYSINI "/odbc.ini", 0);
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

}  // namespace corvane::odbc::testing

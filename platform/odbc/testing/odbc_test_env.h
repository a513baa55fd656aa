// The ODBC environment of the database tests: the private list of drivers
// (ODBCSYSINI, driver logs off), an empty ODBCINI and the state folder of the PostgreSQL
// test cluster. Paths are fixed when the tree is configured.
#pragma once

#include <string>

namespace corvane::odbc::testing {

// Points unixODBC at the test drivers (unless the variables are already set). Call before
// the first ODBC call of the process.
void UseTestOdbcEnvironment();

// Port of the running PostgreSQL test cluster; "" (and error) when it is not running.
std::string PostgresTestPort(std::string* error);

}  // namespace corvane::odbc::testing

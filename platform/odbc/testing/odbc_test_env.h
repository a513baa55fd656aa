// The ODBC environment of the database tests: the private list of drivers
// (ODBCSYSINI, driver logs off), an empty ODBCINI, the state folder of the PostgreSQL test
// cluster and the folder of the schema scripts. Paths are fixed when the tree is configured.
#pragma once

#include <string>

namespace corvane::odbc::testing {

// Points unixODBC at the test drivers (unless the variables are already set). Call before
// the first ODBC call of the process.
void UseTestOdbcEnvironment();

// Port of the running PostgreSQL test cluster; "" (and error) when it is not running.
std::string PostgresTestPort(std::string* error);

// Folder holding schema-sqlite.sql and schema-postgresql.sql, each engine's form of
// db/schema.sql as the build wrote it.
std::string DbScriptsDir();

}  // namespace corvane::odbc::testing

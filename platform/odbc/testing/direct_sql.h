// One statement on a plain driver connection, for the database tests' set-up and checks:
// connects through the one ODBC layer, runs sql and disconnects.
#pragma once

#include <string>

namespace corvane::odbc::testing {

// Connects by connection (a driver connection string), executes sql and, when value is
// given, reads the first column of the first row whole, as the driver hands it out (UTF-8
// bytes; "" for NULL). False with *error ("connect: ...", "exec: ...", "fetch: ...") on failure.
bool RunDirectSql(const std::string& connection, const std::string& sql, std::string* value,
                  std::string* error);

}  // namespace corvane::odbc::testing

// What the program's database object holds, for tests that see the window layer and so
// cannot include the ODBC headers.
#pragma once

#include <string>

namespace corvane::testing {

// "" when the program's database object (g_Database) holds no handle and no transaction;
// else what it still holds.
std::string ProgramDatabaseOpenParts();

}  // namespace corvane::testing

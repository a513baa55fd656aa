// The statements of an SQL script such as db/schema-sqlite.sql, one at a time (the SQLite
// driver runs one statement per call). Comments ("--" to the end of the line) are dropped;
// a ';' inside a quoted text or name does not end a statement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {

// The statements of script without their ';', trimmed; empty ones are left out. A quote
// left open at the end makes the rest one statement, which the driver then refuses.
std::vector<std::string> SplitStatements(std::string_view script);

}  // namespace corvane::db

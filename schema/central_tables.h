// Which tables of the central database each program reads or writes, and with which right:
// the one list that corvane-db check tests (tables, columns and rights) and that the schema
// check knows the system's tables by. The columns are those of db/schema-*.sql.
#pragma once

#include <vector>

namespace corvane::db {

enum class Program { kUpload, kDownload, kDesktop };

struct TableUse {
  const char* table;  // as the programs' statements name it (unquoted)
  const char* right;  // "SELECT" or "INSERT"
  const char* why;    // what the program does with it, for the messages
};

// In the order the messages give them: the reads first, then the writes.
const std::vector<TableUse>& TablesUsedBy(Program program);

// Every table of the system, each once, in the order of TablesUsedBy.
const std::vector<const char*>& SystemTables();

}  // namespace corvane::db

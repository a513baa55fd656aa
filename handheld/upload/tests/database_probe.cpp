#include "handheld/upload/tests/database_probe.h"

#include "handheld/odbc/odbc_connection.h"
#include "handheld/program/database_object.h"

extern corvane::handheld::DatabasePtr g_Database;  // handheld/program/program.h

namespace corvane::testing {

std::string ProgramDatabaseOpenParts() {
  if (!g_Database) return "no object";
  std::string open;
  if (g_Database->EnvironmentHandle) open += " environment";
  if (g_Database->ConnectionHandle) open += " connection";
  if (g_Database->StatementHandle) open += " statement";
  if (g_Database->InTransaction()) open += " transaction";
  return open;
}

}  // namespace corvane::testing

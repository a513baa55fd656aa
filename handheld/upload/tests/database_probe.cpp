/*
 * Names, as words each led by a space, what the program's database object still holds: its
 * environment, connection and statement handles and an open transaction, or "no object" when there
 * is none.
 */
#include "handheld/upload/tests/database_probe.h"

#include "handheld/odbc/odbc_connection.h"
#include "handheld/program/database_object.h"

namespace corvane::testing {

std::string ProgramDatabaseOpenParts() {
  const OdbcConnection* database = handheld::ProgramDatabase();
  if (!database) return "no object";
  // Each part held adds its word, so an object holding nothing gives ""; with the environment and
  // connection open and no statement or transaction the result is " environment connection".
  std::string open;
  if (database->EnvironmentHandle) open += " environment";
  if (database->ConnectionHandle) open += " connection";
  if (database->StatementHandle) open += " statement";
  if (database->InTransaction()) open += " transaction";
  return open;
}

}  // namespace corvane::testing

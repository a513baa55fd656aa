/*
 * Runs one SQL statement on a fresh driver connection and, when asked, returns the first column of
 * the first row as text. The Connection and Statement are locals declared in that order, so every
 * return frees the statement before the connection, the order handles.h requires.
 */
#include "platform/odbc/testing/direct_sql.h"

#include <utility>
#include <vector>

#include "platform/odbc/handles.h"
#include "platform/odbc/statement.h"

namespace corvane::odbc::testing {

bool RunDirectSql(const std::string& connection, const std::string& sql, std::string* value,
                  std::string* error) {
  Connection dbc;
  ConnectFailure failure;
  if (!dbc.Connect(connection, &failure)) {
    *error = "connect: " + DiagnosticText(failure.records);
    return false;
  }
  Statement stmt;
  std::vector<DiagnosticRecord> records;
  if (!stmt.Allocate(dbc.get(), &records)) {
    *error = "statement: " + DiagnosticText(records);
    return false;
  }
  const short r = ExecDirect(stmt.get(), sql);
  // kNoData counts as success: an UPDATE or DELETE that touches no row returns SQL_NO_DATA from
  // SQLExecDirect.
  if (!Succeeded(r) && r != kNoData) {
    *error = "exec: " + DiagnosticText(ReadDiagnostics(HandleKind::kStatement, stmt.get()));
    return false;
  }
  if (!value) return true;
  std::string first;
  bool null = false;
  // Only a plain kSuccess from Fetch reads the row; no row at all (kNoData) ends in the "fetch:"
  // error.
  if (Fetch(stmt.get()) == kSuccess && ReadText(stmt.get(), 1, TextForm::kUtf8, &first, &null) == kSuccess) {
    *value = std::move(first);
    return true;
  }
  *error = "fetch: " + DiagnosticText(ReadDiagnostics(HandleKind::kStatement, stmt.get()));
  return false;
}

}  // namespace corvane::odbc::testing

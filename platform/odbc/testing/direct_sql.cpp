#include "platform/odbc/testing/direct_sql.h"

#include <sql.h>
#include <sqlext.h>

#include <vector>

#include "platform/odbc/handles.h"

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
  std::string s = sql;
  const SQLRETURN r = SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS);
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    *error = "exec: " + DiagnosticText(ReadDiagnostics(HandleKind::kStatement, stmt.get()));
    return false;
  }
  if (!value) return true;
  char buf[4096] = {};
  SQLLEN ind = 0;
  if (SQLFetch(stmt.get()) == SQL_SUCCESS &&
      SQL_SUCCEEDED(SQLGetData(stmt.get(), 1, SQL_C_CHAR, buf, sizeof buf, &ind))) {
    *value = ind == SQL_NULL_DATA ? "" : buf;
    return true;
  }
  *error = "fetch: " + DiagnosticText(ReadDiagnostics(HandleKind::kStatement, stmt.get()));
  return false;
}

}  // namespace corvane::odbc::testing

/*
 * Wraps one ODBC connection: each statement gets a statement handle of its own for a single run,
 * and each failure puts the driver's diagnostics into error_ and state_ for the caller to read.
 * Exec and Value both go through Run, which prepares, binds the text parameters, executes and, for
 * Value, fetches the first column of the first row. Begin switches autocommit off; Commit and
 * Rollback end the transaction and switch it on again, so every Begin is to be paired with one of
 * them.
 */
#include "db/setup/odbc_session.h"

#include <sql.h>
#include <sqlext.h>

#include "platform/odbc/diagnostics.h"
#include "platform/odbc/statement.h"
#include "platform/text/cp1252.h"

namespace corvane::db {

// Destruction disconnects, so a session may go out of scope while it is still connected.
OdbcSession::~OdbcSession() { Disconnect(); }

void OdbcSession::Diagnose(const std::vector<odbc::DiagnosticRecord>& records) {
  // With no diagnostic record at all, the general error HY000 stands as the state.
  state_ = records.empty() ? "HY000" : records.front().sql_state;
  error_ = text::ToUtf8(odbc::DiagnosticText(records));
}

bool OdbcSession::Connect(const std::string& connection_string, const odbc::ConnectFacts* facts) {
  // Connecting again first drops any earlier connection, so a session can be reused after a failed
  // or finished one.
  Disconnect();
  odbc::ConnectFailure failure;
  if (connection_.Connect(connection_string, &failure, facts)) return true;
  Diagnose(failure.records);
  hint_ = failure.hint;
  return false;
}

void OdbcSession::Disconnect() { connection_.Disconnect(); }

bool OdbcSession::Run(const std::string& statement, const std::vector<std::string>& parameters,
                      std::string* value, bool* had_row) {
  // rows_ is reset first, so a failed run leaves -1 and not the count of an earlier statement.
  rows_ = -1;
  if (!connected()) {
    // 08003 is the SQLSTATE for a connection that does not exist.
    state_ = "08003";
    error_ = "not connected";
    return false;
  }
  odbc::Statement owned;
  std::vector<odbc::DiagnosticRecord> failure;
  if (!owned.Allocate(handle(), &failure)) {
    Diagnose(failure);
    return false;
  }
  void* const stmt = owned.get();
  odbc::Parameters bound;
  for (const std::string& parameter : parameters) bound.AddText(parameter);
  // Prepare, Bind and Execute run one after another only while each succeeds; r keeps the code of
  // the first that fails.
  SQLRETURN r = odbc::Prepare(stmt, statement);
  if (SQL_SUCCEEDED(r)) r = bound.Bind(stmt);
  if (SQL_SUCCEEDED(r)) r = odbc::Execute(stmt);
  // SQL_NO_DATA counts as success: an UPDATE or DELETE that matches no row returns it, and rows()
  // is then 0.
  bool ok = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
  if (ok) {
    SQLLEN count = -1;
    if (r != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(stmt, &count))) rows_ = static_cast<long>(count);
    if (r == SQL_NO_DATA) rows_ = 0;
  }
  if (ok && value) {
    value->clear();
    *had_row = false;
    r = odbc::Fetch(stmt);
    if (SQL_SUCCEEDED(r)) {
      *had_row = true;
      bool null = false;  // a NULL is ""
      ok = SQL_SUCCEEDED(odbc::ReadText(stmt, 1, odbc::TextForm::kUtf8, value, &null));
    } else if (r != SQL_NO_DATA) {
      ok = false;
    }
  }
  // Every failure of prepare, bind, execute, fetch or read takes its diagnostics from the
  // statement handle.
  if (!ok) Diagnose(odbc::ReadDiagnostics(odbc::HandleKind::kStatement, stmt));
  return ok;
}

bool OdbcSession::Exec(const std::string& statement, const std::vector<std::string>& parameters) {
  return Run(statement, parameters, nullptr, nullptr);
}

bool OdbcSession::Value(const std::string& statement, std::string* value,
                        const std::vector<std::string>& parameters) {
  bool had_row = false;
  if (!Run(statement, parameters, value, &had_row)) return false;
  if (!had_row) {
    // 02000 is the SQLSTATE for no data; Run succeeded, but Value still reports false.
    state_ = "02000";
    error_ = "the statement gave no row";
  }
  return had_row;
}

bool OdbcSession::Begin() {
  // Autocommit off makes the statements that follow one transaction until SQLEndTran.
  if (SQL_SUCCEEDED(SQLSetConnectAttr(handle(), SQL_ATTR_AUTOCOMMIT,
                                      reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
    return true;
  Diagnose(odbc::ReadDiagnostics(odbc::HandleKind::kConnection, handle()));
  return false;
}

bool OdbcSession::Commit() {
  const bool ok = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, handle(), SQL_COMMIT));
  if (!ok) {
    // Nothing of a failed commit may be kept when autocommit comes back.
    Diagnose(odbc::ReadDiagnostics(odbc::HandleKind::kConnection, handle()));
    SQLEndTran(SQL_HANDLE_DBC, handle(), SQL_ROLLBACK);
  }
  // Autocommit comes back even after a failed commit, so the session never stays inside a
  // transaction.
  SQLSetConnectAttr(handle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  return ok;
}

void OdbcSession::Rollback() {
  // The rollback's result is not read; autocommit is switched on again whatever it gave.
  SQLEndTran(SQL_HANDLE_DBC, handle(), SQL_ROLLBACK);
  SQLSetConnectAttr(handle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

}  // namespace corvane::db

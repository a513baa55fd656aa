/*
 * Owns the ODBC environment, connection and statement handles and counts the live handles of each
 * kind in process-wide atomic counters. A Connection builds a fresh Environment on each Connect,
 * and both are released again by Disconnect. Every failure leaves its diagnostic records in the
 * caller's ConnectFailure or vector, and, when facts are given, a hint drawn from
 * ConnectFailureHint. CheckDatabase must follow a successful Connect.
 */
#include "platform/odbc/handles.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace corvane::odbc {
namespace {

// Indexed by the HandleKind value (1 to 3); index 0 is unused. Static storage starts each count at
// zero.
std::atomic<int> g_live[4];

std::atomic<int>& Live(HandleKind kind) { return g_live[static_cast<short>(kind)]; }

// This layer's own record, for a failure that left no handle to ask.
DiagnosticRecord OwnRecord(const char* state, const char* message) {
  return DiagnosticRecord{state, 0, std::string("[Corvane][ODBC client] ") + message};
}

}  // namespace

int LiveHandles(HandleKind kind) { return Live(kind).load(); }

// --- Environment -------------------------------------------------------------------------

Environment::Environment(Environment&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

// The self-check matters: Free would otherwise release the handle about to be taken back.
Environment& Environment::operator=(Environment&& other) noexcept {
  if (this != &other) {
    Free();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

// The handle is counted as soon as it exists, so the Free on a failed attribute call below
// balances the count.
bool Environment::Allocate(std::vector<DiagnosticRecord>* failure) {
  Free();
  SQLHENV env = SQL_NULL_HENV;
  // No handle exists to ask for diagnostics, so this layer supplies its own record.
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    *failure = {OwnRecord("HY001", "Could not allocate an environment handle.")};
    return false;
  }
  handle_ = env;
  ++Live(HandleKind::kEnvironment);
  // ODBC requires the version attribute on an environment before a connection handle is allocated
  // on it.
  if (!SQL_SUCCEEDED(
          SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
    *failure = ReadDiagnostics(HandleKind::kEnvironment, env);
    Free();
    return false;
  }
  return true;
}

void Environment::Free() noexcept {
  if (!handle_) return;
  SQLFreeHandle(SQL_HANDLE_ENV, handle_);
  handle_ = nullptr;
  --Live(HandleKind::kEnvironment);
}

// --- Connection --------------------------------------------------------------------------

bool Connection::Connect(const std::string& connection_string, ConnectFailure* failure,
                         const ConnectFacts* facts) {
  // Releases any earlier connection and environment, so Connect may be called again on the same
  // object.
  Disconnect();
  failure->records.clear();
  failure->hint.clear();
  if (!env_.Allocate(&failure->records)) return false;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_.get(), &dbc))) {
    failure->records = ReadDiagnostics(HandleKind::kEnvironment, env_.get());
    if (failure->records.empty())
      failure->records = {OwnRecord("HY001", "Could not allocate a connection handle.")};
    env_.Free();
    return false;
  }
  dbc_ = dbc;
  ++Live(HandleKind::kConnection);
  // SQLDriverConnect takes a non-const buffer, hence the copy.
  std::string in = connection_string;
  const SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr,
                                       0, nullptr, SQL_DRIVER_NOPROMPT);
  // SQL_SUCCEEDED counts SQL_SUCCESS_WITH_INFO as success, so a connect with warnings is kept.
  if (!SQL_SUCCEEDED(r)) {
    failure->records = ReadDiagnostics(HandleKind::kConnection, dbc);
    if (facts) failure->hint = ConnectFailureHint(*facts, DiagnosticText(failure->records, ""));
    // connected_ is still false here, so only the handles are freed, without SQLDisconnect.
    Disconnect();
    return false;
  }
  connected_ = true;
  return true;
}

namespace {
// The SQLite engine's result codes for a database locked by another connection.
constexpr std::int32_t kSqliteBusy = 5;
constexpr std::int32_t kSqliteLocked = 6;
}  // namespace

bool Connection::CheckDatabase(ConnectFailure* failure, const ConnectFacts* facts) {
  failure->records.clear();
  failure->hint.clear();
  if (!connected_) {
    failure->records = {OwnRecord("08003", "Not connected to the database.")};
    return false;
  }
  char dbms[64] = {};
  SQLSMALLINT length = 0;
  // A failed query or any DBMS other than SQLite is accepted untested.
  if (!SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_DBMS_NAME, dbms, sizeof dbms, &length)) ||
      std::string(dbms) != "SQLite")
    return true;
  Statement probe;
  bool ok = probe.Allocate(dbc_, &failure->records);
  if (ok) {
    // Reading sqlite_master makes the engine read the file, so a file that is not a database fails
    // here instead of at a later statement.
    const char* sql = "SELECT count(*) FROM sqlite_master";
    SQLRETURN r = SQLExecDirect(probe.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    if (SQL_SUCCEEDED(r)) r = SQLFetch(probe.get());
    ok = SQL_SUCCEEDED(r);
    if (!ok) failure->records = ReadDiagnostics(HandleKind::kStatement, probe.get());
  }
  // Freed before Disconnect below, because a statement handle must go before the connection handle
  // it was allocated on.
  probe.Free();
  // A database another session holds locked is a database: the statements that follow meet
  // the lock themselves and say the database is busy.
  const bool locked =
      std::any_of(failure->records.begin(), failure->records.end(), [](const DiagnosticRecord& d) {
        return d.native_error == kSqliteBusy || d.native_error == kSqliteLocked;
      });
  if (ok || locked) {
    failure->records.clear();
    return true;
  }
  if (failure->records.empty())
    failure->records = {OwnRecord("HY000", "The database file could not be read.")};
  if (facts) failure->hint = ConnectFailureHint(*facts, DiagnosticText(failure->records, ""));
  Disconnect();
  return false;
}

void Connection::Disconnect() noexcept {
  if (dbc_) {
    // SQLDisconnect only on a live connection; the order is disconnect, then the connection
    // handle, then the environment.
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
    --Live(HandleKind::kConnection);
  }
  connected_ = false;
  env_.Free();
}

// --- Statement ---------------------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    Free();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool Statement::Allocate(void* connection, std::vector<DiagnosticRecord>* failure) {
  Free();
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  // For a null connection ReadDiagnostics gives no records, so failure may come back empty.
  if (!connection || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &stmt))) {
    *failure = ReadDiagnostics(HandleKind::kConnection, connection);
    return false;
  }
  handle_ = stmt;
  ++Live(HandleKind::kStatement);
  return true;
}

// Closes any open cursor but keeps the handle for the next statement.
void Statement::Close() noexcept {
  if (handle_) SQLFreeStmt(handle_, SQL_CLOSE);
}

void Statement::Free() noexcept {
  if (!handle_) return;
  SQLFreeStmt(handle_, SQL_CLOSE);
  SQLFreeHandle(SQL_HANDLE_STMT, handle_);
  handle_ = nullptr;
  --Live(HandleKind::kStatement);
}

}  // namespace corvane::odbc

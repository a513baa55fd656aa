#include "db/setup/odbc_session.h"

#include <sql.h>
#include <sqlext.h>

namespace corvane::db {

OdbcSession::~OdbcSession() { Disconnect(); }

void OdbcSession::Diagnose(short type, void* handle) {
  SQLCHAR state[6] = {}, message[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (handle &&
      SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
    state_ = reinterpret_cast<char*>(state);
    error_ = reinterpret_cast<char*>(message);
    error_.erase(error_.find_last_not_of(" \t\r\n") + 1);
  } else {
    state_ = "HY000";
    error_ = "the driver gave no reason";
  }
}

bool OdbcSession::Connect(const std::string& connection_string) {
  Disconnect();
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    state_ = "HY001";
    error_ = "no ODBC environment could be allocated";
    return false;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    Diagnose(SQL_HANDLE_ENV, env);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return false;
  }
  // No output buffer: the completed string can hold a password.
  std::string in = connection_string;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr,
                                      0, nullptr, SQL_DRIVER_NOPROMPT))) {
    Diagnose(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return false;
  }
  env_ = env;
  dbc_ = dbc;
  return true;
}

void OdbcSession::Disconnect() {
  if (dbc_) {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
  }
  if (env_) {
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    env_ = nullptr;
  }
}

std::string OdbcSession::DbmsName() const {
  char name[128] = {};
  SQLSMALLINT length = 0;
  if (!dbc_ || !SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &length))) return "";
  return name;
}

bool OdbcSession::Run(const std::string& statement, const std::vector<std::string>& parameters,
                      std::string* value, bool* had_row) {
  rows_ = -1;
  if (!dbc_) {
    state_ = "08003";
    error_ = "not connected";
    return false;
  }
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
    Diagnose(SQL_HANDLE_DBC, dbc_);
    return false;
  }
  std::string text = statement;
  std::vector<std::string> values = parameters;
  std::vector<SQLLEN> lengths(values.size());
  SQLRETURN r = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  for (size_t i = 0; i < values.size() && SQL_SUCCEEDED(r); ++i) {
    lengths[i] = static_cast<SQLLEN>(values[i].size());
    r = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                         values[i].empty() ? 1 : values[i].size(), 0, values[i].data(), lengths[i],
                         &lengths[i]);
  }
  if (SQL_SUCCEEDED(r)) r = SQLExecute(stmt);
  bool ok = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
  if (ok) {
    SQLLEN count = -1;
    if (r != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(stmt, &count))) rows_ = static_cast<long>(count);
    if (r == SQL_NO_DATA) rows_ = 0;
  }
  if (ok && value) {
    value->clear();
    *had_row = false;
    r = SQLFetch(stmt);
    if (SQL_SUCCEEDED(r)) {
      *had_row = true;
      char chunk[1024];
      for (;;) {
        SQLLEN indicator = 0;
        r = SQLGetData(stmt, 1, SQL_C_CHAR, chunk, sizeof chunk, &indicator);
        if (r == SQL_NO_DATA || indicator == SQL_NULL_DATA) break;
        if (!SQL_SUCCEEDED(r)) break;
        const bool more = r == SQL_SUCCESS_WITH_INFO &&
                          (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof chunk));
        value->append(chunk, more ? sizeof chunk - 1 : static_cast<size_t>(indicator));
        if (!more) break;
      }
      ok = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    } else if (r != SQL_NO_DATA) {
      ok = false;
    }
  }
  if (!ok) Diagnose(SQL_HANDLE_STMT, stmt);
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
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
    state_ = "02000";
    error_ = "the statement gave no row";
  }
  return had_row;
}

bool OdbcSession::Begin() {
  if (SQL_SUCCEEDED(
          SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
    return true;
  Diagnose(SQL_HANDLE_DBC, dbc_);
  return false;
}

bool OdbcSession::Commit() {
  const bool ok = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT));
  if (!ok) {
    // Nothing of a failed commit may be kept when autocommit comes back.
    Diagnose(SQL_HANDLE_DBC, dbc_);
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  }
  SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  return ok;
}

void OdbcSession::Rollback() {
  SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

}  // namespace corvane::db

// The plain SELECT that bench_download measures the download against: the three lists'
// queries through the same driver, each row's name read as the download reads it.
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <string>

#include "handheld/download/device_lists.h"

using Steady = std::chrono::steady_clock;

// The plain SELECT of the three lists: ms, or < 0 with error.
double PlainSelect(const std::string& connection, long* rows, std::string* error) {
  const auto t0 = Steady::now();
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string c = connection;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(c.data()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT))) {
    *error = "cannot connect with " + c;
    return -1;
  }
  *rows = 0;
  for (const corvane::download::DeviceList& list : corvane::download::kDeviceLists) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    std::string q = list.query;
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(q.data()), SQL_NTS))) {
      *error = "the plain SELECT failed: " + q;
      return -1;
    }
    while (SQLFetch(stmt) == SQL_SUCCESS) {
      char buffer[4096] = {};
      SQLLEN indicator = 0;
      SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
      ++*rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

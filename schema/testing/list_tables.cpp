#include "schema/testing/list_tables.h"

#include <sql.h>
#include <sqlext.h>

#include <chrono>

namespace corvane::testing {

bool FillListTables(const CentralDatabase& db, bool postgres, int names, std::string* error) {
  const char* const tables[3] = {"DeviceNames", "DeviceManufacturers", "DeviceOwners"};
  const char* const kinds[3] = {"FERRIS WHEEL", "SELLNER MFG", "MIDWAY SHOWS INC"};
  const std::string n = std::to_string(names);
  for (int t = 0; t < 3; ++t) {
    const std::string table = tables[t], kind = kinds[t];
    const std::string sql =
        postgres
            ? "INSERT INTO " + table + " (Name) SELECT '" + kind +
                  " ' || lpad(((x * 7919) % 100003)::text, 6, '0') FROM generate_series(1, " + n + ") AS x"
            : "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + n +
                  ") INSERT INTO " + table + " (Name) SELECT printf('" + kind +
                  " %06d', (x * 7919) % 100003) FROM n";
    if (!RunSql(db.direct_connection, sql, error)) return false;
  }
  return true;
}

namespace {

bool RunQueries(SQLHDBC dbc, const std::vector<std::string>& queries, long* rows, std::string* error) {
  *rows = 0;
  for (const std::string& query : queries) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    std::string q = query;
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(q.data()), SQL_NTS))) {
      *error = "the plain SELECT failed: " + q;
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return false;
    }
    while (SQLFetch(stmt) == SQL_SUCCESS) {
      char buffer[4096];
      SQLLEN indicator = 0;
      SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
      ++*rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  return true;
}

}  // namespace

double PlainSelect(const std::string& connection, const std::vector<std::string>& queries, PlainSelectRun how,
                   long* rows, std::string* error) {
  using Steady = std::chrono::steady_clock;
  auto t0 = Steady::now();
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string c = connection;
  double ms = -1;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(c.data()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT))) {
    *error = "cannot connect with " + c;
  } else {
    if (how.warm && !RunQueries(dbc, queries, rows, error)) {
      SQLDisconnect(dbc);
    } else {
      if (!how.with_connect) t0 = Steady::now();
      if (RunQueries(dbc, queries, rows, error))
        ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
      SQLDisconnect(dbc);
    }
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return ms;
}

}  // namespace corvane::testing

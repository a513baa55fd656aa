// The test's data source "CorvaneDB" in a private odbc.ini (kept apart from the window
// layer's headers, whose type names the ODBC headers also define).
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <string>

#include "platform/base/files.h"
#include "platform/odbc/testing/odbc_test_env.h"
#include "platform/testmain/test_env.h"

namespace corvane::desktop {

// "" or what failed.
std::string WriteTestDataSources(bool broken) {
  static const std::string tmp = corvane::testing::TestTempDir();
  static const bool once = [] {
    ::setenv("ODBCINI", (tmp + "/odbc.ini").c_str(), 1);
    odbc::testing::UseTestOdbcEnvironment();
    return true;
  }();
  (void)once;
  std::string file = broken ? tmp + "/no-such-folder/x.db" : tmp + "/central.db";
  if (!base::WriteFileAtomic(tmp + "/odbc.ini", "[CorvaneDB]\nDriver=SQLite3\nDatabase=" + file + "\n"))
    return "cannot write odbc.ini";
  if (broken) return "";
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string c = "Driver=SQLite3;Database=" + file;
  // The look-up lists load right after the start-up: their tables are there, empty, and
  // they are all the desktop needs of the database.
  const char* const statements[] = {"CREATE TABLE IF NOT EXISTS DeviceNames (Name TEXT)",
                                    "CREATE TABLE IF NOT EXISTS DeviceManufacturers (Name TEXT)",
                                    "CREATE TABLE IF NOT EXISTS DeviceOwners (Name TEXT)"};
  std::string error;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(c.data()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT))) {
    error = "cannot connect " + c;
  } else {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    for (std::string sql : statements)
      if (error.empty() &&
          !SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
        error = sql;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return error;
}

}  // namespace corvane::desktop

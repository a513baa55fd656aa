#include "schema/testing/test_database.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/odbc/testing/odbc_test_env.h"
#include "platform/testmain/test_env.h"

namespace corvane::testing {
namespace {

std::string Diagnostic(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[6] = {}, msg[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len))) return "?";
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(msg);
}

// Connects, runs sql and, when value is given, reads the first column of the first row.
bool Run(const std::string& connection, const std::string& sql, std::string* value, std::string* error) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  bool ok = false;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string c = connection, s = sql;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(c.data()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT))) {
    *error = "connect: " + Diagnostic(SQL_HANDLE_DBC, dbc);
  } else {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLRETURN r = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS);
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
      *error = "exec: " + Diagnostic(SQL_HANDLE_STMT, stmt);
    } else if (value) {
      char buf[4096] = {};
      SQLLEN ind = 0;
      if (SQLFetch(stmt) == SQL_SUCCESS &&
          SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, buf, sizeof buf, &ind))) {
        *value = ind == SQL_NULL_DATA ? "" : buf;
        ok = true;
      } else {
        *error = "fetch: " + Diagnostic(SQL_HANDLE_STMT, stmt);
      }
    } else {
      ok = true;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return ok;
}

int next_database = 0;

}  // namespace

bool RunSql(const std::string& connection, const std::string& sql, std::string* error) {
  return Run(connection, sql, nullptr, error);
}

bool QueryValue(const std::string& connection, const std::string& sql, std::string* value,
                std::string* error) {
  return Run(connection, sql, value, error);
}

bool CreateCentralDatabase(bool postgres, CentralDatabase* db, std::string* error) {
  odbc::testing::UseTestOdbcEnvironment();
  const std::string& tmp = corvane::testing::TestTempDir();
  const int n = ++next_database;
  base::SetDeviceRoot(tmp + "/device-" + std::to_string(n));
  std::string schema;
  const std::string schema_path =
      odbc::testing::DbScriptsDir() + (postgres ? "/schema-postgresql.sql" : "/schema-sqlite.sql");
  if (!base::ReadFile(schema_path, &schema)) {
    *error = "cannot read " + schema_path;
    return false;
  }

  if (postgres) {
    const std::string port = odbc::testing::PostgresTestPort(error);
    if (port.empty()) return false;
    const std::string name = "corvane_t" + std::to_string(::getpid()) + "_" + std::to_string(n);
    const std::string server =
        "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + port + ";Username=postgres;Database=";
    if (!RunSql(server + "postgres", "CREATE DATABASE " + name, error)) return false;
    db->engine = "postgres";
    db->direct_connection = server + name;
    db->dsn_text = "[ODBC]\nDriver=PostgreSQL Unicode\nDatabase=" + name + "\nPort=" + port +
                   "\nUsername=postgres\nCommLog=0\nDebug=0\n";
    db->broken_dsn_text = "[ODBC]\nDriver=PostgreSQL Unicode\nDatabase=" + name + "_missing\nPort=" + port +
                          "\nUsername=postgres\nCommLog=0\nDebug=0\n";
    db->broken_dsn_message = "does not exist";
  } else {
    // The handheld opens a database file only below its device root.
    const std::string folder = base::MapDevicePath("\\Database");
    const std::string file = folder + "/central-" + std::to_string(n) + ".db";
    base::MakeDirs(folder);
    db->engine = "sqlite";
    db->direct_connection = "Driver=SQLite3;Database=" + file;
    db->dsn_text = "[ODBC]\nDriver=SQLite3\nDatabase=" + file + "\n";
    db->broken_dsn_text = "[ODBC]\nDriver=SQLite3\nDatabase=" + folder + "/no-such-folder/x.db\n";
    db->broken_dsn_message = "connect failed";
  }
  // One statement at a time: the SQLite driver takes only one per call. Comment lines go
  // first; the schema holds no ';' inside a statement.
  std::string code;
  for (size_t line = 0; line < schema.size();) {
    size_t next = schema.find('\n', line);
    if (next == std::string::npos) next = schema.size();
    const std::string text = schema.substr(line, next - line);
    if (text.rfind("--", 0) != 0) code += text + "\n";
    line = next + 1;
  }
  for (size_t pos = 0; pos < code.size();) {
    size_t end = code.find(';', pos);
    if (end == std::string::npos) end = code.size();
    const std::string statement = code.substr(pos, end - pos);
    pos = end + 1;
    if (statement.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    if (!RunSql(db->direct_connection, statement, error)) return false;
  }
  if (auto r = base::WriteFileAtomic(base::MapDevicePath("\\Corvane\\CorvaneDB.dsn"), db->dsn_text); !r) {
    *error = r.message;
    return false;
  }
  base::SetSettingOverride("db_server", "127.0.0.1");
  return true;
}

std::string WriteTestDataSources(bool broken) {
  static const std::string tmp = TestTempDir();
  static const bool once = [] {
    ::setenv("ODBCINI", (tmp + "/odbc.ini").c_str(), 1);
    odbc::testing::UseTestOdbcEnvironment();
    return true;
  }();
  (void)once;
  const std::string file = broken ? tmp + "/no-such-folder/x.db" : tmp + "/central.db";
  if (!base::WriteFileAtomic(tmp + "/odbc.ini", "[CorvaneDB]\nDriver=SQLite3\nDatabase=" + file + "\n"))
    return "cannot write odbc.ini";
  if (broken) return "";
  const std::string connection = "Driver=SQLite3;Database=" + file;
  for (const char* table : {"DeviceNames", "DeviceManufacturers", "DeviceOwners"}) {
    std::string error;
    if (!RunSql(connection, std::string("CREATE TABLE IF NOT EXISTS ") + table + " (Name TEXT)", &error))
      return error;
  }
  return "";
}

}  // namespace corvane::testing

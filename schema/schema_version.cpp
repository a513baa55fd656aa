#include "schema/schema_version.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/odbc/diagnostics.h"
#include "platform/odbc/handles.h"

namespace corvane::db {
namespace {

struct Result {
  bool ok = false;
  std::vector<std::string> values;  // first column of the rows, at most two
  std::string error;
};

// Runs a reading statement with at most one text parameter; the first column of its first
// two rows (enough to tell one row from several).
Result Query(SQLHDBC dbc, const char* sql, const char* parameter = nullptr) {
  Result result;
  odbc::Statement statement;
  std::vector<odbc::DiagnosticRecord> failure;
  if (!statement.Allocate(dbc, &failure)) {
    result.error = "no statement could be allocated on the connection";
    return result;
  }
  const auto stmt = static_cast<SQLHSTMT>(statement.get());
  std::string text = sql;
  std::string value = parameter ? parameter : "";
  SQLLEN value_length = static_cast<SQLLEN>(value.size());
  SQLRETURN r = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  if (SQL_SUCCEEDED(r) && parameter)
    r = SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, value.size(), 0, value.data(),
                         value_length, &value_length);
  if (SQL_SUCCEEDED(r)) r = SQLExecute(stmt);
  while (SQL_SUCCEEDED(r) && result.values.size() < 2) {
    r = SQLFetch(stmt);
    if (r == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(r)) break;
    char buffer[64] = {};
    SQLLEN indicator = 0;
    r = SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (SQL_SUCCEEDED(r))
      result.values.push_back(indicator == SQL_NULL_DATA ? std::string() : std::string(buffer));
  }
  if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) result.ok = true;
  else result.error = odbc::DiagnosticText(odbc::ReadDiagnostics(odbc::HandleKind::kStatement, stmt));
  return result;
}

enum class Engine { kSqlite, kPostgres, kOther };

Engine EngineOf(SQLHDBC dbc, std::string* name) {
  char dbms[128] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &length))) return Engine::kOther;
  *name = dbms;
  if (*name == "SQLite") return Engine::kSqlite;
  if (*name == "PostgreSQL") return Engine::kPostgres;
  return Engine::kOther;
}

// 1 the table exists, 0 it does not, -1 the catalog could not be read (error set).
int TableExists(SQLHDBC dbc, Engine engine, const char* lower_name, std::string* error) {
  const char* sql = engine == Engine::kSqlite
                        ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = ?"
                        // Resolved along the search path, as the programs' unquoted names are.
                        : "SELECT CASE WHEN to_regclass(CAST(? AS TEXT)) IS NULL THEN 0 ELSE 1 END";
  const Result r = Query(dbc, sql, lower_name);
  if (!r.ok || r.values.empty()) {
    *error = r.ok ? "the catalog gave no answer" : r.error;
    return -1;
  }
  return r.values[0] == "0" ? 0 : 1;
}

bool ParseVersion(const std::string& text, int* version) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *version = std::atoi(text.c_str());
  return *version > 0;
}

}  // namespace

SchemaVersion ReadSchemaVersion(void* connection) {
  SchemaVersion v;
  const auto dbc = static_cast<SQLHDBC>(connection);
  const std::string unreadable = "The schema version of the central database could not be read: ";
  if (!dbc) {
    v.error = unreadable + "not connected.";
    return v;
  }
  std::string engine_name, error;
  const Engine engine = EngineOf(dbc, &engine_name);
  if (engine == Engine::kOther) {
    v.error = unreadable + "the database engine \"" + engine_name + "\" is neither SQLite nor PostgreSQL.";
    return v;
  }
  const int has_version = TableExists(dbc, engine, "schemaversion", &error);
  if (has_version < 0) {
    v.error = unreadable + error;
    return v;
  }
  if (has_version == 0) {
    const int has_inspections = TableExists(dbc, engine, "inspections", &error);
    if (has_inspections < 0) {
      v.error = unreadable + error;
    } else if (has_inspections == 0) {
      v.error =
          "The central database holds no tables of the inspection system (no INSPECTIONS): "
          "create its schema with: corvane-db create";
    } else {
      v.version = 1;  // the schema before SCHEMAVERSION existed
    }
    return v;
  }
  const Result r = Query(dbc, "SELECT Version FROM SCHEMAVERSION");
  if (!r.ok) {
    v.error = unreadable + r.error;
  } else if (r.values.size() != 1) {
    v.error = unreadable + "the table SCHEMAVERSION holds " +
              (r.values.empty() ? std::string("no row") : std::string("more than one row")) +
              "; it must hold exactly one.";
  } else if (!ParseVersion(r.values[0], &v.version)) {
    v.version = 0;
    v.error = unreadable + "the table SCHEMAVERSION holds \"" + r.values[0] + "\", not a version number.";
  }
  return v;
}

namespace {
std::string OlderSchemaMessage(int version, int needed) {
  return "The central database has schema version " + std::to_string(version) +
         ", but this program needs version " + std::to_string(needed) +
         ". Nothing was changed.\n\nUpgrade the database with: " + kUpgradeCommand;
}
}  // namespace

std::string CheckSchemaVersion(void* connection, int needed) {
  const SchemaVersion v = ReadSchemaVersion(connection);
  if (!v.known()) return v.error;
  if (v.version >= needed) return "";
  return OlderSchemaMessage(v.version, needed);
}

std::string RefuseOlderSchema(void* connection, int needed) {
  const SchemaVersion v = ReadSchemaVersion(connection);
  if (!v.known() || v.version >= needed) return "";
  return OlderSchemaMessage(v.version, needed);
}

}  // namespace corvane::db

/*
 * Asks a central database, reached through an ODBC connection handle, about its own schema. It
 * finds out which engine runs it, which of the system's tables and columns exist, what version
 * SCHEMAVERSION holds, which table rights the current role lacks, who owns the tables and which
 * text encoding the database uses. Every catalog question goes through Query, and EngineOf picks
 * the SQLite or PostgreSQL form of each question. Failures come back as message texts, most of
 * them naming the command or statement that mends them. CheckSchemaVersion checks the encoding
 * before it reads the version.
 */
#include "schema/schema_version.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/odbc/diagnostics.h"
#include "platform/odbc/handles.h"
#include "platform/odbc/statement.h"
#include "schema/central_tables.h"

namespace corvane::db {
namespace {

// ok is true when the statement ran through or ended with no data. When ok is false, error holds
// the diagnostic text.
struct Result {
  bool ok = false;
  std::vector<std::string> values;  // first column of the rows, at most two, each at most 8 KiB
  std::string error;
  std::string state;  // the SQLSTATE of the failure
};

// The bytes of a value that a query keeps: the catalog's answers and a version fit.
constexpr size_t kMaxValueBytes = 8191;

// Runs a reading statement with at most one text parameter; the first column of its first
// two rows (enough to tell one row from several), each up to its first NUL.
Result Query(SQLHDBC dbc, const char* sql, const char* parameter = nullptr) {
  // Allocation, prepare, bind, execute and every fetch stop at the first failure, and the
  // diagnostics are then read from the statement handle. Rows already read stay in values even
  // when a later step fails.
  Result result;
  odbc::Statement statement;
  std::vector<odbc::DiagnosticRecord> failure;
  if (!statement.Allocate(dbc, &failure)) {
    result.error = "no statement could be allocated on the connection";
    return result;
  }
  void* const stmt = statement.get();
  odbc::Parameters bound;
  if (parameter) bound.AddText(parameter);
  SQLRETURN r = odbc::Prepare(stmt, sql);
  if (SQL_SUCCEEDED(r)) r = bound.Bind(stmt);
  if (SQL_SUCCEEDED(r)) r = odbc::Execute(stmt);
  // Stops after two values so that callers can tell one row from several without reading a large
  // result.
  while (SQL_SUCCEEDED(r) && result.values.size() < 2) {
    r = odbc::Fetch(stmt);
    if (r == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(r)) break;
    std::string value;
    bool null = false;
    r = odbc::ReadText(stmt, 1, odbc::TextForm::kUtf8, &value, &null, kMaxValueBytes);
    if (SQL_SUCCEEDED(r)) {
      // Cuts the value at its first NUL, e.g. "ab\0cd" is kept as "ab".
      value.resize(::strnlen(value.c_str(), value.size()));
      result.values.push_back(std::move(value));
    }
  }
  // Reaching two values leaves r successful, and running out of rows leaves SQL_NO_DATA; both
  // count as success.
  if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) {
    result.ok = true;
  } else {
    const auto records = odbc::ReadDiagnostics(odbc::HandleKind::kStatement, stmt);
    result.error = odbc::DiagnosticText(records);
    if (!records.empty()) result.state = records[0].sql_state;
  }
  return result;
}

enum class Engine { kSqlite, kPostgres, kOther };

// The name is written only when SQLGetInfo succeeds, so on failure the caller's name stays empty.
// The name is matched exactly as the driver reports it.
Engine EngineOf(SQLHDBC dbc, std::string* name) {
  char dbms[128] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &length))) return Engine::kOther;
  *name = dbms;
  if (*name == "SQLite") return Engine::kSqlite;
  if (*name == "PostgreSQL") return Engine::kPostgres;
  return Engine::kOther;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// 1 the table exists, 0 it does not, -1 the catalog could not be read (error set).
int TableExists(SQLHDBC dbc, Engine engine, const std::string& name, std::string* error) {
  // Both forms compare in lower case: SQLite against lower(name), and PostgreSQL through
  // to_regclass of the lower-cased name, as an unquoted name resolves. A table and a view both
  // count as present. A query failure or an empty answer gives -1 with error set.
  const std::string lower_name = Lower(name);
  const char* sql = engine == Engine::kSqlite
                        ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = ?"
                        // Resolved along the search path, as the programs' unquoted names are; a
                        // table or a view (an index of the name is no table).
                        : "SELECT COUNT(*) FROM pg_catalog.pg_class WHERE oid = to_regclass(CAST(? AS TEXT)) "
                          "AND relkind IN ('r', 'p', 'v', 'm', 'f')";
  const Result r = Query(dbc, sql, lower_name.c_str());
  if (!r.ok || r.values.empty()) {
    *error = r.ok ? "the catalog gave no answer" : r.error;
    return -1;
  }
  // Any count other than "0" counts as present.
  return r.values[0] == "0" ? 0 : 1;
}

// Only plain digits are accepted, and at most 9 of them, so atoi cannot overflow an int. "0"
// parses but is refused, because a version must be positive.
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
  // Each early return leaves v without a version and with the error set.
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
  // Checked under its lower-case name; TableExists lowers every name anyway.
  const int has_version = TableExists(dbc, engine, "schemaversion", &error);
  if (has_version < 0) {
    v.error = unreadable + error;
    return v;
  }
  if (has_version == 0) {
    // Version 1 is INSPECTIONS without the tables that came with version 2. Any other set
    // of the system's tables without SCHEMAVERSION is a schema with tables gone: create
    // refuses a database that holds tables and upgrade a database of version 2, so only
    // the statements that create what is missing mend it, and corvane-db check names them.
    std::string present, missing;
    bool has_inspections = false, has_log = false;
    // Every system table is checked once, and a catalog failure on any of them ends the read with
    // that error.
    for (const std::string table : SystemTables()) {
      const int has = TableExists(dbc, engine, table, &error);
      if (has < 0) {
        v.error = unreadable + error;
        return v;
      }
      if (table == "INSPECTIONS") has_inspections = has == 1;
      if (table == "UPLOADLOG") has_log = has == 1;
      // Here has is 0 or 1, so each table lands in exactly one of the two comma-separated lists.
      std::string& list = has ? present : missing;
      list += (list.empty() ? "" : ", ") + table;
    }
    // INSPECTIONS without UPLOADLOG counts as version 1, whatever the other tables are.
    if (has_inspections && !has_log) {
      v.version = 1;  // the schema before SCHEMAVERSION existed
    } else if (present.empty()) {
      v.error =
          "The central database holds no tables of the inspection system (no INSPECTIONS): "
          "create its schema with: corvane-db create";
    } else {
      v.error = "The central database holds some tables of the inspection system (" + present +
                "), but not " + missing +
                ", so its schema version cannot be read. Nothing was changed.\n\n"
                "See what is missing and the statements that create it with: corvane-db check";
    }
    return v;
  }
  // Query keeps at most two rows, which is enough for the zero, one and several checks below.
  const Result r = Query(dbc, "SELECT Version FROM SCHEMAVERSION");
  if (!r.ok) {
    v.error = unreadable + r.error;
    // A role that may not read the table: the right that mends it, for that role.
    if (r.state == "42501") {
      const Result role = Query(dbc, "SELECT current_user");
      v.error += "\n\nFix: as the owner of the tables, run: GRANT SELECT ON SCHEMAVERSION TO " +
                 (role.ok && !role.values.empty() ? role.values[0] : std::string("<role>")) + ";";
    }
  } else if (r.values.empty()) {
    // The table came with version 2 and holds the version of the tables beside it.
    v.error = unreadable +
              "the table SCHEMAVERSION holds no row; it must hold exactly one.\n\nFix: as the owner of the "
              "tables, run: INSERT INTO SCHEMAVERSION (OneRow, Version) VALUES (1, " +
              std::to_string(kSchemaVersion) + ");";
  } else if (r.values.size() != 1) {
    v.error = unreadable + "the table SCHEMAVERSION holds more than one row; it must hold exactly one.";
  } else if (!ParseVersion(r.values[0], &v.version)) {
    // Reset because ParseVersion may already have written 0 before refusing it.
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

// The result only counts when read is true: it is false when the catalog could not be asked, and
// exists is false when the table is absent. In both cases columns stays empty.
TableColumns ReadTableColumns(void* connection, const std::string& table) {
  TableColumns t;
  const auto dbc = static_cast<SQLHDBC>(connection);
  std::string engine_name;
  const Engine engine = dbc ? EngineOf(dbc, &engine_name) : Engine::kOther;
  if (engine == Engine::kOther) {
    t.error = dbc ? "the database engine \"" + engine_name + "\" is neither SQLite nor PostgreSQL"
                  : "not connected";
    return t;
  }
  const int exists = TableExists(dbc, engine, table, &t.error);
  if (exists < 0) return t;
  // read is set before the column query and cleared again if that query fails.
  t.read = true;
  t.exists = exists == 1;
  if (!t.exists) return t;
  // PostgreSQL folds the programs' unquoted names to lower case, so a column serves only
  // under its lower-case name; SQLite matches names without regard to case.
  const char* sql = engine == Engine::kSqlite
                        ? "SELECT group_concat(lower(name), ',') FROM pragma_table_info(?)"
                        : "SELECT string_agg(attname, ',') FROM pg_catalog.pg_attribute "
                          "WHERE attrelid = to_regclass(CAST(? AS TEXT)) AND attnum > 0 AND NOT attisdropped";
  // SQLite is given the name as written, while PostgreSQL gets the lower-cased name for
  // to_regclass.
  const std::string name = engine == Engine::kSqlite ? table : Lower(table);
  const Result r = Query(dbc, sql, name.c_str());
  if (!r.ok || r.values.size() != 1) {
    t.read = false;
    t.error = r.ok ? "the catalog gave no answer" : r.error;
    return t;
  }
  const std::string& list = r.values[0];
  // Splits the aggregated list at commas, e.g. "id,version" gives "id" and "version". An empty
  // list, or an aggregate that yields NULL, gives no columns.
  for (size_t start = 0; start < list.size();) {
    const size_t end = list.find(',', start);
    t.columns.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return t;
}

// Returns an empty name when there is no connection or the engine could not be asked.
std::string DatabaseEngine(void* connection) {
  std::string name;
  if (connection) EngineOf(static_cast<SQLHDBC>(connection), &name);
  return name;
}

// template0 is used because a database with an encoding other than the template's cannot be copied
// from template1.
std::string Utf8DatabaseStatement(const std::string& dbname, const std::string& owner) {
  return "CREATE DATABASE " + dbname + " OWNER " + owner + " ENCODING 'UTF8' TEMPLATE template0";
}

// 58 bytes plus the five of "_utf8" give at most 63. The cut counts bytes, so a name beyond ASCII
// may be cut inside a character.
std::string Utf8DatabaseName(const std::string& dbname) {
  // A name holds at most 63 bytes.
  return dbname.substr(0, 58) + "_utf8";
}

// Returns true with no grants for any engine but PostgreSQL, and for a missing connection. A table
// that does not exist counts as granted ('yes'), so only tables that exist can show up as missing
// rights. A repeated table and right pair is checked once.
bool MissingGrants(void* connection, const std::vector<TableUse>& uses, std::vector<std::string>* grants,
                   std::string* error) {
  grants->clear();
  const auto dbc = static_cast<SQLHDBC>(connection);
  std::string engine;
  if (!dbc || EngineOf(dbc, &engine) != Engine::kPostgres) return true;
  const Result role = Query(dbc, "SELECT current_user");
  if (!role.ok || role.values.empty()) {
    *error = role.ok ? "the server gave no role" : role.error;
    return false;
  }
  for (const TableUse& use : uses) {
    const std::string grant =
        std::string("GRANT ") + use.right + " ON " + use.table + " TO " + role.values[0] + ";";
    bool again = false;
    for (const std::string& g : *grants) again = again || g == grant;
    if (again) continue;
    // The names are the system's own constants, never data.
    const std::string sql = std::string("SELECT CASE WHEN to_regclass('") + use.table +
                            "') IS NULL THEN 'yes' WHEN has_table_privilege('" + use.table + "', '" +
                            use.right + "') THEN 'yes' ELSE 'no' END";
    const Result has = Query(dbc, sql.c_str());
    if (!has.ok || has.values.empty()) {
      *error = has.ok ? "the catalog gave no answer" : has.error;
      return false;
    }
    if (has.values[0] != "yes") grants->push_back(grant);
  }
  return true;
}

// COALESCE takes the owner of the first system table that exists, in SystemTables order, and falls
// back to the database's owner. An empty string means not PostgreSQL, or that the query failed.
std::string TableOwner(void* connection) {
  const auto dbc = static_cast<SQLHDBC>(connection);
  std::string engine;
  if (!dbc || EngineOf(dbc, &engine) != Engine::kPostgres) return "";
  std::string tables;
  for (const char* table : SystemTables())
    tables += std::string(tables.empty() ? "" : ", ") +
              "(SELECT pg_catalog.pg_get_userbyid(relowner) FROM "
              "pg_catalog.pg_class WHERE oid = to_regclass('" +
              Lower(table) + "'))";
  // The names are the system's own constants, never data.
  const Result r = Query(dbc, ("SELECT COALESCE(" + tables +
                               ", (SELECT pg_catalog.pg_get_userbyid(datdba) FROM pg_catalog.pg_database "
                               "WHERE datname = current_database()))")
                                  .c_str());
  return r.ok && r.values.size() == 1 ? r.values[0] : "";
}

// An empty result means UTF8, or an engine other than PostgreSQL, where no check is made. The
// database's name and owner are filled into the suggested statements, with placeholders where
// those queries fail.
std::string CheckDatabaseEncoding(void* connection) {
  const auto dbc = static_cast<SQLHDBC>(connection);
  std::string engine;
  if (!dbc || EngineOf(dbc, &engine) != Engine::kPostgres) return "";
  const char* of_this = " FROM pg_catalog.pg_database WHERE datname = current_database()";
  const Result encoding = Query(dbc, (std::string("SELECT pg_encoding_to_char(encoding)") + of_this).c_str());
  if (!encoding.ok || encoding.values.size() != 1)
    return "The encoding of the central database could not be read: " +
           (encoding.ok ? std::string("the catalog gave no answer.") : encoding.error);
  if (encoding.values[0] == "UTF8") return "";
  const Result name = Query(dbc, "SELECT current_database()");
  const Result owner =
      Query(dbc, (std::string("SELECT pg_catalog.pg_get_userbyid(datdba)") + of_this).c_str());
  auto first = [](const Result& r, const char* otherwise) {
    return r.ok && !r.values.empty() ? r.values[0] : std::string(otherwise);
  };
  const std::string dbname = first(name, "<database>");
  return "The central database " + dbname + " stores texts in the encoding " + encoding.values[0] +
         ", not UTF8: a report holding a letter that " + encoding.values[0] +
         " lacks would be refused, and names with letters beyond ASCII would not come back as they "
         "were written. Nothing was sent or changed.\n\nFix: make a new database in UTF8 beside it (" +
         Utf8DatabaseStatement(Utf8DatabaseName(dbname), first(owner, "<owner>")) +
         "), move the rows over into it and attach the devices to it; corvane-db check names each "
         "command.";
}

// A wrong encoding is reported before the version is read. An empty result means the version is
// known and at least the one needed.
std::string CheckSchemaVersion(void* connection, int needed) {
  if (std::string encoding = CheckDatabaseEncoding(connection); !encoding.empty()) return encoding;
  const SchemaVersion v = ReadSchemaVersion(connection);
  if (!v.known()) return v.error;
  if (v.version >= needed) return "";
  return OlderSchemaMessage(v.version, needed);
}

// Unlike CheckSchemaVersion, this returns "" for a version it could not read and skips the
// encoding check, so only a readable version older than needed is refused.
std::string RefuseOlderSchema(void* connection, int needed) {
  const SchemaVersion v = ReadSchemaVersion(connection);
  if (!v.known() || v.version >= needed) return "";
  return OlderSchemaMessage(v.version, needed);
}

}  // namespace corvane::db

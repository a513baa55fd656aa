// The version of the central database's schema, kept in the one-row table SCHEMAVERSION.
// A database without that table but with INSPECTIONS is version 1 (the schema before the
// table existed). The programs check the version right after they connect and refuse a
// database older than they need, naming the upgrade, rather than failing half-way.
//
// The header does not include the ODBC headers (they clash with the window layer's names):
// a connection is passed as its SQLHDBC in a plain pointer.
#pragma once

#include <string>
#include <vector>

#include "schema/central_tables.h"

namespace corvane::db {

// The version db/schema-*.sql create and corvane-db upgrade reaches.
inline constexpr int kSchemaVersion = 2;

// What each program needs: the upload writes UPLOADLOG (version 2); the download and the
// desktop read the lists only (version 1).
inline constexpr int kUploadNeedsVersion = 2;
inline constexpr int kDownloadNeedsVersion = 1;
inline constexpr int kDesktopNeedsVersion = 1;

// The command that upgrades a database, as the messages name it.
inline constexpr const char* kUpgradeCommand = "corvane-db upgrade";

struct SchemaVersion {
  int version = 0;    // 1 and up when known
  std::string error;  // why it is not known (no schema, a damaged table, the driver's failure)
  bool known() const { return version > 0; }
};

// Reads the version of the database connected on connection (an SQLHDBC). Runs only
// reading statements, each on a statement of its own.
SchemaVersion ReadSchemaVersion(void* connection);

// "" when the database connected on connection stores UTF-8 and has at least version
// needed; else the message for the user: the encoding's refusal, or one that names the
// upgrade command when the database is older.
std::string CheckSchemaVersion(void* connection, int needed);

// For a program that uses whatever tables it finds: "" unless the database's version is
// known and older than needed, then the message naming the upgrade command. A database
// whose version cannot be read (no schema tables, a damaged table, another engine) is
// not refused; what is missing fails where it is used.
std::string RefuseOlderSchema(void* connection, int needed);

// The DBMS name of the connection ("SQLite", "PostgreSQL"); "" when not connected.
std::string DatabaseEngine(void* connection);

// The columns of table as the programs' unquoted name of it finds them, in lower case.
struct TableColumns {
  bool read = false;    // the catalog could be read (else error says why)
  bool exists = false;  // the table (or a view) is there
  std::vector<std::string> columns;
  std::string error;
};
TableColumns ReadTableColumns(void* connection, const std::string& table);

// The statement that makes a database of name dbname for owner in UTF8, as the messages
// give it to the server's administrator.
std::string Utf8DatabaseStatement(const std::string& dbname, const std::string& owner);
// The name the messages propose for the UTF8 database that takes over the rows of dbname,
// beside it (dbname itself stays until every device uses the new one).
std::string Utf8DatabaseName(const std::string& dbname);

// The GRANT statements of the rights in uses (each "SELECT" or "INSERT" on its table) that
// the connected PostgreSQL role lacks, each once, in the order of uses; a table that is not
// there is skipped (what lacks it names it). Empty for SQLite. false with error when the
// catalog cannot be read.
bool MissingGrants(void* connection, const std::vector<TableUse>& uses, std::vector<std::string>* grants,
                   std::string* error);

// The role that owns the system's tables (or, with none of them there, the database) on a
// PostgreSQL connection: the role the printed mends run as. "" for SQLite or when unknown.
std::string TableOwner(void* connection);

// "" when the database connected on connection stores UTF-8 (an SQLite file always does);
// else the refusal with the statement that makes a new database in UTF8 beside it. A database
// of another encoding refuses reports that hold letters it lacks and changes names on the way.
std::string CheckDatabaseEncoding(void* connection);

}  // namespace corvane::db

// The version of the central database's schema, kept in the one-row table SCHEMAVERSION.
// A database without that table but with INSPECTIONS is version 1 (the schema before the
// table existed). The programs check the version right after they connect and refuse a
// database older than they need, naming the upgrade, rather than failing half-way.
//
// The header does not include the ODBC headers (they clash with the window layer's names):
// a connection is passed as its SQLHDBC in a plain pointer.
#pragma once

#include <string>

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

// "" when the database connected on connection has at least version needed; else the
// message for the user, which names the upgrade command when the database is older.
std::string CheckSchemaVersion(void* connection, int needed);

// For a program that uses whatever tables it finds: "" unless the database's version is
// known and older than needed, then the message naming the upgrade command. A database
// whose version cannot be read (no schema tables, a damaged table, another engine) is
// not refused; what is missing fails where it is used.
std::string RefuseOlderSchema(void* connection, int needed);

}  // namespace corvane::db

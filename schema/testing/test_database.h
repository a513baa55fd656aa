// The database tests' central databases. For the handheld: a fresh one for each test, SQLite
// below the device root or a new database in the PostgreSQL test cluster, with the data
// source file below the device root and the server address setting pointing at it. For the
// desktop: its data source "CorvaneDB" in a private odbc.ini.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

struct CentralDatabase {
  std::string engine;              // "sqlite" or "postgres"
  std::string direct_connection;   // a plain driver connection string, for checks
  std::string dsn_text;            // content of \Corvane\CorvaneDB.dsn
  std::string broken_dsn_text;     // a data source whose connect the driver refuses
  std::string broken_dsn_message;  // part of the driver's message for it
};

// Creates the database with the schema of db/, writes the data source file and sets the
// setting db_server. Returns false with error on failure.
bool CreateCentralDatabase(bool postgres, CentralDatabase* db, std::string* error);

// Writes the odbc.ini of the test (ODBCINI, set on the first call, before the test driver
// list) with the data source "CorvaneDB": an SQLite file holding the three list tables,
// empty (the look-up lists load right after the desktop's start-up; they are all it needs
// of the database), or (broken) a file in a folder that does not exist. "" or what failed.
std::string WriteTestDataSources(bool broken);

// Executes sql (several statements allowed) on a direct connection.
bool RunSql(const std::string& connection, const std::string& sql, std::string* error);
// Runs the schema of db/ in the engine's form (schema-postgresql.sql or schema-sqlite.sql) on a
// direct connection, one statement at a time.
bool RunSchema(bool postgres, const std::string& connection, std::string* error);
// First column of the first row of sql as the driver hands it out (UTF-8 bytes).
bool QueryValue(const std::string& connection, const std::string& sql, std::string* value,
                std::string* error);

// A session of its own on a direct connection that runs statements in turn (autocommit on,
// so a "BEGIN ..." among them opens a transaction that stays open: a lock held) and, when it
// is destroyed, "ROLLBACK". ok() tells whether every statement ran; error() what failed.
class HeldSession {
 public:
  HeldSession(const std::string& connection, const std::vector<std::string>& statements);
  ~HeldSession();
  HeldSession(const HeldSession&) = delete;
  HeldSession& operator=(const HeldSession&) = delete;
  bool ok() const;
  const std::string& error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::testing

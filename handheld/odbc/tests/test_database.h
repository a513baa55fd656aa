// A fresh central database for one test: SQLite below the device root, or a new database
// in the PostgreSQL test cluster; the handheld's data source file below the device root
// and the server address setting point at it.
#pragma once

#include <string>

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

// Executes sql (several statements allowed) on a direct connection.
bool RunSql(const std::string& connection, const std::string& sql, std::string* error);
// First column of the first row of sql as the driver hands it out (UTF-8 bytes).
bool QueryValue(const std::string& connection, const std::string& sql, std::string* value,
                std::string* error);

}  // namespace corvane::testing

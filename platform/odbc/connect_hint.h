// What to fix when a connection to the central database fails: the driver's message
// (a missing Unix socket, "no password supplied", a role or database that does not exist)
// turned into the setting, file or command that mends it. Used by the handheld's connect
// and by corvane-db, each naming its own sources of the values.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace corvane::odbc {

// The values a connection used, and where each came from ("the setting db_server",
// "--server", "Database= in /x/CorvaneDB.dsn"), for the hint's wording.
struct ConnectFacts {
  std::string driver;  // the ODBC driver's name, e.g. "PostgreSQL Unicode", "SQLite3"
  std::string server, server_from;
  std::string port, port_from;
  std::string database, database_from;  // a PostgreSQL database or an SQLite file
  std::string user, user_from;
  // The database field of a password-file line the hint proposes, when it is to serve more
  // than database (create connects to the server's database postgres too: "*"); "" names
  // database itself.
  std::string password_line_database;
  // How the server is set when it is missing ("set db_server=<address> in ..."); empty when
  // the server cannot be missing.
  std::string server_fix;
};

bool IsPostgresDriver(const std::string& driver);

// The fix for a connection that failed with driver_message, or "" when the message is not
// one this knows. Reads the password file (PGPASSFILE, else ~/.pgpass) for a password
// failure, but never takes a password out of it.
std::string ConnectFailureHint(const ConnectFacts& facts, const std::string& driver_message);

// The keys of a data source file ("[ODBC]" and key=value lines; keys in lower case, values
// trimmed). Only the first 64 KiB are looked at; a file that cannot be read gives no keys.
std::map<std::string, std::string> ReadDataSourceKeys(const std::string& path);

// The user data source file (odbc.ini) the driver manager reads for this process: $ODBCINI
// when set, else .odbc.ini in the home folder of the account as the password database gives
// it (not $HOME: under sudo or a service account the two differ).
std::string UserDataSourceFile();

// The keys of the section [name] of the odbc.ini at path (name matched without regard to
// case; keys in lower case, values trimmed); nullopt when the file holds no such section.
std::optional<std::map<std::string, std::string>> ReadDataSourceSection(const std::string& path,
                                                                        const std::string& name);

// The facts of the handheld's connection: its data source file at dsn_path and its server
// address setting.
ConnectFacts HandheldConnectFacts(const std::string& dsn_path, const std::string& server);

}  // namespace corvane::odbc

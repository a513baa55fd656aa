// The central database a corvane-db verb works on, from its options:
//   --sqlite FILE                                   an SQLite database file
//   --server HOST [--port N] [--user ROLE] [--dbname NAME]   a PostgreSQL database
// and what follows from it: the driver connection of the command, the handheld's data
// source file, the desktop's user data source. Every value is checked before it goes
// anywhere, so no option can add a key to a connection string or a line to a file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/odbc/connect_hint.h"

namespace corvane::db {

// Debian's driver names, as odbcinst.ini lists them.
inline constexpr const char* kSqliteDriver = "SQLite3";
inline constexpr const char* kPostgresDriver = "PostgreSQL Unicode";

struct Target {
  enum class Kind { kNone, kSqlite, kPostgres };
  Kind kind = Kind::kNone;
  std::string sqlite_file;  // absolute once checked
  std::string server;
  std::string port = "5432";
  std::string user = "corvane";
  std::string dbname = "corvane";

  bool sqlite() const { return kind == Kind::kSqlite; }
  bool postgres() const { return kind == Kind::kPostgres; }
};

// Checks target and makes a relative SQLite path absolute; "" or why it is refused.
std::string CheckTarget(Target* target);

// "the SQLite database /x/y.sqlite", "the PostgreSQL database corvane on db.example.org:5432"
std::string Describe(const Target& target);
// The options that name target again, for the messages ("--sqlite /x", "--server h ...").
std::string TargetOptions(const Target& target);

// The command's own connection: to target's database, or (PostgreSQL) to database instead.
std::string DirectConnection(const Target& target, const std::string& database = "");
// The facts of that connection, for the hints of a failure.
odbc::ConnectFacts DirectFacts(const Target& target, const std::string& database = "");

// The keys of the handheld's data source file "\Corvane\CorvaneDB.dsn" (section [ODBC]).
// PostgreSQL: no server, the handheld takes it from its setting db_server.
std::vector<std::pair<std::string, std::string>> HandheldDsnKeys(const Target& target);
// The keys of the desktop's user data source "CorvaneDB" (with the server).
std::vector<std::pair<std::string, std::string>> DesktopDsnKeys(const Target& target);

// "[section]\nkey=value\n..." of keys.
std::string SectionText(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& keys);
// The same keys, whatever their order and the case of the key names.
bool SameKeys(const std::map<std::string, std::string>& lower_keys,
              const std::vector<std::pair<std::string, std::string>>& keys);
// A short description of a data source's keys ("driver SQLite3, database /x").
std::string DescribeKeys(const std::map<std::string, std::string>& lower_keys);

}  // namespace corvane::db

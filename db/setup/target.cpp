/*
 * Checks a database target given on the command line and turns it into the texts the setup verbs
 * need: a direct connection string, the facts that explain a failed connect, the key lists for
 * handheld and desktop data source sections, and short descriptions for messages. CheckTarget must
 * run before the builders, since it makes the SQLite path absolute and refuses characters that
 * would break a connection string or an identifier. The builders then join fields with no
 * escaping. SameKeys and DescribeKeys read a map whose keys are already lowercase.
 */
#include "db/setup/target.h"

#include <cctype>
#include <filesystem>

#include "platform/odbc/connection_string.h"

namespace corvane::db {
namespace {

// Bytes below 0x20 and DEL count as control characters; bytes above 0x7F, as in UTF-8 text, pass.
bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// Values that go into connection strings and data source files.
std::string CheckValue(const std::string& what, const std::string& value) {
  // Returns an empty string when the value is acceptable, otherwise a message that starts with
  // what.
  if (value.empty()) return what + " is empty";
  for (char c : value) {
    // ';' ends a connection string pair, braces quote a value and '=' splits key from value, so
    // none may appear.
    if (c == ';' || c == '{' || c == '}' || c == '=')
      return what + " \"" + value + "\" holds '" + std::string(1, c) + "'";
    if (IsControl(c)) return what + " holds a control character";
  }
  return "";
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Returns an empty string on success, otherwise the reason; it may rewrite sqlite_file, so call it
// before building anything from the target.
std::string CheckTarget(Target* t) {
  if (t->kind == Target::Kind::kNone) return "no database named: give --sqlite FILE or --server HOST";
  if (t->sqlite()) {
    if (t->sqlite_file.empty()) return "the SQLite file is empty";
    for (char c : t->sqlite_file) {
      // Unlike CheckValue, '=' is accepted in the file path.
      if (c == ';' || c == '{' || c == '}')
        return "the SQLite file \"" + t->sqlite_file + "\" holds '" + std::string(1, c) +
               "', which no connection string can carry";
      if (IsControl(c)) return "the SQLite file holds a control character";
    }
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(t->sqlite_file, ec);
    if (ec) return "the SQLite file \"" + t->sqlite_file + "\" has no absolute path: " + ec.message();
    // For example, "./data/../main.db" run from "/srv" becomes "/srv/main.db".
    t->sqlite_file = absolute.lexically_normal().string();
    return "";
  }
  std::string why;
  if (t->server.empty()) return "--server is empty";
  if (!odbc::CheckServerAddress(t->server, &why)) return why;
  if (std::string e = CheckValue("the role (--user)", t->user); !e.empty()) return e;
  // At most five characters keeps stoi from overflowing; "70000" passes the digit test but fails
  // the range, and "0" fails too.
  if (t->port.empty() || t->port.size() > 5)
    return "the port \"" + t->port + "\" is not a number from 1 to 65535";
  for (char c : t->port)
    if (c < '0' || c > '9') return "the port \"" + t->port + "\" is not a number from 1 to 65535";
  if (const int port = std::stoi(t->port); port < 1 || port > 65535)
    return "the port \"" + t->port + "\" is not a number from 1 to 65535";
  // The name is written into CREATE DATABASE, so it is a plain identifier.
  const std::string& d = t->dbname;
  // 63 characters is the PostgreSQL identifier limit.
  bool name_ok =
      !d.empty() && d.size() <= 63 && (std::isalpha(static_cast<unsigned char>(d[0])) || d[0] == '_');
  for (char c : d) name_ok = name_ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!name_ok)
    return "the database name \"" + d +
           "\" must start with a letter or '_' and hold at most 63 "
           "letters, digits and '_'";
  return "";
}

std::string Describe(const Target& t) {
  if (t.sqlite()) return "the SQLite database " + t.sqlite_file;
  return "the PostgreSQL database " + t.dbname + " on " + t.server + ":" + t.port + " (role " + t.user + ")";
}

std::string TargetOptions(const Target& t) {
  if (t.sqlite()) return "--sqlite " + t.sqlite_file;
  return "--server " + t.server + " --port " + t.port + " --user " + t.user + " --dbname " + t.dbname;
}

// A non-empty database replaces dbname for PostgreSQL and is ignored for SQLite.
std::string DirectConnection(const Target& t, const std::string& database) {
  // create makes the file itself before it connects: no connect makes one.
  if (t.sqlite())
    return std::string("Driver=") + kSqliteDriver + ";Database=" + t.sqlite_file + ";" + odbc::kNoCreateKey;
  return std::string("Driver=") + kPostgresDriver + ";Servername=" + t.server + ";Port=" + t.port +
         ";Username=" + t.user + ";Database=" + (database.empty() ? t.dbname : database);
}

// Server, port and user are copied even for SQLite; each field notes the option it came from.
odbc::ConnectFacts DirectFacts(const Target& t, const std::string& database) {
  odbc::ConnectFacts f;
  f.driver = t.sqlite() ? kSqliteDriver : kPostgresDriver;
  f.server = t.server;
  f.server_from = "--server";
  f.port = t.port;
  f.port_from = "--port";
  f.database = t.sqlite() ? t.sqlite_file : (database.empty() ? t.dbname : database);
  f.database_from = t.sqlite() ? "--sqlite" : "--dbname";
  f.user = t.user;
  f.user_from = "--user";
  return f;
}

// The handheld section carries no Servername key, unlike the desktop one.
std::vector<std::pair<std::string, std::string>> HandheldDsnKeys(const Target& t) {
  if (t.sqlite()) return {{"Driver", kSqliteDriver}, {"Database", t.sqlite_file}};
  return {{"Driver", kPostgresDriver}, {"Database", t.dbname}, {"Port", t.port},
          {"Username", t.user},        {"CommLog", "0"},       {"Debug", "0"}};
}

std::vector<std::pair<std::string, std::string>> DesktopDsnKeys(const Target& t) {
  if (t.sqlite()) return {{"Driver", kSqliteDriver}, {"Database", t.sqlite_file}};
  // clang-format off
  return {{"Driver", kPostgresDriver}, {"Servername", t.server}, {"Port", t.port},
          {"Database", t.dbname},      {"Username", t.user},     {"CommLog", "0"},
          {"Debug", "0"}};
  // clang-format on
}

// Values are written verbatim, so they must already have passed CheckTarget.
std::string SectionText(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string text = "[" + section + "]\n";
  for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
  return text;
}

// Key names are matched case-insensitively and values exactly; the size check first makes any
// extra or missing key count as a difference.
bool SameKeys(const std::map<std::string, std::string>& lower_keys,
              const std::vector<std::pair<std::string, std::string>>& keys) {
  if (lower_keys.size() != keys.size()) return false;
  for (const auto& [key, value] : keys) {
    auto it = lower_keys.find(Lower(key));
    if (it == lower_keys.end() || it->second != value) return false;
  }
  return true;
}

// Only these six keys are shown, in this order; any other key is left out.
std::string DescribeKeys(const std::map<std::string, std::string>& keys) {
  std::string text;
  for (const char* k : {"driver", "servername", "server", "port", "database", "username"}) {
    auto it = keys.find(k);
    if (it == keys.end()) continue;
    if (!text.empty()) text += ", ";
    text += std::string(k) + " " + it->second;
  }
  return text.empty() ? "no data source" : text;
}

}  // namespace corvane::db

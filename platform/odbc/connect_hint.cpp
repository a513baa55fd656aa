/*
 * Builds plain-language hints for ODBC connection failures from the settings a data source file
 * holds and the text of the driver's error message. ReadHead and Lines underlie every file read;
 * ReadDataSourceKeys and ReadDataSourceSection parse ini-style text into lower-cased keys,
 * HandheldConnectFacts turns one file's keys into ConnectFacts with where each value came from,
 * and ConnectFailureHint matches phrases of the message to choose a hint. For password failures
 * PasswordHint inspects the PostgreSQL password file itself (presence, type, permissions, lines)
 * and proposes the exact line to write. An empty string means no hint applies.
 */
#include "platform/odbc/connect_hint.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <vector>

#include "platform/base/settings.h"

namespace corvane::odbc {
namespace {

// Every file read here stops at 64 KiB; lines past that are not seen.
constexpr size_t kReadLimit = 64 * 1024;

std::string Lower(std::string s) {
  // Goes through unsigned char, since std::tolower is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string Trim(const std::string& s) {
  // Carriage returns are trimmed too, so files with CRLF line ends parse alike; an all-blank line
  // gives "".
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// At most kReadLimit bytes of path; false when it cannot be opened.
bool ReadHead(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Sized to the limit, then shrunk to what was read; an empty file gives empty text and true.
  text->assign(kReadLimit, '\0');
  in.read(text->data(), static_cast<std::streamsize>(kReadLimit));
  text->resize(static_cast<size_t>(in.gcount()));
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // "a\n\nb\n" gives "a", "" and "b": empty lines inside are kept, a final newline adds no empty
  // line.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A password file line's first four fields (host, port, database, user); the password is
// not kept. Backslash escapes ':' and '\'.
bool PasswordLineKeys(const std::string& line, std::vector<std::string>* keys, bool* has_password) {
  // "db\:1:5432:*:app:secret" gives keys "db:1", "5432", "*", "app" with has_password true; the
  // fifth colon ends the parse. A backslash at the very end is kept as is, and a carriage return
  // ends the line there.
  keys->assign(1, "");
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\r') break;
    if (c == '\\' && i + 1 < line.size()) {
      c = line[++i];
    } else if (c == ':') {
      if (keys->size() == 4) {
        *has_password = i + 1 < line.size() && line[i + 1] != '\r';
        return true;
      }
      keys->push_back("");
      continue;
    }
    if (keys->size() <= 4) keys->back() += c;
  }
  return false;  // fewer than five fields: the driver skips the line
}

// The inverse of PasswordLineKeys's unescaping: "a:b" becomes "a\:b".
std::string Escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string PasswordFile() {
  if (const char* f = std::getenv("PGPASSFILE"); f && *f) return f;
  const char* home = std::getenv("HOME");
  // Without HOME the path becomes "/.pgpass".
  return std::string(home && *home ? home : "") + "/.pgpass";
}

// A server that asks for a password gives the same answer for a role it does not know, so a
// password hint also names the role.
std::string UnknownRole(const ConnectFacts& f) {
  return " (Or the role " + f.user +
         " does not exist there: the server answers alike. Create it: CREATE ROLE " + f.user + " LOGIN.)";
}

std::string PasswordHint(const ConnectFacts& f, bool refused) {
  // Empty server and port are shown as localhost and 5432, and those are also the values lines are
  // matched against.
  const std::string host = f.server.empty() ? "localhost" : f.server;
  const std::string port = f.port.empty() ? "5432" : f.port;
  const std::string what =
      "host \"" + host + "\", port " + port + ", database " + f.database + ", role " + f.user;
  const std::string line_database =
      f.password_line_database.empty() ? Escaped(f.database) : f.password_line_database;
  const std::string line =
      Escaped(host) + ":" + Escaped(port) + ":" + line_database + ":" + Escaped(f.user) + ":<password>";
  // With PGPASSWORD set the file is not examined: a missing password gives no hint, a refused one
  // names the variable.
  if (const char* env = std::getenv("PGPASSWORD"); env && *env) {
    return refused ? "The server refused the password in the environment variable PGPASSWORD "
                     "for " +
                         what +
                         ". Fix: correct PGPASSWORD, or unset it and keep the "
                         "password in the password file."
                   : "";
  }
  const std::string file = PasswordFile();
  struct stat st {};
  // Any stat failure is treated as a missing file.
  if (::stat(file.c_str(), &st) != 0) {
    return "The server asks a password of the role " + f.user + ", and the password file " + file +
           " does not exist. Fix: write the line " + line + " into " + file + " (chmod 600 " + file +
           "); the host exactly as " + f.server_from + " gives it.";
  }
  if (!S_ISREG(st.st_mode)) {
    return "The password file " + file +
           " is not a regular file, so the driver does not read it. "
           "Fix: make it a plain file holding the line " +
           line + ".";
  }
  // Any group or other permission bit, even execute, draws this hint.
  if (st.st_mode & (S_IRWXG | S_IRWXO)) {
    return "The password file " + file +
           " may be read by other users, so the driver ignores "
           "it. Fix: chmod 600 " +
           file + ".";
  }
  std::string text;
  if (!ReadHead(file, &text)) {
    return "The password file " + file +
           " cannot be read. Fix: make it readable by this user "
           "(chmod 600 " +
           file + ").";
  }
  auto match = [](const std::string& field, const std::string& value) {
    return field == "*" || field == value;
  };
  bool other_host = false;
  std::string other_host_text;
  // Lines are tried in order and the first full match decides, skipping comments and lines of
  // fewer than five fields.
  for (const std::string& l : Lines(text)) {
    if (l.empty() || l[0] == '#') continue;
    std::vector<std::string> k;
    bool has_password = false;
    if (!PasswordLineKeys(l, &k, &has_password)) continue;
    const bool rest = match(k[1], port) && match(k[2], f.database) && match(k[3], f.user);
    if (match(k[0], host) && rest) {
      if (!has_password)
        return "The line of the password file " + file + " for " + what +
               " holds no password. Fix: complete it: " + line + ".";
      if (refused)
        return "The server refused the password that " + file + " holds for " + what +
               ". Fix: correct that line, or the role's password on the server." + UnknownRole(f);
      // A matching line with a password, and no refusal, leaves nothing to hint.
      return "";
    }
    // Remembers the first line that matches all but the host, to point at the host's spelling.
    if (rest && !other_host) {
      other_host = true;
      other_host_text = k[0];
    }
  }
  std::string hint = "The password file " + file + " holds no line for " + what + ".";
  if (other_host)
    hint += " Its line for host \"" + other_host_text +
            "\" does not serve: the host must be written exactly as " + f.server_from + " gives it.";
  return hint + " Fix: add the line " + line + " to " + file + "." + UnknownRole(f);
}

}  // namespace

// Case-insensitive substring test: "PostgreSQL Unicode" counts.
bool IsPostgresDriver(const std::string& driver) { return Has(Lower(driver), "postgres"); }

std::map<std::string, std::string> ReadDataSourceKeys(const std::string& path) {
  std::map<std::string, std::string> keys;
  std::string text;
  if (!ReadHead(path, &text)) return keys;
  // Sections are flattened: headers, comments and lines without '=' are skipped, and emplace keeps
  // the first value of a key across the whole file; an unreadable file gives an empty map.
  for (const std::string& raw : Lines(text)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '[' || line[0] == ';' || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    keys.emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
  }
  return keys;
}

std::string UserDataSourceFile() {
  // An empty ODBCINI counts as unset; then the account's home directory comes first, HOME second,
  // and with neither the path is "/.odbc.ini".
  if (const char* ini = std::getenv("ODBCINI"); ini && *ini) return ini;
  std::string home;
  if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir) home = account->pw_dir;
  else if (const char* h = std::getenv("HOME"); h) home = h;
  return home + "/.odbc.ini";
}

std::optional<std::map<std::string, std::string>> ReadDataSourceSection(const std::string& path,
                                                                        const std::string& name) {
  std::string text;
  if (!ReadHead(path, &text)) return std::nullopt;
  std::optional<std::map<std::string, std::string>> keys;
  bool inside = false;
  for (const std::string& raw : Lines(text)) {
    const std::string line = Trim(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // The first section of the name is the one read.
      inside = !keys && Lower(Trim(line.substr(1, line.size() - 2))) == Lower(name);
      if (inside) keys.emplace();
      continue;
    }
    if (!inside || line.empty() || line[0] == ';' || line[0] == '#') continue;
    const size_t eq = line.find('=');
    // keys holds a map whenever inside is true; within the section the first value of a key is
    // kept.
    if (eq != std::string::npos) keys->emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
  }
  // nullopt when the file cannot be read or has no such section; a section with no keys gives an
  // empty map.
  return keys;
}

ConnectFacts HandheldConnectFacts(const std::string& dsn_path, const std::string& server) {
  // Keys from any section of the file count, since they are flattened.
  const auto keys = ReadDataSourceKeys(dsn_path);
  // Tries the names in order and returns the first found, so "servername" wins over "server".
  auto key = [&keys](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (auto it = keys.find(n); it != keys.end()) return it->second;
    return std::string();
  };
  ConnectFacts f;
  f.driver = key({"driver"});
  const std::string in_file = " in " + dsn_path;
  f.server = server.empty() ? key({"servername", "server"}) : server;
  // A server passed in overrides the file; with both empty the server is still said to come from
  // db_server.
  f.server_from =
      server.empty() && !f.server.empty() ? "Servername=" + in_file : std::string("the setting db_server");
  f.port = key({"port"});
  f.port_from = "Port=" + in_file;
  f.database = key({"database"});
  f.database_from = "Database=" + in_file;
  f.user = key({"username", "uid", "user"});
  f.user_from = "Username=" + in_file;
  // Always filled here, so ConnectFailureHint's empty-server hint applies to these facts.
  f.server_fix = "set db_server=<server address> in " + base::SettingsFilePath() +
                 " (or CORVANE_DB_SERVER=<server address> for one run)";
  return f;
}

std::string ConnectFailureHint(const ConnectFacts& f, const std::string& message) {
  // Checked before the driver type, since a driver that cannot be loaded says nothing of its
  // database.
  if (Has(message, "Can't open lib")) {
    return "The ODBC driver \"" + f.driver +
           "\" is not installed or not listed in odbcinst.ini. "
           "Fix: install odbc-postgresql (PostgreSQL) or libsqliteodbc (SQLite).";
  }
  // Any driver not named PostgreSQL is treated as SQLite and matched on two message phrases only.
  if (!IsPostgresDriver(f.driver)) {
    if (Has(message, "file is not a database"))
      return "The file " + f.database + " (" + f.database_from +
             ") is not an SQLite database. Fix: correct the path, or move the file away and create the "
             "database with: corvane-db create --sqlite " +
             f.database;
    if (Has(message, "connect failed") || Has(message, "unable to open"))
      return "The SQLite database file " + f.database + " cannot be opened (" + f.database_from +
             "). Fix: correct the path (its folder must exist), or create the database with: "
             "corvane-db create --sqlite " +
             f.database;
    return "";
  }
  // Facts without server_fix skip this hint and go on to the message checks.
  if (f.server.empty() && !f.server_fix.empty()) {
    return "The data source uses the PostgreSQL driver, which needs a server, but " + f.server_from +
           " is empty. Fix: " + f.server_fix + ".";
  }
  // The phrases are tested in order and the first match decides.
  if (Has(message, "no password supplied")) return PasswordHint(f, false);
  if (Has(message, "password authentication failed")) return PasswordHint(f, true);
  if (Has(message, "role \"") && Has(message, "does not exist")) {
    return "The role " + f.user + " does not exist on the server " + f.server +
           ". Fix: create it "
           "there (CREATE ROLE " +
           f.user + " LOGIN), or name another role in " + f.user_from + ".";
  }
  if (Has(message, "database \"") && Has(message, "does not exist")) {
    // The suggested command fills the default port 5432 when none is set.
    return "The database " + f.database + " does not exist on the server " + f.server +
           ". Fix: create it with: corvane-db create --server " + f.server + " --port " +
           (f.port.empty() ? std::string("5432") : f.port) + " --user " + f.user + " --dbname " + f.database +
           ", or correct " + f.database_from + ".";
  }
  if (Has(message, "Connection refused") || Has(message, "could not translate host name") ||
      Has(message, "timeout expired") || Has(message, "No route to host")) {
    return "No database server answers at \"" + f.server + "\", port " +
           (f.port.empty() ? std::string("5432") : f.port) + ". Fix: check " + f.server_from + " and " +
           f.port_from +
           ", and that the server listens on that address "
           "(listen_addresses, pg_hba.conf).";
  }
  // A message matching none of the phrases draws no hint.
  return "";
}

}  // namespace corvane::odbc

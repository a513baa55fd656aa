#include "platform/odbc/connection_string.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/odbc/handles.h"

namespace corvane::odbc {
namespace {

constexpr const char* kPrefix = "[Corvane][ODBC client] ";
constexpr const char* kAddressHint =
    " The database server address (setting \"db_server\") may not hold ';', '{', '}', '=' "
    "or control characters. No connection was made.";

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

DriverConnectString Refuse(const std::string& what) {
  DriverConnectString r;
  r.error = std::string(kPrefix) + "Connection string refused: " + what + "." + kAddressHint;
  return r;
}

DriverConnectString RefuseFile(const std::string& config, const std::string& path, const std::string& why) {
  DriverConnectString r;
  r.error = std::string(kPrefix) + "The data source file " + config + " (" + path + ") " + why +
            ". No connection was made.";
  return r;
}

bool HoldsUnsafeCharacter(std::string_view v) {
  for (char c : v)
    if (c == ';' || c == '{' || c == '}' || IsControl(c)) return true;
  return false;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

struct Pair {
  std::string key, value;
};

// The key=value lines of the file's [ODBC] section, in file order; false (why set) when a
// line of it is not such a pair.
bool ReadOdbcSection(const std::string& text, std::vector<Pair>* pairs, bool* has_section, std::string* why) {
  bool in_section = false;
  *has_section = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line = Trim(std::string_view(line).substr(0, line.size() - 1));
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      in_section = Lower(line) == "[odbc]";
      *has_section = *has_section || in_section;
      continue;
    }
    if (!in_section) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      *why = "holds the line \"" + line.substr(0, 40) + "\", which is not of the form key=value";
      return false;
    }
    pairs->push_back(
        {Trim(std::string_view(line).substr(0, eq)), Trim(std::string_view(line).substr(eq + 1))});
  }
  return true;
}

// The installed drivers by name (the entries of odbcinst.ini), each with the library the
// entry names.
std::map<std::string, std::string> InstalledDrivers() {
  std::map<std::string, std::string> drivers;
  Environment env;
  std::vector<DiagnosticRecord> failure;
  if (!env.Allocate(&failure)) return drivers;
  SQLCHAR name[256], attributes[4096];
  SQLSMALLINT name_length = 0, attributes_length = 0;
  for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
    std::memset(attributes, 0, sizeof attributes);
    if (!SQL_SUCCEEDED(SQLDrivers(env.get(), direction, name, sizeof name, &name_length, attributes,
                                  sizeof attributes - 2, &attributes_length)))
      break;
    std::string library;
    // "key=value" texts, each ending in a zero byte, the list in a second one.
    for (const char* a = reinterpret_cast<const char*>(attributes); *a; a += std::strlen(a) + 1) {
      const std::string_view attribute(a);
      if (Lower(attribute.substr(0, 7)) == "driver=") library = std::string(attribute.substr(7));
    }
    drivers[reinterpret_cast<const char*>(name)] = library;
  }
  return drivers;
}

// The SQLite driver opens the file named by Database; other drivers name a database on
// their server.
bool NamesADatabaseFile(const std::string& library) {
  const std::string file = Lower(library.substr(library.find_last_of('/') + 1));
  return file.find("sqlite") != std::string::npos;
}

// Reads and checks the data source file, and makes the driver's connection string of what
// it holds: the driver by its name in the list of installed drivers, never a library path;
// a database file only below the device root; no key that loads a library or that belongs
// to the driver manager.
DriverConnectString MapDataSourceFile(const std::string& config, const std::string& address) {
  const std::string path = base::MapDevicePath(config);
  if (path.empty()) return Refuse("the data source file \"" + config + "\" is not a usable path");
  std::string text;
  if (base::FileResult read = base::ReadFile(path, &text); !read) {
    if (read.error == ENOENT) return RefuseFile(config, path, "does not exist");
    return RefuseFile(config, path, "cannot be read (" + read.message + ")");
  }
  std::vector<Pair> pairs;
  bool has_section = false;
  std::string why;
  if (!ReadOdbcSection(text, &pairs, &has_section, &why)) return RefuseFile(config, path, why);
  if (!has_section) return RefuseFile(config, path, "has no [ODBC] section");

  std::string driver;
  std::map<std::string, std::string> seen;
  for (const Pair& p : pairs) {
    const std::string key = Lower(p.key);
    if (p.key.empty() || HoldsUnsafeCharacter(p.key) || p.key.find('=') != std::string::npos)
      return RefuseFile(config, path, "holds a key that cannot be passed on");
    if (HoldsUnsafeCharacter(p.value))
      return RefuseFile(config, path,
                        "gives " + p.key + " a value with ';', '{', '}' or a control character");
    if (!seen.emplace(key, p.value).second) return RefuseFile(config, path, "gives " + p.key + " twice");
    if (key == "dsn" || key == "filedsn" || key == "savefile")
      return RefuseFile(config, path, "holds the key " + p.key + ", which it may not set");
    if (key == "loadext")
      return RefuseFile(config, path, "holds the key " + p.key + ", which would load a library");
    if (key == "driver") driver = p.value;
  }
  if (driver.empty()) return RefuseFile(config, path, "names no driver (key Driver)");
  const std::map<std::string, std::string> drivers = InstalledDrivers();
  const auto installed = drivers.find(driver);
  if (driver.find('/') != std::string::npos || installed == drivers.end())
    return RefuseFile(config, path,
                      "names the driver \"" + driver +
                          "\", which is no entry of the list of installed drivers (odbcinst.ini); a "
                          "driver is named by its entry there, never by a library path");
  if (NamesADatabaseFile(installed->second)) {
    if (auto database = seen.find("database"); database != seen.end()) {
      // The file is this handheld's alone: below its root, reached through no link that
      // leads elsewhere, and with no second name another root could hold.
      if (const std::string problem = base::OwnFileBelowDeviceRootProblem(database->second); !problem.empty())
        return RefuseFile(config, path, "names a database file that is not this handheld's own: " + problem);
    }
  }

  DriverConnectString r;
  r.ok = true;
  r.data_source_file = path;
  r.server = address;
  r.connection_string = "DRIVER={" + driver + "}";
  const bool opens_file = NamesADatabaseFile(installed->second);
  r.opens_database_file = opens_file;
  for (const Pair& p : pairs) {
    const std::string key = Lower(p.key);
    if (key == "driver" || (key == "servername" && !address.empty()) || (opens_file && key == "nocreat"))
      continue;
    r.connection_string += ";" + p.key + "=" + p.value;
  }
  if (opens_file) r.connection_string += std::string(";") + kNoCreateKey;
  // The driver's server key is Servername (the SQLite driver ignores it). An empty address
  // leaves the server to the file.
  if (!address.empty()) r.connection_string += ";Servername=" + address;
  return r;
}

}  // namespace

std::string DataSourceConnectionString(const std::string& dsn) {
  std::string driver;
  Environment env;
  std::vector<DiagnosticRecord> failure;
  if (env.Allocate(&failure)) {
    SQLCHAR name[256], description[1024];
    SQLSMALLINT name_length = 0, description_length = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
      if (!SQL_SUCCEEDED(SQLDataSources(env.get(), direction, name, sizeof name, &name_length, description,
                                        sizeof description, &description_length)))
        break;
      // unixODBC gives a data source's Driver key as its description: a driver's name or
      // a library path. A user data source comes before a system one of the same name.
      if (Lower(reinterpret_cast<const char*>(name)) == Lower(dsn)) {
        driver = reinterpret_cast<const char*>(description);
        break;
      }
    }
  }
  std::string library = driver;
  if (driver.find('/') == std::string::npos) {
    const std::map<std::string, std::string> drivers = InstalledDrivers();
    const auto installed = drivers.find(driver);
    library = installed == drivers.end() ? std::string() : installed->second;
  }
  std::string connection = "DSN=" + dsn;
  if (!library.empty() && NamesADatabaseFile(library)) connection += std::string(";") + kNoCreateKey;
  return connection;
}

bool CheckServerAddress(std::string_view address, std::string* why) {
  for (char c : address) {
    if (c == ';' || c == '{' || c == '}' || c == '=') {
      if (why) *why = std::string("the server address holds '") + c + "'";
      return false;
    }
    if (IsControl(c)) {
      if (why) *why = "the server address holds a control character";
      return false;
    }
  }
  return true;
}

DriverConnectString MapConnectionString(std::string_view handheld) {
  for (char c : handheld) {
    if (c == '{' || c == '}') return Refuse(std::string("it holds '") + c + "'");
    if (IsControl(c)) return Refuse("it holds a control character");
  }
  // key=value pairs separated by ';'; every part must be a pair.
  std::map<std::string, std::string> values;
  size_t pos = 0;
  while (pos <= handheld.size()) {
    size_t end = handheld.find(';', pos);
    if (end == std::string_view::npos) end = handheld.size();
    std::string_view part = handheld.substr(pos, end - pos);
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) return Refuse("a part is not of the form key=value");
    std::string key = Lower(part.substr(0, eq));
    std::string_view value = part.substr(eq + 1);
    if (value.find('=') != std::string_view::npos)
      return Refuse("the value of " + std::string(part.substr(0, eq)) + " holds '='");
    if (key != "rasorlan" && key != "remotehost" && key != "config")
      return Refuse("key \"" + std::string(part.substr(0, eq)) + "\" is not known");
    if (!values.emplace(key, std::string(value)).second)
      return Refuse("key \"" + std::string(part.substr(0, eq)) + "\" is given twice");
    pos = end + 1;
  }
  if (!values.count("remotehost")) return Refuse("key \"RemoteHost\" is missing");
  if (!values.count("config")) return Refuse("key \"CONFIG\" is missing");

  const std::string& address = values["remotehost"];
  std::string why;
  if (!CheckServerAddress(address, &why)) return Refuse(why);

  return MapDataSourceFile(values["config"], address);
}

std::string HandheldConnectionString(const std::string& server) {
  return "RASOrLAN=RAS;RemoteHost=" + server + ";CONFIG=" + kHandheldDataSourceFile;
}

}  // namespace corvane::odbc

#include "platform/odbc/connection_string.h"

#include <sys/stat.h>

#include <cctype>
#include <map>
#include <vector>

#include "platform/base/paths.h"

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

}  // namespace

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

  const std::string& config = values["config"];
  const std::string path = base::MapDevicePath(config);
  if (path.empty()) return Refuse("the data source file \"" + config + "\" is not a usable path");
  if (path.find(';') != std::string::npos) {
    DriverConnectString r;
    r.error =
        std::string(kPrefix) + "The data source file " + path +
        " cannot be named in a connection string: its path holds ';'. No connection was made.";
    return r;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    DriverConnectString r;
    r.error = std::string(kPrefix) + "The data source file " + config + " (" + path +
              ") does not exist. No connection was made.";
    return r;
  }

  DriverConnectString r;
  r.ok = true;
  r.connection_string = "FILEDSN=" + path;
  // The file DSN names the driver; its server key is Servername (the SQLite driver ignores
  // it). An empty address leaves the server to the DSN file.
  if (!address.empty()) r.connection_string += ";Servername=" + address;
  return r;
}

}  // namespace corvane::odbc

// The handheld's ODBC client driver on Linux: unixODBC with real drivers. The handheld
// connects with its own connection string,
//   "RASOrLAN=RAS;RemoteHost=<server address>;CONFIG=\Corvane\CorvaneDB.dsn",
// which this layer turns into one that unixODBC understands: CONFIG names a data source
// file below the device root, whose [ODBC] section this layer reads and checks and passes
// on key by key; RemoteHost becomes the server key of that file's driver; RASOrLAN (how the
// device reaches the network) has no meaning here and is dropped.
#pragma once

#include <string>
#include <string_view>

namespace corvane::odbc {

struct DriverConnectString {
  bool ok = false;
  std::string connection_string;     // for SQLDriverConnect, when ok
  std::string error;                 // why the string was refused, when not ok
  std::string data_source_file;      // the data source file's Linux path, when ok
  std::string server;                // the server address it was given ("" : the file's)
  bool opens_database_file = false;  // the driver opens a database file (SQLite), when ok
};

// Maps the handheld's connection string. Keys are matched without regard to case, as
// ODBC does. The string is refused (nothing is connected) when a key is unknown, repeated
// or missing, when a value holds '=', '{', '}' or a control character, or when the data
// source file cannot be used; so a server address taken from a setting can never add
// keys of its own. The data source file is refused when its driver is not named by an
// entry of the list of installed drivers (odbcinst.ini) - a library path is never loaded -,
// when a driver that opens a database file (SQLite) is given one whose real location is
// not below the device root, when it holds a key that loads a library (LoadExt) or that
// belongs to the driver manager (DSN, FILEDSN, SAVEFILE), a key twice, or a value with
// ';', '{', '}' or a control character.
//
// A database file (SQLite) is opened only when it exists: the connection string carries
// kNoCreateKey in place of any NoCreat of the file, so a missing file fails the connect
// with the driver's diagnostics instead of being made, empty, by it.
DriverConnectString MapConnectionString(std::string_view handheld);

// The SQLite driver's key that makes a connect to a missing database file fail instead of
// creating the file. Only `corvane-db create` makes a database file, itself.
inline constexpr const char* kNoCreateKey = "NoCreat=1";

// The connection string of a program's connect to the ODBC data source dsn (the desktop's
// alias): "DSN=<dsn>", with kNoCreateKey when the data source's driver opens a database
// file (SQLite). The driver is the one the driver manager lists for dsn (user data
// sources, then system ones); a dsn it does not list gets no key, and its connect fails.
std::string DataSourceConnectionString(const std::string& dsn);

// True when address can stand as a RemoteHost value: no ';', '{', '}', '=' and no
// control character. why receives the reason otherwise.
bool CheckServerAddress(std::string_view address, std::string* why);

// The setting that holds the database server's address.
inline constexpr const char* kServerSetting = "db_server";

// The handheld's data source file, as its connection string names it.
inline constexpr const char* kHandheldDataSourceFile = "\\Corvane\\CorvaneDB.dsn";

// The handheld's connection string for the server address server:
// "RASOrLAN=RAS;RemoteHost=<server>;CONFIG=\Corvane\CorvaneDB.dsn".
std::string HandheldConnectionString(const std::string& server);

}  // namespace corvane::odbc

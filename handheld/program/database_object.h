// The program's database connection object, owned without the ODBC headers: they define
// Win32 names of their own, so units that use the window layer see only this.
#pragma once

#include <memory>

class OdbcConnection;

namespace corvane::handheld {

struct OdbcConnectionDeleter {
  void operator()(OdbcConnection* connection) const;
};
using DatabasePtr = std::unique_ptr<OdbcConnection, OdbcConnectionDeleter>;

// A new object; null when memory cannot be had.
DatabasePtr MakeDatabaseObject();

// The program's database object (State().objects.g_Database) for code that cannot see the
// window layer; null while there is none.
OdbcConnection* ProgramDatabase();

}  // namespace corvane::handheld

#include "handheld/program/database_object.h"

#include <new>

#include "handheld/odbc/odbc_connection.h"

namespace corvane::handheld {
namespace {

DatabaseFactory& Databases() {
  static DatabaseFactory f;
  return f;
}

}  // namespace

void OdbcConnectionDeleter::operator()(OdbcConnection* connection) const { delete connection; }

void SetDatabaseFactory(DatabaseFactory factory) { Databases() = std::move(factory); }

DatabasePtr MakeDatabaseObject() {
  if (Databases()) return Databases()();
  return DatabasePtr(new (std::nothrow) OdbcConnection);
}

}  // namespace corvane::handheld

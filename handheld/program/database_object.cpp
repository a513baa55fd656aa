/*
 * Defines the deleter and factory where OdbcConnection is complete; nothrow new yields a null
 * pointer when allocation fails.
 */
#include "handheld/program/database_object.h"

#include <new>

#include "handheld/odbc/odbc_connection.h"

namespace corvane::handheld {

void OdbcConnectionDeleter::operator()(OdbcConnection* connection) const { delete connection; }

DatabasePtr MakeDatabaseObject() { return DatabasePtr(new (std::nothrow) OdbcConnection); }

}  // namespace corvane::handheld

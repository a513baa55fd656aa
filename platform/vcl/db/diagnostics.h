// The engine's own helper around the ODBC calls (not for users of the engine).
#pragma once

#include <sql.h>

#include <string>

#include "platform/vcl/db/database.h"

namespace corvane::vcl::db_detail {

// The driver's first diagnostic record of handle as an exception to raise (once the
// handle is freed); fallback when the driver left none.
EDBEngineError DriverError(SQLSMALLINT handle_type, SQLHANDLE handle, const std::string& fallback);

}  // namespace corvane::vcl::db_detail

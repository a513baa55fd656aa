// The engine's own helper around the ODBC layer (not for users of the engine).
#pragma once

#include <string>
#include <vector>

#include "platform/odbc/diagnostics.h"
#include "platform/vcl/db/database.h"

namespace corvane::vcl::db_detail {

// The engine's exception for a failure with the driver's records: their error text, the
// first record's SQLSTATE and native code; fallback (HY000) when the driver left none.
EDBEngineError DriverError(const std::vector<odbc::DiagnosticRecord>& records, const std::string& fallback);
// The same for the last failure on handle.
EDBEngineError DriverError(odbc::HandleKind kind, void* handle, const std::string& fallback);

}  // namespace corvane::vcl::db_detail

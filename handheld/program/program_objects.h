// The objects the handheld program keeps for its whole run: the reader driver
// (TGemplusS011CE) and the database connection object (OdbcConnection, database_object.h).
// The shell makes them through replaceable factories; a factory that returns null stands
// for memory that cannot be had.
#pragma once

#include <functional>
#include <memory>

#include "handheld/driver/gemplus_s011ce.h"
#include "handheld/program/database_object.h"

namespace corvane::handheld {

using ReaderFactory = std::function<std::unique_ptr<corvane::driver::TGemplusS011CE>()>;
void SetReaderFactory(ReaderFactory factory);  // empty: a plain new object
std::unique_ptr<corvane::driver::TGemplusS011CE> MakeReaderDriver();

}  // namespace corvane::handheld

// The objects the handheld program keeps for its whole run: the reader driver
// (TGemplusS011CE) and the database connection object (OdbcConnection, database_object.h).
// Each is made with a plain new; null stands for memory that cannot be had.
#pragma once

#include <memory>

#include "handheld/driver/gemplus_s011ce.h"
#include "handheld/program/database_object.h"

namespace corvane::handheld {

std::unique_ptr<corvane::driver::TGemplusS011CE> MakeReaderDriver();

}  // namespace corvane::handheld

// The desktop's own connection, made as the desktop makes it: the data source "CorvaneDB"
// through the database component (session "Default", no login prompt), then its schema
// check and its three list queries. Kept apart from the ODBC headers, whose names clash
// with the window layer's.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/setup/schema_gaps.h"

namespace corvane::db {

struct DesktopConnection {
  bool connected = false;
  std::string error;     // the engine's message when it did not connect or a step failed (UTF-8)
  std::string encoding;  // the refusal of a database that does not store UTF-8; "" accepted
  SchemaGaps gaps;       // what the desktop reads that the database lacks
  std::string schema;    // the schema check's refusal; "" accepted
  std::vector<std::pair<std::string, long>> rows;  // each list's table and its rows
};

DesktopConnection ConnectAsDesktop();

}  // namespace corvane::db

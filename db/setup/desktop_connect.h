// The desktop's own connection, made as the desktop makes it: the data source "CorvaneDB"
// through the database component (session "Default", no login prompt), then what the desktop
// needs of it (its list tables, their columns and the right to read them, no older schema)
// and what it does not need but the handhelds do (UTF-8, a readable schema version), and
// its three list queries. Kept apart from the ODBC headers, whose names clash with the
// window layer's.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/setup/schema_gaps.h"

namespace corvane::db {

struct DesktopConnection {
  bool connected = false;
  std::string error;                // the engine's message when it did not connect or a step failed (UTF-8)
  std::string owner;                // the role that owns the tables (PostgreSQL), for the printed mends
  std::string encoding;             // the encoding's refusal of the handhelds' upload; "" stores UTF-8
  SchemaGaps gaps;                  // what the desktop reads that the database lacks
  std::vector<std::string> grants;  // the SELECT rights on the list tables the role lacks
  std::string older;                // the desktop's refusal of an older schema; "" accepted
  std::string version;              // why the schema version cannot be read; "" it can
  SchemaGaps version_gaps;          // with no readable version: what makes it readable
  std::vector<std::string> version_grant;          // the SELECT on SCHEMAVERSION the role lacks
  std::vector<std::pair<std::string, long>> rows;  // each list's table and its rows
};

DesktopConnection ConnectAsDesktop();

}  // namespace corvane::db

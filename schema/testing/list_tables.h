// What the list benchmarks share: the three list tables filled with many names, and the
// plain SELECT of their rows that a list's loading is measured against.
#pragma once

#include <string>
#include <vector>

#include "schema/testing/test_database.h"

namespace corvane::testing {

// names rows in each of DeviceNames, DeviceManufacturers and DeviceOwners, "<kind> <number>"
// in no order (the lists' queries sort them).
bool FillListTables(const CentralDatabase& db, bool postgres, int names, std::string* error);

// The queries run through the driver on connection, each row's first column read as text
// (as the driver gives it, in parts of 4096 bytes), nothing else; the rows read go to *rows. Returns the
// milliseconds, or < 0 with error. with_connect: the connect is timed too (for a load that
// connects itself); warm: the queries run once untimed first, on the same connection (for
// a load that runs on a connection it has used before).
struct PlainSelectRun {
  bool with_connect = false;
  bool warm = false;
};
double PlainSelect(const std::string& connection, const std::vector<std::string>& queries, PlainSelectRun how,
                   long* rows, std::string* error);

}  // namespace corvane::testing

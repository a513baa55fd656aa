/*
 * Holds the fixed tables-and-rights lists for the upload and list-reading programs, and derives
 * from them the system's table names without duplicates.
 */
#include "schema/central_tables.h"

#include <cstring>

namespace corvane::db {
namespace {

// clang-format off
const std::vector<TableUse> kUpload = {
    {"SCHEMAVERSION",      "SELECT", "the upload reads the schema version"},
    {"UPLOADLOG",          "SELECT", "the upload looks up the lines it has sent"},
    {"INSPECTIONS",        "INSERT", "the upload writes the reports"},
    {"INSPECTIONPICTURES", "INSERT", "the upload writes the photographs"},
    {"UPLOADLOG",          "INSERT", "the upload logs the lines it has sent"},
};
const std::vector<TableUse> kLists = {
    {"SCHEMAVERSION",       "SELECT", "the schema version is read at connect"},
    {"DeviceNames",         "SELECT", "the device names are read"},
    {"DeviceManufacturers", "SELECT", "the manufacturers are read"},
    {"DeviceOwners",        "SELECT", "the owners are read"},
};
// clang-format on

}  // namespace

// Only kUpload gets the upload list; every other program, kDownload and kDesktop included, gets
// the list-reading uses.
const std::vector<TableUse>& TablesUsedBy(Program program) {
  return program == Program::kUpload ? kUpload : kLists;
}

// Built once on the first call. Names are compared case-sensitively, so SCHEMAVERSION and
// UPLOADLOG, which appear more than once, are kept once each. That gives seven tables, in their
// first order of appearance.
const std::vector<const char*>& SystemTables() {
  static const std::vector<const char*> tables = [] {
    std::vector<const char*> all;
    for (const auto* uses : {&kUpload, &kLists})
      for (const TableUse& use : *uses) {
        bool known = false;
        for (const char* t : all) known = known || std::strcmp(t, use.table) == 0;
        if (!known) all.push_back(use.table);
      }
    return all;
  }();
  return tables;
}

}  // namespace corvane::db

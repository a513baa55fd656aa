/*
 * Opens the desktop's data source the way the desktop does and checks, one step after another,
 * what the desktop needs of it, filling one DesktopConnection as it goes. A step that finds a
 * blocking problem returns at once and leaves the later fields empty: a failed connect leaves only
 * error, missing list tables or columns stop before the rights are read, and missing rights stop
 * before the schema version is read. What only the handhelds need (the encoding, and a readable
 * schema version with what would make it readable) is recorded without stopping. Last, the three
 * list tables are counted.
 */
#include "db/setup/desktop_connect.h"

#include "platform/text/cp1252.h"
#include "platform/vcl/db/database.h"
#include "platform/vcl/db/query.h"
#include "schema/schema_version.h"

namespace corvane::db {
namespace {

// The desktop's uses without SCHEMAVERSION, whose absence it tolerates.
std::vector<TableUse> ListUses() {
  std::vector<TableUse> uses;
  for (const TableUse& use : TablesUsedBy(Program::kDesktop))
    if (std::string(use.table) != "SCHEMAVERSION") uses.push_back(use);
  return uses;
}

}  // namespace

DesktopConnection ConnectAsDesktop() {
  DesktopConnection result;
  vcl::TDatabase database;
  database.SetAliasName("CorvaneDB");
  database.SetDatabaseName("CorvaneDB");
  database.SetSessionName("Default");
  database.SetLoginPrompt(false);
  try {
    database.SetConnected(true);
  } catch (const vcl::EDatabaseError& e) {
    result.error = text::ToUtf8(e.Message());
    return result;
  }
  result.connected = database.Connected();
  if (!result.connected) return result;
  void* const handle = database.Handle();
  // The engine name decides which form of the schema script FindSchemaGaps compares the catalog
  // with.
  const bool postgres = DatabaseEngine(handle) == "PostgreSQL";
  result.owner = TableOwner(handle);
  // The driver hands the desktop UTF-8 whatever the database stores: only the upload minds.
  result.encoding = text::ToUtf8(CheckDatabaseEncoding(handle));
  // whole is false, so a database whose version cannot be read is still checked only for the
  // desktop's own list tables, not for every table of the schema.
  result.gaps = FindSchemaGaps(handle, postgres, ListUses(), false);
  // Both an unreadable catalog and a missing table or column stop here; the caller tells them
  // apart by gaps.read.
  if (!result.gaps.read || !result.gaps.empty()) return result;
  std::string error;
  if (!MissingGrants(handle, ListUses(), &result.grants, &error)) {
    result.error = "the rights on the lists cannot be read: " + error;
    return result;
  }
  if (!result.grants.empty()) return result;
  result.older = text::ToUtf8(RefuseOlderSchema(handle, kDesktopNeedsVersion));
  if (!result.older.empty()) return result;
  const SchemaVersion v = ReadSchemaVersion(handle);
  if (!v.known()) {
    result.version = text::ToUtf8(v.error);
    // When even the right on SCHEMAVERSION cannot be read, no grant is proposed, and the schema is
    // searched for the cause instead.
    if (!MissingGrants(handle, {{"SCHEMAVERSION", "SELECT", ""}}, &result.version_grant, &error))
      result.version_grant.clear();
    // With the right present, the cause lies in the schema: the default whole lets the statements
    // add every table the database lacks, its version row included.
    if (result.version_grant.empty())
      result.version_gaps = FindSchemaGaps(handle, postgres, TablesUsedBy(Program::kDesktop));
  }
  for (const char* table : {"DeviceNames", "DeviceManufacturers", "DeviceOwners"}) {
    vcl::TQuery query;
    query.SetDatabaseName("CorvaneDB");
    query.SetSessionName("Default");
    try {
      query.SQL().Add(std::string("SELECT Name FROM ") + table);
      query.Open();
      long rows = 0;
      // The rows are counted by walking the result set to its end, one Next at a time.
      for (query.First(); !query.Eof(); query.Next()) ++rows;
      result.rows.emplace_back(table, rows);
    } catch (const vcl::EDatabaseError& e) {
      result.error = std::string("the table ") + table + " cannot be read: " + text::ToUtf8(e.Message());
      return result;
    }
  }
  return result;
}

}  // namespace corvane::db

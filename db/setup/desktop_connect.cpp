#include "db/setup/desktop_connect.h"

#include "platform/text/cp1252.h"
#include "platform/vcl/db/database.h"
#include "platform/vcl/db/query.h"
#include "schema/schema_version.h"

namespace corvane::db {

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
  result.encoding = text::ToUtf8(CheckDatabaseEncoding(database.Handle()));
  if (!result.encoding.empty()) return result;
  result.gaps = FindSchemaGaps(database.Handle(), DatabaseEngine(database.Handle()) == "PostgreSQL",
                               TablesUsedBy(Program::kDesktop));
  if (!result.gaps.read || !result.gaps.empty()) return result;
  result.schema = text::ToUtf8(CheckSchemaVersion(database.Handle(), kDesktopNeedsVersion));
  if (!result.schema.empty()) return result;
  for (const char* table : {"DeviceNames", "DeviceManufacturers", "DeviceOwners"}) {
    vcl::TQuery query;
    query.SetDatabaseName("CorvaneDB");
    query.SetSessionName("Default");
    try {
      query.SQL().Add(std::string("SELECT Name FROM ") + table);
      query.Open();
      long rows = 0;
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

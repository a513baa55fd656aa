#include "handheld/download/device_lists.h"

#include <cstdio>

#include "db/schema_version.h"
#include "handheld/odbc/odbc_connection.h"
#include "handheld/records/name_crc.h"
#include "handheld/records/record_fields.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace corvane::download {

std::string DeviceListLine(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c == records::kFieldSeparator) c = '/';
    else if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return records::ListFileLine(records::CalculateNameCRC(name), text);
}

ListResult DownloadList(OdbcConnection& db, const DeviceList& list,
                        const std::function<void(const std::string& text)>& status) {
  ListResult result;
  db.CloseStatement();
  status(list.querying_text);
  if (db.ExecDirect(list.query) != 1) {
    result.outcome = ListOutcome::kQueryFailed;
    return result;
  }
  // The lines gather in memory and reach the file only when every row has come: a fetch
  // that fails half-way leaves the old list whole instead of a shortened one.
  std::string contents;
  int row = 1;
  for (;;) {
    const int fetched = db.Fetch();
    if (fetched == 100) break;
    std::string name;
    if (fetched != 0 || db.GetData(1, &name) != 1) {
      result.outcome = ListOutcome::kQueryFailed;
      result.total = row - 1;
      return result;
    }
    char text[4200];
    std::snprintf(text, sizeof text, list.row_format, row, name.c_str());
    status(text);
    ++row;
    contents += DeviceListLine(name);
  }
  result.total = row - 1;
  if (result.total == 0) {
    result.outcome = ListOutcome::kNoRows;
    return result;
  }
  const base::FileResult written =
      base::WriteFileAtomic(base::MapDevicePath(list.list_file), contents);
  if (!written) {
    result.outcome = ListOutcome::kWriteFailed;
    result.write_error = written.message;
    return result;
  }
  result.outcome = ListOutcome::kReplaced;
  return result;
}

bool ConnectDatabase(OdbcConnection& db) { return db.Connect() == 1; }

void CloseDatabase(OdbcConnection& db) {
  db.CloseStatement();
  db.Disconnect();
}

void CloseDatabaseStatement(OdbcConnection& db) { db.CloseStatement(); }

void ShowDatabaseError(OdbcConnection& db) { db.ShowSqlError(); }

std::string CheckDatabaseSchema(OdbcConnection& db) {
  return db::CheckSchemaVersion(db.ConnectionHandle, db::kDownloadNeedsVersion);
}

}  // namespace corvane::download

#include "handheld/download/device_lists.h"

#include <charconv>
#include <cstdio>

#include "handheld/odbc/odbc_connection.h"
#include "handheld/upload/upload_reports.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/odbc/connect_hint.h"
#include "platform/odbc/connection_string.h"
#include "records/name_crc.h"
#include "records/record_fields.h"
#include "schema/schema_version.h"

namespace corvane::download {

namespace {

// A fetched row's text reaches the status window when a screen could show it: the first
// row of a list, then a row whenever this long has passed since the last one shown, and
// the last row. Every row of a list of 100,000 names would be 100,000 texts laid out
// that nobody sees (the screen repaints far less often), at many times the cost of the
// query itself.
constexpr std::uint64_t kRowStatusIntervalMs = 50;

void ShowRow(const DeviceList& list, int row, const std::string& name,
             const std::function<void(const std::string& text)>& status) {
  char text[4200];
  std::snprintf(text, sizeof text, list.row_format, row, name.c_str());
  status(text);
}

}  // namespace

std::string DeviceListLine(std::string_view name) {
  std::string line;
  AppendDeviceListLine(name, &line);
  return line;
}

void AppendDeviceListLine(std::string_view name, std::string* out) {
  // The list-file line (records::ListFileLine: id, "|", text, CR LF) written straight into
  // the list: a list of 100,000 names makes no string of its own for each line.
  char id[8];
  const auto digits = std::to_chars(id, id + sizeof id, records::CalculateNameCRC(name)).ptr;
  out->append(id, digits);
  *out += records::kFieldSeparator;
  const std::size_t text = out->size();
  out->append(name);
  for (std::size_t i = text; i < out->size(); ++i) {
    char& c = (*out)[i];
    if (c == records::kFieldSeparator) c = '/';
    else if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  *out += "\r\n";
}

// A new list file is written through its temporary file in blocks of about this size:
// a list of 100,000 names never stands whole in memory.
constexpr std::size_t kWriteBlock = 64 * 1024;

ListResult DownloadList(OdbcConnection& db, const DeviceList& list,
                        const std::function<void(const std::string& text)>& status) {
  ListResult result;
  db.CloseStatement();
  status(list.querying_text);
  if (db.ExecDirect(list.query) != 1) {
    result.outcome = ListOutcome::kQueryFailed;
    result.busy = upload::IsLockTimeout(db.SqlState, db.NativeError, db.ErrorMessage);
    return result;
  }
  // The lines go to a temporary file made at the first row, which replaces the list file
  // only when every row has come: a fetch that fails half-way leaves the old list whole
  // instead of a shortened one. A file step that fails stops the writing, not the fetch.
  const std::string path = base::MapDevicePath(list.list_file);
  base::TempFile temp;
  base::FileResult written;
  std::string block;
  block.reserve(kWriteBlock + 4200);  // and one more line of the longest name
  auto write_block = [&]() {
    if (written && !block.empty()) {
      written = base::WriteTempFile(&temp, block, path);
      if (!written) base::DiscardTempFile(&temp);
    }
    block.clear();
  };
  std::string name;  // after the loop: the last name's
  std::string read;
  int row = 1;
  int shown_row = 0;
  std::uint64_t shown_at = 0;
  for (;;) {
    const int fetched = db.Fetch();
    if (fetched == 100) break;
    // A name's head of at most 4 bytes per character as the driver gives it (UTF-8) holds
    // its first 4095 characters whole; the rest is never read.
    bool null = false;
    if (fetched != 0 || db.GetData(1, &read, &null, 4 * kMaxNameCharacters) != 1) {
      base::DiscardTempFile(&temp);
      result.outcome = ListOutcome::kQueryFailed;
      result.busy = upload::IsLockTimeout(db.SqlState, db.NativeError, db.ErrorMessage);
      result.total = row - 1;
      return result;
    }
    if (null) {
      ++result.nulls;
      continue;
    }
    name.swap(read);
    if (name.size() > kMaxNameCharacters) name.resize(kMaxNameCharacters);
    const std::uint64_t now = base::NowMs();
    if (row == 1 || now - shown_at >= kRowStatusIntervalMs) {
      ShowRow(list, row, name, status);
      shown_row = row;
      shown_at = now;
    }
    if (row == 1) {
      written = base::MakeParentDirs(path);
      if (written) written = base::CreateTempFile(path, &temp);
    }
    ++row;
    if (written) {
      AppendDeviceListLine(name, &block);
      if (block.size() >= kWriteBlock) write_block();
    }
  }
  result.total = row - 1;
  if (result.total > 0 && shown_row != result.total) ShowRow(list, result.total, name, status);
  if (result.total == 0) {
    result.outcome = ListOutcome::kNoRows;
    return result;
  }
  write_block();
  if (written) written = base::CommitTempFile(&temp, path);
  if (!written) {
    result.outcome = ListOutcome::kWriteFailed;
    result.write_error = written.message;
    return result;
  }
  result.outcome = ListOutcome::kReplaced;
  return result;
}

std::string DownloadFailureFix(const OdbcConnection& db, const DeviceList& list) {
  const std::string table = list.table;
  const std::string& message = db.ErrorMessage;
  const auto has = [&message](const char* words) { return message.find(words) != std::string::npos; };
  // PostgreSQL names the state; SQLite says HY000 for everything, with its own words.
  if (db.SqlState == "42P01" || has("no such table"))
    return "The Table " + table +
           " Does Not Exist In The Central Database. Fix: Run corvane-db check, Which Prints The "
           "Statement That Creates It.";
  if (db.SqlState == "42501" || has("permission denied for table") || has("permission denied for relation")) {
    const auto keys = odbc::ReadDataSourceKeys(base::MapDevicePath(odbc::kHandheldDataSourceFile));
    std::string role = "<role>";
    for (const char* key : {"username", "uid", "user"})
      if (const auto user = keys.find(key); user != keys.end() && !user->second.empty()) {
        role = user->second;
        break;
      }
    return "The Database Role Lacks A Right: SELECT ON " + table + " Is Not Granted. Fix: GRANT SELECT ON " +
           table + " TO " + role + ";";
  }
  return "";
}

bool ConnectDatabase(OdbcConnection& db) { return db.Connect() == 1; }

void CloseDatabase(OdbcConnection& db) {
  db.CloseStatement();
  db.Disconnect();
}

void ShowDatabaseError(OdbcConnection& db) { db.ShowSqlError(); }

std::string CheckDatabaseSchema(OdbcConnection& db) {
  return db::RefuseOlderSchema(db.ConnectionHandle, db::kDownloadNeedsVersion);
}

}  // namespace corvane::download

#include "handheld/upload/upload_reports.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "db/schema_version.h"
#include "handheld/odbc/odbc_connection.h"
#include "handheld/records/record_fields.h"
#include "handheld/upload/upload_statements.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/text/cp1252.h"

namespace corvane::upload {
namespace {

constexpr const char* kUploadQueue = "\\Corvane\\TagDatabase.csv";
constexpr const wchar_t* kUploadError =
    L"There Was An Error Uploading Data To The Server.\r\n\r\nPlease Try Again.";

// The queue's lines, each with its end-of-line characters as read.
std::vector<std::string> SplitLines(const std::string& data) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    const size_t nl = data.find('\n', start);
    const size_t end = nl == std::string::npos ? data.size() : nl + 1;
    lines.push_back(data.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::wstring Wide(const std::string& text) { return text::ToWide(text); }

void QueueNotUpdated(const UploadUi& ui, const std::string& why) {
  ui.message(L"The Upload Queue Could Not Be Updated: " + Wide(why) +
                 L"\r\n\r\nReports Already Uploaded Will Be Sent Again.",
             L"Error...");
}

}  // namespace

void LogSqlError(const std::string& statement) {
  const std::string path = base::MapDevicePath(kSqlErrorLog);
  if (!path.empty()) base::AppendFile(path, statement + "\r\n");  // a failed log is skipped
}

void RunUpload(OdbcConnection* given, const UploadUi& ui) {
  std::unique_ptr<OdbcConnection> own;
  if (!given) own = std::make_unique<OdbcConnection>();
  OdbcConnection& db = given ? *given : *own;

  ui.status('C', "Connecting To Database...");
  if (!db.Connect()) {
    ui.status('D', "");
    db.ShowSqlError();
    return;
  }
  // A database older than the upload needs is refused before a line is sent.
  if (const std::string old = db::CheckSchemaVersion(db.ConnectionHandle, db::kUploadNeedsVersion);
      !old.empty()) {
    ui.status('D', "");
    ui.message(Wide(old), L"Error...");
    db.Disconnect();
    return;
  }

  int report_number = 1;
  const std::string queue_path = base::MapDevicePath(kUploadQueue);
  std::string data;
  const base::FileResult read = base::ReadFile(queue_path, &data);
  if (!read) {
    ui.status('D', "");
    if (read.error == ENOENT) {
      ui.error_sound();
      ui.message(L"There Are No Reports To Process At This Time.", L"Attention...");
    } else {
      ui.message(L"The Upload Queue Could Not Be Read: " + Wide(read.message), L"Error...");
    }
    db.Disconnect();
    return;
  }

  bool upload_failed = false;
  bool other_lines_kept = false;
  std::string unsent;  // the lines that stay in the queue, as read
  for (const std::string& raw : SplitLines(data)) {
    if (upload_failed) {
      unsent += raw;
      continue;
    }
    // A blank line (spaces and control characters only) carries nothing.
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
      continue;
    const std::string_view line = records::CutAtControl(raw);
    const LineInserts inserts = BuildLineInserts(line);
    if (inserts.main.empty()) {
      // Not a record line (only an outside edit makes one): kept for whoever made it, and
      // logged; the other lines still go.
      LogSqlError(raw.substr(0, raw.find_last_not_of("\r\n") + 1));
      unsent += raw;
      other_lines_kept = true;
      continue;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Inserting Report Number: %d", report_number);
    ui.status('U', text);
    ++report_number;

    if (!db.ExecWithParameters(inserts.main.sql, inserts.main.parameters)) {
      LogSqlError(inserts.main.shown);
      db.LastStatement = inserts.main.shown;
      ui.status('D', "");
      db.ShowSqlError();
      db.CloseStatement();
      db.Disconnect();
      ui.status('C', "");
      upload_failed = true;
      unsent += raw;
      continue;
    }
    if (!inserts.picture.empty()) {
      const int sent =
          db.ExecWithBlob(inserts.picture_file, inserts.picture.sql, inserts.picture.parameters);
      if (sent == 0) {  // the database refused it; a file failure has shown its own box
        db.LastStatement = inserts.picture.shown;
        ui.status('D', "");
        db.ShowSqlError();
        ui.status('C', "");
      }
    }
    db.CloseStatement();
  }

  if (upload_failed || other_lines_kept) {
    ui.status('D', "");
    if (!upload_failed) {
      db.CloseStatement();
      db.Disconnect();
    }
    // The queue is replaced in one step: a failed rewrite leaves it whole.
    const base::FileResult written = base::WriteFileAtomic(queue_path, unsent);
    if (!written) QueueNotUpdated(ui, written.message);
    ui.message(kUploadError, L"Error...");
    return;
  }

  std::string not_deleted;
  if (std::remove(queue_path.c_str()) != 0 && errno != ENOENT)
    not_deleted = queue_path + ": " + std::strerror(errno);
  db.CloseStatement();
  db.Disconnect();
  ui.wait(250);
  ui.status('D', "");
  if (!not_deleted.empty()) QueueNotUpdated(ui, not_deleted);
  ui.message(L"All Data Has Been Processed:\n\nTotal Reports Uploaded: " +
                 std::to_wstring(report_number - 1),
             L"Upload Successful...");
}

}  // namespace corvane::upload

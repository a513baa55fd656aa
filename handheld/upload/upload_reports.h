// Upload of the queued inspections to the central database: every line of the upload queue
// "\Corvane\TagDatabase.csv" becomes one insert (and an inspection's photograph a second
// one). Lines that did not go in stay in the queue, so the next upload resumes there.
//
// This header sees neither the window layer nor the ODBC headers (they define names of
// their own); the window side hands the upload its status window and message boxes.
#pragma once

#include <functional>
#include <string>

class OdbcConnection;

namespace corvane::upload {

inline constexpr const char* kSqlErrorLog = "\\Corvane\\SQLErrors.txt";

// What the upload shows. status takes the status window's modes 'C' (create with text),
// 'U' (new text) and 'D' (destroy); message shows a box with OK; error_sound plays the
// error sound; wait lets ms pass.
struct UploadUi {
  std::function<void(char mode, const std::string& text)> status;
  std::function<void(const std::wstring& text, const std::wstring& caption)> message;
  std::function<void()> error_sound;
  std::function<void(unsigned ms)> wait;
};

// Appends statement and CR LF to the SQL error log; a log that cannot be written is skipped.
void LogSqlError(const std::string& statement);

// Runs the upload after the user confirmed it. db may be null: a connection object of its
// own is used then. The SQL error boxes come from db's ShowSqlError.
void RunUpload(OdbcConnection* db, const UploadUi& ui);

}  // namespace corvane::upload

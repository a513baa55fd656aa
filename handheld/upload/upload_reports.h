// Upload of the queued inspections to the central database: every line of the upload queue
// "\Corvane\TagDatabase.csv" becomes one insert (and an inspection's photograph a second
// one), committed in one transaction with the line's key in UPLOADLOG, so that no line goes
// in twice (upload_queue.h). Lines go in batches, one transaction each. A line the database
// (or this side of the connection) refuses for its data, and a line no upload can read (cut
// off, a control character inside, a field more or less), is set aside in
// "\Corvane\UploadRejects.csv" with its reason; a failure that a retry can cure (a lock, the
// connection, a right) keeps that line and those after it in the queue, so the next upload
// resumes there.
//
// This header sees neither the window layer nor the ODBC headers (they define names of
// their own); the window side hands the upload its status window and message boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class OdbcConnection;

namespace corvane::upload {

inline constexpr const char* kSqlErrorLog = "\\Corvane\\SQLErrors.txt";
inline constexpr const char* kUploadRejects = "\\Corvane\\UploadRejects.csv";
// A batch ends after this many lines or once it has taken this long: a commit costs a sync
// of the database's disk, and a crash repeats nothing, whatever the batch.
inline constexpr std::size_t kUploadBatchLines = 10000;
inline constexpr unsigned kUploadBatchMs = 1000;

// What the upload shows. status takes the status window's modes 'C' (create with text),
// 'U' (new text) and 'D' (destroy); message shows a box with OK; error_sound plays the
// error sound; wait lets ms pass.
struct UploadUi {
  std::function<void(char mode, const std::string& text)> status;
  std::function<void(const std::wstring& text, const std::wstring& caption)> message;
  std::function<void()> error_sound;
  std::function<void(unsigned ms)> wait;
};

// True when a failure's SQL state and message (a driver's first diagnostic record) say that
// the connection to the server went while the upload ran: class 08, the server's shutdown
// (57P01, 57P02), or any of the texts the PostgreSQL and SQLite drivers give for it, some of
// them about the statement they could not send (letter case aside).
bool IsLostConnection(const std::string& sql_state, const std::string& message);

// True when a failure says that a lock another session held was waited for as long as the
// connection's bound allows (OdbcConnection): PostgreSQL's lock time-out (55P03), SQLite's
// busy or locked result (native error 5 or 6), or their texts. The database is busy; a later
// try may pass.
bool IsLockTimeout(const std::string& sql_state, std::int32_t native_error, const std::string& message);

// Appends statement and CR LF to the SQL error log; a log that cannot be written is skipped.
void LogSqlError(const std::string& statement);

// Who uploads: the handheld's role letter and number, which only the keys of earlier uploads
// hold (upload_queue.h); and how many lines commit together (batch_ms 0: no time limit).
struct UploadOptions {
  char role = 0;
  long number = 0;
  std::size_t batch_lines = kUploadBatchLines;
  unsigned batch_ms = kUploadBatchMs;
};

// Runs the upload after the user confirmed it. db may be null: a connection object of its
// own is used then. The SQL error boxes come from db's ShowSqlError. db is disconnected on
// every way out.
void RunUpload(OdbcConnection* db, const UploadUi& ui, const UploadOptions& options = {});

}  // namespace corvane::upload

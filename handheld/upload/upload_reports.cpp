#include "handheld/upload/upload_reports.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <set>

#include "handheld/odbc/odbc_connection.h"
#include "handheld/queues/record_lines.h"
#include "handheld/upload/upload_queue.h"
#include "handheld/upload/upload_statements.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/odbc/connect_hint.h"
#include "platform/text/cp1252.h"
#include "schema/schema_version.h"

namespace corvane::upload {
namespace {

constexpr const char* kUploadQueue = "\\Corvane\\TagDatabase.csv";
constexpr const char* kUploadLock = "\\Corvane\\TagDatabase.lock";
constexpr const wchar_t* kUploadError =
    L"There Was An Error Uploading Data To The Server.\r\n\r\nPlease Try Again.";

std::wstring Wide(const std::string& text) { return text::ToWide(text); }

// The connection is closed on every way out of the upload.
struct DisconnectAtExit {
  OdbcConnection& db;
  ~DisconnectAtExit() { db.Disconnect(); }
};

// What a failed statement left: its diagnostics and the statement with its values.
struct Failure {
  std::string state, message, statement;
  std::int32_t native = 0;
  // The connection object refused the value itself (a Tag ID that is no number) before the
  // driver saw the statement: its own diagnostics carry this mark.
  bool client() const { return message.starts_with("[Corvane][ODBC client]"); }
};

// SQLite's result codes for a constraint (a CHECK, NOT NULL, a trigger's RAISE) and a value
// of the wrong type: its driver gives them as the native error of the general state HY000
// (S1000 under ODBC 2).
constexpr std::int32_t kSqliteConstraint = 19;
constexpr std::int32_t kSqliteMismatch = 20;

// A refusal of the line's data: SQL state classes 22 (data exception) and 23 (integrity
// constraint violation), and SQLite's constraint and type mismatch. No retry makes the
// database take the line. Every other failure (the connection, a lock, the server's state, a
// table missing) may pass, so the line waits in the queue.
bool IsDataError(const Failure& f) {
  if (f.state.starts_with("22") || f.state.starts_with("23")) return true;
  return (f.state == "HY000" || f.state == "S1000") &&
         (f.native == kSqliteConstraint || f.native == kSqliteMismatch);
}

bool IsLostConnection(const Failure& f) { return upload::IsLostConnection(f.state, f.message); }
bool IsLockTimeout(const Failure& f) { return upload::IsLockTimeout(f.state, f.native, f.message); }

constexpr const wchar_t* kBusyText =
    L"The Database Is Busy: Another Session Held A Lock For Longer Than The Upload Waits. The "
    L"Reports Not Yet Uploaded Stay In The Upload Queue.\r\n\r\nPlease Try Again.";

// "GRANT INSERT ON UPLOADLOG TO corvane" for a statement refused for want of a right (SQL
// state 42501); "" for any other failure. The right is the statement's verb, the table the
// one the server names, the role the data source file's.
std::string MissingGrant(const Failure& f) {
  if (f.state != "42501") return "";
  std::string table;
  for (const char* words : {"permission denied for table ", "permission denied for relation "}) {
    const size_t at = f.message.find(words);
    if (at == std::string::npos) continue;
    for (size_t i = at + std::strlen(words); i < f.message.size(); ++i) {
      const char c = f.message[i];
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') break;
      table += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  std::string verb;
  for (char c : f.statement.substr(0, f.statement.find(' ')))
    verb += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (table.empty() || (verb != "INSERT" && verb != "SELECT")) return "";
  const auto keys = odbc::ReadDataSourceKeys(base::MapDevicePath("\\Corvane\\CorvaneDB.dsn"));
  const auto user = keys.find("username");
  return "GRANT " + verb + " ON " + table + " TO " +
         (user == keys.end() || user->second.empty() ? std::string("<role>") : user->second);
}

// The words of the upload's failure box for what stopped it.
std::wstring UploadErrorText(const Failure& f) {
  if (const std::string grant = MissingGrant(f); !grant.empty())
    return L"There Was An Error Uploading Data To The Server.\r\n\r\nThe Database Role Lacks A Right: " +
           text::ToWide(grant.substr(6, grant.find(" TO ") - 6)) + L" Is Not Granted. Fix: " +
           text::ToWide(grant) + L";\r\n\r\nThe Reports Stay In The Upload Queue.";
  if (IsLockTimeout(f))
    return std::wstring(L"There Was An Error Uploading Data To The Server.\r\n\r\n") + kBusyText;
  if (IsLostConnection(f))
    return L"There Was An Error Uploading Data To The Server.\r\n\r\nThe Connection To The Server Was Lost. "
           L"The Reports Not Yet Uploaded Stay In The Upload Queue.\r\n\r\nPlease Try Again.";
  return kUploadError;
}

// A text made fit for one field of a line of the rejects file.
std::string OneField(std::string text) {
  for (char& c : text) {
    if (c == '|') c = '/';
    else if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

constexpr const char* kPictureFolder = "\\Corvane\\";
// Keys in one statement on UPLOADLOG: drivers and servers bound the markers of a statement.
constexpr size_t kKeysPerStatement = 500;

// The names in the pictures' folder; none when it cannot be listed.
std::optional<std::set<std::string>> FolderNames(const std::string& device_folder) {
  DIR* dir = ::opendir(base::MapDevicePath(device_folder).c_str());
  if (!dir) return std::nullopt;
  std::set<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.insert(entry->d_name);
  ::closedir(dir);
  return names;
}

// Calendar time of the upload, UTC, for UPLOADLOG.
std::string UploadTime() {
  const std::time_t now = static_cast<std::time_t>(base::WallClockMs() / 1000);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

class Upload {
 public:
  Upload(OdbcConnection& db, const UploadUi& ui, const UploadOptions& options)
      : db_(db), ui_(ui), options_(options) {}

  void Run();

 private:
  enum class Fate { kPending, kUploaded, kRejected };
  enum class Step { kCheck, kBegin, kMain, kPicture, kLog, kCommit };
  struct LineState {
    Fate fate = Fate::kPending;
    bool shown = false;       // its "Inserting Report Number" has been shown
    bool no_picture = false;  // its picture is not sent (file or database failure)
    bool inserted = false;    // its rows went in by this upload (kUploaded)
    std::string key, sender_key;
    Failure refusal;  // why it was set aside (kRejected): the database's or the client's
                      // diagnostics, or why the line cannot be read (state "-")
  };
  struct BatchResult {
    bool ok = true;
    size_t end = 0;  // position in records_ after the batch's last line
    Step step = Step::kCheck;
    size_t at = 0;  // position in records_ of the line that failed
    Failure failure;
  };

  Failure Capture(const std::string& statement) const {
    return {db_.SqlState, db_.ErrorMessage, statement, db_.NativeError};
  }
  void Show(LineState& s);
  bool MayHavePicture(const LineInserts& inserts) const;
  BatchResult SendBatch(size_t begin, size_t limit);
  void SendAll();
  void PictureRefused(const Failure& failure);
  void ShowFailure(const Failure& failure);
  bool WriteRejects(std::string* error);
  void Finish();

  OdbcConnection& db_;
  const UploadUi& ui_;
  UploadOptions options_;
  std::string queue_path_;
  std::vector<QueueLine> lines_;
  std::vector<LineState> state_;  // one per line
  std::vector<size_t> records_;   // indices of the record lines, in queue order
  // The names in the pictures' folder, listed once: most lines have no picture, and a
  // thousand failed opens cost more than the listing.
  std::optional<std::set<std::string>> picture_names_;
  base::FileLock queue_lock_;
  int report_number_ = 1;
  bool stopped_ = false;
  Failure stop_failure_;
};

void Upload::Show(LineState& s) {
  if (s.shown) return;
  s.shown = true;
  char text[64];
  std::snprintf(text, sizeof text, "Inserting Report Number: %d", report_number_++);
  ui_.status('U', text);
}

bool Upload::MayHavePicture(const LineInserts& inserts) const {
  const std::string& file = inserts.picture_file;
  if (!picture_names_ || !file.starts_with(kPictureFolder)) return true;
  const std::string name = file.substr(std::char_traits<char>::length(kPictureFolder));
  // A name that is not one plain file name is left to the open to judge.
  if (name.find_first_of("\\/") != std::string::npos || name == "." || name == "..") return true;
  return picture_names_->count(name) != 0;
}

// Lines from records_[begin] on, at most to records_[limit], in one transaction with their
// keys; the batch ends early once it has taken batch_ms. A line whose key is in UPLOADLOG
// already counts as uploaded and sends nothing.
Upload::BatchResult Upload::SendBatch(size_t begin, size_t limit) {
  BatchResult result;
  result.end = limit;
  auto fail = [&](Step step, size_t at, const std::string& statement) {
    result.ok = false;
    result.step = step;
    result.at = at;
    result.failure = Capture(statement);
    return result;
  };

  // The keys already there are looked up a bounded number at a time, as the lines come.
  std::set<std::string> in_log;
  size_t checked = begin;
  std::string check_statement;
  auto check = [&](size_t from) {
    std::vector<std::string> keys;
    for (checked = from; checked < limit && keys.size() + 2 <= kKeysPerStatement; ++checked) {
      const LineState& s = state_[records_[checked]];
      if (s.fate != Fate::kPending) continue;
      keys.push_back(s.key);
      keys.push_back(s.sender_key);
    }
    if (keys.empty()) return true;
    const Insert query = UploadLogQuery(keys);
    check_statement = query.Shown();
    if (!db_.ExecWithParameters(query.sql, query.parameters)) return false;
    for (int fetched; (fetched = db_.Fetch()) != SQL_NO_DATA;) {
      std::string key;
      if (fetched != 0 || !db_.GetData(1, &key)) return false;
      in_log.insert(key);
    }
    db_.CloseStatement();
    return true;
  };

  if (!db_.BeginTransaction()) return fail(Step::kBegin, begin, "BEGIN");
  const std::uint64_t started = base::NowMs();
  std::vector<size_t> sent;
  // A line whose key an earlier line of the batch carries (a queue line copied with its
  // stamp) is that same line: it goes in with it, once.
  std::set<std::string> batch_keys;
  std::vector<size_t> copies;
  for (size_t p = begin; p < limit; ++p) {
    if (p > begin && options_.batch_ms > 0 && base::NowMs() - started >= options_.batch_ms) {
      result.end = p;
      break;
    }
    if (p == checked && !check(p)) return fail(Step::kCheck, begin, check_statement);
    LineState& s = state_[records_[p]];
    if (s.fate != Fate::kPending) continue;
    Show(s);
    if (in_log.count(s.key) || in_log.count(s.sender_key)) {
      s.fate = Fate::kUploaded;  // committed by an upload that did not get to rewrite the queue
      continue;
    }
    if (!batch_keys.insert(s.key).second) {
      copies.push_back(p);
      continue;
    }
    // Built as the line goes: the statements of ten thousand lines need not wait in memory.
    const LineInserts inserts = BuildLineInserts(lines_[records_[p]].Record());
    const Insert& main = inserts.main;
    if (!db_.ExecWithParameters(main.sql, main.parameters)) return fail(Step::kMain, p, main.Shown());
    const Insert& picture = inserts.picture;
    if (!picture.empty() && !s.no_picture && MayHavePicture(inserts)) {
      const int done = db_.ExecWithBlob(inserts.picture_file, picture.sql, picture.parameters,
                                        "Tag ID: " + picture.parameters.front().text);
      if (done == 0) return fail(Step::kPicture, p, picture.Shown());
      if (done < 0) s.no_picture = true;  // the file failed; its box has been shown
    }
    sent.push_back(p);
  }
  for (size_t from = 0; from < sent.size(); from += kKeysPerStatement) {
    std::vector<std::string> sent_keys;
    for (size_t k = from; k < sent.size() && k < from + kKeysPerStatement; ++k)
      sent_keys.push_back(state_[records_[sent[k]]].key);
    const Insert log = UploadLogInsert(sent_keys, UploadTime());
    if (!db_.ExecWithParameters(log.sql, log.parameters)) return fail(Step::kLog, begin, log.Shown());
  }
  db_.CloseStatement();
  if (!db_.CommitTransaction()) return fail(Step::kCommit, begin, "COMMIT");
  for (const auto* done : {&sent, &copies})
    for (size_t p : *done) state_[records_[p]].fate = Fate::kUploaded;
  for (size_t p : sent) state_[records_[p]].inserted = true;
  return result;
}

// The record lines batch by batch. A failed batch is rolled back and what its failure taught
// is applied: a line refused for its data is left out (set aside), a picture refused for its
// data is left out (its line goes), and a failure a retry may cure, of a line's insert or of
// its picture's, ends the upload at that line. The lines
// before the failed one then go in as a batch of their own, so each line is sent again at
// most once for each failure, and each failure settles one line or ends the upload.
void Upload::SendAll() {
  const size_t batch = std::max<size_t>(options_.batch_lines, 1);
  size_t next = 0, stop = records_.size(), until = stop;
  while (next < stop) {
    const BatchResult r = SendBatch(next, std::min({next + batch, stop, until}));
    until = stop;
    if (r.ok) {
      next = r.end;
      continue;
    }
    if (db_.InTransaction()) db_.RollbackTransaction();
    LineState& s = state_[records_[r.at]];
    if (r.step == Step::kMain && IsDataError(r.failure)) {
      LogSqlError(r.failure.statement);
      s.fate = Fate::kRejected;
      s.refusal = r.failure;
      until = r.at + 1;
    } else if (r.step == Step::kPicture && IsDataError(r.failure)) {
      s.no_picture = true;
      PictureRefused(r.failure);
      until = r.at + 1;
    } else {
      // A picture that failed for any other cause (a right, a table, a lock, the connection)
      // fails its line as a failed inspection insert does: the line stays queued with it.
      if (!stopped_) stop_failure_ = r.failure;
      stopped_ = true;
      const bool line_failed = r.step == Step::kMain || r.step == Step::kPicture;
      stop = std::min(stop, line_failed ? r.at : next);
    }
  }
}

void Upload::PictureRefused(const Failure& failure) {
  ui_.status('D', "");
  ShowFailure(failure);
  ui_.status('C', "");
}

void Upload::ShowFailure(const Failure& failure) {
  db_.SqlState = failure.state;
  db_.NativeError = failure.native;
  db_.ErrorMessage = IsLostConnection(failure) && failure.message.find("connection") == std::string::npos
                         ? "The connection to the server was lost (" + failure.message + ")."
                         : failure.message;
  db_.LastStatement = failure.statement;
  db_.ShowSqlError();
}

// Appends the lines set aside, each with its reason (the SQL state and message of the
// refusal, or "-" and why the line cannot be read), to the rejects file. A line that cannot
// be read goes there with its bytes as they were, up to its line end. A line leaves the
// queue only once the file holds it.
bool Upload::WriteRejects(std::string* error) {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const LineState& s = state_[i];
    if (s.fate != Fate::kRejected) continue;
    const QueueLine& line = lines_[i];
    std::string_view bytes = line.raw;
    if (line.kind == LineKind::kNotRecord) {
      if (bytes.ends_with('\n')) bytes.remove_suffix(1);
      while (bytes.ends_with('\r')) bytes.remove_suffix(1);
    } else {
      bytes = line.text;
    }
    text.append(bytes);
    text += "|" + OneField(s.refusal.state) + "|" + OneField(s.refusal.message) + "\r\n";
  }
  if (text.empty()) return true;
  const std::string path = base::MapDevicePath(kUploadRejects);
  const base::FileResult written = base::AppendFile(path, text);
  if (written) return true;
  *error = written.message;
  for (LineState& s : state_)
    if (s.fate == Fate::kRejected) s.fate = Fate::kPending;
  return false;
}

void Upload::Run() {
  ui_.status('C', "Connecting To Database...");
  if (!db_.Connect()) {
    ui_.status('D', "");
    db_.ShowSqlError();
    return;
  }
  // A database older than the upload needs is refused before a line is sent.
  if (const std::string old = db::CheckSchemaVersion(db_.ConnectionHandle, db::kUploadNeedsVersion);
      !old.empty()) {
    ui_.status('D', "");
    // The check's reads wait for a lock as long as the inserts would.
    ui_.message(upload::IsLockTimeout("", 0, old)
                    ? std::wstring(L"There Was An Error Uploading Data To The Server.\r\n\r\n") + kBusyText +
                          L"\r\n\r\n" + Wide(old)
                    : Wide(old),
                L"Error...");
    return;
  }

  queue_path_ = base::MapDevicePath(kUploadQueue);
  // One upload at a time on a device root, from reading the queue to its last rewrite: two
  // at once would each stamp the lines their own way and send every line twice.
  if (const base::FileResult locked =
          base::TakeFileLock(base::MapDevicePath(kUploadLock), false, &queue_lock_);
      !locked) {
    ui_.status('D', "");
    if (locked.error == EWOULDBLOCK) {
      ui_.message(
          L"An Upload Is Already Running On This Device.\r\n\r\nNothing Was Changed. Wait Until It "
          L"Has Ended, Then Upload Again.",
          L"Attention...");
    } else if (locked.error == ENOENT) {  // no \Corvane\ folder, so no queue
      ui_.error_sound();
      ui_.message(L"There Are No Reports To Process At This Time.", L"Attention...");
    } else {
      ui_.message(
          L"The Upload Queue Could Not Be Locked: " + Wide(locked.message) + L"\r\n\r\nNothing Was Uploaded.",
          L"Error...");
    }
    return;
  }
  std::string data;
  const base::FileResult read = base::ReadFile(queue_path_, &data);
  if (!read) {
    ui_.status('D', "");
    if (read.error == ENOENT) {
      ui_.error_sound();
      ui_.message(L"There Are No Reports To Process At This Time.", L"Attention...");
    } else {
      ui_.message(L"The Upload Queue Could Not Be Read: " + Wide(read.message), L"Error...");
    }
    return;
  }

  // Every record line gets its stamp, and the queue holds the stamps, before anything is sent.
  lines_ = ParseQueue(data);
  bool stamped = false;
  for (QueueLine& line : lines_) {
    if (line.IsRecord() && line.stamp.empty()) {
      StampLine(line);
      stamped = true;
    }
  }
  if (stamped) {
    const base::FileResult written = base::WriteFileAtomic(queue_path_, QueueText(lines_));
    if (!written) {
      ui_.status('D', "");
      ui_.message(L"The Upload Queue Could Not Be Updated: " + Wide(written.message) +
                      L"\r\n\r\nNothing Was Uploaded.",
                  L"Error...");
      return;
    }
  }
  state_.resize(lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::kNotRecord) {
      // No upload can ever read it: it is set aside with its bytes, once.
      state_[i].fate = Fate::kRejected;
      state_[i].refusal.state = "-";
      state_[i].refusal.message = lines_[i].why;
    }
    if (!lines_[i].IsRecord()) continue;
    records_.push_back(i);
    state_[i].key = LineKey(lines_[i]);
    state_[i].sender_key = SenderLineKey(lines_[i], options_.role, options_.number);
  }

  picture_names_ = FolderNames(kPictureFolder);
  SendAll();
  if (stopped_) {
    LogSqlError(stop_failure_.statement);
    ui_.status('D', "");
    ShowFailure(stop_failure_);
    db_.CloseStatement();
    db_.Disconnect();
    ui_.status('C', "");
  }
  Finish();
}

// Rewrites the queue without the lines that went in or were set aside, and tells the
// inspector how it went.
void Upload::Finish() {
  std::string rejects_error;
  const bool rejects_written = WriteRejects(&rejects_error);
  std::vector<QueueLine> kept;
  // Rows this upload put in (a line found in UPLOADLOG, or a copy of a stamped line, adds
  // none), and the lines set aside by who refused them.
  int uploaded = 0, pictures_not_sent = 0, by_server = 0, by_client = 0, unreadable = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const QueueLine& line = lines_[i];
    const LineState& s = state_[i];
    if (line.kind == LineKind::kBlank) continue;
    switch (s.fate) {
      case Fate::kUploaded:
        if (!s.inserted) break;
        ++uploaded;
        if (s.no_picture) ++pictures_not_sent;
        break;
      case Fate::kRejected:
        if (line.kind == LineKind::kNotRecord) ++unreadable;
        else if (s.refusal.client()) ++by_client;
        else ++by_server;
        break;
      case Fate::kPending: kept.push_back(line); break;
    }
  }
  const int rejected = by_server + by_client + unreadable;
  std::string after = QueueText(kept);
  std::string not_updated;
  // The queue is rewritten only while it holds what this upload read; lines appended since
  // (a message box of the upload lets timers run) stay after the kept ones.
  std::string now;
  const base::FileResult reread = base::ReadFile(queue_path_, &now);
  size_t read_length = 0;  // of the queue as this upload left it before sending
  bool unchanged = static_cast<bool>(reread);
  for (size_t i = 0; unchanged && i < lines_.size(); ++i) {
    unchanged = now.compare(read_length, lines_[i].raw.size(), lines_[i].raw) == 0;
    read_length += lines_[i].raw.size();
  }
  // A line appended since behind a cut-off last line starts with the writer's end of that
  // line; the cut-off line set aside, that end would be a line of its own.
  if (unchanged && !lines_.empty() && !lines_.back().raw.ends_with('\n') &&
      state_.back().fate == Fate::kRejected &&
      now.compare(read_length, queues::kCutOffMark.size(), queues::kCutOffMark) == 0)
    read_length += queues::kCutOffMark.size();
  if (!reread) {
    not_updated = reread.message;
  } else if (!unchanged) {
    not_updated = queue_path_ + ": it was changed during the upload";
  } else if (after.append(now, read_length); after.empty()) {
    if (std::remove(queue_path_.c_str()) != 0 && errno != ENOENT)
      not_updated = queue_path_ + ": " + std::strerror(errno);
  } else if (after != now) {
    // The queue is replaced in one step: a failed rewrite leaves it whole.
    const base::FileResult written = base::WriteFileAtomic(queue_path_, after);
    if (!written) not_updated = written.message;
  }
  queue_lock_.Release();  // the queue is as this upload leaves it

  if (!stopped_) {
    db_.CloseStatement();
    db_.Disconnect();
    ui_.wait(250);
  }
  ui_.status('D', "");
  if (!not_updated.empty())
    ui_.message(L"The Upload Queue Could Not Be Updated: " + Wide(not_updated) +
                    L"\r\n\r\nThe Reports Uploaded Stay In It; The Next Upload Does Not Send Them Again.",
                L"Error...");
  if (!rejects_written)
    ui_.message(L"The File \\Corvane\\UploadRejects.csv Could Not Be Written: " + Wide(rejects_error) +
                    L"\r\n\r\nThe Lines To Be Set Aside Stay In The Upload Queue.",
                L"Error...");
  if (rejected > 0 && rejects_written) {
    std::wstring text = L"Reports Set Aside: " + std::to_wstring(rejected) + L"\r\n";
    if (by_server > 0) text += L"\r\nRefused By The Server For Their Data: " + std::to_wstring(by_server);
    if (by_client > 0)
      text += L"\r\nRefused By This Device For Their Data (A Value Not Fit For Its Column): " +
              std::to_wstring(by_client);
    if (unreadable > 0)
      text +=
          L"\r\nLines That Can Never Be Uploaded (Cut Off, A Control Character Inside, Or A Field "
          L"More Or Less): " +
          std::to_wstring(unreadable);
    text += L"\r\n\r\nThey Are In \\Corvane\\UploadRejects.csv, Each With Its Reason.";
    ui_.message(text, L"Attention...");
  }
  if (stopped_) {
    ui_.message(UploadErrorText(stop_failure_), L"Error...");
  } else {
    std::wstring text =
        L"All Data Has Been Processed:\n\nTotal Reports Uploaded: " + std::to_wstring(uploaded);
    if (pictures_not_sent > 0) text += L"\nPhotographs Not Sent: " + std::to_wstring(pictures_not_sent);
    ui_.message(text, L"Upload Successful...");
  }
}

}  // namespace

bool IsLostConnection(const std::string& sql_state, const std::string& message) {
  if (sql_state.starts_with("08") || sql_state == "57P01" || sql_state == "57P02") return true;
  std::string lower;
  for (char c : message) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // psqlODBC's own words first, then libpq's, the server's, and the SQLite driver's.
  for (const char* words :
       {"the connection has been lost", "unable due to the connection lost", "communication error",
        "communication down", "could not receive the response", "savepoint failed",
        "server closed the connection", "no connection to the server", "could not send data to server",
        "could not receive data from server", "connection to server was lost",
        "lost synchronization with server", "terminating connection", "not connected"})
    if (lower.find(words) != std::string::npos) return true;
  return false;
}

bool IsLockTimeout(const std::string& sql_state, std::int32_t native_error, const std::string& message) {
  // PostgreSQL's lock_not_available (lock_timeout ran out).
  if (sql_state == "55P03") return true;
  // SQLite's busy and locked result codes (its busy time-out ran out).
  if ((sql_state == "HY000" || sql_state == "S1000") && (native_error == 5 || native_error == 6)) return true;
  std::string lower;
  for (char c : message) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* words :
       {"canceling statement due to lock timeout", "database is locked", "database table is locked"})
    if (lower.find(words) != std::string::npos) return true;
  return false;
}

void LogSqlError(const std::string& statement) {
  const std::string path = base::MapDevicePath(kSqlErrorLog);
  if (!path.empty()) base::AppendFile(path, statement + "\r\n");  // a failed log is skipped
}

void RunUpload(OdbcConnection* given, const UploadUi& ui, const UploadOptions& options) {
  std::unique_ptr<OdbcConnection> own;
  if (!given) own = std::make_unique<OdbcConnection>();
  OdbcConnection& db = given ? *given : *own;
  DisconnectAtExit disconnect{db};
  Upload(db, ui, options).Run();
}

}  // namespace corvane::upload

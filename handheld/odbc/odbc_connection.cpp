#include "handheld/odbc/odbc_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "handheld/odbc/message_sink.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/odbc/connect_hint.h"
#include "platform/odbc/connection_string.h"
#include "platform/odbc/diagnostics.h"
#include "platform/odbc/statement.h"
#include "platform/text/cp1252.h"

using corvane::handheld::ShowMessageBox;
using corvane::text::FromUtf8;
using corvane::text::ToUtf8;
using corvane::text::ToWide;

namespace {

constexpr size_t kMessageBytes = 512;
constexpr size_t kKeptStatements = 8;
constexpr const wchar_t* kPictureCaption = L"Picture File Error...";

// Adds hint (what to fix: the setting db_server, the password file, ...) to the driver's
// message of a failed connect. The hint stays whole within the message's bytes; the
// driver's text is cut if need be.
void AddConnectHint(const std::string& hint, std::string* message) {
  if (hint.empty()) return;
  message->erase(message->find_last_not_of(" \t\r\n") + 1);
  const size_t room = kMessageBytes - 1;
  const std::string tail = "\n\n" + hint;
  *message = (tail.size() >= room ? "" : message->substr(0, room - tail.size())) + tail;
  message->resize(std::min(message->size(), room));
}

// The connection string with ";Timeout=<ms>" in place of any Timeout key of its own when
// the driver opens a database file (SQLite's): that driver's own busy handler waits as long as
// this key says (100 s unless set). Any other driver's string is returned as it is.
std::string WithSqliteBusyBound(const corvane::odbc::DriverConnectString& mapped) {
  const std::string& connection_string = mapped.connection_string;
  if (!mapped.opens_database_file) return connection_string;
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  // The string's values hold no ';' (the mapping refuses them).
  std::string bounded;
  for (size_t start = 0; start <= connection_string.size();) {
    size_t end = connection_string.find(';', start);
    if (end == std::string::npos) end = connection_string.size();
    const std::string part = connection_string.substr(start, end - start);
    if (!part.empty() && lower(part.substr(0, part.find('='))) != "timeout")
      bounded += (bounded.empty() ? "" : ";") + part;
    start = end + 1;
  }
  return bounded + ";Timeout=" + std::to_string(OdbcConnection::kLockWaitMs);
}

// The connection string of the setting db_server as it stands now.
std::string FormConnectionString() {
  return corvane::odbc::HandheldConnectionString(
      corvane::base::GetSetting(corvane::odbc::kServerSetting, ""));
}

}  // namespace

OdbcConnection::OdbcConnection() { ConnectionString = formed_ = FormConnectionString(); }

OdbcConnection::~OdbcConnection() { Disconnect(); }

void OdbcConnection::SetDiagnostics(const char* state, const std::string& message) {
  SqlState = state;
  NativeError = 0;
  ErrorMessage = message.substr(0, kMessageBytes - 1);
  LastNativeError = NativeError;
}

void OdbcConnection::StoreDiagnostics(corvane::odbc::HandleKind kind, SQLHANDLE handle) {
  corvane::odbc::DiagnosticRecord first;
  if (!corvane::odbc::FirstDiagnostic(kind, handle, &first)) {
    // A failure without a record still replaces what an earlier failure left.
    SetDiagnostics("HY000", "[Corvane][ODBC client] The driver reported a failure without diagnostics.");
    return;
  }
  SqlState = first.sql_state;
  NativeError = first.native_error;
  ErrorMessage = first.message.substr(0, kMessageBytes - 1);
  LastNativeError = NativeError;
}

void OdbcConnection::StoreDiagnostics(const std::vector<corvane::odbc::DiagnosticRecord>& records) {
  if (records.empty()) {
    SetDiagnostics("HY000", "[Corvane][ODBC client] The driver reported a failure without diagnostics.");
    return;
  }
  SqlState = records.front().sql_state;
  NativeError = records.front().native_error;
  ErrorMessage = FromUtf8(records.front().message).substr(0, kMessageBytes - 1);
  LastNativeError = NativeError;
}

int OdbcConnection::Connect() {
  LastNativeError = 0;
  Disconnect();  // a second connect first frees what the first one holds
  // A setting changed since the start counts from this connect on.
  if (ConnectionString == formed_) ConnectionString = formed_ = FormConnectionString();

  const auto mapped = corvane::odbc::MapConnectionString(ConnectionString);
  if (!mapped.ok) {
    SetDiagnostics("08001", mapped.error);
    return 0;
  }
  const corvane::odbc::ConnectFacts facts =
      corvane::odbc::HandheldConnectFacts(mapped.data_source_file, mapped.server);
  corvane::odbc::ConnectFailure failure;
  // A database file that is no database fails here, not at the first statement.
  if (!connection_.Connect(WithSqliteBusyBound(mapped), &failure, &facts) ||
      !connection_.CheckDatabase(&failure, &facts)) {
    StoreDiagnostics(failure.records);
    AddConnectHint(failure.hint, &ErrorMessage);
    return 0;
  }
  EnvironmentHandle = connection_.environment();
  ConnectionHandle = connection_.get();
  if (!BoundLockWait()) {
    Disconnect();
    return 0;
  }
  return 1;
}

// Every statement on this connection waits at most kLockWaitMs for a lock another session
// holds, then fails (PostgreSQL: SQL state 55P03; SQLite: "database is locked"), so that no
// upload or download waits without end behind another session. The SQLite driver keeps a
// busy handler of its own, which only its data-source key Timeout sets (WithSqliteBusyBound);
// PostgreSQL takes the session's lock_timeout.
int OdbcConnection::BoundLockWait() {
  char dbms[64] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(ConnectionHandle, SQL_DBMS_NAME, dbms, sizeof dbms, &length))) return 1;
  if (std::string(dbms) != "PostgreSQL") return 1;
  const std::string statement = "SET lock_timeout = " + std::to_string(kLockWaitMs);
  const std::string last = LastStatement;
  const int done = ExecDirect(statement);
  LastStatement = last;  // the error box shows the statement of the caller
  if (done) FreeStatement();
  return done;
}

void OdbcConnection::FreeStatement() {
  if (!StatementHandle) return;
  // A kept statement stays prepared: only its cursor is closed.
  auto kept = std::find_if(kept_.begin(), kept_.end(),
                           [this](const Prepared& p) { return p.handle.get() == StatementHandle; });
  if (kept != kept_.end()) kept->handle.Close();
  else statement_.Free();
  StatementHandle = SQL_NULL_HSTMT;
}

bool OdbcConnection::IsKept(SQLHSTMT handle) const {
  return std::any_of(kept_.begin(), kept_.end(),
                     [handle](const Prepared& p) { return p.handle.get() == handle; });
}

void OdbcConnection::Forget(SQLHSTMT handle) {
  if (StatementHandle == handle) StatementHandle = SQL_NULL_HSTMT;
  auto it = std::find_if(kept_.begin(), kept_.end(),
                         [handle](const Prepared& p) { return p.handle.get() == handle; });
  if (it != kept_.end()) kept_.erase(it);  // which frees it
}

void OdbcConnection::FreeKept() {
  while (!kept_.empty()) Forget(kept_.back().handle.get());
}

void OdbcConnection::Disconnect() {
  FreeStatement();
  FreeKept();
  // A driver refuses to disconnect inside a transaction: what it holds is dropped.
  if (in_transaction_ && connection_.get()) SQLEndTran(SQL_HANDLE_DBC, connection_.get(), SQL_ROLLBACK);
  in_transaction_ = false;
  connection_.Disconnect();
  EnvironmentHandle = SQL_NULL_HENV;
  ConnectionHandle = SQL_NULL_HDBC;
}

int OdbcConnection::ExecDirect(const std::string& statement) {
  LastNativeError = 0;
  if (!connection_.connected()) {
    SetDiagnostics("08003", "[Corvane][ODBC client] Not connected to the database.");
    return 0;
  }
  LastStatement = statement;
  FreeStatement();
  std::vector<corvane::odbc::DiagnosticRecord> failure;
  if (!statement_.Allocate(connection_.get(), &failure)) {
    StoreDiagnostics(failure);
    return 0;
  }
  StatementHandle = statement_.get();
  const SQLRETURN r = corvane::odbc::ExecDirect(StatementHandle, ToUtf8(statement));
  // With info (a notice) is success; so is "no rows affected" of an update or delete.
  if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) return 1;
  StoreDiagnostics(corvane::odbc::HandleKind::kStatement, StatementHandle);
  FreeStatement();
  return 0;
}

void OdbcConnection::ReleasePicture() {
  PictureBuffer.clear();
  PictureBuffer.shrink_to_fit();
}

// Reads the parameter file whole into PictureBuffer: 1 read, 0 failed (message shown),
// -1 the file does not exist.
void OdbcConnection::PictureError(const wchar_t* text, const wchar_t* reason) {
  // The failure replaces the diagnostics as any other failure does; the box tells the user,
  // after its own words, what the caller's note and the reason add.
  std::string narrow;
  for (const wchar_t* p = text; *p; ++p) narrow += static_cast<char>(*p);
  SetDiagnostics("HY000", "[Corvane][ODBC client] " + narrow);
  std::wstring shown = text;
  if (!picture_note_.empty()) shown += L"\r\n\r\n" + ToWide(picture_note_);
  if (reason) shown += std::wstring(L"\r\n\r\n") + reason;
  ShowMessageBox(shown, kPictureCaption, corvane::handheld::kMessageBoxOk);
}

int OdbcConnection::ReadParameterFile(const std::string& device_path) {
  const std::string path = corvane::base::MapDevicePath(device_path);
  // A regular file only, never through a symbolic link (its target may be any file of the
  // system) and never waiting on a pipe.
  const int fd =
      path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (!path.empty() && (errno == ENOENT || errno == ENOTDIR)) return -1;
    PictureError(L"Picture File Open Error!",
                 errno == ELOOP ? L"The File Is A Symbolic Link, Which Is Never Followed." : nullptr);
    return 0;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    PictureError(L"Picture File Open Error!", L"It Is Not A Regular File.");
    return 0;
  }
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    PictureError(L"Picture File Open Error!");
    return 0;
  }
  if (::fseeko(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    PictureError(L"Picture File Seek Error!");
    return 0;
  }
  const off_t size = ::ftello(f);
  if (size <= 0) {
    std::fclose(f);
    PictureError(size == 0 ? L"Picture File Size Error!" : L"Picture File Seek Error!");
    return 0;
  }
  PictureSize = static_cast<SQLLEN>(size);
  if (::fseeko(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    PictureError(L"Picture File Seek Error!");
    return 0;
  }
  try {
    PictureBuffer.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    ReleasePicture();
    PictureError(L"Could Not Malloc Enought Memory For File!");
    return 0;
  }
  if (std::fread(PictureBuffer.data(), 1, PictureBuffer.size(), f) != PictureBuffer.size()) {
    ReleasePicture();
    std::fclose(f);
    PictureError(L"Did Not Read The Correct Number Of Bytes From File!");
    return 0;
  }
  std::fclose(f);
  return 1;
}

int OdbcConnection::ExecWithBlob(const std::string& file_path, const std::string& statement) {
  return ExecWithBlob(file_path, statement, {}) == 1 ? 1 : 0;
}

int OdbcConnection::ExecWithBlob(const std::string& file_path, const std::string& statement,
                                 const std::vector<OdbcParameter>& parameters, const std::string& note) {
  LastNativeError = 0;
  if (!connection_.connected()) {
    SetDiagnostics("08003", "[Corvane][ODBC client] Not connected to the database.");
    return 0;
  }
  picture_note_ = note;
  const int read = ReadParameterFile(file_path);
  picture_note_.clear();
  if (read < 0) return 1;    // nothing to send
  if (read == 0) return -1;  // the file's failure, its box shown
  const int result = PrepareBindExecute(statement, parameters, true);
  ReleasePicture();
  return result;
}

int OdbcConnection::ExecWithParameters(const std::string& statement,
                                       const std::vector<OdbcParameter>& parameters) {
  LastNativeError = 0;
  if (!connection_.connected()) {
    SetDiagnostics("08003", "[Corvane][ODBC client] Not connected to the database.");
    return 0;
  }
  return PrepareBindExecute(statement, parameters, false);
}

namespace {

// Decimal text with an optional sign, within 64 bits.
bool ParseNumber(const std::string& text, SQLBIGINT* value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  errno = 0;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0') return false;
  *value = v;
  return true;
}

}  // namespace

int OdbcConnection::PrepareBindExecute(const std::string& statement,
                                       const std::vector<OdbcParameter>& parameters, bool with_picture) {
  LastStatement = statement;
  // The bound values live here until the execution.
  corvane::odbc::Parameters bound;
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].number) {
      SQLBIGINT number = 0;
      if (!ParseNumber(parameters[i].text, &number)) {
        SetDiagnostics("22018", "[Corvane][ODBC client] Parameter " + std::to_string(i + 1) +
                                    " is not a number: " + parameters[i].text);
        return 0;
      }
      bound.AddInteger(number);
    } else {
      bound.AddText(ToUtf8(parameters[i].text));
    }
  }
  if (with_picture) bound.AddBytes(PictureBuffer.data(), static_cast<size_t>(PictureSize));
  FreeStatement();
  SQLRETURN r = SQL_SUCCESS;
  auto kept =
      std::find_if(kept_.begin(), kept_.end(), [&](const Prepared& p) { return p.statement == statement; });
  if (kept != kept_.end()) {
    StatementHandle = kept->handle.get();
    std::rotate(kept, kept + 1, kept_.end());  // the last used goes to the back
    // The same text has the same markers: binding them all again replaces every binding.
  } else {
    std::vector<corvane::odbc::DiagnosticRecord> failure;
    if (!statement_.Allocate(connection_.get(), &failure)) {
      StoreDiagnostics(failure);
      return 0;
    }
    StatementHandle = statement_.get();
    r = corvane::odbc::Prepare(StatementHandle, ToUtf8(statement));
    if (SQL_SUCCEEDED(r)) {
      if (kept_.size() == kKeptStatements) Forget(kept_.front().handle.get());
      kept_.push_back({statement, std::move(statement_)});
    }
  }
  if (SQL_SUCCEEDED(r)) r = bound.Bind(StatementHandle);
  if (SQL_SUCCEEDED(r)) r = corvane::odbc::Execute(StatementHandle);
  if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) return 1;
  StoreDiagnostics(corvane::odbc::HandleKind::kStatement, StatementHandle);
  // A statement that failed is not kept: it is prepared anew next time.
  if (IsKept(StatementHandle)) Forget(StatementHandle);
  FreeStatement();
  return 0;
}

int OdbcConnection::BeginTransaction() {
  LastNativeError = 0;
  if (!connection_.connected()) {
    SetDiagnostics("08003", "[Corvane][ODBC client] Not connected to the database.");
    return 0;
  }
  if (in_transaction_) {
    SetDiagnostics("25000", "[Corvane][ODBC client] A transaction is already open.");
    return 0;
  }
  if (!SQL_SUCCEEDED(SQLSetConnectAttr(ConnectionHandle, SQL_ATTR_AUTOCOMMIT,
                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
    StoreDiagnostics(corvane::odbc::HandleKind::kConnection, ConnectionHandle);
    return 0;
  }
  in_transaction_ = true;
  return 1;
}

int OdbcConnection::EndTransaction(SQLSMALLINT completion) {
  LastNativeError = 0;
  if (!connection_.connected() || !in_transaction_) {
    SetDiagnostics("25000", "[Corvane][ODBC client] No transaction is open.");
    return 0;
  }
  FreeStatement();
  int result = 1;
  if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, ConnectionHandle, completion))) {
    StoreDiagnostics(corvane::odbc::HandleKind::kConnection, ConnectionHandle);
    result = 0;
    // Turning autocommit on commits what is open: a failed commit is rolled back first.
    if (completion == SQL_COMMIT) SQLEndTran(SQL_HANDLE_DBC, ConnectionHandle, SQL_ROLLBACK);
  }
  if (!SQL_SUCCEEDED(SQLSetConnectAttr(ConnectionHandle, SQL_ATTR_AUTOCOMMIT,
                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0))) {
    // Autocommit is still off: what follows stays in a transaction that Disconnect drops.
    if (result == 1) StoreDiagnostics(corvane::odbc::HandleKind::kConnection, ConnectionHandle);
    return 0;
  }
  in_transaction_ = false;
  return result;
}

int OdbcConnection::CommitTransaction() { return EndTransaction(SQL_COMMIT); }

int OdbcConnection::RollbackTransaction() { return EndTransaction(SQL_ROLLBACK); }

void OdbcConnection::CloseStatement() {
  LastNativeError = 0;
  FreeStatement();
}

int OdbcConnection::Fetch() {
  LastNativeError = 0;
  if (!StatementHandle) return SQL_NO_DATA;
  const SQLRETURN r = corvane::odbc::Fetch(StatementHandle);
  if (SQL_SUCCEEDED(r)) return 0;
  if (r == SQL_NO_DATA) return SQL_NO_DATA;
  StoreDiagnostics(corvane::odbc::HandleKind::kStatement, StatementHandle);
  return r;
}

int OdbcConnection::GetData(int column, std::string* text, bool* is_null, size_t max_bytes) {
  LastNativeError = 0;
  text->clear();
  if (is_null) *is_null = false;
  if (!StatementHandle) {
    SetDiagnostics("HY010", "[Corvane][ODBC client] No statement is open.");
    return 0;
  }
  // The text keeps its room for a caller that reads row after row.
  bool null = false;
  if (!SQL_SUCCEEDED(corvane::odbc::ReadText(StatementHandle, column, corvane::odbc::TextForm::kWindows1252,
                                             text, &null, max_bytes))) {
    StoreDiagnostics(corvane::odbc::HandleKind::kStatement, StatementHandle);
    return 0;
  }
  if (is_null) *is_null = null;
  return 1;
}

void OdbcConnection::ShowSqlError() {
  ErrorText = L"SQLState: " + ToWide(SqlState) + L"\n\nNativeError: " + std::to_wstring(NativeError) +
              L"\n\nErrorMsg: " + ToWide(ErrorMessage) + L"\n\nSQL Str: " + ToWide(LastStatement);
  ShowMessageBox(ErrorText, L"SQL Error...", corvane::handheld::kMessageBoxOk);
}

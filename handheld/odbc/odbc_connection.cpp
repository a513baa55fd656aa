#include "handheld/odbc/odbc_connection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "handheld/odbc/message_sink.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/odbc/connect_hint.h"
#include "platform/odbc/connection_string.h"
#include "platform/text/cp1252.h"

using corvane::handheld::ShowMessageBox;
using corvane::text::FromUtf8;
using corvane::text::ToUtf8;
using corvane::text::ToWide;

namespace {

constexpr size_t kMessageBytes = 512;
constexpr size_t kKeptStatements = 8;
constexpr const wchar_t* kPictureCaption = L"Picture File Error...";

SQLCHAR* Sql(std::string& s) { return reinterpret_cast<SQLCHAR*>(s.data()); }

// Adds what to fix (the setting db_server, the password file, ...) to the driver's message
// of a failed connect through the data source file path with the server address given. The
// hint stays whole within the message's bytes; the driver's text is cut if need be.
void AddConnectHint(const std::string& path, const std::string& server, std::string* message) {
  const std::string hint =
      corvane::odbc::ConnectFailureHint(corvane::odbc::HandheldConnectFacts(path, server), *message);
  if (hint.empty()) return;
  message->erase(message->find_last_not_of(" \t\r\n") + 1);
  const size_t room = kMessageBytes - 1;
  const std::string tail = "\n\n" + hint;
  *message = (tail.size() >= room ? "" : message->substr(0, room - tail.size())) + tail;
  message->resize(std::min(message->size(), room));
}

// The connection string of the setting db_server as it stands now.
std::string FormConnectionString() {
  return "RASOrLAN=RAS;RemoteHost=" + corvane::base::GetSetting(corvane::odbc::kServerSetting, "") +
         ";CONFIG=\\Corvane\\CorvaneDB.dsn";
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

void OdbcConnection::StoreDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[kMessageBytes] = {};
  SQLSMALLINT length = 0;
  SQLRETURN r = SQL_ERROR;
  if (handle) r = SQLGetDiagRec(handle_type, handle, 1, state, &native, message, sizeof message, &length);
  if (!SQL_SUCCEEDED(r)) {
    // A failure without a record still replaces what an earlier failure left.
    SetDiagnostics("HY000", "[Corvane][ODBC client] The driver reported a failure without diagnostics.");
    return;
  }
  SqlState = FromUtf8(reinterpret_cast<const char*>(state));
  NativeError = native;
  ErrorMessage = FromUtf8(reinterpret_cast<const char*>(message)).substr(0, kMessageBytes - 1);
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
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &EnvironmentHandle))) {
    EnvironmentHandle = SQL_NULL_HENV;
    SetDiagnostics("HY001", "[Corvane][ODBC client] Could not allocate an environment handle.");
    return 0;
  }
  if (!SQL_SUCCEEDED(SQLSetEnvAttr(EnvironmentHandle, SQL_ATTR_ODBC_VERSION,
                                   reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
    StoreDiagnostics(SQL_HANDLE_ENV, EnvironmentHandle);
    Disconnect();
    return 0;
  }
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, EnvironmentHandle, &ConnectionHandle))) {
    ConnectionHandle = SQL_NULL_HDBC;
    StoreDiagnostics(SQL_HANDLE_ENV, EnvironmentHandle);
    Disconnect();
    return 0;
  }
  // No output buffer: the completed string (it can hold a password) is not wanted, and the
  // driver manager writes past a short buffer when it completes a file DSN.
  std::string in = mapped.connection_string;
  const SQLRETURN r =
      SQLDriverConnect(ConnectionHandle, nullptr, Sql(in), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(r)) {
    StoreDiagnostics(SQL_HANDLE_DBC, ConnectionHandle);
    AddConnectHint(mapped.data_source_file, mapped.server, &ErrorMessage);
    Disconnect();
    return 0;
  }
  connected_ = true;
  return 1;
}

void OdbcConnection::FreeStatement() {
  if (StatementHandle) {
    // Close first: the PostgreSQL driver otherwise keeps the result of a prepared
    // statement that failed when its handle is freed. A kept statement stays prepared.
    SQLFreeStmt(StatementHandle, SQL_CLOSE);
    if (!IsKept(StatementHandle)) SQLFreeHandle(SQL_HANDLE_STMT, StatementHandle);
    StatementHandle = SQL_NULL_HSTMT;
  }
}

bool OdbcConnection::IsKept(SQLHSTMT handle) const {
  for (const Prepared& p : kept_)
    if (p.handle == handle) return true;
  return false;
}

void OdbcConnection::Forget(SQLHSTMT handle) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->handle == handle) {
      kept_.erase(it);
      break;
    }
  }
  if (StatementHandle == handle) StatementHandle = SQL_NULL_HSTMT;
  SQLFreeStmt(handle, SQL_CLOSE);
  SQLFreeHandle(SQL_HANDLE_STMT, handle);
}

void OdbcConnection::FreeKept() {
  while (!kept_.empty()) Forget(kept_.back().handle);
}

void OdbcConnection::Disconnect() {
  FreeStatement();
  FreeKept();
  if (ConnectionHandle) {
    // A driver refuses to disconnect inside a transaction: what it holds is dropped.
    if (in_transaction_) SQLEndTran(SQL_HANDLE_DBC, ConnectionHandle, SQL_ROLLBACK);
    in_transaction_ = false;
    if (connected_) SQLDisconnect(ConnectionHandle);
    SQLFreeHandle(SQL_HANDLE_DBC, ConnectionHandle);
    ConnectionHandle = SQL_NULL_HDBC;
  }
  connected_ = false;
  if (EnvironmentHandle) {
    SQLFreeHandle(SQL_HANDLE_ENV, EnvironmentHandle);
    EnvironmentHandle = SQL_NULL_HENV;
  }
}

int OdbcConnection::ExecDirect(const std::string& statement) {
  LastNativeError = 0;
  if (!connected_) {
    SetDiagnostics("08003", "[Corvane][ODBC client] Not connected to the database.");
    return 0;
  }
  LastStatement = statement;
  FreeStatement();
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, ConnectionHandle, &StatementHandle))) {
    StatementHandle = SQL_NULL_HSTMT;
    StoreDiagnostics(SQL_HANDLE_DBC, ConnectionHandle);
    return 0;
  }
  std::string text = ToUtf8(statement);
  const SQLRETURN r = SQLExecDirect(StatementHandle, Sql(text), SQL_NTS);
  // With info (a notice) is success; so is "no rows affected" of an update or delete.
  if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) return 1;
  StoreDiagnostics(SQL_HANDLE_STMT, StatementHandle);
  FreeStatement();
  return 0;
}

void OdbcConnection::ReleasePicture() {
  PictureBuffer.clear();
  PictureBuffer.shrink_to_fit();
}

// Reads the parameter file whole into PictureBuffer: 1 read, 0 failed (message shown),
// -1 the file does not exist.
void OdbcConnection::PictureError(const wchar_t* text) {
  // The failure replaces the diagnostics as any other failure does; the box tells the user.
  std::string narrow;
  for (const wchar_t* p = text; *p; ++p) narrow += static_cast<char>(*p);
  SetDiagnostics("HY000", "[Corvane][ODBC client] " + narrow);
  ShowMessageBox(text, kPictureCaption, corvane::handheld::kMessageBoxOk);
}

int OdbcConnection::ReadParameterFile(const std::string& device_path) {
  const std::string path = corvane::base::MapDevicePath(device_path);
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!f) {
    if (!path.empty() && (errno == ENOENT || errno == ENOTDIR)) return -1;
    PictureError(L"Picture File Open Error!");
    return 0;
  }
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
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
                                 const std::vector<OdbcParameter>& parameters) {
  LastNativeError = 0;
  if (!connected_) {
    SetDiagnostics("08003", "[Corvane][ODBC client] Not connected to the database.");
    return 0;
  }
  const int read = ReadParameterFile(file_path);
  if (read < 0) return 1;    // nothing to send
  if (read == 0) return -1;  // the file's failure, its box shown
  const int result = PrepareBindExecute(statement, parameters, true);
  ReleasePicture();
  return result;
}

int OdbcConnection::ExecWithParameters(const std::string& statement,
                                       const std::vector<OdbcParameter>& parameters) {
  LastNativeError = 0;
  if (!connected_) {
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
  // Bound buffers must live until the execution: one slot per parameter.
  std::vector<SQLBIGINT> numbers(parameters.size(), 0);
  std::vector<std::string> texts(parameters.size());
  std::vector<SQLLEN> lengths(parameters.size(), 0);
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].number) {
      if (!ParseNumber(parameters[i].text, &numbers[i])) {
        SetDiagnostics("22018", "[Corvane][ODBC client] Parameter " + std::to_string(i + 1) +
                                    " is not a number: " + parameters[i].text);
        return 0;
      }
    } else {
      texts[i] = ToUtf8(parameters[i].text);
      lengths[i] = static_cast<SQLLEN>(texts[i].size());
    }
  }
  FreeStatement();
  SQLRETURN r = SQL_SUCCESS;
  auto kept =
      std::find_if(kept_.begin(), kept_.end(), [&](const Prepared& p) { return p.statement == statement; });
  if (kept != kept_.end()) {
    StatementHandle = kept->handle;
    std::rotate(kept, kept + 1, kept_.end());  // the last used goes to the back
    // The same text has the same markers: binding them all again replaces every binding.
  } else {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, ConnectionHandle, &StatementHandle))) {
      StatementHandle = SQL_NULL_HSTMT;
      StoreDiagnostics(SQL_HANDLE_DBC, ConnectionHandle);
      return 0;
    }
    std::string text = ToUtf8(statement);
    r = SQLPrepare(StatementHandle, Sql(text), SQL_NTS);
    if (SQL_SUCCEEDED(r)) {
      if (kept_.size() == kKeptStatements) Forget(kept_.front().handle);
      kept_.push_back({statement, StatementHandle});
    }
  }
  for (size_t i = 0; i < parameters.size() && SQL_SUCCEEDED(r); ++i) {
    const auto marker = static_cast<SQLUSMALLINT>(i + 1);
    if (parameters[i].number) {
      r = SQLBindParameter(StatementHandle, marker, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                           &numbers[i], 0, nullptr);
    } else {
      // A column size of at least 1: some drivers refuse 0 for an empty text.
      const SQLULEN size = texts[i].empty() ? 1 : texts[i].size();
      r = SQLBindParameter(StatementHandle, marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                           texts[i].data(), lengths[i], &lengths[i]);
    }
  }
  if (with_picture && SQL_SUCCEEDED(r)) {
    r = SQLBindParameter(StatementHandle, static_cast<SQLUSMALLINT>(parameters.size() + 1), SQL_PARAM_INPUT,
                         SQL_C_BINARY, SQL_BINARY, 0, 0, PictureBuffer.data(), PictureSize, &PictureSize);
  }
  if (SQL_SUCCEEDED(r)) r = SQLExecute(StatementHandle);
  if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) return 1;
  StoreDiagnostics(SQL_HANDLE_STMT, StatementHandle);
  // A statement that failed is not kept: it is prepared anew next time.
  if (IsKept(StatementHandle)) Forget(StatementHandle);
  FreeStatement();
  return 0;
}

int OdbcConnection::BeginTransaction() {
  LastNativeError = 0;
  if (!connected_) {
    SetDiagnostics("08003", "[Corvane][ODBC client] Not connected to the database.");
    return 0;
  }
  if (in_transaction_) {
    SetDiagnostics("25000", "[Corvane][ODBC client] A transaction is already open.");
    return 0;
  }
  if (!SQL_SUCCEEDED(SQLSetConnectAttr(ConnectionHandle, SQL_ATTR_AUTOCOMMIT,
                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
    StoreDiagnostics(SQL_HANDLE_DBC, ConnectionHandle);
    return 0;
  }
  in_transaction_ = true;
  return 1;
}

int OdbcConnection::EndTransaction(SQLSMALLINT completion) {
  LastNativeError = 0;
  if (!connected_ || !in_transaction_) {
    SetDiagnostics("25000", "[Corvane][ODBC client] No transaction is open.");
    return 0;
  }
  FreeStatement();
  int result = 1;
  if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, ConnectionHandle, completion))) {
    StoreDiagnostics(SQL_HANDLE_DBC, ConnectionHandle);
    result = 0;
    // Turning autocommit on commits what is open: a failed commit is rolled back first.
    if (completion == SQL_COMMIT) SQLEndTran(SQL_HANDLE_DBC, ConnectionHandle, SQL_ROLLBACK);
  }
  if (!SQL_SUCCEEDED(SQLSetConnectAttr(ConnectionHandle, SQL_ATTR_AUTOCOMMIT,
                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0))) {
    // Autocommit is still off: what follows stays in a transaction that Disconnect drops.
    if (result == 1) StoreDiagnostics(SQL_HANDLE_DBC, ConnectionHandle);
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
  const SQLRETURN r = SQLFetch(StatementHandle);
  if (SQL_SUCCEEDED(r)) return 0;
  if (r == SQL_NO_DATA) return SQL_NO_DATA;
  StoreDiagnostics(SQL_HANDLE_STMT, StatementHandle);
  return r;
}

int OdbcConnection::GetData(int column, std::string* text) {
  LastNativeError = 0;
  text->clear();
  if (!StatementHandle) {
    SetDiagnostics("HY010", "[Corvane][ODBC client] No statement is open.");
    return 0;
  }
  // Most values are plain ASCII, which is the same in UTF-8 and in 8-bit text: such a
  // value goes straight into text, whose room a caller reading row after row keeps.
  std::string utf8;
  bool ascii = true;
  char chunk[4096];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN r = SQLGetData(StatementHandle, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, chunk,
                                   sizeof chunk, &indicator);
    if (r == SQL_NO_DATA) break;  // the whole value came in earlier parts
    if (!SQL_SUCCEEDED(r)) {
      StoreDiagnostics(SQL_HANDLE_STMT, StatementHandle);
      return 0;
    }
    if (indicator == SQL_NULL_DATA) break;
    // A part that filled the buffer ends with the terminator; the last part is shorter.
    const bool more = r == SQL_SUCCESS_WITH_INFO &&
                      (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof chunk));
    const size_t length = more ? sizeof chunk - 1 : static_cast<size_t>(indicator);
    if (ascii &&
        std::all_of(chunk, chunk + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      text->append(chunk, length);
    } else {
      if (ascii) utf8.swap(*text);  // the ASCII parts so far
      ascii = false;
      utf8.append(chunk, length);
    }
    if (!more) break;
  }
  if (!ascii) *text = FromUtf8(utf8);
  return 1;
}

void OdbcConnection::ShowSqlError() {
  ErrorText = L"SQLState: " + ToWide(SqlState) + L"\n\nNativeError: " + std::to_wstring(NativeError) +
              L"\n\nErrorMsg: " + ToWide(ErrorMessage) + L"\n\nSQL Str: " + ToWide(LastStatement);
  ShowMessageBox(ErrorText, L"SQL Error...", corvane::handheld::kMessageBoxOk);
}

// The handheld's road to the central database: a thin object over the standard ODBC
// calls. It holds the connection string, the three handles and the diagnostics of the
// last failure. Operations return 1 for success and 0 for failure (Fetch: 0 row, 100 no
// more rows, else the driver's failure code); after a failure SqlState, NativeError and
// ErrorMessage hold the failure's first diagnostic record and LastNativeError equals
// NativeError. Texts are Windows-1252 on this side and UTF-8 towards the driver (the
// system's codec, platform/text).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/odbc/handles.h"

// A value bound to a parameter marker "?": a number (decimal text with an optional sign,
// bound as a 64-bit integer; any other text fails the statement with SQLSTATE 22018) or a
// Windows-1252 text.
struct OdbcParameter {
  bool number = false;
  std::string text;
};

class OdbcConnection {
 public:
  // The longest a statement waits for a lock another session holds (set at Connect).
  static constexpr int kLockWaitMs = 5000;

  // Forms ConnectionString from the server address setting ("db_server"). Connect forms it
  // again from the setting as it is then, unless ConnectionString was set to another one.
  OdbcConnection();
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  int Connect();
  void Disconnect();
  int ExecDirect(const std::string& statement);
  // Executes statement with its one parameter marker bound to the whole content of the
  // file at file_path (a device path such as "\Corvane\123.jpg"). A file that does not
  // exist means there is nothing to send: 1, nothing executed.
  int ExecWithBlob(const std::string& file_path, const std::string& statement);
  // Prepares statement and executes it with its parameter markers bound to parameters in
  // order; values never become part of the statement's text. The connection keeps the last
  // few statements it prepared (until it disconnects): the same text again is executed
  // without being prepared again.
  int ExecWithParameters(const std::string& statement, const std::vector<OdbcParameter>& parameters);
  // As ExecWithBlob, with parameters bound to the markers before the last one, which takes
  // the file's bytes. A file that cannot be read (or is no regular file, or a symbolic link)
  // gives -1 (its message box is shown then, with note after its own words), a failure of
  // the database 0.
  int ExecWithBlob(const std::string& file_path, const std::string& statement,
                   const std::vector<OdbcParameter>& parameters, const std::string& note = "");
  void CloseStatement();
  // Transactions. BeginTransaction turns the driver's autocommit off, so the statements that
  // follow commit together; CommitTransaction and RollbackTransaction end the transaction
  // and turn autocommit on again (a commit that fails is rolled back). Disconnect rolls an
  // open transaction back first: nothing of it is committed.
  int BeginTransaction();
  int CommitTransaction();
  int RollbackTransaction();
  bool InTransaction() const { return in_transaction_; }
  int Fetch();
  // Text of column (from 1) of the row Fetch returned, in Windows-1252; NULL gives "" (and
  // *null true when given). With max_bytes, at most that many bytes of the value as the
  // driver gives it (UTF-8) are read.
  int GetData(int column, std::string* text, bool* null = nullptr, size_t max_bytes = SIZE_MAX);
  void ShowSqlError();

  SQLHENV EnvironmentHandle = SQL_NULL_HENV;
  SQLHDBC ConnectionHandle = SQL_NULL_HDBC;
  SQLHSTMT StatementHandle = SQL_NULL_HSTMT;  // open statement of the last success
  std::string ConnectionString;
  std::string SqlState;  // 5 characters
  std::int32_t NativeError = 0;
  std::string ErrorMessage;  // at most 511 bytes
  std::string LastStatement;
  std::int32_t LastNativeError = 0;
  SQLLEN PictureSize = 0;  // length of the parameter data
  std::vector<unsigned char> PictureBuffer;
  std::wstring ErrorText;

 private:
  // The first record of the last failure on handle, or of records (UTF-8, as read).
  void StoreDiagnostics(corvane::odbc::HandleKind kind, SQLHANDLE handle);
  void StoreDiagnostics(const std::vector<corvane::odbc::DiagnosticRecord>& records);
  void SetDiagnostics(const char* state, const std::string& message);
  void FreeStatement();
  int ReadParameterFile(const std::string& path);
  void ReleasePicture();
  void PictureError(const wchar_t* text, const wchar_t* reason = nullptr);  // texts are ASCII
  int BoundLockWait();
  std::string picture_note_;  // added to the picture file's boxes
  // Prepares statement, binds parameters (and the picture after them when with_picture) and
  // executes it; the statement handle is allocated here.
  int PrepareBindExecute(const std::string& statement, const std::vector<OdbcParameter>& parameters,
                         bool with_picture);

  int EndTransaction(SQLSMALLINT completion);
  // The prepared statements kept for reuse, the last used at the back.
  struct Prepared {
    std::string statement;
    corvane::odbc::Statement handle;
  };
  bool IsKept(SQLHSTMT handle) const;
  void Forget(SQLHSTMT handle);  // frees it and drops it from the kept ones
  void FreeKept();

  // The handles, which EnvironmentHandle, ConnectionHandle and StatementHandle show; the
  // statements are declared after their connection, so they go first.
  corvane::odbc::Connection connection_;
  corvane::odbc::Statement statement_;  // the open statement when it is not a kept one
  std::vector<Prepared> kept_;

  std::string formed_;           // the ConnectionString formed from the setting
  bool in_transaction_ = false;  // autocommit is off
};

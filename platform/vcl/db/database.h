// The desktop's database engine on Linux: a TDatabase connects an alias, which is the ODBC
// data source of that name in the user's odbc.ini (unixODBC: $ODBCINI, else ~/.odbc.ini);
// TQuery (query.h) runs its SQL text on the database it names by DatabaseName. Texts are
// UTF-8 towards the driver and Windows-1252 on this side (platform/text).
//
// Sessions are only names (the desktop's is "Default"). No login dialog exists: a data
// source that needs a password takes it from the driver's own store (PostgreSQL:
// ~/.pgpass), never from here.
// Everything runs on the thread that owns the components.
//
// This header does not include the ODBC headers: they define Windows type names of their
// own, which clash with the window layer's. The handles are platform/odbc's owned ones.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/odbc/handles.h"
#include "platform/vcl/component.h"

namespace corvane::vcl {

// Any failure of the engine: a missing database, field or data source, a misuse.
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A failure the driver reported: Message() is the driver's text (the error text of its
// diagnostic records, Windows-1252), with the first record's SQLSTATE and native code.
class EDBEngineError : public EDatabaseError {
 public:
  EDBEngineError(const std::string& message, std::string sql_state, std::int32_t native_error)
      : EDatabaseError(message), sql_state_(std::move(sql_state)), native_error_(native_error) {}
  const std::string& SqlState() const { return sql_state_; }
  std::int32_t NativeError() const { return native_error_; }

 private:
  std::string sql_state_;
  std::int32_t native_error_ = 0;
};

class TQuery;

class TDatabase : public TComponent {
 public:
  explicit TDatabase(TComponent* owner = nullptr);
  ~TDatabase() override;  // closes the connection and its queries

  // The ODBC data source connected. It may not hold ';', '{', '}', '=' or a control
  // character (it would add keys of its own to the connection); such a name raises at
  // connect. Changing it while connected raises.
  const std::string& AliasName() const { return alias_name_; }
  void SetAliasName(const std::string& value);
  // The name queries give as their DatabaseName. Changing it while connected raises.
  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(const std::string& value);
  // A query finds its database within its own session; the desktop uses "Default" only.
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(const std::string& value);
  // Kept as the form sets it; no dialog is ever shown either way.
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool value) { login_prompt_ = value; }

  bool Connected() const { return connection_.connected(); }
  // true connects (raising EDatabaseError or EDBEngineError when that fails, and staying
  // unconnected); false closes the open queries, then the connection.
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // The ODBC connection handle (an SQLHDBC) while connected, else nullptr; for checks
  // that run their own statements on it.
  void* Handle() const { return connection_.get(); }

  // The database of session_name whose DatabaseName is name (both without regard to
  // case), or nullptr.
  static TDatabase* Find(const std::string& session_name, const std::string& name);

 private:
  friend class TQuery;
  void Attach(TQuery* query);
  void Detach(TQuery* query);
  // Closes the open queries and the connection without throwing (the destructor calls it).
  void Disconnect() noexcept;

  std::string alias_name_;
  std::string database_name_;
  std::string session_name_ = "Default";
  bool login_prompt_ = true;
  odbc::Connection connection_;
  std::vector<TQuery*> open_queries_;
};

}  // namespace corvane::vcl

// One plain ODBC connection of corvane-db: connect by a driver connection string, run
// statements (with bound text parameters), read one value, and transactions.
#pragma once

#include <string>
#include <vector>

#include "platform/odbc/handles.h"

namespace corvane::db {

class OdbcSession {
 public:
  OdbcSession() = default;
  ~OdbcSession();
  OdbcSession(const OdbcSession&) = delete;
  OdbcSession& operator=(const OdbcSession&) = delete;

  // false with error() and state() set when the driver refuses; with facts, hint() then
  // tells what to fix ("" when the hints do not know the message).
  bool Connect(const std::string& connection_string, const odbc::ConnectFacts* facts = nullptr);
  void Disconnect();
  bool connected() const { return connection_.connected(); }
  void* handle() const { return connection_.get(); }  // SQLHDBC

  // Runs statement with its markers bound to parameters (texts); rows() then holds the
  // rows it changed (-1 when the driver cannot tell).
  bool Exec(const std::string& statement, const std::vector<std::string>& parameters = {});
  // The first column of the first row ("" for NULL); false when it fails or gives no row.
  bool Value(const std::string& statement, std::string* value,
             const std::vector<std::string>& parameters = {});

  bool Begin();     // autocommit off: the statements up to Commit or Rollback are one
  bool Commit();    // and autocommit on again
  void Rollback();  // and autocommit on again

  long rows() const { return rows_; }
  const std::string& error() const { return error_; }  // the driver's error text (UTF-8)
  const std::string& state() const { return state_; }  // its SQLSTATE
  const std::string& hint() const { return hint_; }

 private:
  bool Run(const std::string& statement, const std::vector<std::string>& parameters, std::string* value,
           bool* had_row);
  void Diagnose(const std::vector<odbc::DiagnosticRecord>& records);

  odbc::Connection connection_;
  long rows_ = -1;
  std::string error_, state_, hint_;
};

}  // namespace corvane::db

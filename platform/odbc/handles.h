// Owned ODBC handles and the one connect of the system. Each handle is allocated in one
// place here and freed exactly once, by its owner: a statement closes its cursor before it
// is freed; a connection is disconnected before it is freed, and freed before the
// environment it was allocated in. The programs and the set-up command reach the driver
// manager through these.
//
// The header does not include the ODBC headers (they clash with the window layer's
// names): handles are plain pointers (SQLHENV, SQLHDBC, SQLHSTMT).
#pragma once

#include <string>
#include <vector>

#include "platform/odbc/connect_hint.h"
#include "platform/odbc/diagnostics.h"

namespace corvane::odbc {

// The handles of a kind that are allocated now, for the tests of their ownership.
int LiveHandles(HandleKind kind);

// An environment for ODBC 3.
class Environment {
 public:
  Environment() = default;
  ~Environment() { Free(); }
  Environment(Environment&& other) noexcept;
  Environment& operator=(Environment&& other) noexcept;
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // Allocates it (freeing the one held); false with *failure set when that fails.
  bool Allocate(std::vector<DiagnosticRecord>* failure);
  void Free() noexcept;
  void* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// Why a connect failed: the driver's records (or one of this layer's own when no handle
// could be had) and, when the connect was given its facts, what to fix ("" when the
// message is not one the hints know).
struct ConnectFailure {
  std::vector<DiagnosticRecord> records;
  std::string hint;
};

// A connection with its own environment.
class Connection {
 public:
  Connection() = default;
  ~Connection() { Disconnect(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // SQLDriverConnect by connection_string (a driver connection string, not the handheld's),
  // never prompting and with no output buffer: the completed string can hold a password,
  // and the driver manager writes past a short buffer when it completes a file data source.
  // A connection held is closed first. Success and success with information connect. On
  // failure nothing stays allocated and *failure tells why, with the hint for facts when
  // facts are given.
  bool Connect(const std::string& connection_string, ConnectFailure* failure,
               const ConnectFacts* facts = nullptr);
  // For a connection to an SQLite database: reads its schema once. SQLite opens a file
  // lazily, so a file that is no database (random bytes, a text) connects and fails only at
  // its first statement; here the connection fails instead, closed, with the driver's
  // records (and the hint for facts) in *failure. Other engines pass untouched.
  bool CheckDatabase(ConnectFailure* failure, const ConnectFacts* facts = nullptr);
  // Disconnects (when connected) and frees the connection, then the environment. The
  // statements on it must be freed first.
  void Disconnect() noexcept;
  bool connected() const { return connected_; }
  void* get() const { return dbc_; }
  void* environment() const { return env_.get(); }

 private:
  Environment env_;
  void* dbc_ = nullptr;
  bool connected_ = false;
};

// A statement on a connection.
class Statement {
 public:
  Statement() = default;
  ~Statement() { Free(); }
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Allocates it on the connection handle connection (an SQLHDBC; freeing the one held);
  // false with the connection's records in *failure when that fails.
  bool Allocate(void* connection, std::vector<DiagnosticRecord>* failure);
  // Closes its cursor: the statement stays allocated (and prepared).
  void Close() noexcept;
  // Closes the cursor, then frees it. Some drivers (PostgreSQL) keep the result of a
  // prepared statement that failed when its handle is freed while the cursor is open.
  void Free() noexcept;
  void* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

}  // namespace corvane::odbc

/*
 * Keeps a process-wide list of every live TDatabase so that queries can find one by session and
 * database name, and opens or closes each one's ODBC connection. A database joins the list when
 * constructed and leaves it when destroyed, after disconnecting. Connecting checks the alias,
 * connects to the data source of that name and checks the database, turning driver diagnostics
 * into EDBEngineError. Queries attach themselves while open and are closed before the connection
 * is released.
 */
#include "platform/vcl/db/database.h"

#include <algorithm>
#include <cctype>

#include "platform/odbc/connection_string.h"
#include "platform/text/cp1252.h"
#include "platform/vcl/db/diagnostics.h"
#include "platform/vcl/db/query.h"

namespace corvane::vcl {
namespace {

// A function-local static, built on first use. It holds non-owning pointers, and only the
// destructor removes them.
std::vector<TDatabase*>& AllDatabases() {
  static std::vector<TDatabase*> all;
  return all;
}

bool SameName(const std::string& a, const std::string& b) {
  // Both characters go through unsigned char before tolower because Windows-1252 bytes above 0x7F
  // would otherwise be negative. Names of different length fail before any byte is compared.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A data source name that cannot add keys to "DSN=<name>".
bool UsableAlias(const std::string& alias) {
  if (alias.empty()) return false;
  for (char c : alias) {
    const auto u = static_cast<unsigned char>(c);
    // For example, "CorvaneDB;Database=x" stops at ';' and is refused.
    if (c == ';' || c == '{' || c == '}' || c == '=' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

}  // namespace

namespace db_detail {

EDBEngineError DriverError(const std::vector<odbc::DiagnosticRecord>& records, const std::string& fallback) {
  // Without driver records the caller's text is used, with the general SQLSTATE HY000 and native
  // code 0.
  if (records.empty()) return EDBEngineError(fallback, "HY000", 0);
  // The message joins the text of every record, while state and code come from the first record
  // only.
  return EDBEngineError(odbc::DiagnosticText(records), records.front().sql_state,
                        records.front().native_error);
}

EDBEngineError DriverError(odbc::HandleKind kind, void* handle, const std::string& fallback) {
  return DriverError(odbc::ReadDiagnostics(kind, handle), fallback);
}

}  // namespace db_detail

TDatabase::TDatabase(TComponent* owner) : TComponent(owner) { AllDatabases().push_back(this); }

TDatabase::~TDatabase() {
  Disconnect();
  auto& all = AllDatabases();
  // Erase-remove drops every entry equal to this, so Find never returns a destroyed database.
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TDatabase::SetAliasName(const std::string& value) {
  // Setting the same value while connected is allowed and changes nothing.
  if (Connected() && value != alias_name_)
    throw EDatabaseError("Cannot change the alias of the connected database " + database_name_);
  alias_name_ = value;
}

void TDatabase::SetDatabaseName(const std::string& value) {
  if (Connected() && value != database_name_)
    throw EDatabaseError("Cannot change the name of the connected database " + database_name_);
  database_name_ = value;
}

void TDatabase::SetSessionName(const std::string& value) {
  if (Connected() && value != session_name_)
    throw EDatabaseError("Cannot change the session of the connected database " + database_name_);
  session_name_ = value;
}

TDatabase* TDatabase::Find(const std::string& session_name, const std::string& name) {
  // An empty name matches nothing, not even a database whose name is also empty.
  if (name.empty()) return nullptr;
  for (TDatabase* db : AllDatabases())
    if (SameName(db->session_name_, session_name) && SameName(db->database_name_, name)) return db;
  return nullptr;
}

void TDatabase::SetConnected(bool value) {
  // Setting the current state again is a no-op, so Close on a closed database does nothing.
  if (value == Connected()) return;
  if (!value) {
    Disconnect();
    return;
  }

  // This check runs before any driver call, so a bad alias raises EDatabaseError rather than
  // EDBEngineError.
  if (!UsableAlias(alias_name_))
    throw EDatabaseError("The alias \"" + alias_name_ + "\" of the database " + database_name_ +
                         " is not a usable data source name: it is empty or holds ';', '{', "
                         "'}', '=' or a control character");
  // An SQLite data source opens its file only when it exists, and a file that is no
  // database fails here rather than at the first query.
  odbc::ConnectFailure failure;
  // The Windows-1252 alias is converted to UTF-8. CheckDatabase runs only after Connect succeeded,
  // and either call fills failure with its records.
  if (!connection_.Connect(odbc::DataSourceConnectionString(text::ToUtf8(alias_name_)), &failure) ||
      !connection_.CheckDatabase(&failure))
    throw db_detail::DriverError(failure.records,
                                 "The data source " + alias_name_ + " could not be connected");
}

void TDatabase::Attach(TQuery* query) { open_queries_.push_back(query); }

void TDatabase::Disconnect() noexcept {
  if (!Connected()) return;
  // Statements go before their connection.
  while (!open_queries_.empty()) open_queries_.back()->CloseQuery();
  connection_.Disconnect();
}

void TDatabase::Detach(TQuery* query) {
  // Removes every entry for query; a query that is not listed leaves the vector unchanged.
  open_queries_.erase(std::remove(open_queries_.begin(), open_queries_.end(), query), open_queries_.end());
}

}  // namespace corvane::vcl

/*
 * Builds the tests' central databases and the helpers that work on them. CreateCentralDatabase
 * gives each call a new device root and a new database: an SQLite file below that root, or a
 * PostgreSQL database named by process id and counter. It then runs the schema through RunSchema,
 * writes the data source file and sets db_server to the local host. RunSql and QueryValue share
 * one direct-SQL helper and differ only in whether a value is read back. HeldSession keeps a
 * connection open, with its last statement, until it is destroyed, so locks taken by its
 * statements stay held.
 */
#include "schema/testing/test_database.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/odbc/handles.h"
#include "platform/odbc/statement.h"
#include "platform/odbc/testing/direct_sql.h"
#include "platform/odbc/testing/odbc_test_env.h"
#include "platform/testmain/test_env.h"
#include "schema/sql_script.h"

namespace corvane::testing {
namespace {

// Counts the databases made in this process; the count numbers both the device root and the
// database, so each call gets names of its own.
int next_database = 0;

}  // namespace

bool RunSchema(bool postgres, const std::string& connection, std::string* error) {
  std::string schema;
  const std::string schema_path =
      std::string(CORVANE_DB_SCRIPTS_DIR) + (postgres ? "/schema-postgresql.sql" : "/schema-sqlite.sql");
  if (!base::ReadFile(schema_path, &schema)) {
    *error = "cannot read " + schema_path;
    return false;
  }
  // One statement at a time: the SQLite driver takes only one per call.
  for (const std::string& statement : db::SplitStatements(schema))
    if (!RunSql(connection, statement, error)) return false;
  return true;
}

bool RunSql(const std::string& connection, const std::string& sql, std::string* error) {
  return odbc::testing::RunDirectSql(connection, sql, nullptr, error);
}

bool QueryValue(const std::string& connection, const std::string& sql, std::string* value,
                std::string* error) {
  return odbc::testing::RunDirectSql(connection, sql, value, error);
}

bool CreateCentralDatabase(bool postgres, CentralDatabase* db, std::string* error) {
  odbc::testing::UseTestOdbcEnvironment();
  const std::string& tmp = corvane::testing::TestTempDir();
  // Pre-increment: the first database is 1, so its root ends in device-1.
  const int n = ++next_database;
  base::SetDeviceRoot(tmp + "/device-" + std::to_string(n));

  if (postgres) {
    const std::string port = odbc::testing::PostgresTestPort(error);
    if (port.empty()) return false;
    // The process id plus the counter keeps names apart when several test processes share one
    // cluster, e.g. corvane_t4242_3.
    const std::string name = "corvane_t" + std::to_string(::getpid()) + "_" + std::to_string(n);
    const std::string server =
        "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + port + ";Username=postgres;Database=";
    // CREATE DATABASE runs on a connection to the server's postgres database, because the new
    // database does not exist yet.
    if (!RunSql(server + "postgres", "CREATE DATABASE " + name, error)) return false;
    db->engine = "postgres";
    db->direct_connection = server + name;
    db->dsn_text = "[ODBC]\nDriver=PostgreSQL Unicode\nDatabase=" + name + "\nPort=" + port +
                   "\nUsername=postgres\nCommLog=0\nDebug=0\n";
    // The same data source, but with _missing appended to the database name, which the server
    // reports as not existing; broken_dsn_message holds that part of the message.
    db->broken_dsn_text = "[ODBC]\nDriver=PostgreSQL Unicode\nDatabase=" + name + "_missing\nPort=" + port +
                          "\nUsername=postgres\nCommLog=0\nDebug=0\n";
    db->broken_dsn_message = "does not exist";
  } else {
    // The handheld opens a database file only below its device root.
    const std::string folder = base::MapDevicePath("\\Database");
    const std::string file = folder + "/central-" + std::to_string(n) + ".db";
    base::MakeDirs(folder);
    db->engine = "sqlite";
    db->direct_connection = "Driver=SQLite3;Database=" + file;
    db->dsn_text = "[ODBC]\nDriver=SQLite3\nDatabase=" + file + "\n";
    // Points at a file in a folder that is never made, so the SQLite driver cannot open it.
    db->broken_dsn_text = "[ODBC]\nDriver=SQLite3\nDatabase=" + folder + "/no-such-folder/x.db\n";
    db->broken_dsn_message = "connect failed";
  }
  if (!RunSchema(postgres, db->direct_connection, error)) return false;
  // Written only after the schema has run; if an earlier step fails, no data source file is
  // written for this root.
  if (auto r = base::WriteFileAtomic(base::MapDevicePath("\\Corvane\\CorvaneDB.dsn"), db->dsn_text); !r) {
    *error = r.message;
    return false;
  }
  base::SetSettingOverride("db_server", "127.0.0.1");
  return true;
}

std::string WriteTestDataSources(bool broken) {
  // These statics make the temp directory read only once and make ODBCINI set only on the first
  // call, before UseTestOdbcEnvironment sets up the driver list.
  static const std::string tmp = TestTempDir();
  static const bool once = [] {
    ::setenv("ODBCINI", (tmp + "/odbc.ini").c_str(), 1);
    odbc::testing::UseTestOdbcEnvironment();
    return true;
  }();
  (void)once;
  const std::string file = broken ? tmp + "/no-such-folder/x.db" : tmp + "/central.db";
  // The broken source still gets its odbc.ini entry, pointing into a missing folder; only the
  // working one gets tables.
  if (!base::WriteFileAtomic(tmp + "/odbc.ini", "[CorvaneDB]\nDriver=SQLite3\nDatabase=" + file + "\n"))
    return "cannot write odbc.ini";
  if (broken) return "";
  const std::string connection = "Driver=SQLite3;Database=" + file;
  for (const char* table : {"DeviceNames", "DeviceManufacturers", "DeviceOwners"}) {
    std::string error;
    // IF NOT EXISTS lets later calls reuse the same central.db; the tables are made empty once and
    // are never cleared here.
    if (!RunSql(connection, std::string("CREATE TABLE IF NOT EXISTS ") + table + " (Name TEXT)", &error))
      return error;
  }
  return "";
}

struct HeldSession::Impl {
  odbc::Connection connection;
  odbc::Statement statement;
  std::string error;
};

HeldSession::HeldSession(const std::string& connection, const std::vector<std::string>& statements)
    : impl_(std::make_unique<Impl>()) {
  odbc::ConnectFailure failure;
  if (!impl_->connection.Connect(connection, &failure)) {
    impl_->error = "connect: " + odbc::DiagnosticText(failure.records);
    return;
  }
  for (const std::string& sql : statements) {
    std::vector<odbc::DiagnosticRecord> records;
    // Each statement runs on a freshly allocated handle; after the loop the last handle stays
    // allocated until the destructor.
    impl_->statement.Free();
    if (!impl_->statement.Allocate(impl_->connection.get(), &records)) {
      impl_->error = "statement: " + odbc::DiagnosticText(records);
      return;
    }
    const short r = odbc::ExecDirect(impl_->statement.get(), sql);
    // kNoData is accepted along with success, so a statement that affects no rows still counts as
    // run.
    if (!odbc::Succeeded(r) && r != odbc::kNoData) {
      impl_->error =
          sql + ": " +
          odbc::DiagnosticText(odbc::ReadDiagnostics(odbc::HandleKind::kStatement, impl_->statement.get()));
      // Stops at the first failure; the later statements never run, and ok() reports false.
      return;
    }
  }
}

HeldSession::~HeldSession() {
  // With no connection there is nothing to roll back.
  if (!impl_->connection.connected()) return;
  impl_->statement.Free();
  std::vector<odbc::DiagnosticRecord> records;
  if (impl_->statement.Allocate(impl_->connection.get(), &records))
    odbc::ExecDirect(impl_->statement.get(), "ROLLBACK");
  impl_->statement.Free();
}

// True only when the connect succeeded and no statement failed.
bool HeldSession::ok() const { return impl_->connection.connected() && impl_->error.empty(); }

const std::string& HeldSession::error() const { return impl_->error; }

}  // namespace corvane::testing

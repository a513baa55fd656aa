/*
 * Fills the three list tables for the benchmarks and times a plain read of them through the
 * driver. FillListTables builds one INSERT ... SELECT per table in the engine's dialect, so the
 * server generates the rows 1..names itself. PlainSelect connects, can run RunQueries once untimed
 * to warm up, and then times a second RunQueries pass. The clock starts either before the connect
 * or after it, as the run options choose.
 */
#include "schema/testing/list_tables.h"

#include <chrono>

#include "platform/odbc/handles.h"
#include "platform/odbc/statement.h"

namespace corvane::testing {

bool FillListTables(const CentralDatabase& db, bool postgres, int names, std::string* error) {
  const char* const tables[3] = {"DeviceNames", "DeviceManufacturers", "DeviceOwners"};
  const char* const kinds[3] = {"FERRIS WHEEL", "SELLNER MFG", "MIDWAY SHOWS INC"};
  const std::string n = std::to_string(names);
  for (int t = 0; t < 3; ++t) {
    const std::string table = tables[t], kind = kinds[t];
    // Each name is kind plus (x * 7919) % 100003, padded to six digits: x = 1 gives 007919 and x =
    // 13 gives 002944 (102947 - 100003), so the rows are stored in no sorted order.
    const std::string sql =
        postgres
            ? "INSERT INTO " + table + " (Name) SELECT '" + kind +
                  " ' || lpad(((x * 7919) % 100003)::text, 6, '0') FROM generate_series(1, " + n + ") AS x"
            : "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + n +
                  ") INSERT INTO " + table + " (Name) SELECT printf('" + kind +
                  " %06d', (x * 7919) % 100003) FROM n";
    if (!RunSql(db.direct_connection, sql, error)) return false;
  }
  return true;
}

namespace {

bool RunQueries(void* dbc, const std::vector<std::string>& queries, long* rows, std::string* error) {
  *rows = 0;
  std::string value;  // keeps its room from row to row
  for (const std::string& query : queries) {
    odbc::Statement stmt;
    std::vector<odbc::DiagnosticRecord> records;
    if (!stmt.Allocate(dbc, &records) || !odbc::Succeeded(odbc::ExecDirect(stmt.get(), query))) {
      *error = "the plain SELECT failed: " + query;
      return false;
    }
    while (odbc::Fetch(stmt.get()) == odbc::kSuccess) {
      value.clear();
      bool null = false;
      odbc::ReadText(stmt.get(), 1, odbc::TextForm::kUtf8, &value, &null);
      // Every fetched row counts, NULL ones included; the value read is overwritten by the next
      // row.
      ++*rows;
    }
  }
  return true;
}

}  // namespace

double PlainSelect(const std::string& connection, const std::vector<std::string>& queries, PlainSelectRun how,
                   long* rows, std::string* error) {
  using Steady = std::chrono::steady_clock;
  auto t0 = Steady::now();
  // Stays -1 on any failure, which is the < 0 sign of an error that callers test for.
  double ms = -1;
  odbc::Connection dbc;
  odbc::ConnectFailure failure;
  if (!dbc.Connect(connection, &failure)) {
    *error = "cannot connect with " + connection;
    return ms;
  }
  if (how.warm && !RunQueries(dbc.get(), queries, rows, error)) return ms;
  // Without with_connect the clock restarts here, after the connect and any warm pass. With
  // with_connect, t0 from before Connect is kept, so a warm pass then falls inside the measured
  // time as well.
  if (!how.with_connect) t0 = Steady::now();
  if (RunQueries(dbc.get(), queries, rows, error))
    ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
  return ms;
}

}  // namespace corvane::testing

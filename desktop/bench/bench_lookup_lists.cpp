// Prints what the look-up lists cost: 100,000 names in each of the three lists, from the
// central database into the main window's combos and id tables (QueryTimerTimer, with its
// status window), as a ratio of a plain SELECT of the same rows through the same ODBC
// driver, on SQLite and on the PostgreSQL test cluster (target <= 2.0 on both). Each
// figure is the best of five runs, which on a busy machine comes nearest to a quiet one.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "desktop/lookup_lists.h"
#include "desktop/main_window.h"
#include "desktop/windows.h"
#include "platform/base/files.h"
#include "platform/testmain/benchmark.h"
#include "platform/vcl/application.h"
#include "platform/win32/ui/layer.h"
#include "schema/testing/list_tables.h"
#include "schema/testing/test_database.h"

using namespace corvane;
using Steady = std::chrono::steady_clock;

namespace {

const char kProgram[] = "bench_lookup_lists";
constexpr int kNames = 100000;
constexpr int kRuns = 5;

// The data source's lines of a database made by CreateCentralDatabase.
std::string DsnKeys(const testing::CentralDatabase& db, bool postgres) {
  std::string keys = db.dsn_text.substr(db.dsn_text.find('\n') + 1);
  if (postgres) keys += "Servername=127.0.0.1\n";
  return keys;
}

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The look-up's three queries, for the plain SELECT: on a connection that has run them
// before, as the load runs on the program's open connection.
std::vector<std::string> Queries() {
  std::vector<std::string> queries;
  for (const desktop::LookupList& list : desktop::kLookupLists) queries.push_back(list.select);
  return queries;
}

}  // namespace

int main(int argc, char** argv) {
  bench::StartWatchdog(kProgram, 540);
  const std::string tmp = bench::PrepareScratch(kProgram);
  bench::RequireQtPlatform(kProgram);
  ::setenv("ODBCINI", (tmp + "/odbc.ini").c_str(), 1);

  // Both databases first: the driver manager reads odbc.ini once.
  std::string error;
  testing::CentralDatabase sqlite, postgres;
  if (!testing::CreateCentralDatabase(false, &sqlite, &error) ||
      !testing::FillListTables(sqlite, false, kNames, &error))
    bench::CannotRun(kProgram, "SQLite: " + error);
  std::string pg_error;
  const bool have_pg = testing::CreateCentralDatabase(true, &postgres, &pg_error) &&
                       testing::FillListTables(postgres, true, kNames, &pg_error);
  std::string ini = "[CorvaneDB]\n" + DsnKeys(sqlite, false);
  if (have_pg) ini += "[CorvaneDBPostgres]\n" + DsnKeys(postgres, true);
  if (auto r = base::WriteFileAtomic(tmp + "/odbc.ini", ini); !r) bench::CannotRun(kProgram, r.message);

  QApplication qt(argc, argv);
  vcl::TApplication app;
  app.Initialize();
  desktop::CreateWindows();
  desktop::TMainWindowForm& w = *desktop::MainWindowForm;
  w.StartupTimer->SetEnabled(false);  // no reader, no start-up: the load alone
  w.Show();
  app.ProcessMessages();

  struct Engine {
    const char* id;
    const char* dsn;
  };
  std::vector<Engine> engines = {{"sqlite", "CorvaneDB"}};
  if (have_pg) engines.push_back({"postgres", "CorvaneDBPostgres"});
  for (const Engine& e : engines) {
    w.CorvaneDB->Close();
    w.CorvaneDB->SetAliasName(e.dsn);
    w.CorvaneDB->SetConnected(true);
    std::vector<double> load, plain;
    for (int run = 0; run < kRuns; ++run) {
      const auto t0 = Steady::now();
      w.QueryTimerTimer(nullptr);
      load.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
      const int shown =
          w.DBDeviceName->Items()->Count() + w.DBDeviceMfr->Items()->Count() + w.DBOwner->Items()->Count();
      if (shown != 3 * kNames || !w.QueryTimer->Enabled())
        bench::CannotRun(kProgram,
                         std::string(e.id) + ": the load gave " + std::to_string(shown) + " entries");
      long rows = 0;
      const double ms =
          testing::PlainSelect(std::string("DSN=") + e.dsn, Queries(), {.warm = true}, &rows, &error);
      if (ms < 0 || rows != 3 * kNames) bench::CannotRun(kProgram, std::string(e.id) + ": " + error);
      plain.push_back(ms);
    }
    std::printf("%s: load %.1f ms, plain SELECT %.1f ms (best of %d, %d names in three lists)\n", e.id,
                Best(load), Best(plain), kRuns, 3 * kNames);
    bench::Report(std::string("lookup_lists_") + e.id + "_ratio", Best(load) / Best(plain), "<=2.0", "ratio");
  }
  w.QueryTimer->SetEnabled(false);
  w.CorvaneDB->Close();
  if (!have_pg) bench::CannotRun(kProgram, "PostgreSQL: " + pg_error);
  return 0;
}

// Prints what the download of the device lists costs: 100,000 names in each of the three
// lists, from the central database into the list files and the form's list combos, as a
// ratio of a plain SELECT of the same rows through the same ODBC driver (execute, fetch
// and the text read of each row in parts of 4096 bytes, as the download reads them), on SQLite and on the
// PostgreSQL test cluster (target <= 2.0 on both). The command's own four 250 ms pauses (before each list is
// reloaded, and before the summary) are left out of its time. Each figure is the best of five runs, which on
// a busy machine comes nearest to what a quiet one gives.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "handheld/download/device_lists.h"
#include "handheld/download/download_lists.h"
#include "handheld/form/form.h"
#include "handheld/odbc/message_sink.h"
#include "handheld/program/database_object.h"
#include "handheld/program/program.h"
#include "handheld/program/resources.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/testmain/benchmark.h"
#include "platform/text/cp1252.h"
#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/scrollbar.h"
#include "schema/testing/list_tables.h"
#include "schema/testing/test_database.h"

using corvane::handheld::State;

using namespace corvane;
using Steady = std::chrono::steady_clock;

namespace {

const char kProgram[] = "bench_download";
constexpr int kNames = 100000;
constexpr int kRuns = 5;
constexpr double kPausesMs = 4 * 250;

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The download's three queries, for the plain SELECT (which connects, as the download does).
std::vector<std::string> Queries() {
  std::vector<std::string> queries;
  for (const download::DeviceList& list : download::kDeviceLists) queries.push_back(list.query);
  return queries;
}

// The form's controls on a plain window, as the shell builds them.
void BuildForm() {
  WNDCLASS wc = {};  // again for each engine: the reset forgets the classes
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = L"BenchDownloadHost";
  RegisterClass(&wc);
  State().objects.g_hwndMain = CreateWindowEx(0, L"BenchDownloadHost", L"Corvane...", WS_VISIBLE, 0, 26, 240,
                                              268, nullptr, nullptr, State().objects.g_hInst, nullptr);
  if (!State().objects.g_hwndMain) bench::CannotRun(kProgram, "the form's window could not be made");
  BuildInspectionForm(State().objects.g_hwndMain);
  win32::PumpMessages();
}

// Every message box is answered at once: the question with Yes, the rest with OK. What the
// summary did not say is kept, so that an unexpected box fails the run instead of waiting.
std::vector<std::wstring> g_unexpected;
bool g_summary = false;

void AnswerEveryBox() {
  win32::SetIdleHook([]() {
    auto box = win32::TopMessageBox();
    if (!box) return false;
    if (box->caption == L"Attention...") {
      win32::AnswerMessageBox(box->hwnd, IDYES);
    } else {
      if (box->caption == L"Download Successful...") g_summary = true;
      else g_unexpected.push_back(box->text);
      win32::AnswerMessageBox(box->hwnd, IDOK);
    }
    return true;
  });
}

// One download through the menu command: ms without its pauses, or < 0 with error.
double Download(std::string* error) {
  g_unexpected.clear();
  g_summary = false;
  const auto t0 = Steady::now();
  DownloadLists(State().objects.g_hwndMain);
  const double ms = Ms(Steady::now() - t0) - kPausesMs;
  if (!g_unexpected.empty()) {
    *error = "the download said: " + text::ToUtf8(text::FromWide(g_unexpected[0]));
    return -1;
  }
  for (const download::DeviceList& list : download::kDeviceLists) {
    const LRESULT items = SendMessage(State().form.FormControls[list.form_index].window, CB_GETCOUNT, 0, 0);
    if (!g_summary || items != kNames) {
      *error = std::string("the list ") + list.file_name + " holds " + std::to_string(items) +
               " names, not " + std::to_string(kNames);
      return -1;
    }
  }
  return ms;
}

// The ratio for one engine, or < 0 with error.
double Measure(bool postgres, std::string* error) {
  const char* engine = postgres ? "PostgreSQL" : "SQLite";
  testing::CentralDatabase db;
  if (!testing::CreateCentralDatabase(postgres, &db, error)) return -1;
  if (!testing::FillListTables(db, postgres, kNames, error)) return -1;
  for (const char* file : {"DeviceNames", "DeviceManufacturers", "DeviceOwners", "InspectionTypes"})
    base::WriteFileAtomic(base::MapDevicePath(std::string("\\Corvane\\") + file + ".csv"), "0|OLD\r\n");
  State().objects.g_Database = handheld::MakeDatabaseObject();
  AnswerEveryBox();  // again: the window system was reset after the last engine
  BuildForm();

  std::vector<double> plain, downloads;
  for (int run = 0; run < kRuns; ++run) {
    long rows = 0;
    const double p =
        testing::PlainSelect(db.direct_connection, Queries(), {.with_connect = true}, &rows, error);
    if (p < 0) return -1;
    if (rows != 3L * kNames) {
      *error = "the plain SELECT gave " + std::to_string(rows) + " rows";
      return -1;
    }
    const double d = Download(error);
    if (d < 0) return -1;
    plain.push_back(p);
    downloads.push_back(d);
  }
  State().objects.g_Database.reset();
  win32::ResetWindowSystem();
  const double ratio = Best(downloads) / Best(plain);
  std::printf(
      "%s: plain SELECT of 3 x %d names %.0f ms; download into the list files and combos %.0f ms "
      "(+ %.0f ms of the command's pauses); ratio %.2f (target <= 2.0)\n",
      engine, kNames, Best(plain), Best(downloads), kPausesMs, ratio);
  std::fflush(stdout);
  return ratio;
}

}  // namespace

int main(int argc, char** argv) {
  bench::StartWatchdog(kProgram, 300);
  bench::RequireQtPlatform(kProgram);
  bench::PrepareScratch(kProgram);
  QApplication app(argc, argv);
  State().objects.g_hInst = GetModuleHandle(nullptr);
  handheld::RegisterInspectionResources(State().objects.g_hInst);
  handheld::SetMessageSink([](const std::wstring& text, const std::wstring& caption, unsigned flags) {
    MessageBox(nullptr, text.c_str(), caption.c_str(), flags);
  });

  std::string error;
  const double sqlite = Measure(false, &error);
  if (sqlite < 0) bench::CannotRun(kProgram, "SQLite: " + error);
  bench::Report("download_sqlite_per_select", sqlite, "<=2.0", "ratio");
  const double postgres = Measure(true, &error);
  if (postgres < 0) bench::CannotRun(kProgram, "PostgreSQL: " + error);
  bench::Report("download_postgresql_per_select", postgres, "<=2.0", "ratio");
  return 0;
}

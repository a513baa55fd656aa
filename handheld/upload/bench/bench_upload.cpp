// Upload throughput: 10,000 queued inspection lines, a tenth of them with a 13 KB picture,
// uploaded into SQLite and into a throw-away PostgreSQL cluster, each as a ratio to a bulk
// insert of the same rows in one transaction through the same ODBC driver (statements
// prepared once, values bound, the pictures read from the same files).
//
//   bench_upload [LINES [BATCH_LINES]]
//
// PostgreSQL: the cluster is started with platform/odbc/testing/pg-test-cluster.sh and
// stopped at the end; when it cannot start, the benchmark says why and exits 1.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "handheld/odbc/message_sink.h"
#include "handheld/queues/record_lines.h"
#include "handheld/testing/bench_support.h"
#include "handheld/testing/sample_line.h"
#include "handheld/upload/upload_reports.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/odbc/testing/odbc_test_env.h"
#include "platform/testmain/test_env.h"
#include "platform/text/cp1252.h"
#include "schema/testing/test_database.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr size_t kPictureBytes = 13 * 1024;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string Line(int i) {
  corvane::queues::InspectionLineFields f =
      corvane::testing::SampleInspection(100000 + i, "Carousel " + std::to_string(i % 97));
  f.comments = "Brakes worn, belt frayed near the gate; checked again after repair";
  return corvane::queues::InspectionRecordLine(f);
}

bool HasPicture(int i) { return i % 10 == 0; }

std::string PictureFile(int i) { return "\\Corvane\\" + std::to_string(100000 + i) + ".jpg"; }

struct Engine {
  std::string name;        // "sqlite" or "postgres"
  std::string server;      // a driver connection string up to the database name (PostgreSQL)
  std::string sqlite_dir;  // folder of the database files (SQLite)
  int databases = 0;
};

// A new, empty central database; its connection string, and the handheld's data source file
// pointing at it.
bool NewDatabase(Engine& e, std::string* connection, std::string* error) {
  const bool postgres = e.name == "postgres";
  const int n = ++e.databases;
  std::string dsn;
  if (postgres) {
    const std::string name = "bench_upload_" + std::to_string(::getpid()) + "_" + std::to_string(n);
    if (!corvane::testing::RunSql(e.server + "postgres", "CREATE DATABASE " + name, error)) return false;
    *connection = e.server + name;
    const size_t port = e.server.find("Port=") + 5;
    dsn = "[ODBC]\nDriver=PostgreSQL Unicode\nDatabase=" + name +
          "\nPort=" + e.server.substr(port, e.server.find(';', port) - port) +
          "\nUsername=postgres\nCommLog=0\nDebug=0\n";
  } else {
    const std::string file = e.sqlite_dir + "/central-" + std::to_string(n) + ".db";
    *connection = "Driver=SQLite3;Database=" + file;
    dsn = "[ODBC]\nDriver=SQLite3\nDatabase=" + file + "\n";
  }
  if (!corvane::testing::RunSchema(postgres, *connection, error)) return false;
  return static_cast<bool>(
      corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\Corvane\\CorvaneDB.dsn"), dsn));
}

// The plain way: one transaction, the two inserts prepared once, every value bound; the
// pictures read from the same files the upload reads.
bool BulkInsert(const std::string& connection, const std::vector<std::string>& lines, std::string* error) {
  return corvane::testing::BulkInsertLines(
      connection, lines,
      [](size_t i) -> std::optional<std::string> {
        if (!HasPicture(static_cast<int>(i))) return std::nullopt;
        std::string bytes;
        corvane::base::ReadFile(corvane::base::MapDevicePath(PictureFile(static_cast<int>(i))), &bytes);
        return bytes;
      },
      error);
}

// The upload of queue, timed from the menu command's start to its last box.
size_t g_batch_lines = corvane::upload::kUploadBatchLines;

bool Upload(const std::string& connection, const std::string& queue, size_t lines, double* ms,
            std::string* error) {
  if (!corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\Corvane\\TagDatabase.csv"), queue)) {
    *error = "cannot write the queue";
    return false;
  }
  corvane::upload::UploadUi ui;
  std::wstring last;
  ui.status = [](char, const std::string&) {};
  ui.message = [&](const std::wstring& text, const std::wstring&) { last = text; };
  ui.error_sound = [] {};
  ui.wait = [](unsigned) {};
  corvane::upload::UploadOptions options;
  options.role = 'I';
  options.number = 7;
  options.batch_lines = g_batch_lines;
  const auto start = Clock::now();
  corvane::upload::RunUpload(nullptr, ui, options);
  *ms = Ms(start);
  const std::wstring expected =
      L"All Data Has Been Processed:\n\nTotal Reports Uploaded: " + std::to_wstring(lines);
  std::string count;
  if (last != expected ||
      !corvane::testing::QueryValue(connection, "SELECT COUNT(*) FROM INSPECTIONPICTURES", &count, error) ||
      count != std::to_string(lines / 10 + (lines % 10 != 0))) {
    if (last != expected) count = "?";
    *error = "the upload did not put every line in (" + count +
             " pictures; its last box: " + corvane::text::FromWide(last) + ")";
    return false;
  }
  return true;
}

// kRounds rounds of a bulk insert and an upload, each into a new database, the two of a
// round one after the other: the median of the rounds' ratios (a busy machine slows both of
// a round alike), and the median times.
bool Measure(Engine& e, const std::vector<std::string>& lines, double* ratio, double* upload_ms,
             double* bulk_ms) {
  std::string queue;
  for (const auto& l : lines) queue += l;
  std::vector<double> uploads, bulks, ratios;
  for (int round = 0; round < kRounds; ++round) {
    std::string connection, error;
    double ms = 0;
    // Odd rounds upload first: neither side always follows the other's disk writes.
    for (int side = 0; side < 2; ++side) {
      if (!NewDatabase(e, &connection, &error)) {
        std::fprintf(stderr, "bench_upload: %s: %s\n", e.name.c_str(), error.c_str());
        return false;
      }
      if ((side == 0) == (round % 2 == 0)) {
        const auto start = Clock::now();
        if (!BulkInsert(connection, lines, &error)) {
          std::fprintf(stderr, "bench_upload: %s bulk insert: %s\n", e.name.c_str(), error.c_str());
          return false;
        }
        bulks.push_back(Ms(start));
      } else {
        if (!Upload(connection, queue, lines.size(), &ms, &error)) {
          std::fprintf(stderr, "bench_upload: %s upload: %s\n", e.name.c_str(), error.c_str());
          return false;
        }
        uploads.push_back(ms);
      }
    }
    ratios.push_back(uploads.back() / bulks.back());
  }
  for (auto* v : {&uploads, &bulks, &ratios}) std::sort(v->begin(), v->end());
  *upload_ms = uploads[kRounds / 2];
  *bulk_ms = bulks[kRounds / 2];
  *ratio = ratios[kRounds / 2];
  return true;
}

void Report(const Engine& e, size_t lines, double ratio, double upload_ms, double bulk_ms) {
  std::printf(
      "bench_upload: %s: %zu lines (%zu with a %zu-byte picture) uploaded in %.0f ms (%.0f lines/s); "
      "bulk insert of the same rows %.0f ms; ratio %.2f (median of %d rounds; target <= 1.5)\n",
      e.name.c_str(), lines, lines / 10, kPictureBytes, upload_ms, lines * 1000.0 / upload_ms, bulk_ms, ratio,
      kRounds);
  std::printf("BENCHMARK name=upload_%s_ratio value=%.2f target=<=1.5 unit=ratio\n", e.name.c_str(), ratio);
  std::printf("BENCHMARK name=upload_%s_lines_per_s value=%.0f target=none unit=lines/s\n", e.name.c_str(),
              lines * 1000.0 / upload_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  if (argc > 2) g_batch_lines = std::strtoul(argv[2], nullptr, 10);
  char root[] = "/tmp/bench_upload_XXXXXX";
  if (!::mkdtemp(root)) return 1;
  const std::string dir = root;
  corvane::testing::SetTestTempDir(dir);
  ::setenv("CORVANE_SETTINGS", (dir + "/settings.conf").c_str(), 1);
  corvane::odbc::testing::UseTestOdbcEnvironment();
  corvane::base::SetDeviceRoot(dir + "/device");
  corvane::base::SetSettingOverride("db_server", "127.0.0.1");
  // The SQL error boxes go to the error output: a failed round says why.
  corvane::handheld::SetMessageSink([](const std::wstring& text, const std::wstring& caption, unsigned) {
    std::fprintf(stderr, "bench_upload: box %s: %s\n", corvane::text::FromWide(caption).c_str(),
                 corvane::text::FromWide(text).c_str());
  });

  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    lines.push_back(Line(static_cast<int>(i)));
    if (!HasPicture(static_cast<int>(i))) continue;
    std::string picture(kPictureBytes, '\0');
    for (size_t k = 0; k < picture.size(); ++k) picture[k] = static_cast<char>((k * 131 + i) & 0xFF);
    corvane::base::WriteFileAtomic(corvane::base::MapDevicePath(PictureFile(static_cast<int>(i))), picture);
  }

  int status = 0;
  // The handheld opens a database file only below its device root.
  const std::string sqlite_dir = corvane::base::MapDevicePath("\\Database");
  corvane::base::MakeDirs(sqlite_dir);
  Engine sqlite{"sqlite", "", sqlite_dir, 0};
  double ratio = 0, upload_ms = 0, bulk_ms = 0;
  if (Measure(sqlite, lines, &ratio, &upload_ms, &bulk_ms)) {
    Report(sqlite, lines.size(), ratio, upload_ms, bulk_ms);
  } else {
    status = 1;
  }

  const std::string script = std::string(CORVANE_SOURCE_DIR) + "/platform/odbc/testing/pg-test-cluster.sh";
  const std::string state = dir + "/pg";
  if (corvane::testing::RunQuiet({"/bin/bash", script, "start", state}) != 0) {
    std::fprintf(stderr, "bench_upload: postgres: the throw-away cluster did not start (%s); no figure\n",
                 script.c_str());
    status = 1;
  } else {
    std::string port;
    corvane::base::ReadFile(state + "/port", &port);
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    Engine postgres{
        "postgres",
        "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + port + ";Username=postgres;Database=", "",
        0};
    if (Measure(postgres, lines, &ratio, &upload_ms, &bulk_ms)) {
      Report(postgres, lines.size(), ratio, upload_ms, bulk_ms);
    } else {
      status = 1;
    }
    corvane::testing::RunQuiet({"/bin/bash", script, "stop", state});
  }
  corvane::testing::RunQuiet({"/bin/rm", "-rf", dir});
  return status;
}

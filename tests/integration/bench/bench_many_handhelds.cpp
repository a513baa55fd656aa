// Many handhelds uploading at once into one PostgreSQL server: 1, 8 and 64 handhelds, each a
// process of its own with its own device root and queue, all started together; a tenth of
// the lines with a 13 KB picture. Each count gets a new database; the lines per second of
// the whole are set against a bulk insert of the same rows from one session (one
// transaction, statements prepared once, values bound). At the end every line is checked to
// be in the database exactly once, and every picture once.
//
//   bench_many_handhelds [LINES]          LINES in all, split among the handhelds (12800)
//   bench_many_handhelds --child ROOT N   one handheld's upload (used by the benchmark)
//
// The throw-away cluster is started with platform/odbc/testing/pg-test-cluster.sh and
// stopped at the end; when it cannot start, the benchmark says so and exits 1.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
constexpr size_t kPictureBytes = 13 * 1024;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

int TagId(int i) { return 100000 + i; }
bool HasPicture(int i) { return i % 10 == 0; }
std::string PictureFile(int i) { return "\\Corvane\\" + std::to_string(TagId(i)) + ".jpg"; }

std::string Picture(int i) {
  std::string picture(kPictureBytes, '\0');
  for (size_t k = 0; k < picture.size(); ++k)
    picture[k] = static_cast<char>((k * 131 + static_cast<size_t>(i)) & 0xFF);
  return picture;
}

// Line i of all: the sample inspection with a comment no other line has.
std::string Line(int i) {
  corvane::queues::InspectionLineFields f =
      corvane::testing::SampleInspection(TagId(i), "Carousel " + std::to_string(i % 97));
  f.comments = "Line " + std::to_string(i) + ": brakes worn, belt frayed near the gate";
  return corvane::queues::InspectionRecordLine(f);
}

// One handheld: the upload of the queue below root, as role I with number; exit 0 when its
// last box says every report went in.
int Child(const std::string& root, long number) {
  corvane::base::SetDeviceRoot(root);
  corvane::handheld::SetMessageSink([](const std::wstring& text, const std::wstring&, unsigned) {
    std::fprintf(stderr, "bench_many_handhelds: box: %s\n", corvane::text::FromWide(text).c_str());
  });
  // Ready (file descriptor 3), then wait for the start: the parent closes the pipe on
  // standard input for all at once, once every handheld is ready.
  if (::write(3, "r", 1) != 1) return 2;
  char go = 0;
  if (::read(0, &go, 1) < 0) return 2;
  struct rusage before {
  }, after{};
  ::getrusage(RUSAGE_SELF, &before);
  corvane::upload::UploadUi ui;
  std::wstring last;
  ui.status = [](char, const std::string&) {};
  ui.message = [&last](const std::wstring& text, const std::wstring&) { last = text; };
  ui.error_sound = [] {};
  ui.wait = [](unsigned) {};
  corvane::upload::UploadOptions options;
  options.role = 'I';
  options.number = number;
  corvane::upload::RunUpload(nullptr, ui, options);
  // The upload's own CPU time, in microseconds, on file descriptor 3.
  ::getrusage(RUSAGE_SELF, &after);
  auto us = [](const struct rusage& u) {
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000L + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
  };
  const std::string cpu = std::to_string(us(after) - us(before)) + "\n";
  if (::write(3, cpu.data(), cpu.size()) != static_cast<ssize_t>(cpu.size())) return 2;
  if (last.rfind(L"All Data Has Been Processed:", 0) == 0) return 0;
  std::fprintf(stderr, "bench_many_handhelds: handheld %ld: %s\n", number,
               corvane::text::FromWide(last).c_str());
  return 1;
}

struct Round {
  double upload_ms = 0, bulk_ms = 0;
  double client_cpu_ms = 0;  // user and system time of all the handhelds' uploads
};

// handhelds uploading lines in all into a new database, then the bulk insert into another.
bool Measure(const std::string& server, const std::string& port, const std::string& dir, int handhelds,
             int lines, Round* round, std::string* error) {
  const std::string name = "bench_many_" + std::to_string(::getpid()) + "_" + std::to_string(handhelds);
  const std::string connection = server + name;
  if (!corvane::testing::RunSql(server + "postgres", "CREATE DATABASE " + name, error) ||
      !corvane::testing::RunSchema(true, connection, error))
    return false;
  const std::string dsn = "[ODBC]\nDriver=PostgreSQL Unicode\nDatabase=" + name + "\nPort=" + port +
                          "\nUsername=postgres\nCommLog=0\nDebug=0\n";
  std::vector<std::string> roots;
  for (int k = 0; k < handhelds; ++k) {
    const std::string root = dir + "/n" + std::to_string(handhelds) + "/h" + std::to_string(k);
    corvane::base::SetDeviceRoot(root);
    std::string queue;
    for (int i = k; i < lines; i += handhelds) {
      queue += Line(i);
      if (HasPicture(i) &&
          !corvane::base::WriteFileAtomic(corvane::base::MapDevicePath(PictureFile(i)), Picture(i)))
        return *error = "cannot write a picture below " + root, false;
    }
    if (!corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\Corvane\\CorvaneDB.dsn"), dsn) ||
        !corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\Corvane\\TagDatabase.csv"), queue))
      return *error = "cannot write the files below " + root, false;
    roots.push_back(root);
  }
  int start[2], report[2];
  if (::pipe(start) != 0) return *error = "no pipe", false;
  if (::pipe(report) != 0) return *error = "no pipe", false;
  std::vector<pid_t> children;
  std::fflush(stdout);
  for (int k = 0; k < handhelds; ++k) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Moved above the pipes' own numbers first, so that no dup2 below overwrites one of them.
      const int in = ::fcntl(start[0], F_DUPFD, 10), out = ::fcntl(report[1], F_DUPFD, 10);
      for (const int fd : {start[0], start[1], report[0], report[1]}) ::close(fd);
      if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 3) < 0) ::_exit(126);
      ::close(in);
      ::close(out);
      const std::string number = std::to_string(k + 1);
      ::execl("/proc/self/exe", "bench_many_handhelds", "--child", roots[static_cast<size_t>(k)].c_str(),
              number.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid > 0) children.push_back(pid);
  }
  ::close(start[0]);
  ::close(report[1]);
  // Every handheld ready (a child that died early ends the read with fewer).
  std::string reported;
  char buffer[4096];
  for (ssize_t n; reported.size() < children.size() && (n = ::read(report[0], buffer, 1)) > 0;)
    reported.append(buffer, static_cast<size_t>(n));
  const auto began = Clock::now();
  ::close(start[1]);  // all start now
  reported.clear();
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
    reported.append(buffer, static_cast<size_t>(n));
  round->upload_ms = Ms(began);
  ::close(report[0]);
  bool ok = static_cast<int>(children.size()) == handhelds;
  for (const pid_t pid : children) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  for (size_t at = 0; at < reported.size();) {
    round->client_cpu_ms += std::atof(reported.c_str() + at) / 1000.0;
    at = reported.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (!ok) return *error = "a handheld's upload failed (its box is above)", false;

  // Every line exactly once: as many rows as lines, each line's own text once, and every
  // picture once with all its bytes; every queue emptied.
  const int pictures = (lines + 9) / 10;
  const std::vector<std::pair<std::string, std::string>> checks = {
      {"SELECT COUNT(*) FROM INSPECTIONS", std::to_string(lines)},
      {"SELECT COUNT(DISTINCT Comments) FROM INSPECTIONS WHERE Comments LIKE 'Line %'",
       std::to_string(lines)},
      {"SELECT COUNT(*) FROM INSPECTIONPICTURES", std::to_string(pictures)},
      {"SELECT COUNT(DISTINCT TagID) FROM INSPECTIONPICTURES", std::to_string(pictures)},
      {"SELECT SUM(length(Picture)) FROM INSPECTIONPICTURES", std::to_string(pictures * kPictureBytes)},
      {"SELECT COUNT(*) FROM UPLOADLOG", std::to_string(lines)},
  };
  for (const auto& [sql, expected] : checks) {
    std::string value;
    if (!corvane::testing::QueryValue(connection, sql, &value, error)) return false;
    if (value != expected) return *error = sql + " gave " + value + ", not " + expected, false;
  }
  for (const std::string& root : roots)
    if (corvane::base::FileExists(root + "/Corvane/TagDatabase.csv"))
      return *error = "the queue below " + root + " was not emptied", false;

  const std::string bulk = name + "_bulk";
  if (!corvane::testing::RunSql(server + "postgres", "CREATE DATABASE " + bulk, error) ||
      !corvane::testing::RunSchema(true, server + bulk, error))
    return false;
  // The same rows from one session: one transaction, the two inserts prepared once, every
  // value bound.
  std::vector<std::string> queue_lines;
  for (int i = 0; i < lines; ++i) queue_lines.push_back(Line(i));
  const auto bulk_began = Clock::now();
  if (!corvane::testing::BulkInsertLines(
          server + bulk, queue_lines,
          [](size_t i) -> std::optional<std::string> {
            if (!HasPicture(static_cast<int>(i))) return std::nullopt;
            return Picture(static_cast<int>(i));
          },
          error))
    return false;
  round->bulk_ms = Ms(bulk_began);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child")
    return Child(argv[2], std::strtol(argv[3], nullptr, 10));
  const int lines = argc > 1 ? std::atoi(argv[1]) : 12800;
  if (lines < 64) {
    std::fprintf(stderr, "usage: bench_many_handhelds [LINES], at least 64\n");
    return 2;
  }
  char root[] = "/tmp/bench_many_handhelds_XXXXXX";
  if (!::mkdtemp(root)) return 1;
  const std::string dir = root;
  corvane::testing::SetTestTempDir(dir);
  ::setenv("CORVANE_SETTINGS", (dir + "/settings.conf").c_str(), 1);
  ::setenv("CORVANE_DB_SERVER", "127.0.0.1", 1);  // the children's setting db_server
  corvane::odbc::testing::UseTestOdbcEnvironment();

  int status = 0;
  const std::string script = std::string(CORVANE_SOURCE_DIR) + "/platform/odbc/testing/pg-test-cluster.sh";
  const std::string state = dir + "/pg";
  if (corvane::testing::RunQuiet({"/bin/bash", script, "start", state}) != 0) {
    std::fprintf(stderr,
                 "bench_many_handhelds: the throw-away PostgreSQL cluster did not start (%s); no figure\n",
                 script.c_str());
    corvane::testing::RunQuiet({"/bin/rm", "-rf", dir});
    return 1;
  }
  std::string port;
  corvane::base::ReadFile(state + "/port", &port);
  while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  const std::string server =
      "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + port + ";Username=postgres;Database=";
  for (const int handhelds : {1, 8, 64}) {
    Round r;
    std::string error;
    if (!Measure(server, port, dir, handhelds, lines, &r, &error)) {
      std::fprintf(stderr, "bench_many_handhelds: %d handhelds: %s\n", handhelds, error.c_str());
      status = 1;
      continue;
    }
    const double rate = lines * 1000.0 / r.upload_ms, bulk_rate = lines * 1000.0 / r.bulk_ms;
    std::printf(
        "bench_many_handhelds: %d handhelds at once: %d lines (%d with a %zu-byte picture) in %.0f ms "
        "(%.0f lines/s); bulk insert of the same rows from one session %.0f ms (%.0f lines/s); ratio %.2f; "
        "handhelds' CPU %.0f us per line; every line in exactly once\n",
        handhelds, lines, (lines + 9) / 10, kPictureBytes, r.upload_ms, rate, r.bulk_ms, bulk_rate,
        r.upload_ms / r.bulk_ms, r.client_cpu_ms * 1000.0 / lines);
    std::printf(
        "BENCHMARK name=upload_postgres_%d_handhelds_lines_per_s value=%.0f target=none unit=lines/s\n",
        handhelds, rate);
    std::printf("BENCHMARK name=upload_postgres_%d_handhelds_ratio value=%.2f target=none unit=ratio\n",
                handhelds, r.upload_ms / r.bulk_ms);
    std::printf(
        "BENCHMARK name=upload_postgres_%d_handhelds_client_cpu_per_line value=%.0f target=none unit=us\n",
        handhelds, r.client_cpu_ms * 1000.0 / lines);
  }
  corvane::testing::RunQuiet({"/bin/bash", script, "stop", state});
  corvane::testing::RunQuiet({"/bin/rm", "-rf", dir});
  return status;
}

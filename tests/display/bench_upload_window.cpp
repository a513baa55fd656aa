// The upload through the real handheld program on a real display (Xvfb), its status window
// counting "Inserting Report Number: N", against the same upload with no window at all
// (the upload's code in this process, its status texts going nowhere): 10,000 queued
// inspection lines into a new SQLite database each time. Printed: both times and their
// ratio (target <= 1.25), the median of three rounds, each round's two uploads one after
// the other (a busy machine slows both of a round alike).
//
// With no Xvfb or xdotool, or when the program does not come up, the benchmark says so and
// exits non-zero.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "handheld/queues/record_lines.h"
#include "handheld/testing/sample_line.h"
#include "handheld/upload/upload_reports.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/testmain/benchmark.h"
#include "platform/text/cp1252.h"
#include "tests/display/display_kit.h"

using corvane::display::Process;
using corvane::display::Rect;
using corvane::display::Rgb;
using corvane::display::WaitFor;
using corvane::display::Xvfb;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "bench_upload_window";
constexpr int kLines = 10000;
constexpr int kRounds = 3;
constexpr const char* kQueue = "/Corvane/TagDatabase.csv";

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string Queue() {
  std::string queue;
  for (int i = 0; i < kLines; ++i) {
    corvane::queues::InspectionLineFields f =
        corvane::testing::SampleInspection(100000 + i, "Carousel " + std::to_string(i % 97));
    f.comments = "Brakes worn, belt frayed near the gate; checked again after repair";
    queue += corvane::queues::InspectionRecordLine(f);
  }
  return queue;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool Navy(const Rgb& c) { return c.r < 16 && c.g < 16 && c.b > 100 && c.b < 160; }

class Bench {
 public:
  Bench() : x_(1024, 768) {}

  void Start() {
    if (!x_.Available()) corvane::bench::CannotRun(kProgram, "Xvfb did not start");
    home_ = corvane::display::MakeFolder("home");
    ::mkdir((home_ + "/run").c_str(), 0700);
    env_ = {{"HOME", home_},
            {"XDG_CONFIG_HOME", home_ + "/config"},
            {"XDG_RUNTIME_DIR", home_ + "/run"},
            {"ODBCINI", home_ + "/odbc.ini"},
            {"CORVANE_SETTINGS", ""},
            {"SDL_AUDIODRIVER", "dummy"},
            {"QT_QPA_PLATFORM", "xcb"}};
    queue_ = Queue();
    window_root_ = home_ + "/window";
    quiet_root_ = home_ + "/quiet";
    for (const std::string& root : {window_root_, quiet_root_})
      if (!Run({CORVANE_DEMO_DEVICE_PROGRAM, root, home_ + "/tag.bin"}))
        corvane::bench::CannotRun(kProgram, "the demo device could not be made");
    auto env = env_;
    env["CORVANE_DEVICE_ROOT"] = window_root_;
    program_ = x_.Start({CORVANE_HANDHELD_PROGRAM}, env, home_);
    if (!WaitFor(
            [&] {
              auto found = x_.FindWindows("^Corvane handheld$");
              if (!found.empty()) screen_ = x_.Geometry(found.front());
              return screen_.has_value() && screen_->width > 1;
            },
            30s))
      corvane::bench::CannotRun(kProgram, "no handheld screen:\n" + Xvfb::Output(program_));
    const Rect& s = *screen_;
    // Registered through its first-run dialog.
    if (!WaitFor([&] { return Shows(Rect{s.x, s.y, s.width, 20}, 200); }, 30s))
      corvane::bench::CannotRun(kProgram, "no registration dialog:\n" + Xvfb::Output(program_));
    x_.Click(s.x + 145, s.y + 72);
    x_.Xdotool({"type", "i"});
    x_.Click(s.x + 178, s.y + 101);
    x_.Xdotool({"type", "42"});
    x_.Click(s.x + 119, s.y + 171);
    x_.MoveTo(1023, 767);
    if (!WaitFor([&] { return !BoxShown(); }, 10s))
      corvane::bench::CannotRun(kProgram, "the registration did not close");
    std::this_thread::sleep_for(1s);
  }

  // The upload of the queue into a new database through the program: from the click on
  // Yes until the queue is gone (every line committed), then its last box answered.
  double WindowUpload(int round) {
    NewDatabase(window_root_, round);
    Write(window_root_ + kQueue, queue_);
    const Rect& s = *screen_;
    x_.Click(s.x + 24, s.y + 306);  // File
    std::this_thread::sleep_for(500ms);
    x_.Click(s.x + 100, s.y + 218);  // "Upload Inspection Reports"
    if (!WaitFor([&] { return BoxShown(); }, 10s))
      corvane::bench::CannotRun(kProgram, "no question before the upload:\n" + Xvfb::Output(program_));
    const auto start = Clock::now();
    x_.Click(s.x + 77, s.y + 195);  // Yes
    if (!WaitFor([&] { return !Exists(window_root_ + kQueue); }, 400s))
      corvane::bench::CannotRun(kProgram, "the upload did not end:\n" + Xvfb::Output(program_));
    const double ms = Ms(start);
    if (!WaitFor([&] { return BoxShown(); }, 10s))
      corvane::bench::CannotRun(kProgram, "no box after the upload");
    x_.MoveTo(1023, 767);
    x_.Xdotool({"key", "Return"});
    if (!WaitFor([&] { return !BoxShown(); }, 10s)) corvane::bench::CannotRun(kProgram, "its box stayed");
    return ms;
  }

  // The same upload with no window: the upload's code here, its status texts dropped.
  double QuietUpload(int round) {
    NewDatabase(quiet_root_, round);
    Write(quiet_root_ + kQueue, queue_);
    corvane::base::SetDeviceRoot(quiet_root_);
    corvane::upload::UploadUi ui;
    std::wstring last;
    ui.status = [](char, const std::string&) {};
    ui.message = [&](const std::wstring& text, const std::wstring&) { last = text; };
    ui.error_sound = [] {};
    ui.wait = [](unsigned) {};
    corvane::upload::UploadOptions options;
    options.role = 'I';
    options.number = 42;
    const auto start = Clock::now();
    corvane::upload::RunUpload(nullptr, ui, options);
    const double ms = Ms(start);
    if (last.rfind(L"All Data Has Been Processed:\n\nTotal Reports Uploaded: " + std::to_wstring(kLines),
                   0) != 0)
      corvane::bench::CannotRun(kProgram,
                                "the upload with no window failed: " + corvane::text::FromWide(last));
    return ms;
  }

  void Stop() { x_.Stop(program_); }

 private:
  bool Run(const std::vector<std::string>& argv) {
    Process p = x_.Start(argv, env_, home_);
    return WaitFor([&] { return !x_.Running(p); }, 60s) && x_.ExitStatus(p) == 0;
  }
  void NewDatabase(const std::string& root, int round) {
    const std::string db = root + "/central-" + std::to_string(round) + ".sqlite";
    if (!Run({CORVANE_DB_PROGRAM, "create", "--sqlite", db}) ||
        !Run({CORVANE_DB_PROGRAM, "attach-handheld", "--root", root, "--sqlite", db, "--replace"}))
      corvane::bench::CannotRun(kProgram, "corvane-db could not make the database " + db);
  }
  static void Write(const std::string& path, const std::string& data) {
    if (!corvane::base::WriteFileAtomic(path, data))
      corvane::bench::CannotRun(kProgram, "cannot write " + path);
  }
  bool Shows(const Rect& area, int navy_pixels) {
    auto shot = x_.Read(area);
    return shot && shot->Count(area, Navy) > navy_pixels;
  }
  // A message box: a navy title band across the middle of the screen.
  bool BoxShown() {
    const Rect& s = *screen_;
    const Rect middle{s.x, s.y + 40, s.width, s.height - 80};
    auto shot = x_.Read(middle);
    if (!shot) return false;
    for (int y = middle.y; y < middle.y + middle.height; ++y)
      if (shot->Count(Rect{s.x + 20, y, s.width - 40, 1}, Navy) == s.width - 40) return true;
    return false;
  }

  Xvfb x_;
  std::map<std::string, std::string> env_;
  std::string home_, queue_, window_root_, quiet_root_;
  Process program_;
  std::optional<Rect> screen_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  corvane::bench::StartWatchdog(kProgram, 540);
  corvane::bench::PrepareScratch(kProgram);
  if (!Xvfb::Installed()) corvane::bench::CannotRun(kProgram, "Xvfb or xdotool is not installed: no display");
  Bench bench;
  bench.Start();
  std::vector<double> window, quiet, ratios;
  for (int round = 0; round < kRounds; ++round) {
    // Odd rounds start with the window: neither side always follows the other's writes.
    if (round % 2 == 0) {
      quiet.push_back(bench.QuietUpload(round));
      window.push_back(bench.WindowUpload(round));
    } else {
      window.push_back(bench.WindowUpload(round));
      quiet.push_back(bench.QuietUpload(round));
    }
    ratios.push_back(window.back() / quiet.back());
    std::fprintf(stderr, "round %d: window %.0f ms, no window %.0f ms\n", round + 1, window.back(),
                 quiet.back());
  }
  bench.Stop();
  corvane::bench::Report("upload_window_10000_lines", Median(window), "none", "ms");
  corvane::bench::Report("upload_no_window_10000_lines", Median(quiet), "none", "ms");
  corvane::bench::Report("upload_window_ratio", Median(ratios), "<=1.25", "ratio");
  return 0;
}

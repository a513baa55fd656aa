// Prints what the programs cost while they idle on a real display (Xvfb): the desktop with
// its main window after the start-up, the handheld at its form. For each: the wake-ups of
// its window thread per second (context switches of that thread, from /proc) and the CPU
// time of the whole process per minute, over a measured window of 10 s. The desktop's only
// timers then are its 250 ms scanner tick (with the LED) and the hourly lists; the
// handheld's, the reader's 1 s idle timer.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/testmain/benchmark.h"
#include "tests/display/display_kit.h"

using corvane::display::Process;
using corvane::display::Rect;
using corvane::display::WaitFor;
using corvane::display::WaitForFirstLine;
using corvane::display::Xvfb;
using namespace std::chrono_literals;

namespace {

constexpr const char* kProgram = "bench_idle";
constexpr int kWindowSeconds = 10;

// Voluntary and involuntary context switches of the process's first (window) thread.
long Switches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  long total = 0;
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      total += std::stol(line.substr(line.find(':') + 1));
  return total;
}

void Measure(Xvfb& x, Process& p, const std::string& name) {
  if (!x.Running(p)) corvane::bench::CannotRun(kProgram, name + " ended early:\n" + Xvfb::Output(p));
  const long ticks0 = corvane::display::CpuTicks(p.pid), switches0 = Switches(p.pid);
  std::this_thread::sleep_for(std::chrono::seconds(kWindowSeconds));
  const long ticks = corvane::display::CpuTicks(p.pid) - ticks0, switches = Switches(p.pid) - switches0;
  const double cpu_per_minute =
      static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) * 60.0 / kWindowSeconds;
  corvane::bench::Report(name + "_idle_wakeups", static_cast<double>(switches) / kWindowSeconds, "<=20",
                         "per_s");
  corvane::bench::Report(name + "_idle_cpu", cpu_per_minute, "<=1", "cpu_s_per_min");
}

bool Run(Xvfb& x, const std::map<std::string, std::string>& env, const std::string& cwd,
         const std::vector<std::string>& argv) {
  Process p = x.Start(argv, env, cwd);
  return WaitFor([&] { return !x.Running(p); }, 30s) && x.ExitStatus(p) == 0;
}

}  // namespace

int main() {
  corvane::bench::StartWatchdog(kProgram, 180);
  const std::string scratch = corvane::bench::PrepareScratch(kProgram);
  if (!Xvfb::Installed()) corvane::bench::CannotRun(kProgram, "Xvfb or xdotool is not installed");
  Xvfb x(1024, 768);
  if (!x.Available()) corvane::bench::CannotRun(kProgram, "Xvfb did not start");
  const std::string home = corvane::display::MakeFolder("home");
  ::mkdir((home + "/run").c_str(), 0700);
  std::map<std::string, std::string> env{{"HOME", home},
                                         {"XDG_CONFIG_HOME", home + "/config"},
                                         {"XDG_RUNTIME_DIR", home + "/run"},
                                         {"ODBCINI", home + "/odbc.ini"},
                                         {"CORVANE_SETTINGS", ""},
                                         {"SDL_AUDIODRIVER", "dummy"},
                                         {"QT_QPA_PLATFORM", "xcb"}};

  // The desktop on the demo set-up: simulated S001, the SQLite demo database.
  const std::string db = home + "/CorvaneDB.sqlite";
  if (!Run(x, env, home, {CORVANE_DEMO_DEVICE_PROGRAM, home + "/device", home + "/tag.bin"}) ||
      !Run(x, env, home, {CORVANE_DEMO_DESKTOP_PROGRAM}) ||
      !Run(x, env, home, {CORVANE_DB_PROGRAM, "create", "--sqlite", db, "--demo"}) ||
      !Run(x, env, home, {CORVANE_DB_PROGRAM, "attach-desktop", "--sqlite", db, "--replace"}))
    corvane::bench::CannotRun(kProgram, "the demo set-up failed");
  Process coupler =
      x.Start({CORVANE_COUPLER_SIM_PROGRAM, "--model", "S001", "--tag", home + "/tag.bin", "--ignore-stdin"},
              env, home);
  std::string port;
  if (!WaitForFirstLine(coupler, 10s, &port)) corvane::bench::CannotRun(kProgram, "coupler-sim gave no port");
  auto desktop_env = env;
  desktop_env["CORVANE_COM1"] = port;
  Process desktop = x.Start({CORVANE_DESKTOP_PROGRAM}, desktop_env, home);
  if (!WaitFor([&] { return !x.FindWindows("^Corvane$").empty(); }, 30s))
    corvane::bench::CannotRun(kProgram, "no desktop main window:\n" + Xvfb::Output(desktop));
  std::this_thread::sleep_for(5s);  // the start-up and the lists' load are over
  Measure(x, desktop, "desktop");
  x.Stop(desktop);
  x.Stop(coupler);

  // The handheld, registered through its first-run dialog, at its form.
  const std::string root = home + "/handheld";
  if (!Run(x, env, home, {CORVANE_DEMO_DEVICE_PROGRAM, root, home + "/tag2.bin"}))
    corvane::bench::CannotRun(kProgram, "the demo device failed");
  auto handheld_env = env;
  handheld_env["CORVANE_DEVICE_ROOT"] = root;
  Process handheld = x.Start({CORVANE_HANDHELD_PROGRAM}, handheld_env, home);
  std::optional<Rect> s;
  if (!WaitFor(
          [&] {
            auto found = x.FindWindows("^Corvane handheld$");
            if (!found.empty()) s = x.Geometry(found.front());
            return s.has_value();
          },
          30s))
    corvane::bench::CannotRun(kProgram, "no handheld screen:\n" + Xvfb::Output(handheld));
  std::this_thread::sleep_for(2s);
  x.Click(s->x + 145, s->y + 72);
  x.Xdotool({"type", "i"});
  x.Click(s->x + 178, s->y + 101);
  x.Xdotool({"type", "42"});
  x.Click(s->x + 119, s->y + 171);
  x.MoveTo(1023, 767);
  std::this_thread::sleep_for(3s);
  Measure(x, handheld, "handheld");
  x.Stop(handheld);
  return 0;
}

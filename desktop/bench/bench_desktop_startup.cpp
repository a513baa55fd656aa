// Prints how long the desktop program takes from its start to its main window shown, as a
// ratio to a bare Qt program that shows one empty frameless window of the same size (801 x
// 601), target <= 1.5. Both are this program started again as a child process: "--bare"
// makes the Qt application and the empty window, "--desktop" does what corvane's entry does
// (Qt application, class library application, its five windows) and shows the main window;
// each writes one line on its standard output once the window is painted and ends. The
// parent times each from its start to that line (process start, loading, everything) and
// takes the median of several rounds, run in turn.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "components/qdpage/qd_page.h"
#include "desktop/main_window.h"
#include "desktop/windows.h"
#include "platform/testmain/benchmark.h"
#include "platform/vcl/application.h"
#include "platform/win32/ui/layer.h"

extern char** environ;

namespace {

constexpr const char* kProgram = "bench_desktop_startup";
constexpr int kRounds = 9;

class BareWindow : public QWidget {
 public:
  BareWindow() : QWidget(nullptr, Qt::FramelessWindowHint) { resize(801, 601); }
  bool painted = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::black);
    painted = true;
  }
};

int RunBare(int argc, char** argv) {
  QApplication qt(argc, argv);
  BareWindow window;
  window.show();
  while (!window.painted) QApplication::processEvents(QEventLoop::AllEvents, 10);
  std::puts("shown");
  std::fflush(stdout);
  return 0;
}

int RunDesktop(int argc, char** argv) {
  QApplication qt(argc, argv);
  corvane::win32::SetScreenMode(corvane::win32::ScreenMode::kDesktop);
  corvane::components::TLocalStarter qd_page_unit;
  corvane::vcl::TApplication app;
  app.Initialize();
  app.SetTitle("Corvane");
  corvane::desktop::CreateWindows();
  // The start-up steps come after the window is shown (its first tick 50 ms later): they
  // are not part of this figure and would wait in message boxes here.
  corvane::desktop::MainWindowForm->StartupTimer->SetEnabled(false);
  // What Run does first: the main form shown; then its first paint delivered.
  corvane::desktop::MainWindowForm->Show();
  app.ProcessMessages();
  QApplication::processEvents();
  if (!corvane::desktop::MainWindowForm->Visible()) return 1;
  std::puts("shown");
  std::fflush(stdout);
  std::_Exit(0);  // the measurement is over; ending the program is not part of it
}

// Milliseconds from starting `self mode` to its line; negative when it failed.
double TimeChild(const char* self, const char* mode) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* args[] = {const_cast<char*>(self), const_cast<char*>(mode), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return -1;
  }
  std::string line;
  char buffer[64];
  pollfd p{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  const auto end = std::chrono::steady_clock::now();
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (line.rfind("shown\n", 0) != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--bare") == 0) return RunBare(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--desktop") == 0) return RunDesktop(argc, argv);
  corvane::bench::StartWatchdog(kProgram, 300);
  corvane::bench::RequireQtPlatform(kProgram);
  corvane::bench::PrepareScratch(kProgram);  // the children's settings and registry
  std::vector<double> bare, desktop;
  for (int round = 0; round < kRounds; ++round) {
    const double b = TimeChild("/proc/self/exe", "--bare");
    const double d = TimeChild("/proc/self/exe", "--desktop");
    if (b < 0) corvane::bench::CannotRun(kProgram, "the bare Qt window did not come up");
    if (d < 0) corvane::bench::CannotRun(kProgram, "the desktop program's main window did not come up");
    bare.push_back(b);
    desktop.push_back(d);
  }
  const double bare_ms = Median(bare), desktop_ms = Median(desktop);
  std::printf("bare Qt window shown after %.1f ms, the desktop's main window after %.1f ms (medians of %d)\n",
              bare_ms, desktop_ms, kRounds);
  corvane::bench::Report("desktop_startup_bare_ms", bare_ms, "none", "ms");
  corvane::bench::Report("desktop_startup_ms", desktop_ms, "none", "ms");
  corvane::bench::Report("desktop_startup_per_bare_window", desktop_ms / bare_ms, "<=1.5", "ratio");
  return 0;
}

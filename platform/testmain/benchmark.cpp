/*
 * Helpers shared by the benchmark programs. Report prints one figure line and flushes it at once,
 * so a figure survives a later abort. CannotRun ends the process with status 2, and the watchdog
 * ends it with status 3 through SIGALRM. Its message is formatted in advance because the handler
 * may only write bytes that are already prepared. PrepareScratch makes a private folder under
 * /tmp, removes it at normal exit, and points the test temp folder and several environment
 * variables into it.
 */
#include "platform/testmain/benchmark.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/testmain/test_env.h"

namespace corvane::bench {
namespace {

// Filled by StartWatchdog and only read by OnAlarm.
char g_watchdog_text[256];
std::size_t g_watchdog_length = 0;
std::string g_scratch;

// _exit skips the atexit handlers, so the scratch folder stays behind when the watchdog fires.
void OnAlarm(int) {
  // Only async-signal-safe calls here.
  (void)!::write(STDERR_FILENO, g_watchdog_text, g_watchdog_length);
  ::_exit(3);
}

void RemoveScratch() {
  if (g_scratch.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(g_scratch, ignored);
}

bool HasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

void Report(const std::string& name, double value, const std::string& target, const std::string& unit) {
  // Enough digits for the table; a figure that could not be measured is no number.
  if (!std::isfinite(value)) value = -1;
  std::printf("BENCHMARK name=%s value=%.6g target=%s unit=%s\n", name.c_str(), value, target.c_str(),
              unit.c_str());
  std::fflush(stdout);
}

void CannotRun(const std::string& program, const std::string& why) {
  // Flushing stdout first makes the figure lines already printed come out before the message on
  // stderr.
  std::fflush(stdout);
  std::fprintf(stderr, "%s cannot run: %s\n", program.c_str(), why.c_str());
  std::exit(2);
}

void StartWatchdog(const std::string& program, int seconds) {
  const int n = std::snprintf(g_watchdog_text, sizeof g_watchdog_text,
                              "%s did not finish within %d s and was stopped\n", program.c_str(), seconds);
  // snprintf returns the length it wanted to write, so this clamps it to what the buffer holds.
  // For example, a 300-character message is clamped to 255 bytes, leaving room for the terminator.
  g_watchdog_length =
      n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof g_watchdog_text - 1);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnAlarm;
  ::sigaction(SIGALRM, &sa, nullptr);
  ::alarm(static_cast<unsigned>(seconds));
}

std::string PrepareScratch(const std::string& program) {
  // mkdtemp replaces XXXXXX in place, so pattern then holds the folder's path.
  std::string pattern = "/tmp/corvane-bench-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    CannotRun(program, "no scratch folder under /tmp: " + std::string(std::strerror(errno)));
  g_scratch = pattern;
  // The folder is removed only on a normal exit.
  std::atexit(RemoveScratch);
  corvane::testing::SetTestTempDir(g_scratch);
  ::setenv("CORVANE_DEVICE_ROOT", (g_scratch + "/device").c_str(), 1);
  ::setenv("CORVANE_SETTINGS", (g_scratch + "/settings.conf").c_str(), 1);
  // A private runtime folder with mode 0700 is made only when XDG_RUNTIME_DIR is unset or empty.
  if (!HasEnv("XDG_RUNTIME_DIR")) {
    const std::string runtime = g_scratch + "/run";
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return g_scratch;
}

void RequireQtPlatform(const std::string& program) {
  if (!HasEnv("QT_QPA_PLATFORM")) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return;
  }
  const std::string platform = std::getenv("QT_QPA_PLATFORM");
  // rfind with position 0 is a prefix test, so both "xcb" and names starting with it need DISPLAY.
  const bool needs_x = platform.rfind("xcb", 0) == 0;
  const bool needs_wayland = platform.rfind("wayland", 0) == 0;
  if ((needs_x && !HasEnv("DISPLAY")) || (needs_wayland && !HasEnv("WAYLAND_DISPLAY")))
    CannotRun(
        program,
        "QT_QPA_PLATFORM=" + platform +
            " needs a display and none is set; unset it or use QT_QPA_PLATFORM=offscreen (make bench does)");
}

}  // namespace corvane::bench

// What every benchmark program shares: the figure lines the benchmark table reads, a
// watchdog so that no benchmark waits for ever, a private scratch folder, and the check
// that Qt can run before a benchmark with windows starts it.
#pragma once

#include <string>

namespace corvane::bench {

// Prints one figure as the table reads it:
//   BENCHMARK name=<id> value=<number> target=<"<=1.5", "<0.2", ... or "none"> unit=<unit>
void Report(const std::string& name, double value, const std::string& target, const std::string& unit);

// Says on stderr why the benchmark cannot run and ends the process with status 2.
[[noreturn]] void CannotRun(const std::string& program, const std::string& why);

// Ends the process with a message and status 3 when it is still running after seconds.
void StartWatchdog(const std::string& program, int seconds);

// Makes a scratch folder for the run (removed at exit) and points the programs' folders
// at it: CORVANE_TEST_TMP, the device root, the settings file and, when unset, a private
// XDG_RUNTIME_DIR. Returns its path; CannotRun when it cannot be made.
std::string PrepareScratch(const std::string& program);

// For benchmarks that create windows: the offscreen Qt platform unless one is chosen; a
// chosen platform that needs a display which is not there is CannotRun, instead of Qt
// aborting or waiting for a server.
void RequireQtPlatform(const std::string& program);

}  // namespace corvane::bench

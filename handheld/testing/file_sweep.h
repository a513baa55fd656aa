// Fault sweeps over the handheld's commands, as SQLite tests its file code: run a command
// once to count its file steps, then again for each step with that step failing, and check
// after each run that every file the command touches is either as it was or as the clean
// run left it, never torn, and that no temporary file is left beside it.
//
//   int steps = 0;
//   FileContents before = ReadFiles(paths), after;
//   { AnswerEveryBox boxes(session); FailNthFileStep count(0); Run(); boxes.End();
//     steps = count.steps(); after = ReadFiles(paths); }
//   for (int n = 1; n <= steps; ++n) { Restore(before); AnswerEveryBox boxes(session);
//     FailNthFileStep fail(n); Run(); boxes.End(); EXPECT_EQ(TornFiles(...), ""); }
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/win32/testkit/testkit.h"

namespace corvane::testing {

// Fails the n-th step that the file layer's fault hook sees (1-based; opens, writes, the
// half-way point of a write, syncs, closes, renames, folder syncs and reads all count),
// once, with error. n = 0 fails nothing and only counts.
class FailNthFileStep {
 public:
  explicit FailNthFileStep(int n, int error = 5 /* EIO */);
  ~FailNthFileStep();
  FailNthFileStep(const FailNthFileStep&) = delete;
  FailNthFileStep& operator=(const FailNthFileStep&) = delete;

  int steps() const { return steps_; }
  bool failed() const { return !failed_.empty(); }
  // "<step> <path>" of the step that failed, for failure messages.
  const std::string& failed_step() const { return failed_; }

 private:
  int n_, error_, steps_ = 0;
  std::string failed_;
};

// Files by path, with their contents (nullopt: missing).
using FileContents = std::map<std::string, std::optional<std::string>>;
FileContents ReadFiles(const std::vector<std::string>& paths);
// Puts the files back as they were (a missing one is removed), with plain writes.
void RestoreFiles(const FileContents& files);
// Empty when every file of now is as in before or as in after; else the torn ones.
std::string TornFiles(const FileContents& before, const FileContents& after, const FileContents& now);
// The names in folder that look like a writer's temporary files ("*.tmp*", "*.part").
std::vector<std::string> TemporaryFilesIn(const std::string& folder);

// Answers every message box from now on: Yes to a question, OK to any other. End() shows
// one last box for it to answer, so that the script ends with no step left. Ten virtual
// minutes without a box fail the test and end the answering (the program then waits on
// something no box answers; the test kit ends that loop).
class AnswerEveryBox {
 public:
  explicit AnswerEveryBox(win32::testkit::Session& session);
  void End();
  // The texts of the boxes answered, in order.
  const std::vector<std::wstring>& answered() const { return answered_; }

 private:
  void Arm();
  void Act();
  win32::testkit::Session& session_;
  std::vector<std::wstring> answered_;
  std::uint64_t last_box_ms_ = 0;
};

}  // namespace corvane::testing

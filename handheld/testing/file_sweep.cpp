/*
 * Helpers for fault sweeps over file-writing commands. FailNthFileStep installs the file layer's
 * fault hook for its lifetime, counting every step and failing only the n-th. ReadFiles snapshots
 * contents by path, RestoreFiles puts a snapshot back, and TornFiles compares the current state
 * against the before and after snapshots. AnswerEveryBox re-queues itself on the session's user
 * script, answering each message box until it reaches the box that End shows.
 */
#include "handheld/testing/file_sweep.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"

namespace corvane::testing {
namespace {

const char* StepName(base::FileStep step) {
  switch (step) {
    case base::FileStep::kOpen: return "open";
    case base::FileStep::kWrite: return "write";
    case base::FileStep::kPartWrite: return "rest of write";
    case base::FileStep::kSync: return "sync";
    case base::FileStep::kClose: return "close";
    case base::FileStep::kRename: return "rename";
    case base::FileStep::kRead: return "read";
    case base::FileStep::kSyncFolder: return "folder sync";
  }
  return "?";
}

constexpr const wchar_t* kEndCaption = L"End of the sweep run";

// Quotes the contents and cuts them after 200 characters with "..."; a missing file shows as
// <missing>.
std::string Show(const std::optional<std::string>& contents) {
  if (!contents) return "<missing>";
  return "\"" + (contents->size() > 200 ? contents->substr(0, 200) + "..." : *contents) + "\"";
}

}  // namespace

FailNthFileStep::FailNthFileStep(int n, int error) : n_(n), error_(error) {
  // The hook captures this, so the object must outlive the run it watches. With n = 0, steps_
  // never equals n_ after the increment, so nothing fails and steps are only counted.
  base::SetFileFaultHook([this](base::FileStep step, const std::string& path) {
    if (++steps_ != n_) return 0;
    failed_ = std::string(StepName(step)) + " " + path;
    return error_;
  });
}

// An empty hook removes the fault injection.
FailNthFileStep::~FailNthFileStep() { base::SetFileFaultHook({}); }

FileContents ReadFiles(const std::vector<std::string>& paths) {
  FileContents files;
  for (const std::string& p : paths) {
    std::string data;
    // A file that cannot be read is recorded as nullopt, the same as a missing one.
    if (base::ReadFile(p, &data)) files[p] = data;
    else files[p] = std::nullopt;
  }
  return files;
}

void RestoreFiles(const FileContents& files) {
  // Plain writes: a test's own set-up needs no syncs, and the layer's hook stays out of it.
  for (const auto& [path, contents] : files) {
    // The temporary stream writes and closes at the end of the statement.
    if (contents) std::ofstream(path, std::ios::binary | std::ios::trunc) << *contents;
    else std::remove(path.c_str());
  }
}

std::string TornFiles(const FileContents& before, const FileContents& after, const FileContents& now) {
  std::string torn;
  // Only paths in now are checked. Two nullopts compare equal, so a file missing both now and
  // before counts as intact.
  for (const auto& [path, contents] : now) {
    const auto old_one = before.find(path), new_one = after.find(path);
    if ((old_one != before.end() && old_one->second == contents) ||
        (new_one != after.end() && new_one->second == contents))
      continue;
    torn += path + " is " + Show(contents) + ", neither the old " +
            (old_one != before.end() ? Show(old_one->second) : "?") + " nor the new " +
            (new_one != after.end() ? Show(new_one->second) : "?") + "\n";
  }
  return torn;
}

std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      // A name must end in ".part" to match that rule, while ".tmp" may appear anywhere:
      // "log.tmp3" matches, and "." and ".." never do.
      const bool part = n.size() > 5 && n.compare(n.size() - 5, 5, ".part") == 0;
      if (n.find(".tmp") != std::string::npos || part) names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

AnswerEveryBox::AnswerEveryBox(win32::testkit::Session& session)
    : session_(session), last_box_ms_(session.clock().Now()) {
  Arm();
}

void AnswerEveryBox::Arm() {
  session_.user().Do([this] { Act(); }, "answer every message box");
}

void AnswerEveryBox::Act() {
  const std::optional<win32::MessageBoxInfo> box = win32::TopMessageBox();
  // With no box showing, the limit is checked: 600000 virtual ms is ten minutes. Returning without
  // Arm ends the answering.
  if (!box) {
    constexpr std::uint64_t kNoBoxLimitMs = 600000;
    if (session_.clock().Now() - last_box_ms_ > kNoBoxLimitMs) {
      ADD_FAILURE() << "no message box for " << kNoBoxLimitMs << " virtual ms while answering every box";
      return;
    }
    // Nothing to answer at this idle moment: look again a millisecond later.
    session_.user().Wait(1);
    Arm();
    return;
  }
  last_box_ms_ = session_.clock().Now();
  if (box->caption != kEndCaption) answered_.push_back(box->text);
  // Only MB_YESNO gets IDYES; every other type, Yes/No/Cancel included, gets IDOK.
  const bool question = (box->type & MB_TYPEMASK) == MB_YESNO;
  win32::AnswerMessageBox(box->hwnd, question ? IDYES : IDOK);
  // The end box is neither recorded nor re-armed, so no step is left queued after it.
  if (box->caption != kEndCaption) Arm();
}

// Blocks until Act answers this box, which stops the answering.
void AnswerEveryBox::End() { MessageBox(nullptr, L"The flow is over.", kEndCaption, MB_OK); }

}  // namespace corvane::testing

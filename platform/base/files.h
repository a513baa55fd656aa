// File helpers. Every file that replaces an older one is written to a temporary name in
// the same folder, flushed, synced and renamed: a crash leaves the old file or the new
// one, never half of either. A fault hook lets tests make any step fail.
#pragma once

#include <functional>
#include <string>

namespace corvane::base {

struct FileResult {
  bool ok = true;
  int error = 0;        // errno of the failing step
  std::string message;  // what failed, for the user or a log
  explicit operator bool() const { return ok; }
};

// Steps that the fault hook can fail.
enum class FileStep { kOpen, kWrite, kSync, kClose, kRename, kRead };

// Called before each step; returning a non-zero errno makes that step fail with it.
using FileFaultHook = std::function<int(FileStep step, const std::string& path)>;
void SetFileFaultHook(FileFaultHook hook);  // empty function removes the hook

// Replaces path with data atomically (creates missing parent folders).
FileResult WriteFileAtomic(const std::string& path, const std::string& data);

// Appends data to path (creating it), flushes and syncs it.
FileResult AppendFile(const std::string& path, const std::string& data);

// Reads a whole file. ok=false with error ENOENT when it does not exist.
FileResult ReadFile(const std::string& path, std::string* data);

bool FileExists(const std::string& path);

// Creates path and its missing parents; true when the folder exists afterwards.
bool MakeDirs(const std::string& path);

}  // namespace corvane::base

// A scratch folder for a fuzz target's files, removed when the run ends. It lies in memory
// where there is such a folder: the file code flushes every write to the disk.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace corvane::testing {

inline std::string FuzzScratchFolder(const std::string& name) {
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string dir = (base / (name + ".XXXXXX")).string();
  if (!::mkdtemp(dir.data())) std::abort();
  static std::string kept;
  kept = dir;
  std::atexit([] { std::filesystem::remove_all(kept); });
  return dir;
}

}  // namespace corvane::testing

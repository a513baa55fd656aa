#include "platform/base/installed_files.h"

#include <unistd.h>

#include <filesystem>

namespace corvane::base {

std::string InstalledDataDir() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = '\0';
  // CORVANE_DATA_FROM_BIN: the data folder relative to the folder of the programs.
  const std::filesystem::path dir = std::filesystem::path(self).parent_path() / CORVANE_DATA_FROM_BIN;
  return dir.lexically_normal().string();
}

}  // namespace corvane::base

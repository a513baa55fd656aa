// The fuzz targets' file steps: a step that fails is a finding, so the target stops there.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/base/files.h"

namespace corvane::testing {

inline std::string ReadFileOrAbort(const std::string& path) {
  std::string data;
  if (!base::ReadFile(path, &data)) std::abort();
  return data;
}

inline void WriteFileOrAbort(const std::string& path, const std::string& data) {
  if (!base::WriteFileAtomic(path, data)) std::abort();
}

}  // namespace corvane::testing

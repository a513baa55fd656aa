// A file-fault hook for one scope of a test: installed when made, removed however the scope
// is left, an assertion that returns early included, so no fault reaches the next test.
#pragma once

#include <utility>

#include "platform/base/files.h"

namespace corvane::testing {

class ScopedFileFaultHook {
 public:
  explicit ScopedFileFaultHook(base::FileFaultHook hook) { base::SetFileFaultHook(std::move(hook)); }
  ~ScopedFileFaultHook() { base::SetFileFaultHook({}); }
  ScopedFileFaultHook(const ScopedFileFaultHook&) = delete;
  ScopedFileFaultHook& operator=(const ScopedFileFaultHook&) = delete;
};

}  // namespace corvane::testing

// The desktop's request loop: the Read and Write buttons open a request window, the 250 ms
// scanner tick polls the tag ids while one is open and reads or writes the first tag that
// answers, once; Clear writes the empty record at once. Status texts slide into the LED
// matrix. The handlers are members of TMainWindowForm (request_loop.cpp).
#pragma once

#include <cstdint>

#include "readers/coupler/status_codes.h"

namespace corvane::desktop {

inline constexpr std::uint32_t kRequestWindowMs = 10000;
inline constexpr std::uint32_t kActiveBlinkMs = 250;
inline constexpr std::uint32_t kDateRefreshMs = 3600000;
// ShowStatus: the text slides in from the right in this many steps of this many ms.
inline constexpr int kStatusSlideSteps = 16;
inline constexpr unsigned kStatusSlideStepMs = 15;
inline constexpr unsigned kStatusSlideMs = kStatusSlideSteps * kStatusSlideStepMs;

// S001 statuses the loop takes for "no tag" or "locked chip", not for a failure.
inline bool ToleratedStatus(int error) {
  return error == 0 || error == readers::kStatusNoTagDetected || error == readers::kStatusNoListeningWindow ||
         error == readers::kStatusLockedChip;
}

}  // namespace corvane::desktop

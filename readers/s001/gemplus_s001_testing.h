// The test seams of TGemplusS001, kept out of its interface: what tests read of its inner
// state, and the faults they cannot bring about from outside.
#pragma once

#include <cstdint>

#include "readers/s001/gemplus_s001.h"

namespace corvane::readers {

struct TGemplusS001TestAccess {
  // The TagIT block cache entry of a block (status byte, 4 data bytes).
  static const std::uint8_t* TagITCacheEntry(const TGemplusS001& reader, int block) {
    return reader.FTagITCache[block];
  }
  // Forgets the chips whose version the block operations requested.
  static void ForgetTagITChips();
  // The next start of the worker thread fails with this system error code.
  static void FailNextWorkerStart(int error_code);
};

}  // namespace corvane::readers

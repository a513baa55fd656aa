// The run time's pseudo-random generator: it starts from the same fixed seed in every
// process and is never seeded by the program, so the k-th number drawn in any process
// is the same (reader components name their cross-process mutex by it).
#pragma once

#include <cstdint>

namespace corvane::base {

// Next number of the process-wide sequence, 0 .. 2^31-1. Thread-safe.
std::uint32_t NextRandom();

// Starts the sequence again from the fixed seed (tests only).
void ResetRandomForTests();

}  // namespace corvane::base

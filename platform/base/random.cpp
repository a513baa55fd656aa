#include "platform/base/random.h"

#include <mutex>

namespace corvane::base {
namespace {
constexpr std::uint64_t kSeed = 0x2545F4914F6CDD1DULL;
std::mutex g_mutex;
std::uint64_t g_state = kSeed;
}  // namespace

std::uint32_t NextRandom() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // 64-bit linear congruential step (Knuth's MMIX constants); the high bits are the
  // well-mixed ones.
  g_state = g_state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<std::uint32_t>(g_state >> 33);
}

void ResetRandomForTests() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state = kSeed;
}

}  // namespace corvane::base

// Inside the sound layer: the audio back end and the test sink, for the layer's calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/sound/sound.h"

namespace corvane::win32 {

// Plays a wave file by its Linux path (SND_ASYNC: returns at once; otherwise waits).
BOOL PlayWaveFile(const std::string& path, DWORD flags);
// Hands the request to the installed sink; FALSE when none is installed.
BOOL TakeBySink(const SoundRequest& request, BOOL* result);
void StopSound();
// Plays a whole wave file held in memory (SND_ASYNC: returns at once).
BOOL PlayWaveMemory(const std::vector<std::uint8_t>& bytes, DWORD flags);
// Larger wave images are refused (SDL reads them through an int-sized window).
constexpr std::size_t kMaxWaveMemoryBytes = 64u << 20;

}  // namespace corvane::win32

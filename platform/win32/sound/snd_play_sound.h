// sndPlaySound: a wave file by its path on this machine (the file system's bytes), as the
// desktop programs play their own sounds. SND_ASYNC starts the sound and returns at once;
// without it the call waits until the sound has ended. A null sound stops what plays.
// FALSE when the file cannot be played: missing, not a regular file (a pipe would block),
// larger than kMaxWaveFileBytes, or not a wave file. No default sound stands in for it.
#pragma once

#include <cstdint>

#include "platform/win32/sound/sound.h"

constexpr std::uint64_t kMaxWaveFileBytes = 64ull << 20;

BOOL sndPlaySoundA(const char* sound, UINT flags);

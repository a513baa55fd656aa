// Inside the sound layer: the audio back end and the test sink, for the layer's calls.
#pragma once

#include <string>

#include "platform/win32/sound/sound.h"

namespace corvane::win32 {

// Plays a wave file by its Linux path (SND_ASYNC: returns at once; otherwise waits).
BOOL PlayWaveFile(const std::string& path, DWORD flags);
// Hands the request to the installed sink; FALSE when none is installed.
BOOL TakeBySink(const SoundRequest& request, BOOL* result);
void StopSound();

}  // namespace corvane::win32

// PlaySoundA as the desktop's components call it: a wave file by its path on this machine
// (SND_FILENAME) or a whole wave file held in memory (SND_MEMORY). The memory form takes
// the byte count with the bytes, so a wave whose header claims more than it holds is never
// read past its end; the bytes are copied before the call returns, so the caller may clear
// or replace them while the sound still plays. FALSE when the sound cannot be played; no
// default sound stands in for it. A null sound stops what plays.
#pragma once

#include <cstddef>

#include "platform/win32/sound/sound.h"

BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags);
BOOL PlaySoundMemory(const void* data, std::size_t size, HMODULE module, DWORD flags);

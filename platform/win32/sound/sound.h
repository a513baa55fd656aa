// Sounds by file name, as Windows CE plays them: asynchronous, optionally without the
// default sound, from "\WINDOWS\..." paths below the device root. The real back end is SDL2
// audio; a sink installed by tests takes every request instead (and records it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/kernel/handles.h"
#include "platform/win32/kernel/types.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_PURGE = 0x0040;
constexpr DWORD SND_ALIAS = 0x00010000;
constexpr DWORD SND_FILENAME = 0x00020000;

// Plays the sound file named by sound (a device path with SND_FILENAME); a null sound
// stops what plays. FALSE when the file cannot be played (no default sound is played).
BOOL PlaySound(LPCWSTR sound, HMODULE module, DWORD flags);

// The system's beep for a message box type (MB_OK, MB_ICONHAND, MB_ICONQUESTION,
// MB_ICONEXCLAMATION, MB_ICONASTERISK; 0xFFFFFFFF the plain beep), asynchronous. It is
// the sound request of its alias ("SystemDefault", "SystemHand", ...; "Beep" for the
// plain one) with SND_ALIAS; the real back end plays a short tone for each. The types are
// those of platform/win32/ui/types.h.
BOOL MessageBeep(UINT type);

namespace corvane::win32 {

struct SoundRequest {
  std::wstring name;  // as the program gave it; empty for "stop"
  DWORD flags;
  std::uint64_t at_ms;             // system clock
  std::vector<std::uint8_t> data;  // SND_MEMORY: a copy of the sound's bytes (name empty)
};
// Takes every request in place of the audio back end; returns what PlaySound returns.
using SoundSink = std::function<BOOL(const SoundRequest&)>;
void SetSoundSink(SoundSink sink);  // empty function: the real back end again

}  // namespace corvane::win32

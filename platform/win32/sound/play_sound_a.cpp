/*
 * Gives narrow-string and in-memory forms of PlaySound. Each builds a SoundRequest and offers it
 * to the test sink first; only without a sink does it stop, check or play the sound through the
 * audio back end.
 */
#include "platform/win32/sound/play_sound_a.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/text/cp1252.h"
#include "platform/win32/sound/playback.h"
#include "platform/win32/sound/snd_play_sound.h"

using namespace corvane;

BOOL PlaySoundA(const char* sound, HMODULE, DWORD flags) {
  std::string path = sound ? sound : "";
  win32::SoundRequest request{text::ToWide(path), flags, base::NowMs(), {}};
  BOOL result = FALSE;
  if (win32::TakeBySink(request, &result)) return result;
  // A null sound or SND_PURGE only clears what is queued and counts as success.
  if (!sound || (flags & SND_PURGE)) {
    win32::StopSound();
    return TRUE;
  }
  // The file must exist, be a regular file and be at most kMaxWaveFileBytes before the back end
  // opens it.
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kMaxWaveFileBytes)
    return FALSE;
  // Only SND_ASYNC and SND_LOOP reach the back end.
  return win32::PlayWaveFile(path, flags & (SND_ASYNC | SND_LOOP));
}

BOOL PlaySoundMemory(const void* data, std::size_t size, HMODULE, DWORD flags) {
  win32::SoundRequest request{L"", flags | SND_MEMORY, base::NowMs(), {}};
  // Null, empty or oversized data is not copied, so the sink sees empty data and the back end path
  // returns FALSE.
  if (data && size > 0 && size <= win32::kMaxWaveMemoryBytes) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    request.data.assign(bytes, bytes + size);
  }
  BOOL result = FALSE;
  if (win32::TakeBySink(request, &result)) return result;
  if (request.data.empty()) return FALSE;
  return win32::PlayWaveMemory(request.data, flags & (SND_ASYNC | SND_LOOP));
}

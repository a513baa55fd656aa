#include "platform/win32/sound/snd_play_sound.h"

#include <sys/stat.h>

#include <string>

#include "platform/base/clock.h"
#include "platform/text/utf8.h"
#include "platform/win32/sound/playback.h"

namespace {

// The path as a wide text for the test sink's record (UTF-8; a byte that is not part of
// UTF-8 shows as U+FFFD there).
std::wstring Widen(const std::string& s) {
  std::wstring out;
  for (std::size_t i = 0; i < s.size();) {
    const corvane::text::Utf8Step step = corvane::text::DecodeUtf8(s, i);
    out += step.valid ? static_cast<wchar_t>(step.cp) : L'\uFFFD';
    i += step.valid ? step.length : 1;
  }
  return out;
}

}  // namespace

BOOL sndPlaySoundA(const char* sound, UINT flags) {
  using namespace corvane;
  std::string path = sound ? sound : "";
  win32::SoundRequest request{Widen(path), flags, base::NowMs(), {}};
  BOOL result = FALSE;
  if (win32::TakeBySink(request, &result)) return result;
  if (!sound) {
    win32::StopSound();
    return TRUE;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kMaxWaveFileBytes)
    return FALSE;
  return win32::PlayWaveFile(path, flags & SND_ASYNC);
}

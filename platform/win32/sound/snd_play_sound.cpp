#include "platform/win32/sound/snd_play_sound.h"

#include <sys/stat.h>

#include <string>

#include "platform/base/clock.h"
#include "platform/win32/sound/playback.h"

namespace {

// The path as a wide text for the test sink's record (UTF-8; a byte that is not part of
// UTF-8 shows as U+FFFD there).
std::wstring Widen(const std::string& s) {
  std::wstring out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = n > 0 && i + static_cast<std::size_t>(n) <= s.size();
    for (int k = 1; ok && k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    out += ok ? static_cast<wchar_t>(cp) : L'\uFFFD';
    i += ok ? static_cast<std::size_t>(n) : 1;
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

#include "platform/win32/sound/sound.h"

#include "platform/win32/sound/playback.h"

#include <SDL.h>

#include <mutex>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/text/cp1252.h"
#include "platform/win32/ui/types.h"  // the message box types of MessageBeep

namespace corvane::win32 {
namespace {

SoundSink& Sink() {
  static SoundSink sink;
  return sink;
}

// One open audio device, reopened when a sound needs another format.
struct Audio {
  bool tried = false;
  bool ready = false;
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec spec{};
};
Audio& A() {
  static Audio a;
  return a;
}

void Stop() {
  if (A().device) SDL_ClearQueuedAudio(A().device);
}

// Starts SDL's audio once, for every way a sound is played. SDL would otherwise take SIGINT
// and SIGTERM for a quit event of its own that no one reads here, and the program could no
// longer be stopped by them: the hint goes first, above any SDL_NO_SIGNAL_HANDLERS of the
// environment, so the program keeps the signal handling it had before its first sound.
bool AudioReady() {
  Audio& a = A();
  if (!a.tried) {
    a.tried = true;
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    a.ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  return a.ready;
}

// Plays the wave read from rw (freed here).
BOOL PlayWave(SDL_RWops* rw, DWORD flags) {
  Audio& a = A();
  if (!AudioReady()) {
    if (rw) SDL_RWclose(rw);
    return FALSE;
  }
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!rw) return FALSE;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &data, &length)) return FALSE;
  bool same = a.device && spec.freq == a.spec.freq && spec.format == a.spec.format &&
              spec.channels == a.spec.channels;
  if (!same) {
    if (a.device) SDL_CloseAudioDevice(a.device);
    a.device = SDL_OpenAudioDevice(nullptr, 0, &spec, &a.spec, 0);
    if (!a.device) {
      SDL_FreeWAV(data);
      return FALSE;
    }
  }
  SDL_ClearQueuedAudio(a.device);
  // A looping sound is queued a number of times over; the next sound or a stop ends it.
  int copies = (flags & SND_LOOP) ? 64 : 1;
  for (int i = 0; i < copies; ++i) SDL_QueueAudio(a.device, data, length);
  SDL_FreeWAV(data);
  SDL_PauseAudioDevice(a.device, 0);
  if (!(flags & SND_ASYNC) && !(flags & SND_LOOP)) {
    while (SDL_GetQueuedAudioSize(a.device) > 0) base::SleepMs(10);
  }
  return TRUE;
}

BOOL PlayFile(const std::string& path, DWORD flags) {
  return PlayWave(SDL_RWFromFile(path.c_str(), "rb"), flags);
}

// A short tone: the machine has no system sounds of its own.
BOOL PlayTone(int frequency) {
  Audio& a = A();
  if (!AudioReady()) return FALSE;
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  bool same = a.device && a.spec.freq == want.freq && a.spec.format == want.format &&
              a.spec.channels == want.channels;
  if (!same) {
    if (a.device) SDL_CloseAudioDevice(a.device);
    a.device = SDL_OpenAudioDevice(nullptr, 0, &want, &a.spec, 0);
    if (!a.device) return FALSE;
  }
  constexpr int kMs = 150;
  std::vector<Sint16> samples(static_cast<std::size_t>(want.freq * kMs / 1000));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // A square wave at a quarter of full scale.
    bool high = (i * static_cast<std::size_t>(frequency) * 2 / static_cast<std::size_t>(want.freq)) % 2 == 0;
    samples[i] = static_cast<Sint16>(high ? 8000 : -8000);
  }
  SDL_ClearQueuedAudio(a.device);
  SDL_QueueAudio(a.device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
  SDL_PauseAudioDevice(a.device, 0);
  return TRUE;
}

}  // namespace

void SetSoundSink(SoundSink sink) { Sink() = std::move(sink); }

BOOL PlayWaveFile(const std::string& path, DWORD flags) { return PlayFile(path, flags); }
BOOL TakeBySink(const SoundRequest& request, BOOL* result) {
  if (!Sink()) return FALSE;
  *result = Sink()(request);
  return TRUE;
}
void StopSound() { Stop(); }
// The samples are queued (copied) before this returns, so the caller's bytes may go.
BOOL PlayWaveMemory(const std::vector<std::uint8_t>& bytes, DWORD flags) {
  if (bytes.empty() || bytes.size() > kMaxWaveMemoryBytes) return FALSE;
  return PlayWave(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), flags);
}

}  // namespace corvane::win32

using namespace corvane;

BOOL PlaySound(LPCWSTR sound, HMODULE, DWORD flags) {
  win32::SoundRequest request{sound ? sound : L"", flags, base::NowMs(), {}};
  if (win32::Sink()) return win32::Sink()(request);
  if (!sound || (flags & SND_PURGE)) {
    win32::Stop();
    return TRUE;
  }
  std::string path = base::MapDevicePath(text::FromWide(sound));
  if (path.empty() || !base::FileExists(path)) return FALSE;  // no default sound
  return win32::PlayFile(path, flags);
}

BOOL MessageBeep(UINT type) {
  const wchar_t* alias = L"SystemDefault";
  int frequency = 880;
  if (type == 0xFFFFFFFFu) {
    alias = L"Beep";
    frequency = 750;
  } else {
    switch (type & 0xF0) {
      // clang-format off
      case MB_ICONHAND: alias = L"SystemHand"; frequency = 440; break;
      case MB_ICONQUESTION: alias = L"SystemQuestion"; frequency = 660; break;
      case MB_ICONEXCLAMATION: alias = L"SystemExclamation"; frequency = 550; break;
      case MB_ICONINFORMATION: alias = L"SystemAsterisk"; frequency = 990; break;
      // clang-format on
      default: break;
    }
  }
  win32::SoundRequest request{alias, SND_ALIAS | SND_ASYNC, base::NowMs(), {}};
  if (win32::Sink()) return win32::Sink()(request);
  return win32::PlayTone(frequency);
}

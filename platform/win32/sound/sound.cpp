#include "platform/win32/sound/sound.h"

#include "platform/win32/sound/playback.h"

#include <SDL.h>

#include <mutex>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/text/cp1252.h"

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

BOOL PlayFile(const std::string& path, DWORD flags) {
  Audio& a = A();
  if (!a.tried) {
    a.tried = true;
    // SDL would take SIGINT and SIGTERM for its own quit event, which no one reads here:
    // the program could then not be stopped by them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    a.ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  if (!a.ready) return FALSE;
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) return FALSE;
  bool same = a.device && spec.freq == a.spec.freq && spec.format == a.spec.format && spec.channels == a.spec.channels;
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

}  // namespace

void SetSoundSink(SoundSink sink) { Sink() = std::move(sink); }

BOOL PlayWaveFile(const std::string& path, DWORD flags) { return PlayFile(path, flags); }
BOOL TakeBySink(const SoundRequest& request, BOOL* result) {
  if (!Sink()) return FALSE;
  *result = Sink()(request);
  return TRUE;
}
void StopSound() { Stop(); }

}  // namespace corvane::win32

using namespace corvane;

BOOL PlaySound(LPCWSTR sound, HMODULE, DWORD flags) {
  win32::SoundRequest request{sound ? sound : L"", flags, base::NowMs()};
  if (win32::Sink()) return win32::Sink()(request);
  if (!sound || (flags & SND_PURGE)) {
    win32::Stop();
    return TRUE;
  }
  std::string path = base::MapDevicePath(text::FromWide(sound));
  if (path.empty() || !base::FileExists(path)) return FALSE;  // no default sound
  return win32::PlayFile(path, flags);
}

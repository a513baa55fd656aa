/*
 * Tests the sound layer through the SDL dummy audio driver and through a recording sink. The tests
 * cover PlaySound on device paths, the alias requests of MessageBeep, and sndPlaySoundA on host
 * paths, including the file kinds that must fail. They also check that starting audio leaves
 * SIGINT and SIGTERM at their default handling. Each sink is cleared before the locals it captures
 * go out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/testmain/test_env.h"
#include "platform/win32/sound/snd_play_sound.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/ui/types.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A short 8 kHz mono 8-bit WAV file.
std::string Wav() {
  // There are 800 one-byte samples at 8000 samples per second, which is a tenth of a second of
  // sound.
  std::string pcm(800, '\x80');
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // The 36 counts "WAVE", the 24-byte fmt chunk and the 8-byte head of the data chunk, so the RIFF
  // size is 836 here.
  return "RIFF" + u32(36 + static_cast<std::uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
         u32(8000) + u32(8000) + u16(1) + u16(8) + "data" + u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

TEST(Sound, PlaysAFileBelowTheDeviceRootAndNothingForAMissingOne) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card in CI
  corvane::base::SetDeviceRoot(corvane::testing::TestTempDir() + "/device");
  ASSERT_TRUE(corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\WINDOWS\\Error.wav"), Wav()));
  EXPECT_TRUE(PlaySound(L"\\WINDOWS\\Error.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
  // A missing file gives FALSE, with no default sound in its place.
  EXPECT_FALSE(PlaySound(L"\\WINDOWS\\Missing.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
  EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
}

TEST(Sound, ASinkTakesEveryRequest) {
  std::vector<std::wstring> heard;
  corvane::win32::SetSoundSink([&](const corvane::win32::SoundRequest& r) {
    heard.push_back(r.name);
    return TRUE;
  });
  PlaySound(L"\\WINDOWS\\ButtonPress.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  // Message beeps are requests by alias, one for each kind of box.
  for (UINT type : {MB_OK, MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONINFORMATION, 0xFFFFFFFFu,
                    MB_ICONHAND | MB_YESNO})
    MessageBeep(type);
  // The sink captures heard by reference, so it is removed before heard is read and goes away.
  corvane::win32::SetSoundSink(nullptr);
  // The last SystemHand comes from MB_ICONHAND | MB_YESNO, since MessageBeep chooses by type &
  // 0xF0 only.
  EXPECT_EQ(heard, (std::vector<std::wstring>{L"\\WINDOWS\\ButtonPress.wav", L"SystemDefault", L"SystemHand",
                                              L"SystemQuestion", L"SystemExclamation", L"SystemAsterisk",
                                              L"Beep", L"SystemHand"}));
}

// sndPlaySound takes paths of this machine; only a regular wave file of a sane size plays.
TEST(Sound, PlaysFilesByTheirOwnPath) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string dir = corvane::testing::TestTempDir() + "/snd";
  ASSERT_TRUE(corvane::base::WriteFileAtomic(dir + "/change.wav", Wav()));
  ASSERT_TRUE(corvane::base::WriteFileAtomic(dir + "/noise.wav", "not a wave file"));
  // A FIFO fails the regular-file check, so the call returns instead of blocking on a read.
  ASSERT_EQ(::mkfifo((dir + "/pipe.wav").c_str(), 0644), 0);
  ASSERT_TRUE(corvane::base::WriteFileAtomic(dir + "/huge.wav", Wav()));
  // Truncating makes the file one byte over the 64 MiB cap without writing its contents.
  ASSERT_EQ(::truncate((dir + "/huge.wav").c_str(), static_cast<off_t>(kMaxWaveFileBytes + 1)), 0);
  EXPECT_TRUE(sndPlaySoundA((dir + "/change.wav").c_str(), SND_ASYNC));
  EXPECT_TRUE(sndPlaySoundA((dir + "/change.wav").c_str(), SND_SYNC));
  for (const char* name : {"/missing.wav", "/noise.wav", "/pipe.wav", "/huge.wav", ""}) {
    EXPECT_FALSE(sndPlaySoundA((dir + name).c_str(), SND_ASYNC)) << name;
  }
  EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
  // The audio back end leaves the stop signals to the program (the default ends it).
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    // With a null new action, sigaction only reads the current one.
    ASSERT_EQ(::sigaction(sig, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << sig;
  }

  std::vector<corvane::win32::SoundRequest> heard;
  corvane::win32::SetSoundSink([&](const corvane::win32::SoundRequest& r) {
    heard.push_back(r);
    return TRUE;
  });
  sndPlaySoundA("/media/usb/cd/exit.wav", SND_SYNC);
  // The two-byte UTF-8 sequence is recorded in the name as the single character U+00E9.
  sndPlaySoundA("/media/usb/caf\xC3\xA9/change.wav", SND_ASYNC);
  corvane::win32::SetSoundSink(nullptr);
  // The size is asserted first, so the indexing below never reads past the end.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].name, L"/media/usb/cd/exit.wav");
  EXPECT_EQ(heard[0].flags, SND_SYNC);
  EXPECT_EQ(heard[1].name, L"/media/usb/caf\u00E9/change.wav");
  EXPECT_EQ(heard[1].flags, SND_ASYNC);
}

}  // namespace

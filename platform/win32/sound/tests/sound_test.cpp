#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/win32/sound/sound.h"

namespace {

// A short 8 kHz mono 8-bit WAV file.
std::string Wav() {
  std::string pcm(800, '\x80');
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + u32(36 + static_cast<std::uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
         u32(8000) + u16(1) + u16(8) + "data" + u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

TEST(Sound, PlaysAFileBelowTheDeviceRootAndNothingForAMissingOne) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card in CI
  corvane::base::SetDeviceRoot(std::string(std::getenv("CORVANE_TEST_TMP")) + "/device");
  ASSERT_TRUE(corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\WINDOWS\\Error.wav"), Wav()));
  EXPECT_TRUE(PlaySound(L"\\WINDOWS\\Error.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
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
  corvane::win32::SetSoundSink(nullptr);
  EXPECT_EQ(heard, (std::vector<std::wstring>{L"\\WINDOWS\\ButtonPress.wav", L"SystemDefault", L"SystemHand",
                                              L"SystemQuestion", L"SystemExclamation", L"SystemAsterisk", L"Beep",
                                              L"SystemHand"}));
}

}  // namespace

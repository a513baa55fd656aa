// The media player on GStreamer with fake sinks, media made by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/testmain/test_env.h"
#include "platform/vcl/application.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/mplayer.h"
#include "platform/vcl/testkit/media_samples.h"
#include "platform/win32/testkit/testkit.h"

namespace corvane::vcl {
namespace {

using win32::testkit::Session;

class MediaPlayer : public ::testing::Test {
 protected:
  // Runs once for the suite, and the static paths let every test use the same two media files.
  static void SetUpTestSuite() {
    const std::string& dir = corvane::testing::TestTempDir();
    video_ = dir + "/clip.avi";
    wave_ = dir + "/tone.wav";
    ASSERT_TRUE(testkit::MakeTestVideo(video_, 160, 120, 4));
    ASSERT_TRUE(testkit::MakeTestWave(wave_, 10));
  }
  void SetUp() override {
    // Set before the player is created, so that playback uses the fake sinks.
    TMediaPlayer::SetFakeSinks(true);
    form = new TForm(nullptr);
    form->SetClientSize(300, 200);
    panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 300, 200);
    player = new TMediaPlayer(form);
    player->SetDisplay(panel);
    form->Show();
  }
  // The panel and player were created with the form as owner.
  void TearDown() override { Free(form); }

  // GStreamer plays on its own threads in real time: lets both clocks run until done.
  bool Until(const std::function<bool()>& done) {
    // At most 400 rounds of 40 ms of virtual time and 5 ms of real sleep, which is 16 s on the
    // virtual clock and about 2 s of real waiting.
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      s.Advance(40);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last check after the final advance.
    return done();
  }

  Session s{win32::ScreenMode::kDesktop};
  TApplication app;
  TForm* form = nullptr;
  TPanel* panel = nullptr;
  TMediaPlayer* player = nullptr;
  static inline std::string video_, wave_;
};

TEST_F(MediaPlayer, PlaysAVideoIntoItsDisplayAndAgainFromTheStart) {
  EXPECT_EQ(player->Mode(), mpNotReady);
  EXPECT_TRUE(player->Capabilities().Empty());
  player->SetFileName(video_);
  player->Open();
  EXPECT_TRUE(player->HasVideo());
  // The display rectangle starts at the video's own size, the 160 by 120 made in SetUpTestSuite.
  EXPECT_EQ(player->DisplayRect(), Rect(0, 0, 160, 120));
  EXPECT_TRUE(player->Capabilities().Contains(mpCanPlay));
  EXPECT_EQ(player->Mode(), mpStopped);

  // Set before Play; the picture control gets exactly this rectangle, as checked below.
  player->SetDisplayRect(Rect(6, 6, 86, 66));
  player->Play();
  EXPECT_EQ(player->Mode(), mpPlaying);
  ASSERT_TRUE(Until([&] { return player->Mode() == mpStopped; })) << "plays to its end";
  QImage frame = player->CurrentFrame();
  EXPECT_EQ(frame.size(), QSize(160, 120));
  // The frame is shown at the display rectangle inside the panel.
  ASSERT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(panel->Controls(0)->BoundsRect(), Rect(6, 6, 86, 66));
  EXPECT_TRUE(panel->Controls(0)->Visible());

  player->Play();  // automatic rewind: from the start again
  EXPECT_EQ(player->Mode(), mpPlaying);
  ASSERT_TRUE(Until([&] { return player->Mode() == mpStopped; }));

  player->Close();
  EXPECT_EQ(player->Mode(), mpNotReady);
  EXPECT_FALSE(player->HasVideo());
  // After Close the picture control is still at Controls(0), but hidden.
  EXPECT_FALSE(panel->Controls(0)->Visible());
}

TEST_F(MediaPlayer, ASoundHasNoPictureAndPausesAndResumes) {
  player->SetFileName(wave_);
  player->Open();
  EXPECT_FALSE(player->HasVideo());
  EXPECT_EQ(player->DisplayRect(), Rect(0, 0, 0, 0));
  // A sound adds no child control to the panel.
  EXPECT_EQ(panel->ControlCount(), 0) << "no video window for a sound";
  player->SetWait(true);
  player->Play();
  // Pause comes straight after Play, before the sound has ended.
  player->Pause();
  EXPECT_EQ(player->Mode(), mpPaused);
  player->Resume();
  ASSERT_TRUE(Until([&] { return player->Mode() == mpStopped; }));
  // Rewind after the end leaves the player stopped.
  player->Rewind();
  EXPECT_EQ(player->Mode(), mpStopped);
}

// Whatever the file holds, Open either works or raises and leaves the player closed.
TEST_F(MediaPlayer, RefusesWhatItCannotOpen) {
  const std::string& dir = corvane::testing::TestTempDir();
  // The inputs are plain text under a media name, an empty file, a missing file, a directory, an
  // empty name, and the first 64 bytes of the valid video.
  std::ofstream(dir + "/text.wav") << "not a medium at all\n";
  { std::ofstream empty(dir + "/empty.avi"); }
  std::ifstream in(video_, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(dir + "/cut.avi", std::ios::binary) << bytes.substr(0, 64);
  for (const std::string& name :
       {dir + "/text.wav", dir + "/empty.avi", dir + "/missing.wav", dir, std::string(), dir + "/cut.avi"}) {
    SCOPED_TRACE(name);
    player->SetFileName(name);
    EXPECT_THROW(player->Open(), EMCIDeviceError);
    // A failed Open leaves the player not ready, and Play then raises as well.
    EXPECT_EQ(player->Mode(), mpNotReady);
    EXPECT_FALSE(player->HasVideo());
    EXPECT_THROW(player->Play(), EMCIDeviceError);
  }
}

}  // namespace
}  // namespace corvane::vcl

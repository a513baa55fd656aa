// The media dialogs offscreen on the virtual clock, with GStreamer's fake sinks and media
// made by the test. The user's steps run inside the dialog's modal loop; GStreamer plays
// in real time on its own threads, so waits for its end let real time pass too.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "components/qdmediadialogs/qd_media_dialogs.h"
#include "platform/testmain/test_env.h"
#include "platform/vcl/application.h"
#include "platform/vcl/hint.h"
#include "platform/vcl/testkit/media_samples.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"

namespace corvane::components {
namespace {

using win32::testkit::Session;
namespace fs = std::filesystem;

bool Exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

class MediaDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = corvane::testing::TestTempDir() + "/media";
    fs::create_directories(root_);
    ASSERT_TRUE(vcl::testkit::MakeTestVideo(root_ + "/clip.avi", 320, 240, 30));
    ASSERT_TRUE(vcl::testkit::MakeTestWave(root_ + "/tone.wav", 5));
    std::ofstream(root_ + "/text.wav") << "no sound in here\n";
    fs::create_directories(root_ + "/sub");
  }
  void SetUp() override {
    vcl::TMediaPlayer::SetFakeSinks(true);
    tmp = corvane::testing::TestTempDir() + "/tmp-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    dialog = new TQDOpenMediaDialog(nullptr);
    dialog->SetInitialDir(root_);
  }
  void TearDown() override {
    vcl::Free(dialog);
    ::unsetenv("TMPDIR");
  }

  TQDMediaDialogImpl* impl() { return dialog->Impl(); }

  // Selects the file in the dialog's list as the user's click does.
  void Select(const std::string& name) {
    s.user().Do(
        [this, name] {
          auto* view = dialog->FileDialog()->findChild<QListView*>("listView");
          auto* model = qobject_cast<QFileSystemModel*>(view->model());
          ASSERT_NE(model, nullptr);
          QModelIndex index;
          for (int i = 0;
               i < 400 && !(index = model->index(QString::fromStdString(root_ + "/" + name))).isValid();
               ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          ASSERT_TRUE(index.isValid()) << name;
          view->selectionModel()->setCurrentIndex(
              index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        },
        "select " + name);
  }
  // Lets virtual time pass in 50 ms steps, and the player's threads 5 real ms between
  // them, until done holds; then runs then. The steps re-queue themselves, so a step queued
  // after this call could run before done holds: queue what follows from inside then. A
  // state that does not come within 30 real seconds fails the test and cancels the dialog.
  void WaitFor(std::function<bool()> done, std::function<void()> then,
               std::chrono::steady_clock::time_point deadline = {}) {
    if (deadline == std::chrono::steady_clock::time_point{})
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    s.user().Wait(50).Do([this, done, then, deadline] {
      if (done()) {
        then();
        return;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the awaited state never came";
        Cancel();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      WaitFor(done, then, deadline);
    });
  }
  void Cancel() {
    s.user().Do([this] { dialog->FileDialog()->reject(); }, "cancel");
  }

  static inline std::string root_;
  std::string tmp;
  Session s{win32::ScreenMode::kDesktop};
  vcl::TApplication app;
  TQDOpenMediaDialog* dialog = nullptr;
};

TEST_F(MediaDialogs, AreMadeAsDeclared) {
  EXPECT_TRUE(dialog->AutoShow());
  EXPECT_TRUE(dialog->Loop());
  EXPECT_TRUE(dialog->Options().Contains(ofShareAware));
  EXPECT_EQ(QtNameFilters(dialog->Filter()),
            (QStringList{"All media (*.wav *.mid *.avi)", "Wave File (*.wav)", "MIDI File (*.mid)",
                         "Video (*.avi)", "All files (*.*)"}));
  EXPECT_EQ(impl()->MediaTimer()->Interval(), 50u);
  EXPECT_TRUE(impl()->MediaTimer()->Enabled());
  EXPECT_EQ(impl()->UpdateTimer()->Interval(), 1500u);
  EXPECT_FALSE(impl()->UpdateTimer()->Enabled());
  EXPECT_EQ(impl()->ShowCheckBox->Caption(), "Show preview");
  EXPECT_EQ(impl()->LoopCheckBox->Caption(), "Loop");
  EXPECT_FALSE(impl()->PreviewButton->Enabled());
  RegisterQDMediaDialogs();
  EXPECT_EQ(vcl::RegisteredPage("TQDOpenMediaDialog"), "Tessaly");
  EXPECT_EQ(vcl::RegisteredPage("TQDSaveMediaDialog"), "Tessaly");
}

// A sound: after the 1500 ms rest it is copied (exclusively, mode 0600, past names that
// are taken, never through a link), shown as "Sound" with the loudspeaker and played; Loop
// plays it again whenever it stops; the copy goes when the dialog ends.
TEST_F(MediaDialogs, PlaysASoundFromAPrivateCopyAfterTheRestAndLoopsIt) {
  std::ofstream(tmp + "/QDMD0.wav") << "taken";
  std::ofstream(tmp + "/victim") << "keep";
  ASSERT_EQ(::symlink((tmp + "/victim").c_str(), (tmp + "/QDMD1.wav").c_str()), 0);
  const std::string copy = tmp + "//QDMD2.wav";

  Select("tone.wav");
  s.user().Wait(1499).Do([&] {
    EXPECT_FALSE(impl()->Settled());
    EXPECT_EQ(impl()->PictureLabel->Caption(), "");
    EXPECT_EQ(impl()->MediaPlayer->Plays(), 0) << "nothing opens before the selection has rested";
  });
  s.user().Wait(1).Do([&] {
    EXPECT_TRUE(impl()->Settled());
    EXPECT_EQ(impl()->PictureLabel->Caption(), "Sound");
    EXPECT_TRUE(impl()->SoundImage->Visible());
    EXPECT_FALSE(impl()->PreviewButton->Enabled());
    const vcl::TPanel* p = impl()->PaintPanel;
    EXPECT_EQ(impl()->SoundImage->BoundsRect(),
              vcl::Bounds((p->Width() - 32) / 2, (p->Height() - 32) / 2, 32, 32));
    EXPECT_EQ(impl()->MediaPlayer->Plays(), 1) << "auto-play";
    EXPECT_EQ(impl()->TemporaryName(), copy);
    EXPECT_EQ(impl()->MediaPlayer->FileName(), copy);
    struct stat st {};
    ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(static_cast<std::uintmax_t>(st.st_size), fs::file_size(root_ + "/tone.wav"));
  });
  // Loop plays it again whenever it stops (three plays); once Loop is off and the player
  // has stopped, it stays stopped.
  WaitFor([&] { return impl()->MediaPlayer->Plays() >= 3; },
          [&] {
            impl()->LoopCheckBox->SetChecked(false);
            WaitFor([&] { return impl()->MediaPlayer->Mode() == vcl::mpStopped; },
                    [&] {
                      int plays = impl()->MediaPlayer->Plays();
                      s.user().Wait(500).Do([&, plays] {
                        EXPECT_EQ(impl()->MediaPlayer->Plays(), plays) << "without Loop it stays stopped";
                        // Unchecking "Show preview" disables "Loop"; checking it plays again.
                        impl()->ShowCheckBox->SetChecked(false);
                        EXPECT_FALSE(impl()->LoopCheckBox->Enabled());
                        impl()->ShowCheckBox->SetChecked(true);
                        EXPECT_TRUE(impl()->LoopCheckBox->Enabled());
                        EXPECT_EQ(impl()->MediaPlayer->Plays(), plays + 1);
                        Cancel();
                      });
                    });
          });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_FALSE(Exists(copy)) << "the copy is removed when the dialog ends";
  EXPECT_EQ(impl()->TemporaryName(), "");
  EXPECT_EQ(std::ifstream(tmp + "/victim").rdbuf()->sgetc(), 'k');
  EXPECT_EQ(fs::file_size(tmp + "/victim"), 4u) << "the link's target is untouched";
  EXPECT_TRUE(Exists(tmp + "/QDMD0.wav"));
}

// The preview button's hint shows when the pointer rests on it (disabled as it is before a
// video is chosen), and goes with the dialog.
TEST_F(MediaDialogs, ThePreviewButtonShowsItsHintUntilTheDialogCloses) {
  auto shown = [] { return vcl::hint::Window() && vcl::hint::Window()->Visible(); };
  s.user().Wait(100).Do([&] {
    ASSERT_FALSE(impl()->PreviewButton->Enabled());
    vcl::testkit::MouseMove(impl()->PicturePanel, 1, 1);
    vcl::testkit::MouseMove(impl()->PreviewButton, 5, 5);
  });
  s.user().Wait(500).Do([&] {
    EXPECT_TRUE(shown());
    EXPECT_EQ(vcl::hint::ShownFor(), impl()->PreviewButton);
    EXPECT_EQ(shown() ? vcl::hint::Window()->Caption() : "", "Show Preview");
    Cancel();
  });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_FALSE(shown()) << "the dialog took its hint with it";
}

// A video: its size in the label, fitted into the frame, the preview button enabled; the
// preview window shows it at its own size and Escape brings it back to the frame.
TEST_F(MediaDialogs, ShowsAVideoFittedAndInItsPreviewWindow) {
  Select("clip.avi");
  s.user().Wait(1500).Do([&] {
    EXPECT_EQ(impl()->PictureLabel->Caption(), "Movie : 320 : 240");
    EXPECT_TRUE(impl()->PreviewButton->Enabled());
    EXPECT_FALSE(impl()->SoundImage->Visible());
    EXPECT_EQ(impl()->NaturalRect(), vcl::Rect(0, 0, 320, 240));
    // PaintPanel is 156 x 305 in this dialog: the box 6, 6 to 144, 293 (138 x 287) is
    // taller than the video, so its bottom becomes 6 + 240 x 138 / 320 = 109.
    ASSERT_EQ(impl()->PaintPanel->Width(), 156);
    ASSERT_EQ(impl()->PaintPanel->Height(), 305);
    EXPECT_EQ(impl()->FittedRect(), vcl::Rect(6, 6, 144, 109));
    EXPECT_EQ(impl()->ShownRect(), vcl::Rect(6, 6, 144, 109));
    EXPECT_EQ(impl()->MediaPlayer->DisplayRect(), vcl::Rect(6, 6, 144, 109));
    EXPECT_EQ(impl()->TemporaryName(), tmp + "//QDMD0.avi");
    impl()->PreviewButton->Click();
    // Runs after the preview window's loop has ended.
    EXPECT_FALSE(impl()->Previewing());
    EXPECT_EQ(impl()->PreviewForm(), nullptr);
    EXPECT_EQ(impl()->MediaPlayer->Display(), impl()->PaintPanel);
    EXPECT_EQ(impl()->MediaPlayer->Parent(), dialog->DialogWindow());
    EXPECT_FALSE(impl()->MediaPlayer->Visible());
    EXPECT_EQ(impl()->ShownRect(), vcl::Rect(6, 6, 144, 109));
  });
  s.user().Do([&] {
    vcl::TForm* preview = impl()->PreviewForm();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(impl()->Previewing());
    EXPECT_EQ(preview->Caption(), "Preview");
    EXPECT_EQ(preview->ClientWidth(), 324);
    EXPECT_EQ(preview->ClientHeight(), 240 + impl()->MediaPlayer->Height() + 4);
    EXPECT_EQ(impl()->MediaPlayer->Parent(), preview);
    EXPECT_TRUE(impl()->MediaPlayer->Visible());
    EXPECT_EQ(impl()->ShownRect(), vcl::Rect(0, 0, 320, 240));
    // Resizing the window makes the picture follow it.
    preview->SetClientSize(400, 300);
    EXPECT_EQ(impl()->ShownRect(), vcl::Rect(0, 0, 396, 296 - impl()->MediaPlayer->Height()));
    // While the preview has the player the media timer does not loop it.
    int plays = impl()->MediaPlayer->Plays();
    s.user().Wait(300).Do([&, plays] {
      EXPECT_EQ(impl()->MediaPlayer->Plays(), plays);
      win32::testkit::PressKey(Qt::Key_Escape);
    });
  });
  s.user().Do([&] { Cancel(); });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_FALSE(Exists(tmp + "//QDMD0.avi"));
}

// Moving away and back within the rest resumes the paused file without opening it again;
// a file that is no medium, and a folder change, leave an empty panel.
TEST_F(MediaDialogs, ResumesTheSameFileAndEmptiesForWhatCannotPlay) {
  Select("clip.avi");
  s.user().Wait(1500).Do([&] { EXPECT_EQ(impl()->MediaPlayer->Plays(), 1); });
  Select("tone.wav");
  s.user().Do([&] { EXPECT_EQ(impl()->MediaPlayer->Mode(), vcl::mpPaused) << "a new selection pauses"; });
  s.user().Wait(1000);
  Select("clip.avi");
  s.user().Wait(1500).Do([&] {
    EXPECT_EQ(impl()->MediaPlayer->Mode(), vcl::mpPlaying) << "resumed";
    EXPECT_EQ(impl()->MediaPlayer->Plays(), 1) << "not opened again";
    EXPECT_EQ(impl()->TemporaryName(), tmp + "//QDMD0.avi");
    EXPECT_TRUE(impl()->PreviewButton->Enabled());
  });
  Select("text.wav");
  s.user().Wait(1500).Do([&] {
    EXPECT_EQ(impl()->PictureLabel->Caption(), "");
    EXPECT_FALSE(impl()->PreviewButton->Enabled());
    EXPECT_FALSE(impl()->SoundImage->Visible());
    EXPECT_EQ(impl()->CurrentName(), "") << "what cannot play is not remembered";
    EXPECT_FALSE(Exists(tmp + "//QDMD0.avi")) << "the earlier copy went";
    dialog->FileDialog()->setDirectory(QString::fromStdString(tmp));
  });
  s.user().Do([&] {
    EXPECT_EQ(impl()->TemporaryName(), "") << "a folder change deletes the copy and forgets it";
    EXPECT_FALSE(Exists(tmp + "//QDMD0.wav"));
    Cancel();
  });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
}

// What cannot play (a folder, a file that is no medium) or a folder change between two
// picks of the same sound: the sound is shown and played again, from a fresh copy.
TEST_F(MediaDialogs, ComingBackAfterWhatCannotPlayShowsTheSoundAgain) {
  struct Between {
    const char* what;
    std::function<void()> step;
  };
  const Between betweens[] = {
      {"the folder sub", [&] { Select("sub"); }},
      {"a file that is no medium", [&] { Select("text.wav"); }},
      {"into a folder and back",
       [&] {
         s.user().Do([&] { dialog->FileDialog()->setDirectory(QString::fromStdString(root_ + "/sub")); });
         s.user().Do([&] { dialog->FileDialog()->setDirectory(QString::fromStdString(root_)); });
       }},
  };
  int plays = 0;
  for (const Between& between : betweens) {
    Select("tone.wav");
    s.user().Wait(1500).Do([&] {
      SCOPED_TRACE(between.what);
      EXPECT_EQ(impl()->PictureLabel->Caption(), "Sound");
      EXPECT_TRUE(impl()->SoundImage->Visible());
      EXPECT_EQ(impl()->CurrentName(), root_ + "/tone.wav");
      EXPECT_EQ(impl()->MediaPlayer->Plays(), plays + 1) << "played again";
      EXPECT_TRUE(Exists(impl()->TemporaryName())) << impl()->TemporaryName();
    });
    between.step();
    s.user().Wait(1500).Do([&] {
      SCOPED_TRACE(between.what);
      EXPECT_EQ(impl()->PictureLabel->Caption(), "");
      EXPECT_FALSE(impl()->SoundImage->Visible());
      EXPECT_EQ(impl()->CurrentName(), "");
      plays = impl()->MediaPlayer->Plays();
    });
  }
  Select("tone.wav");
  s.user().Wait(1500).Do([&] {
    EXPECT_EQ(impl()->PictureLabel->Caption(), "Sound");
    EXPECT_TRUE(impl()->SoundImage->Visible());
    EXPECT_EQ(impl()->MediaPlayer->Plays(), plays + 1) << "played again";
    Cancel();
  });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
}

// With no temporary name to be had (all taken, or a folder that takes no file) the
// selected file itself is played.
TEST_F(MediaDialogs, PlaysTheFileItselfWhenNoTemporaryNameIsFree) {
  for (int n = 0; n < TQDMediaDialogImpl::kMaxTemporaryNames; ++n)
    std::ofstream(tmp + "/QDMD" + std::to_string(n) + ".wav");
  Select("tone.wav");
  s.user().Wait(1500).Do([&] {
    EXPECT_EQ(impl()->PictureLabel->Caption(), "Sound");
    EXPECT_EQ(impl()->MediaPlayer->FileName(), root_ + "/tone.wav");
    EXPECT_EQ(impl()->TemporaryName(), "");
    EXPECT_FALSE(Exists(tmp + "/QDMD1000.wav")) << "the search ends";
    ::setenv("TMPDIR", (tmp + "/missing").c_str(), 1);
  });
  Select("clip.avi");
  s.user().Wait(1500).Do([&] {
    EXPECT_EQ(impl()->PictureLabel->Caption(), "Movie : 320 : 240");
    EXPECT_EQ(impl()->MediaPlayer->FileName(), root_ + "/clip.avi");
    EXPECT_EQ(impl()->TemporaryName(), "");
    Cancel();
  });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
}

TEST_F(MediaDialogs, AcceptsTheChosenFile) {
  Select("tone.wav");
  s.user().Wait(1500).Do([&] {
    dialog->FileDialog()->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
  });
  EXPECT_TRUE(dialog->Execute());
  EXPECT_EQ(dialog->FileName(), root_ + "/tone.wav");
  EXPECT_EQ(impl()->PicturePanel->Parent(), nullptr);
}

// The picture for the component documentation: the open dialog previewing a video.
TEST_F(MediaDialogs, Screenshot) {
  const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR");
  const std::string png = (dir ? std::string(dir) : tmp) + "/qd-open-media-dialog.png";
  Select("clip.avi");
  s.user().Wait(1500);
  WaitFor([&] { return !impl()->MediaPlayer->CurrentFrame().isNull(); },
          [&] {
            s.user().Wait(100).Do([&] {
              EXPECT_TRUE(s.Screenshot(dialog->DialogWindow()->Handle(), png));
              Cancel();
            });
          });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(Exists(png));
}

}  // namespace
}  // namespace corvane::components

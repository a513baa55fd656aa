// The camera dialog through the test kit on the virtual clock: the preview ticks, the turn of
// the frames, the stored picture decoded again, failed compressions, and the camera missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "handheld/camera/camera.h"
#include "handheld/camera/tests/camera_fixture.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/resources.h"
#include "handheld/program/small_dialogs.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/camera/flycam.h"
#include "platform/win32/testkit/testkit.h"

using corvane::handheld::State;

using corvane::camera::SyntheticPixel;
using corvane::camera::testing::CloseCameraHost;
using corvane::camera::testing::DecodePicture;
using corvane::camera::testing::OpenCameraHost;
using corvane::camera::testing::Picture;
using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::Session;

namespace {

// Each test starts from OpenCameraHost's windows and preview buffers with the row hook cleared.
// Teardown clears the hook again, so a hook set by one test never reaches the next.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenCameraHost(L"CameraHost"));
    corvane::handheld::SetJpegRowHookForTests(nullptr);
  }
  void TearDown() override {
    corvane::handheld::SetJpegRowHookForTests(nullptr);
    CloseCameraHost();
  }
  INT_PTR RunDialog() {
    // Runs dialog 130 modally while the session's scripted user acts on it; the result is the id
    // that ended the dialog.
    return DialogBox(State().objects.g_hInst, MAKEINTRESOURCE(IDD_CAMERA), State().objects.g_hwndMain,
                     CameraDlgProc);
  }
  // Opens the dialog, takes one picture and leaves.
  void TakeOnePicture() {
    // Take, then Exit, in that order, so the dialog returns IDC_CAMERA_EXIT.
    s.user().OnDialog(IDD_CAMERA, [](DialogDriver& d) {
      d.Click(IDC_CAMERA_TAKE);
      d.Click(IDC_CAMERA_EXIT);
    });
    RunDialog();
  }
  static std::string File(LONG id) {
    return corvane::base::MapDevicePath(corvane::handheld::PicturePath(id));
  }
  // What is in "\Corvane\", by name.
  static std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(corvane::base::MapDevicePath("\\Corvane")))
      names.push_back(e.path().filename().string());
    // Sorted names let a test compare the whole folder with one vector, so any leftover temporary
    // file shows up as an extra entry.
    std::sort(names.begin(), names.end());
    return names;
  }

  Session s;
};

TEST_F(CameraTest, PreviewFramesArriveEvery100MsUntilExit) {
  // The virtual clock time at opening; the first tick is expected 500 ms of settling plus one 100
  // ms timer later.
  std::uint64_t opened = s.clock().Now();
  s.user()
      .OnDialog(IDD_CAMERA, [](DialogDriver&) {})
      .Wait(1000)
      .Do(
          [] {
            EXPECT_EQ(ShowPreviewFrame(State().camera.g_hwndCamera, State().objects.g_TurnedFrame), 1);
            // Width 0 with no pixels, so ShowPreviewFrame must return 0.
            FrameBuffer empty{0, 320, nullptr};
            EXPECT_EQ(ShowPreviewFrame(State().camera.g_hwndCamera, &empty), 0);
            // Exit is sent through the same WM_COMMAND path that the button uses.
            SendMessage(State().camera.g_hwndCamera, WM_COMMAND, IDC_CAMERA_EXIT, 0);
          },
          "Exit");
  EXPECT_EQ(RunDialog(), IDC_CAMERA_EXIT);
  const auto& times = corvane::camera::PreviewFrameTimes();
  ASSERT_GE(times.size(), 9u);
  EXPECT_EQ(times[0], opened + 500 + 100);  // the camera settles 500 ms before the first tick
  // Each gap must be exactly 100 ms, because every tick sets exactly one new timer.
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 100u) << i;
  // After Exit nothing ticks any more and the camera is shut down.
  std::size_t count = times.size();
  // A further second would add ticks if any timer were still set after Exit.
  s.Advance(1000);
  EXPECT_EQ(corvane::camera::PreviewFrameTimes().size(), count);
  EXPECT_FALSE(corvane::camera::Initialised());
  EXPECT_TRUE(s.message_boxes().empty());
}

TEST_F(CameraTest, FramesAreTurnedUprightWithABlackFrame) {
  // Capture: camera pixel at column 10, row 20 lands at turned (458, 629), bytes reversed.
  FreeFrameBuffer(State().objects.g_PreviewFrame);
  FreeFrameBuffer(State().objects.g_TurnedFrame);
  // The capture pair replaces the host's preview pair, as TakePicture sets it up.
  State().objects.g_PreviewFrame = CreateFrameBuffer(640, 480);
  State().objects.g_TurnedFrame = CreateFrameBuffer(480, 640);
  // A pattern that changes byte by byte (wrapping modulo 256), so a wrong index or byte order
  // shows up.
  for (int i = 0; i < 640 * 480 * 3; ++i)
    State().objects.g_PreviewFrame->pixels[i] = static_cast<BYTE>(i * 7 + 1);
  BYTE* cam = State().objects.g_PreviewFrame->pixels + (20 * 640 + 10) * 3;
  cam[0] = 11, cam[1] = 22, cam[2] = 33;
  ConvertCapturedFrame();
  // Turned (458, 629) is row 629, column 458 of the 480-wide frame; its bytes come out reversed.
  const BYTE* t = State().objects.g_TurnedFrame->pixels + ((639 - 10) * 480 + 458) * 3;
  EXPECT_EQ(t[0], 33);
  EXPECT_EQ(t[1], 22);
  EXPECT_EQ(t[2], 11);
  // The top and bottom rows are checked as black on the green byte; the next loop checks the left
  // and right columns on the blue byte.
  for (int x = 0; x < 480; ++x)
    for (int y : {0, 639})
      EXPECT_EQ(State().objects.g_TurnedFrame->pixels[(y * 480 + x) * 3 + 1], 0) << x << "," << y;
  for (int y = 0; y < 640; ++y)
    for (int x : {0, 479})
      EXPECT_EQ(State().objects.g_TurnedFrame->pixels[(y * 480 + x) * 3 + 2], 0) << x << "," << y;

  // Preview: turned (x, y) = camera (column y, row 238 - x), bytes in the same order.
  FrameBuffer* small = CreateFrameBuffer(320, 240);
  FrameBuffer* turned = CreateFrameBuffer(240, 320);
  // The preview-size pair is swapped back in and the returned capture pair is freed, so the host's
  // teardown frees buffers of the sizes it made.
  std::swap(small, State().objects.g_PreviewFrame);
  std::swap(turned, State().objects.g_TurnedFrame);
  FreeFrameBuffer(small);
  FreeFrameBuffer(turned);
  for (int i = 0; i < 320 * 240 * 3; ++i)
    State().objects.g_PreviewFrame->pixels[i] = static_cast<BYTE>(i * 5 + 3);
  ConvertPreviewFrame();
  // (1, 1) and (238, 318) are the innermost corners just inside the black frame, and (120, 160) is
  // the centre.
  for (auto [x, y] : {std::pair{1, 1}, {120, 160}, {238, 318}}) {
    const BYTE* c = State().objects.g_PreviewFrame->pixels + ((238 - x) * 320 + y) * 3;
    const BYTE* p = State().objects.g_TurnedFrame->pixels + (y * 240 + x) * 3;
    EXPECT_EQ(std::vector<BYTE>(p, p + 3), std::vector<BYTE>(c, c + 3)) << x << "," << y;
  }
  // Row 319 is the bottom border, so even column 100 there must be black.
  EXPECT_EQ(State().objects.g_TurnedFrame->pixels[(319 * 240 + 100) * 3], 0);

  EXPECT_EQ(corvane::handheld::PicturePath(0), "\\Corvane\\0.jpg");
  EXPECT_EQ(corvane::handheld::PicturePath(-5), "\\Corvane\\-5.jpg");
}

TEST_F(CameraTest, TakePictureStoresTheTagsPictureAndGoesBackToPreview) {
  // The picture's name is the tag id, so this stores "\Corvane\4711.jpg".
  State().tags.CurrentInspectionTagID = 4711;
  std::uint64_t opened = s.clock().Now();
  TakeOnePicture();
  State().tags.CurrentInspectionTagID = 0;

  Picture pic;
  ASSERT_TRUE(DecodePicture(File(4711), &pic));
  ASSERT_EQ(pic.width, 480);
  ASSERT_EQ(pic.height, 640);
  // Stored (x, y) is camera (column y, row 478 - x) in red, green, blue order: compare 8 x 8
  // block averages with the synthetic pattern (JPEG is lossy).
  for (auto [bx, by] : {std::pair{40, 40}, {200, 320}, {400, 100}, {120, 560}, {456, 600}}) {
    // Averages over 8 x 8 blocks smooth out the lossy codec's error per pixel; each channel's mean
    // must come within 6 of the pattern's.
    int sum[3] = {}, want[3] = {};
    for (int y = by; y < by + 8; ++y)
      for (int x = bx; x < bx + 8; ++x) {
        auto p = SyntheticPixel(y, 478 - x, 640, 480);
        want[0] += p.r, want[1] += p.g, want[2] += p.b;
        for (int c = 0; c < 3; ++c) sum[c] += pic.At(x, y, c);
      }
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(sum[c] / 64.0, want[c] / 64.0, 6) << bx << "," << by << " c" << c;
  }
  // The outermost rows and columns are black (within the codec's ringing).
  for (int x = 100; x < 380; x += 40) EXPECT_LT(pic.At(x, 0, 0) + pic.At(x, 639, 1), 60) << x;
  // Two channels on opposite edges are summed; black on both edges keeps the sum under 60.
  for (int y = 100; y < 540; y += 40) EXPECT_LT(pic.At(0, y, 0) + pic.At(479, y, 1), 60) << y;

  // The countdown took 3 s, the capture 100 ms, the restart 100 ms after the 500 ms start.
  EXPECT_EQ(s.clock().Now(), opened + 500 + 3000 + 100 + 100);
  auto calls = corvane::camera::CameraCalls();
  // The index of the first call with that text, or the number of calls when it is absent.
  auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
  EXPECT_LT(at("StopPreview"), at("CaptureFormat 640x480 2"));
  EXPECT_LT(at("CaptureFormat 640x480 2"), at("Capture_A_Frame"));
  EXPECT_EQ(calls.back(), "Deinitial_FLY_AV");
  // The preview pair is back; the capture pair and the picture buffer are gone.
  ASSERT_NE(State().objects.g_PreviewFrame, nullptr);
  EXPECT_EQ(State().objects.g_PreviewFrame->width, 320);
  EXPECT_EQ(State().objects.g_TurnedFrame->height, 320);
  auto sounds = s.SoundNames();
  // Three countdown beeps plus the looping sound during the capture make four.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), L"\\WINDOWS\\Default.wav"), 4);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), L"\\WINDOWS\\Camera.wav"), sounds.end());
  EXPECT_TRUE(s.message_boxes().empty());
  // The countdown's status window was closed with 'D' before the capture.
  EXPECT_EQ(State().dialogs.g_hwndStatus, nullptr);
}

TEST_F(CameraTest, FailedCompressionKeepsTheEarlierPicture) {
  State().tags.CurrentInspectionTagID = 12;
  TakeOnePicture();
  std::string first;
  ASSERT_TRUE(corvane::base::ReadFile(File(12), &first).ok);
  // The second picture fails half-way through its rows.
  corvane::handheld::SetJpegRowHookForTests([](int row) { return row < 320; });
  TakeOnePicture();
  State().tags.CurrentInspectionTagID = 0;
  std::string after;
  ASSERT_TRUE(corvane::base::ReadFile(File(12), &after).ok);
  EXPECT_EQ(after, first);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"12.jpg"});

  // A camera that delivers no frame replaces nothing either.
  corvane::handheld::SetJpegRowHookForTests(nullptr);
  corvane::camera::ResetCameraForTests();
  // Capture_A_Frame now fails, so TakePicture skips both the turn and the write.
  corvane::camera::Faults().capture_fails = true;
  State().tags.CurrentInspectionTagID = 12;
  TakeOnePicture();
  State().tags.CurrentInspectionTagID = 0;
  ASSERT_TRUE(corvane::base::ReadFile(File(12), &after).ok);
  EXPECT_EQ(after, first);
}

TEST_F(CameraTest, WriteJpegFileFailuresLeaveNoFile) {
  // Mid-grey rows. Each case must return 0 and leave no file at its mapped path.
  std::vector<BYTE> rows(480 * 640 * 3, 128);
  struct Case {
    const char* what;
    const char* path;
    int width;
  } cases[] = {
      {"folder missing", "\\NoSuchFolder\\1.jpg", 480},
      {"no columns: the library refuses", "\\Corvane\\2.jpg", 0},
      {"path escapes the device root", "\\Corvane\\..\\3.jpg", 480},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteJpegFile(c.path, c.width, 640, 80, rows.data()), 0) << c.what;
    std::string mapped = corvane::base::MapDevicePath(c.path);
    // An empty mapping leaves no host file to look for.
    if (!mapped.empty()) {
      EXPECT_FALSE(corvane::base::FileExists(mapped)) << c.what;
    }
  }
  // No temporary file is left in the picture folder after any of the failures.
  EXPECT_TRUE(FolderEntries().empty());
  // A valid write still succeeds afterwards, and the centre's green decodes to within 2 of 128.
  EXPECT_EQ(WriteJpegFile("\\Corvane\\4.jpg", 480, 640, 80, rows.data()), 1);
  Picture pic;
  ASSERT_TRUE(DecodePicture(File(4), &pic));
  EXPECT_NEAR(pic.At(240, 320, 1), 128, 2);
}

// Links in the picture's folder, under the picture's name or the old fixed temporary
// name, never make the picture land in another file.
TEST_F(CameraTest, APictureIsNeverWrittenThroughASymbolicLink) {
  std::vector<BYTE> rows(480 * 640 * 3, 200);
  // A file just outside the device root, which each link points at.
  const std::string outside = s.device_root() + "/../outside.bin";
  for (const char* link : {"\\Corvane\\5.jpg.part", "\\Corvane\\5.jpg"}) {
    SCOPED_TRACE(link);
    ASSERT_TRUE(corvane::base::WriteFileAtomic(outside, "not a picture"));
    // Each pass links one name in the picture folder to the outside file before 5.jpg is written.
    ASSERT_EQ(::symlink(outside.c_str(), corvane::base::MapDevicePath(link).c_str()), 0);
    EXPECT_EQ(WriteJpegFile("\\Corvane\\5.jpg", 480, 640, 80, rows.data()), 1);
    std::string data;
    // The outside file keeps its text, so the write did not follow the link.
    ASSERT_TRUE(corvane::base::ReadFile(outside, &data));
    EXPECT_EQ(data, "not a picture");
    Picture pic;
    ASSERT_TRUE(DecodePicture(File(5), &pic));
    EXPECT_EQ(pic.width, 480);
    struct stat st {};
    // lstat looks at the name itself, not a link's target, so a regular file with kFileMode
    // permissions shows that no link remains under the picture's name.
    ASSERT_EQ(::lstat(File(5).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, corvane::base::kFileMode);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"5.jpg"});
    // The picture is removed so the next pass starts without it.
    ASSERT_EQ(std::remove(File(5).c_str()), 0);
  }
}

// Each fault stops OpenCamera at a different step. The dialog still opens and shows one box with
// the expected text, and Exit still ends with StopPreview and Deinitial_FLY_AV.
TEST_F(CameraTest, CameraThatCannotStartShowsWhyAndExitStillShutsItDown) {
  struct Case {
    void (*fault)();
    const wchar_t* text;
    const wchar_t* caption;
  } cases[] = {
      {[] { corvane::camera::Faults().init_fails = true; },
       L"Failed to init FlyCAM.  Make sure camera is installed properly.  Perform a Reset if the camera is installed.",
       L"Initial_FLY_AV Failed..."},
      {[] { corvane::camera::Faults().busy = true; },
       L"FlyCAM not available for use.  Make sure there are no other programs using the camera.",
       L"CheckFlyJacketPack Failed..."},
      {[] { corvane::camera::Faults().preview_fails = true; }, L"Could not start FlyCAM preview.",
       L"StartPreview Failed..."},
  };
  for (const auto& c : cases) {
    corvane::camera::ResetCameraForTests();
    c.fault();
    // Boxes are counted before the run, because the session's list spans all the cases.
    std::size_t boxes = s.message_boxes().size();
    s.user().AnswerMessageBox(c.text, c.caption, IDOK).OnDialog(IDD_CAMERA, [](DialogDriver& d) {
      d.Click(IDC_CAMERA_EXIT);
    });
    EXPECT_EQ(RunDialog(), IDC_CAMERA_EXIT);
    ASSERT_EQ(s.message_boxes().size(), boxes + 1);
    EXPECT_EQ(s.message_boxes().back().type & (MB_TOPMOST | MB_SETFOREGROUND), MB_TOPMOST | MB_SETFOREGROUND);
    // No preview ticks, because OpenCamera returned before setting the timer.
    EXPECT_TRUE(corvane::camera::PreviewFrameTimes().empty());
    auto calls = corvane::camera::CameraCalls();
    ASSERT_GE(calls.size(), 2u);
    // LeaveCamera calls StopPreview and then Deinitial_FLY_AV even when the preview never started.
    EXPECT_EQ(calls[calls.size() - 2], "StopPreview");
    EXPECT_EQ(calls.back(), "Deinitial_FLY_AV");
  }
}

}  // namespace

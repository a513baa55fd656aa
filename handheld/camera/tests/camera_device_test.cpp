// The camera dialog on a video device (the setting camera_device), driven by the test double
// of a V4L2 device on the virtual clock: the picture comes from the device's frames, and a
// device that is missing, busy, will not stream or is unplugged mid-preview gives the
// camera's own messages or simply no picture, never a crash or a hang.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "handheld/camera/camera.h"
#include "handheld/camera/tests/camera_fixture.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/resources.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/camera/flycam.h"
#include "platform/camera/tests/fake_v4l2_device.h"
#include "platform/camera/tests/test_frames.h"
#include "platform/win32/testkit/testkit.h"

using corvane::handheld::State;

using corvane::camera::testing::CloseCameraHost;
using corvane::camera::testing::DecodePicture;
using corvane::camera::testing::FakeV4l2Device;
using corvane::camera::testing::OpenCameraHost;
using corvane::camera::testing::Picture;
using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::Session;

namespace {

// Frames whose left half (camera columns below half the width) is dark and right half bright.
std::vector<std::uint8_t> HalfAndHalf(const v4l2_pix_format& f, unsigned) {
  auto frame = corvane::camera::testing::YuyvFrame(static_cast<int>(f.width), static_cast<int>(f.height), 30,
                                                   128, 128);
  for (std::uint32_t row = 0; row < f.height; ++row)
    for (std::uint32_t x = f.width / 2; x < f.width; ++x) frame[row * f.width * 2 + x * 2] = 220;
  return frame;
}

class CameraDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenCameraHost(L"CameraDeviceHost"));
    device.make_frame = HalfAndHalf;
    ops = device.Ops();
    corvane::camera::SetV4l2DeviceOpsForTests(&ops);
    corvane::base::SetSettingOverride("camera_device", device.path);
  }
  void TearDown() override {
    corvane::camera::SetV4l2DeviceOpsForTests(nullptr);
    corvane::base::ClearSettingOverrides();
    CloseCameraHost();
  }
  INT_PTR RunDialog() {
    return DialogBox(State().objects.g_hInst, MAKEINTRESOURCE(IDD_CAMERA), State().objects.g_hwndMain,
                     CameraDlgProc);
  }
  static std::string File(LONG id) {
    return corvane::base::MapDevicePath(corvane::handheld::PicturePath(id));
  }

  Session s;
  FakeV4l2Device device;
  corvane::camera::V4l2DeviceOps ops;
};

TEST_F(CameraDeviceTest, ThePictureIsTheDevicesFrameTurnedUpright) {
  State().tags.CurrentInspectionTagID = 31;
  s.user().Wait(1000).OnDialog(IDD_CAMERA, [](DialogDriver& d) {
    d.Click(IDC_CAMERA_TAKE);
    d.Click(IDC_CAMERA_EXIT);
  });
  RunDialog();
  State().tags.CurrentInspectionTagID = 0;
  EXPECT_TRUE(s.message_boxes().empty());
  EXPECT_GE(corvane::camera::PreviewFramesDelivered(), 5) << "the preview showed the device's frames";

  Picture pic;
  ASSERT_TRUE(DecodePicture(File(31), &pic));
  ASSERT_EQ(pic.width, 480);
  ASSERT_EQ(pic.height, 640);
  // Stored (x, y) is camera (column y, row 478 - x): the camera's bright right half is the
  // picture's lower half.
  auto at = [&](int x, int y) { return pic.Luma(x, y); };
  for (int x : {40, 240, 440}) {
    EXPECT_NEAR(at(x, 160), 20, 8) << x;
    EXPECT_NEAR(at(x, 480), 238, 8) << x;
  }
  EXPECT_EQ(device.opens, device.closes) << "Exit closed the device";
  EXPECT_EQ(device.maps, device.unmaps);
  EXPECT_FALSE(device.streaming());
}

TEST_F(CameraDeviceTest, ADeviceThatCannotServeGivesTheCamerasMessages) {
  struct Case {
    const char* name;
    std::function<void(FakeV4l2Device&)> set;
    const wchar_t* text;
    const wchar_t* caption;
  };
  const Case cases[] = {
      {"missing", [](FakeV4l2Device& d) { d.path = "/dev/video-elsewhere"; },
       L"Failed to init FlyCAM.  Make sure camera is installed properly.  Perform a Reset if the camera is installed.",
       L"Initial_FLY_AV Failed..."},
      {"no usable format", [](FakeV4l2Device& d) { d.formats = {V4L2_PIX_FMT_RGB24}; },
       L"Failed to init FlyCAM.  Make sure camera is installed properly.  Perform a Reset if the camera is installed.",
       L"Initial_FLY_AV Failed..."},
      {"busy", [](FakeV4l2Device& d) { d.busy = true; },
       L"FlyCAM not available for use.  Make sure there are no other programs using the camera.",
       L"CheckFlyJacketPack Failed..."},
      {"will not stream", [](FakeV4l2Device& d) { d.stream_fails = true; },
       L"Could not start FlyCAM preview.", L"StartPreview Failed..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeV4l2Device d;
    d.make_frame = HalfAndHalf;
    c.set(d);
    corvane::camera::V4l2DeviceOps case_ops = d.Ops();
    corvane::camera::SetV4l2DeviceOpsForTests(&case_ops);
    s.user().AnswerMessageBox(c.text, c.caption, IDOK).OnDialog(IDD_CAMERA, [](DialogDriver& dlg) {
      dlg.Click(IDC_CAMERA_EXIT);
    });
    EXPECT_EQ(RunDialog(), IDC_CAMERA_EXIT);
    EXPECT_TRUE(s.user().Done()) << s.user().Pending();
    EXPECT_EQ(d.opens, d.closes);
    EXPECT_EQ(d.maps, d.unmaps);
  }
}

TEST_F(CameraDeviceTest, UnpluggedMidPreviewTheDialogGoesOnAndStoresNoPicture) {
  device.vanish_after_frames = 12;  // about 400 ms into the preview
  State().tags.CurrentInspectionTagID = 77;
  s.user().Wait(2000).OnDialog(IDD_CAMERA, [](DialogDriver& d) {
    d.Click(IDC_CAMERA_TAKE);
    d.Click(IDC_CAMERA_EXIT);
  });
  EXPECT_EQ(RunDialog(), IDC_CAMERA_EXIT);
  State().tags.CurrentInspectionTagID = 0;
  // A frame at each tick until the device went, none in the 1.6 s after.
  EXPECT_GE(corvane::camera::PreviewFramesDelivered(), 2);
  EXPECT_LE(corvane::camera::PreviewFramesDelivered(), 5);
  EXPECT_TRUE(s.message_boxes().empty());
  EXPECT_FALSE(corvane::base::FileExists(File(77))) << "no frame, no picture";
  EXPECT_EQ(device.opens, device.closes);
  EXPECT_EQ(device.maps, device.unmaps);
}

}  // namespace

// The video device source through its real negotiation and streaming code, driven by a test
// double that behaves as a V4L2 device does, on the virtual clock; then the driver's calls
// with the setting camera_device naming that device.
#include "platform/camera/v4l2_camera.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/camera/flycam.h"
#include "platform/camera/tests/fake_v4l2_device.h"
#include "platform/camera/tests/test_frames.h"

namespace corvane::camera {
namespace {

using testing::FakeV4l2Device;
using testing::FrameSize;
using testing::JpegFrame;
using testing::WithoutHuffmanTables;
using testing::YuyvFrame;

// The virtual clock starts here, so elapsed time in the tests is NowMs() - kStart.
constexpr std::uint64_t kStart = 1000000;

// Frame n is grey with the luma 20 + n (YUYV), or a grey JPEG of that level without its
// Huffman tables (Motion-JPEG).
std::vector<std::uint8_t> GreyFrame(const v4l2_pix_format& f, unsigned n) {
  // The level rises by one with each frame the device makes, so the output shows which frame was
  // read.
  const auto level = static_cast<std::uint8_t>(20 + n);
  if (f.pixelformat == V4L2_PIX_FMT_YUYV)
    return YuyvFrame(static_cast<int>(f.width), static_cast<int>(f.height), level, 128, 128);
  // Motion-JPEG frames are stripped of their DHT segments, so the camera's decoding must work
  // without them.
  return WithoutHuffmanTables(
      JpegFrame(static_cast<int>(f.width), static_cast<int>(f.height), [level](int, int) {
        return std::array<std::uint8_t, 3>{level, level, level};
      }));
}

// The luma a grey YUYV level becomes in the driver's frame.
int Bgr(int luma) { return std::clamp((298 * (luma - 16) + 128) >> 8, 0, 255); }

// Time in these tests moves only when a test advances the clock or when the camera's waits move
// it, as the elapsed-time checks show. Grab waits therefore cost no real time.
class V4l2CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { device.make_frame = GreyFrame; }
  // Open, claim and start, expecting each to work.
  void Stream(V4l2Camera& camera) {
    // A failed ASSERT here returns only from Stream, and the calling test carries on.
    ASSERT_EQ(camera.Open(device.path), CameraStatus::kOk) << camera.detail();
    ASSERT_EQ(camera.Claim(), CameraStatus::kOk) << camera.detail();
    ASSERT_EQ(camera.Start(), CameraStatus::kOk) << camera.detail();
  }

  base::ScopedVirtualClock clock{kStart};
  FakeV4l2Device device;
};

TEST_F(V4l2CameraTest, NegotiatesAReadableFormatAtTheSizeNearest640x480) {
  constexpr std::uint32_t kYuyv = V4L2_PIX_FMT_YUYV, kMjpeg = V4L2_PIX_FMT_MJPEG, kRgb = V4L2_PIX_FMT_RGB24;
  // A size range (stepwise) that holds 640 x 480 gives exactly that size, and one starting above
  // gives its smallest size. The nearest listed size wins: 800 x 600 beats 1280 x 720 and 160 x
  // 120. answers_instead makes the device answer a set-format with another format.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> formats;
    std::map<std::uint32_t, std::vector<FrameSize>> sizes;
    bool stepwise;
    std::map<std::uint32_t, std::uint32_t> answers_instead;
    CameraStatus open, claim;
    std::uint32_t format;
    int width, height;
  };
  // clang-format off
  const Case cases[] = {
      {"YUYV is preferred", {kMjpeg, kYuyv}, {{kYuyv, {{320, 240}, {640, 480}, {1280, 720}}}, {kMjpeg, {{640, 480}}}},
       false, {}, CameraStatus::kOk, CameraStatus::kOk, kYuyv, 640, 480},
      {"Motion-JPEG alone, nearest size", {kRgb, kMjpeg}, {{kMjpeg, {{1280, 720}, {800, 600}, {160, 120}}}}, false, {},
       CameraStatus::kOk, CameraStatus::kOk, kMjpeg, 800, 600},
      {"a range of sizes", {kYuyv}, {{kYuyv, {{160, 120}, {1920, 1080}}}}, true, {}, CameraStatus::kOk,
       CameraStatus::kOk, kYuyv, 640, 480},
      {"a range that starts above", {kYuyv}, {{kYuyv, {{1024, 768}, {1920, 1080}}}}, true, {}, CameraStatus::kOk,
       CameraStatus::kOk, kYuyv, 1024, 768},
      {"sizes not listed: 640 x 480 is asked", {kYuyv}, {}, false, {}, CameraStatus::kOk, CameraStatus::kOk, kYuyv, 640,
       480},
      {"YUYV answered with another format: Motion-JPEG instead", {kYuyv, kMjpeg}, {}, false, {{kYuyv, kRgb}},
       CameraStatus::kOk, CameraStatus::kOk, kMjpeg, 640, 480},
      {"every format answered with another", {kYuyv}, {}, false, {{kYuyv, kRgb}}, CameraStatus::kOk,
       CameraStatus::kNoUsableFormat, 0, 0, 0},
      {"no format it reads", {kRgb, V4L2_PIX_FMT_NV12}, {}, false, {}, CameraStatus::kNoUsableFormat,
       CameraStatus::kFailed, 0, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's device is reused, so each case sets all four fields itself, and a fresh camera
    // is built for each case.
    device.formats = c.formats;
    device.sizes = c.sizes;
    device.stepwise = c.stepwise;
    device.answers_instead = c.answers_instead;
    V4l2Camera camera(device.Ops());
    // When no listed format is readable, Open already fails with kNoUsableFormat and Claim then
    // gives kFailed. When formats are only answered with others, the failure comes at Claim.
    ASSERT_EQ(camera.Open(device.path), c.open) << camera.detail();
    EXPECT_EQ(camera.Claim(), c.claim) << camera.detail();
    if (c.claim != CameraStatus::kOk) continue;
    EXPECT_EQ(camera.format().pixel_format, c.format);
    EXPECT_EQ(camera.format().width, c.width);
    EXPECT_EQ(camera.format().height, c.height);
    // A successful Claim leaves exactly kBufferCount buffers requested on the device.
    EXPECT_EQ(device.buffers(), V4l2Camera::kBufferCount);
  }
}

TEST_F(V4l2CameraTest, DevicesThatCannotServeSayWhy) {
  struct Case {
    const char* name;
    std::function<void(FakeV4l2Device&)> set;
    const char* path;
    CameraStatus open, claim, start;
  };
  // A device lacking the capture or the streaming capability is not a video device. A busy device
  // opens, but Claim and Start report kBusy. After a failed Open, both report kFailed.
  const Case cases[] = {
      {"missing", [](FakeV4l2Device&) {}, "/dev/no-video", CameraStatus::kMissing, CameraStatus::kFailed,
       CameraStatus::kFailed},
      {"no capture", [](FakeV4l2Device& d) { d.capabilities = V4L2_CAP_STREAMING; }, nullptr,
       CameraStatus::kNotVideoDevice, CameraStatus::kFailed, CameraStatus::kFailed},
      {"no streaming", [](FakeV4l2Device& d) { d.capabilities = V4L2_CAP_VIDEO_CAPTURE; }, nullptr,
       CameraStatus::kNotVideoDevice, CameraStatus::kFailed, CameraStatus::kFailed},
      {"busy", [](FakeV4l2Device& d) { d.busy = true; }, nullptr, CameraStatus::kOk, CameraStatus::kBusy,
       CameraStatus::kBusy},
      {"stream will not start", [](FakeV4l2Device& d) { d.stream_fails = true; }, nullptr, CameraStatus::kOk,
       CameraStatus::kOk, CameraStatus::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device per case keeps one case's flags from reaching the next.
    FakeV4l2Device d;
    d.make_frame = GreyFrame;
    c.set(d);
    V4l2Camera camera(d.Ops());
    // A null path means the fake's own path.
    EXPECT_EQ(camera.Open(c.path ? c.path : d.path), c.open);
    if (c.open != CameraStatus::kOk) {
      // The detail text must contain the status's own text.
      EXPECT_NE(camera.detail().find(CameraStatusText(c.open)), std::string::npos) << camera.detail();
      EXPECT_FALSE(camera.open());
    }
    EXPECT_EQ(camera.Claim(), c.claim);
    EXPECT_EQ(camera.Start(), c.start);
    EXPECT_FALSE(camera.streaming());
    camera.Close();
    // Close must balance every open and every mapping, even after setup stopped part way.
    EXPECT_EQ(d.opens, d.closes);
    EXPECT_EQ(d.maps, d.unmaps);
  }
}

TEST_F(V4l2CameraTest, TheNewestFrameIsTakenAndEveryBufferGoesBack) {
  V4l2Camera camera(device.Ops());
  Stream(camera);
  std::vector<std::uint8_t> out(320 * 240 * 3);
  // Frames at +33, +66, ...: the first comes 33 ms into the wait.
  ASSERT_EQ(camera.Grab(320, 240, 100, out.data()), CameraStatus::kOk);
  EXPECT_EQ(base::NowMs() - kStart, 33u);
  EXPECT_EQ(out[0], Bgr(20));
  // The buffer just read is queued again, so all kBufferCount buffers are back with the device.
  EXPECT_EQ(device.queued(), V4l2Camera::kBufferCount);
  // 100 ms later three more frames wait; the newest of them is shown.
  clock->Advance(100);
  ASSERT_EQ(camera.Grab(320, 240, 100, out.data()), CameraStatus::kOk);
  EXPECT_EQ(base::NowMs() - kStart, 133u);
  EXPECT_EQ(out[out.size() - 1], Bgr(23));
  EXPECT_EQ(device.queued(), V4l2Camera::kBufferCount);
  // Frames that find no queued buffer are dropped by the device: after a long pause the
  // four buffers hold the four frames that followed the last grab.
  clock->Advance(1000);
  // At +1133, frames 4 to 7 (made at +165 to +264) fill the four buffers, and the newest, frame 7,
  // gives level 27.
  ASSERT_EQ(camera.Grab(320, 240, 100, out.data()), CameraStatus::kOk);
  EXPECT_GT(device.frames_dropped, 0u);
  EXPECT_EQ(out[0], Bgr(27));
  EXPECT_EQ(device.queued(), V4l2Camera::kBufferCount);
}

TEST_F(V4l2CameraTest, AFrameThatComesLateIsWaitedForWithinTheBoundOnly) {
  // The first frame comes at +150, after a 100 ms bound.
  device.first_frame_ms = 150;
  V4l2Camera camera(device.Ops());
  Stream(camera);
  std::vector<std::uint8_t> out(320 * 240 * 3, 0xAB);
  EXPECT_EQ(camera.Grab(320, 240, 100, out.data()), CameraStatus::kNoFrame);
  EXPECT_EQ(base::NowMs() - kStart, 100u) << "the wait ends at its bound";
  EXPECT_EQ(out[0], 0xAB) << "nothing written";
  // This second wait ends at +150, 50 ms into it.
  EXPECT_EQ(camera.Grab(320, 240, 100, out.data()), CameraStatus::kOk);
  EXPECT_EQ(base::NowMs() - kStart, 150u);
}

TEST_F(V4l2CameraTest, MotionJpegFramesWithoutHuffmanTablesAreRead) {
  // No sizes are listed, so the stream is whatever Open and Start settle on, and Grab scales it to
  // 64 x 48.
  device.formats = {V4L2_PIX_FMT_MJPEG};
  V4l2Camera camera(device.Ops());
  Stream(camera);
  std::vector<std::uint8_t> out(64 * 48 * 3);
  ASSERT_EQ(camera.Grab(64, 48, 100, out.data()), CameraStatus::kOk) << camera.detail();
  // A grey JPEG decodes to about 20 in each byte, with no luma stretch as for YUYV; the 2 covers
  // lossy compression.
  EXPECT_NEAR(out[0], 20, 2);
  EXPECT_NEAR(out[out.size() - 1], 20, 2);
}

TEST_F(V4l2CameraTest, BadFramesAndABadDeviceAreRefused) {
  struct Case {
    const char* name;
    std::function<void(FakeV4l2Device&)> set;
    CameraStatus first;
  };
  // clang-format off
  const Case cases[] = {
      {"a damaged Motion-JPEG frame",
       [](FakeV4l2Device& d) {
         d.formats = {V4L2_PIX_FMT_MJPEG};
         d.make_frame = [](const v4l2_pix_format& f, unsigned n) {
           // Only frame 0 is damaged, so the following Grab can show reading goes on.
           return n == 0 ? std::vector<std::uint8_t>(500, 0x5A) : GreyFrame(f, n);
         };
       },
       CameraStatus::kBadFrame},
      {"a YUYV frame cut short",
       [](FakeV4l2Device& d) {
         d.make_frame = [](const v4l2_pix_format& f, unsigned n) {
           auto frame = GreyFrame(f, n);
           if (n == 0) frame.resize(frame.size() / 2);
           return frame;
         };
       },
       CameraStatus::kBadFrame},
      {"a buffer it does not have", [](FakeV4l2Device& d) { d.buffer_index_offset = 9; }, CameraStatus::kFailed},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeV4l2Device d;
    d.make_frame = GreyFrame;
    c.set(d);
    V4l2Camera camera(d.Ops());
    ASSERT_EQ(camera.Open(d.path), CameraStatus::kOk);
    // Start is called with no separate Claim and still succeeds.
    ASSERT_EQ(camera.Start(), CameraStatus::kOk);
    std::vector<std::uint8_t> out(64 * 48 * 3, 0xAB);
    EXPECT_EQ(camera.Grab(64, 48, 100, out.data()), c.first) << camera.detail();
    // A refused frame writes nothing to the output.
    EXPECT_EQ(out[0], 0xAB);
    if (c.first == CameraStatus::kBadFrame) {
      EXPECT_EQ(d.queued(), V4l2Camera::kBufferCount) << "the bad frame's buffer went back";
      EXPECT_EQ(camera.Grab(64, 48, 100, out.data()), CameraStatus::kOk) << "the next frame is read";
    }
  }
  // A buffer that says it holds more than it has is read no further than its end.
  FakeV4l2Device d;
  d.make_frame = GreyFrame;
  // The device adds 2^30 to its bytes-used count, far past the buffer.
  d.extra_bytes_used = 1u << 30;
  V4l2Camera camera(d.Ops());
  ASSERT_EQ(camera.Open(d.path), CameraStatus::kOk);
  ASSERT_EQ(camera.Start(), CameraStatus::kOk);
  std::vector<std::uint8_t> out(32 * 24 * 3);
  // kOk here shows the oversized count is neither followed nor treated as a failure.
  EXPECT_EQ(camera.Grab(32, 24, 100, out.data()), CameraStatus::kOk);
}

TEST_F(V4l2CameraTest, ADeviceThatVanishesMidStreamEndsTheStreamWithoutAHang) {
  device.vanish_after_frames = 2;
  V4l2Camera camera(device.Ops());
  Stream(camera);
  std::vector<std::uint8_t> out(32 * 24 * 3);
  // The first frame is at +33. After advancing 33 ms, the second at +66 is ready, and then the
  // device vanishes.
  ASSERT_EQ(camera.Grab(32, 24, 100, out.data()), CameraStatus::kOk);
  clock->Advance(33);
  ASSERT_EQ(camera.Grab(32, 24, 100, out.data()), CameraStatus::kOk);  // the second frame, then it is gone
  const std::uint64_t before = base::NowMs();
  // Even with a 5000 ms bound, a vanished device must return kGone at once.
  EXPECT_EQ(camera.Grab(32, 24, 5000, out.data()), CameraStatus::kGone);
  EXPECT_EQ(base::NowMs(), before) << "no wait on a device that is gone";
  camera.Close();
  EXPECT_EQ(device.opens, device.closes);
  EXPECT_EQ(device.maps, device.unmaps);
}

// The driver's calls with camera_device naming the device.
class FlyCamOnADevice : public V4l2CameraTest {
 protected:
  // The driver's global camera is reset and the camera_device setting is pointed at the fake. The
  // ops member then outlives every driver call that uses the pointer handed over here.
  void SetUp() override {
    V4l2CameraTest::SetUp();
    ResetCameraForTests();
    base::SetSettingOverride("camera_device", device.path);
    ops = device.Ops();
    SetV4l2DeviceOpsForTests(&ops);
  }
  // Shutdown runs while the fake's ops are still installed, so it reaches the fake; only then are
  // the ops, settings and camera cleared.
  void TearDown() override {
    Deinitial_FLY_AV();
    SetV4l2DeviceOpsForTests(nullptr);
    base::ClearSettingOverrides();
    ResetCameraForTests();
  }
  V4l2DeviceOps ops;
};

TEST_F(FlyCamOnADevice, PreviewCaptureAndShutDown) {
  // The source name is the path from the camera_device setting.
  EXPECT_EQ(SourceName(), device.path);
  ASSERT_TRUE(Initial_FLY_AV());
  ASSERT_TRUE(CheckFlyJacketPack());
  ASSERT_TRUE(StartPreview(320, 240, 2, 2));
  std::vector<BYTE> preview(320 * 240 * 3);
  // The preview's first frame is frame 0, at level 20.
  ASSERT_TRUE(PreviewFrame(preview.data()));
  EXPECT_EQ(preview[0], Bgr(20));
  EXPECT_EQ(PreviewFramesDelivered(), 1);

  // Stopping the preview must stop the device's stream, and no preview frame follows.
  StopPreview();
  EXPECT_FALSE(device.streaming());
  EXPECT_FALSE(PreviewFrame(preview.data())) << "no preview while stopped";
  CaptureFormat(640, 480, 2);
  std::vector<BYTE> picture(640 * 480 * 3);
  DWORD size = 0;
  ASSERT_TRUE(Capture_A_Frame(picture.data(), &size));
  // The capture writes 640 * 480 * 3 bytes of blue-green-red and reports that size.
  EXPECT_EQ(size, 640u * 480 * 3);
  EXPECT_EQ(picture[picture.size() - 1], Bgr(20)) << "the capture's own stream, its first frame";
  EXPECT_FALSE(device.streaming()) << "the capture stopped the stream it started";

  // A running preview is left for Deinitial_FLY_AV, which must stop it, unmap, close and free the
  // buffers.
  ASSERT_TRUE(StartPreview(320, 240, 2, 2));
  EXPECT_TRUE(device.streaming());
  Deinitial_FLY_AV();
  EXPECT_EQ(device.opens, device.closes);
  EXPECT_EQ(device.maps, device.unmaps);
  EXPECT_EQ(device.buffers(), 0u) << "the buffers went back to the device";
}

TEST_F(FlyCamOnADevice, EachFailureIsTheCallThatTheProgramReportsAndNothingHangs) {
  struct Case {
    const char* name;
    std::function<void(FakeV4l2Device&)> set;
    bool init, check, start, frame, capture;
  };
  // Each case's flags follow the driver's calls in order. The first call that fails stays failed
  // for the rest: a missing device or no usable format fails Initial_FLY_AV, busy fails the check,
  // a stream that will not start fails StartPreview, no frames fails PreviewFrame, and unplugging
  // fails the capture.
  const Case cases[] = {
      {"missing", [](FakeV4l2Device& d) { d.path = "/dev/elsewhere"; }, false, false, false, false, false},
      {"no usable format", [](FakeV4l2Device& d) { d.formats = {V4L2_PIX_FMT_RGB24}; }, false, false, false,
       false, false},
      {"busy", [](FakeV4l2Device& d) { d.busy = true; }, true, false, false, false, false},
      {"will not stream", [](FakeV4l2Device& d) { d.stream_fails = true; }, true, true, false, false, false},
      {"no frames", [](FakeV4l2Device& d) { d.first_frame_ms = 1000000; }, true, true, true, false, false},
      {"unplugged after the first frame", [](FakeV4l2Device& d) { d.vanish_after_frames = 1; }, true, true,
       true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeV4l2Device d;
    d.make_frame = GreyFrame;
    c.set(d);
    // These ops replace the fixture's for this case. The setting still names the path from SetUp,
    // which this default-built fake shares, so changing d.path makes the named device missing.
    V4l2DeviceOps case_ops = d.Ops();
    SetV4l2DeviceOpsForTests(&case_ops);
    const std::uint64_t t0 = base::NowMs();
    EXPECT_EQ(Initial_FLY_AV() != 0, c.init);
    EXPECT_EQ(CheckFlyJacketPack() != 0, c.check);
    EXPECT_EQ(StartPreview(320, 240, 2, 2) != 0, c.start);
    std::vector<BYTE> frame(640 * 480 * 3);
    EXPECT_EQ(PreviewFrame(frame.data()) != 0, c.frame);
    // After 100 ms there is still no frame, or the unplugged device is gone.
    clock->Advance(100);
    EXPECT_FALSE(PreviewFrame(frame.data())) << "no frame, or the device is gone by now";
    StopPreview();
    CaptureFormat(640, 480, 2);
    DWORD size = 0;
    EXPECT_EQ(Capture_A_Frame(frame.data(), &size) != 0, c.capture);
    Deinitial_FLY_AV();
    // The run may take at most the 100 ms advanced here, two preview waits and one capture wait.
    EXPECT_LE(base::NowMs() - t0, 100u + kPreviewFrameWaitMs * 2 + kCaptureFrameWaitMs)
        << "every wait is bounded";
    // Every case, whatever failed, must balance opens with closes and mappings with unmappings.
    EXPECT_EQ(d.opens, d.closes);
    EXPECT_EQ(d.maps, d.unmaps);
  }
}

}  // namespace
}  // namespace corvane::camera

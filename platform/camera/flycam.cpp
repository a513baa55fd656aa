/*
 * Emulates a camera card driver's C API over one of two sources: a Video4Linux2 device wrapped in
 * V4l2Camera, or a synthetic source that draws coordinate-coded frames. All state lives in one
 * static Driver reached through D(). Initial_FLY_AV picks the source from the settings, and later
 * calls act on that choice. Every API call is appended to CameraCalls for tests. The fault
 * switches in Faults() affect only the synthetic source. The expected order is Initial_FLY_AV,
 * then CheckFlyJacketPack, then StartPreview with repeated PreviewFrame calls, then StopPreview,
 * and finally Deinitial_FLY_AV. CaptureFormat sets the size that Capture_A_Frame uses.
 */
#include "platform/camera/flycam.h"

#include <cstdio>
#include <memory>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/camera/v4l2_camera.h"

namespace corvane::camera {
namespace {

constexpr const char* kSyntheticName = "synthetic";

// Driver state shared by every API call. The settings hold brightness, contrast, saturation and
// hue at indices 0 to 3.
struct Driver {
  bool initialised = false;
  bool previewing = false;
  int preview_w = 0, preview_h = 0;
  // The capture size used until CaptureFormat changes it.
  int capture_w = 640, capture_h = 480;
  int frames = 0;
  // Set once the synthetic-source notice has been printed. ResetCameraForTests keeps it, so the
  // notice appears at most once per process.
  bool told = false;
  DWORD settings[4] = {50, 50, 50, 0};
  std::unique_ptr<V4l2Camera> device;  // the video device, while one is initialised
};

Driver& D() {
  static Driver d;
  return d;
}

const V4l2DeviceOps* g_test_ops = nullptr;

// The device's failure, once on stderr: the program's messages do not say why.
bool DeviceFailed(CameraStatus status) {
  if (status == CameraStatus::kOk) return false;
  std::fprintf(stderr, "camera: %s\n", D().device->detail().c_str());
  return true;
}

void Record(std::string s) { CameraCalls().push_back(std::move(s)); }

// pixels must hold w * h * 3 bytes. Pixel (x, y) starts at byte (y * w + x) * 3 and is written
// blue, green, red. For example, with w = 4, pixel (1, 2) starts at byte 27.
void Fill(BYTE* pixels, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Pixel p = SyntheticPixel(x, y, w, h);
      BYTE* q = pixels + (static_cast<std::size_t>(y) * w + x) * 3;
      q[0] = p.b;
      q[1] = p.g;
      q[2] = p.r;
    }
}

}  // namespace

Pixel SyntheticPixel(int x, int y, int width, int height) {
  // The width > 1 test avoids dividing by zero for one-pixel frames. For width 3, column 1 gives
  // 255 / 2 = 127 and column 2 gives 255. Blue is the mean of red and green.
  int r = width > 1 ? x * 255 / (width - 1) : 0;
  int g = height > 1 ? y * 255 / (height - 1) : 0;
  return Pixel{static_cast<BYTE>((r + g) / 2), static_cast<BYTE>(g), static_cast<BYTE>(r)};
}

std::string SourceName() {
  const std::string device = base::GetSetting("camera_device", "");
  // An empty setting falls back to "synthetic". A setting of exactly "synthetic" also picks the
  // synthetic source, because Initial_FLY_AV compares against kSyntheticName.
  return device.empty() ? kSyntheticName : device;
}

void SetV4l2DeviceOpsForTests(const V4l2DeviceOps* ops) { g_test_ops = ops; }

std::vector<std::string>& CameraCalls() {
  static std::vector<std::string> calls;
  return calls;
}

CameraFaults& Faults() {
  static CameraFaults f;
  return f;
}

bool Initialised() { return D().initialised; }
bool Previewing() { return D().previewing; }
int PreviewFramesDelivered() { return D().frames; }
std::vector<std::uint64_t>& PreviewFrameTimes() {
  static std::vector<std::uint64_t> times;
  return times;
}

void ResetCameraForTests() {
  CameraCalls().clear();
  PreviewFrameTimes().clear();
  Faults() = CameraFaults{};
  // told survives the reset, so a reset between tests does not print the synthetic notice again.
  bool told = D().told;
  D() = Driver{};
  D().told = told;
}

namespace {
V4l2Camera* Device() { return D().device.get(); }
}  // namespace

}  // namespace corvane::camera

using namespace corvane::camera;

BOOL Initial_FLY_AV() {
  Record("Initial_FLY_AV");
  // Releasing the previous device first means calling this again closes any open device before a
  // new one is chosen.
  D().device.reset();
  D().initialised = false;
  D().previewing = false;
  const std::string source = SourceName();
  if (source != kSyntheticName) {
    // Test operations replace the kernel's when SetV4l2DeviceOpsForTests gave some.
    D().device = std::make_unique<V4l2Camera>(g_test_ops ? *g_test_ops : SystemV4l2Ops());
    if (DeviceFailed(D().device->Open(source))) {
      D().device.reset();
      return FALSE;
    }
    D().initialised = true;
    return TRUE;
  }
  if (Faults().init_fails) return FALSE;
  if (!D().told) {
    std::fprintf(stderr, "camera: synthetic source (frames encode their pixel coordinates)\n");
    D().told = true;
  }
  D().initialised = true;
  return TRUE;
}

BOOL CheckFlyJacketPack() {
  Record("CheckFlyJacketPack");
  if (!D().initialised) return FALSE;
  if (V4l2Camera* device = Device()) return !DeviceFailed(device->Claim());
  return !Faults().busy;
}

BOOL SetEnviromentMode(BYTE* mode, DWORD* values) {
  // A null mode is recorded as -1.
  Record("SetEnviromentMode " + std::to_string(mode ? *mode : -1));
  if (!mode || !values) return FALSE;
  // Any non-null mode gets the four stored values.
  for (int i = 0; i < 4; ++i) values[i] = D().settings[i];
  return TRUE;
}

namespace {
// A non-zero set stores *value at index; zero reads the stored value back into *value. Values are
// only kept here and are not passed to the device.
BOOL SetValue(const char* name, int index, DWORD* value, int set) {
  Record(std::string(name) + " " + std::to_string(value ? *value : 0) + " " + std::to_string(set));
  if (!value) return FALSE;
  if (set) D().settings[index] = *value;
  else *value = D().settings[index];
  return TRUE;
}
BOOL SetByte(const char* name, const BYTE* value) {
  Record(std::string(name) + " " + std::to_string(value ? *value : -1));
  return value != nullptr;
}
}  // namespace

BOOL Brightness(DWORD* value, int set) { return SetValue("Brightness", 0, value, set); }
BOOL Contrast(DWORD* value, int set) { return SetValue("Contrast", 1, value, set); }
BOOL Saturation(DWORD* value, int set) { return SetValue("Saturation", 2, value, set); }
BOOL Hue(DWORD* value, int set) { return SetValue("Hue", 3, value, set); }
BOOL SetFlickerCancel(BYTE* value) { return SetByte("SetFlickerCancel", value); }
BOOL SetSharpenProcess(BYTE* value, int set) {
  Record("SetSharpenProcess " + std::to_string(value ? *value : -1) + " " + std::to_string(set));
  return value != nullptr;
}
BOOL SetLuminosity(BYTE* value) { return SetByte("SetLuminosity", value); }
BOOL SetSensorMode(BYTE* value) { return SetByte("SetSensorMode", value); }

BOOL StartPreview(int width, int height, int mode, int zoom) {
  Record("StartPreview " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(mode) +
         " " + std::to_string(zoom));
  // mode and zoom are only recorded. The width and height become the size that PreviewFrame fills.
  if (!D().initialised || width <= 0 || height <= 0) return FALSE;
  if (V4l2Camera* device = Device()) {
    if (DeviceFailed(device->Start())) return FALSE;
  } else if (Faults().preview_fails) {
    return FALSE;
  }
  D().previewing = true;
  D().preview_w = width;
  D().preview_h = height;
  return TRUE;
}

BOOL PreviewFrame(BYTE* pixels) {
  if (!D().previewing || !pixels) return FALSE;
  if (V4l2Camera* device = Device()) {
    // A frame that does not come in time is missed at this tick; the next one tries again.
    const CameraStatus s = device->Grab(D().preview_w, D().preview_h, kPreviewFrameWaitMs, pixels);
    // A frame that merely did not arrive in time (kNoFrame) is not reported on stderr. Every other
    // failure is reported once.
    if (s != CameraStatus::kOk && s != CameraStatus::kNoFrame) DeviceFailed(s);
    if (s != CameraStatus::kOk) return FALSE;
  } else if (Faults().no_frames) {
    return FALSE;
  } else {
    Fill(pixels, D().preview_w, D().preview_h);
  }
  // The counter and time list grow only when a frame was delivered.
  ++D().frames;
  PreviewFrameTimes().push_back(corvane::base::NowMs());
  return TRUE;
}

BOOL StopPreview() {
  Record("StopPreview");
  // The return value tells whether a preview was running, so a second StopPreview returns FALSE.
  bool was = D().previewing;
  D().previewing = false;
  if (V4l2Camera* device = Device()) device->Stop();
  return was;
}

BOOL CaptureFormat(int width, int height, int mode) {
  Record("CaptureFormat " + std::to_string(width) + "x" + std::to_string(height) + " " +
         std::to_string(mode));
  // Initialisation is not required: the size is only stored for later captures.
  if (width <= 0 || height <= 0) return FALSE;
  D().capture_w = width;
  D().capture_h = height;
  return TRUE;
}

BOOL Capture_A_Frame(BYTE* pixels, DWORD* out) {
  Record("Capture_A_Frame");
  if (!D().initialised || !pixels) return FALSE;
  if (V4l2Camera* device = Device()) {
    // The stream runs for the capture only, unless the preview runs.
    const bool was_streaming = device->streaming();
    CameraStatus s = device->Start();
    if (s == CameraStatus::kOk) s = device->Grab(D().capture_w, D().capture_h, kCaptureFrameWaitMs, pixels);
    // The stream is stopped again only if this call started it. Stop runs before the status is
    // checked, so a failed grab still leaves the stream as it was.
    if (!was_streaming) device->Stop();
    if (DeviceFailed(s)) return FALSE;
  } else if (Faults().capture_fails) {
    return FALSE;
  } else {
    Fill(pixels, D().capture_w, D().capture_h);
  }
  // The byte count is width * height * 3. For the default 640x480 this is 921600.
  if (out) *out = static_cast<DWORD>(D().capture_w) * D().capture_h * 3;
  return TRUE;
}

BOOL Deinitial_FLY_AV() {
  Record("Deinitial_FLY_AV");
  D().previewing = false;
  D().initialised = false;
  D().device.reset();  // stops the stream and closes the device
  return TRUE;
}

// The handheld's camera card driver: initialise, check, colour and sensor settings, preview,
// capture format, capture one frame, shut down. Frames are 3 bytes per pixel in the order
// of the screen's 24-bit bitmaps (blue, green, red), rows one after another, row 0 first.
//
// The source is chosen by the setting "camera_device" when Initial_FLY_AV runs: a video
// device path (Video4Linux2, for example /dev/video0; see v4l2_camera.h), or, when it is
// unset or "synthetic", a synthetic source whose pixels encode their coordinates (see
// SyntheticPixel; Initial_FLY_AV says so on stderr). With a device, Initial_FLY_AV fails
// when it is missing, not a video device, not to be opened or offers no usable format,
// CheckFlyJacketPack when another program holds it, StartPreview when it does not stream,
// and PreviewFrame and Capture_A_Frame when no frame comes in time or the device went
// away; each failure says why on stderr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/kernel/types.h"

BOOL Initial_FLY_AV();
BOOL CheckFlyJacketPack();
BOOL SetEnviromentMode(BYTE* mode, DWORD* values);  // mode 0 fills the four values
BOOL Brightness(DWORD* value, int set);
BOOL Contrast(DWORD* value, int set);
BOOL Saturation(DWORD* value, int set);
BOOL Hue(DWORD* value, int set);
BOOL SetFlickerCancel(BYTE* value);
BOOL SetSharpenProcess(BYTE* value, int set);
BOOL SetLuminosity(BYTE* value);
BOOL SetSensorMode(BYTE* value);
BOOL StartPreview(int width, int height, int mode, int zoom);
// Non-zero when a frame of the preview size was delivered into pixels.
BOOL PreviewFrame(BYTE* pixels);
BOOL StopPreview();
BOOL CaptureFormat(int width, int height, int mode);
// One frame of the capture format into pixels; out receives its byte count.
BOOL Capture_A_Frame(BYTE* pixels, DWORD* out);
BOOL Deinitial_FLY_AV();

namespace corvane::camera {

// The synthetic source's pixel at column x, row y of a width x height frame: red grows with
// the column, green with the row, blue with both; bytes in blue, green, red order.
struct Pixel {
  BYTE b, g, r;
};
Pixel SyntheticPixel(int x, int y, int width, int height);

// The source the setting chooses: "synthetic" or the device path.
std::string SourceName();

struct V4l2DeviceOps;
// For tests: the device operations of the video device source (null: the kernel's).
void SetV4l2DeviceOpsForTests(const V4l2DeviceOps* ops);
// How long PreviewFrame and Capture_A_Frame wait for a device's frame.
constexpr int kPreviewFrameWaitMs = 100;
constexpr int kCaptureFrameWaitMs = 2000;

// For tests: calls as made ("Initial_FLY_AV", "StartPreview 320x240 2 2", ...), failures of
// the synthetic source on demand, the driver's state.
std::vector<std::string>& CameraCalls();
struct CameraFaults {
  bool init_fails = false;
  bool busy = false;           // CheckFlyJacketPack fails
  bool preview_fails = false;  // StartPreview fails
  bool no_frames = false;      // PreviewFrame delivers nothing
  bool capture_fails = false;  // Capture_A_Frame delivers nothing
};
CameraFaults& Faults();
bool Initialised();
bool Previewing();
int PreviewFramesDelivered();
// The clock times (ms) at which preview frames were delivered.
std::vector<std::uint64_t>& PreviewFrameTimes();
// Clears calls, faults and state.
void ResetCameraForTests();

}  // namespace corvane::camera

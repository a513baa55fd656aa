// The handheld's camera card driver: initialise, check, colour and sensor settings, preview,
// capture format, capture one frame, shut down. Frames are 3 bytes per pixel in the order
// of the screen's 24-bit bitmaps (blue, green, red), rows one after another, row 0 first.
//
// The source here is synthetic: every pixel encodes its coordinates (see SyntheticPixel),
// and Initial_FLY_AV says so on stderr. Frames from a real video device are not read.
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

// "synthetic" (the only source built).
std::string SourceName();

// For tests: calls as made ("Initial_FLY_AV", "StartPreview 320x240 2 2", ...), failures on
// demand, the driver's state.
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

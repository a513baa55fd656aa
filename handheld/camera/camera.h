// The handheld's camera dialog 130: live preview on timer 3 of the form dialog, the capture
// with its countdown, the turn of the camera's frames upright, and the JPEG picture named by
// the inspection record's Tag ID.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "handheld/program/program.h"
#include "platform/win32/ui/user.h"

struct FrameBuffer {
  std::uint16_t width;
  std::uint16_t height;
  BYTE* pixels;  // width x height x 3 bytes, rows without gaps
};
FrameBuffer* CreateFrameBuffer(int width, int height);
void FreeFrameBuffer(FrameBuffer* frame);
INT_PTR CameraDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void PreviewTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
// Camera buffer 320 x 240 into the turned buffer 240 x 320 (black outer frame).
void ConvertPreviewFrame();
// Camera buffer 640 x 480 into the turned buffer 480 x 640 (black outer frame, bytes reversed).
void ConvertCapturedFrame();
// 1 when drawn, 0 otherwise.
int ShowPreviewFrame(HWND dialog, const FrameBuffer* frame);
// Writes 8-bit RGB rows (width x 3 bytes each, top row first) as a baseline JPEG file at the
// device path. 1 on success, 0 when the file cannot be created or the compression fails; on
// failure the file that was there before stays as it was.
int WriteJpegFile(const char* path, int width, int height, int quality, const BYTE* rows);

namespace corvane::handheld {
// The device path of the picture of a Tag ID: "\Corvane\<id>.jpg".
std::string PicturePath(LONG tag_id);
// For tests: called before each row is written; returning false makes the compression fail
// there as a write error would. Null: no hook.
void SetJpegRowHookForTests(std::function<bool(int row)> hook);
}  // namespace corvane::handheld

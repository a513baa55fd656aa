// Dialog 130 "Taking Device Picture": the preview on timer 3 of the form dialog, the capture
// and the picture file.
#include <cstdio>
#include <cstring>
#include <memory>

#include "handheld/camera/camera.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/small_dialogs.h"
#include "platform/base/clock.h"
#include "platform/camera/flycam.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/shell.h"

using corvane::handheld::State;

namespace {

// The flags shared by the camera's failure boxes; the tests check both the TOPMOST and
// SETFOREGROUND bits.
constexpr UINT kCameraBoxFlags = MB_OK | MB_TOPMOST | MB_SETFOREGROUND;

void Play(const wchar_t* file) { PlaySound(file, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT); }

// True only for an allocated buffer of exactly w x h. The converters check both buffers with it
// and do nothing on a mismatch, such as the capture pair still being in place.
bool Holds(const FrameBuffer* f, int w, int h) { return f && f->pixels && f->width == w && f->height == h; }

// Clearing both pointers after freeing keeps a later FreePair, or the host's own cleanup, from
// freeing the same buffer twice.
void FreePair() {
  FreeFrameBuffer(State().objects.g_PreviewFrame);
  FreeFrameBuffer(State().objects.g_TurnedFrame);
  State().objects.g_PreviewFrame = nullptr;
  State().objects.g_TurnedFrame = nullptr;
}

// Makes the dialog full screen, starts the camera and schedules the first preview tick on the form
// window. Each failure shows its box and returns with no timer set. The dialog stays open, so Exit
// can still shut the camera down.
void OpenCamera(HWND dialog) {
  State().camera.g_hwndCamera = dialog;
  SHFullScreen(State().objects.g_hwndMain, SHFS_HIDESIPBUTTON);
  SHINITDLGINFO info;
  info.dwMask = SHIDIM_FLAGS;
  info.hDlg = dialog;
  info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR;
  SHInitDialog(&info);

  if (!Initial_FLY_AV()) {
    // clang-format off
    MessageBox(nullptr,
               L"Failed to init FlyCAM.  Make sure camera is installed properly.  Perform a Reset if the camera is "
               L"installed.",
               L"Initial_FLY_AV Failed...", kCameraBoxFlags);
    // clang-format on
    return;
  }
  if (!CheckFlyJacketPack()) {
    MessageBox(nullptr,
               L"FlyCAM not available for use.  Make sure there are no other programs using the camera.",
               L"CheckFlyJacketPack Failed...", kCameraBoxFlags);
    return;
  }
  BYTE mode = 0;
  DWORD values[4] = {};
  SetEnviromentMode(&mode, values);
  Brightness(&values[0], 1);
  Contrast(&values[1], 1);
  Saturation(&values[2], 1);
  Hue(&values[3], 1);
  BYTE flicker = 1, sharpen = 1, luminosity = 3, sensor = 1;
  SetFlickerCancel(&flicker);
  SetSharpenProcess(&sharpen, 1);
  SetLuminosity(&luminosity);
  SetSensorMode(&sensor);
  if (!StartPreview(320, 240, 2, 2)) {
    MessageBox(nullptr, L"Could not start FlyCAM preview.", L"StartPreview Failed...", kCameraBoxFlags);
    return;
  }
  // The camera settles for 500 ms before the flags are cleared and the first 100 ms timer is set,
  // so the first frame arrives 600 ms after opening.
  corvane::base::SleepMs(500);
  State().camera.CameraLeaving = false;
  State().camera.CameraCapturing = false;
  SetTimer(State().objects.g_hwndForm, IDT_CAMERA_PREVIEW, 100, PreviewTimerProc);
}

// Swaps the preview pair for a 640 x 480 capture pair and counts down three seconds with a status
// window. It then captures one frame, stores it under the current tag, restores the 320 x 240
// preview pair and restarts the preview.
void TakePicture() {
  Play(L"\\WINDOWS\\ButtonPress.wav");
  FreePair();
  State().objects.g_PreviewFrame = CreateFrameBuffer(640, 480);
  State().objects.g_TurnedFrame = CreateFrameBuffer(480, 640);
  FrameBuffer* picture = CreateFrameBuffer(480, 640);

  ShowStatusWindow(State().camera.g_hwndCamera, State().objects.g_hInst, 'C', "Taking Picture In - 3");
  Play(L"\\WINDOWS\\Default.wav");
  corvane::base::SleepMs(1000);
  ShowStatusWindow(State().camera.g_hwndCamera, State().objects.g_hInst, 'U', "Taking Picture In - 2");
  Play(L"\\WINDOWS\\Default.wav");
  corvane::base::SleepMs(1000);
  ShowStatusWindow(State().camera.g_hwndCamera, State().objects.g_hInst, 'U', "Taking Picture In - 1");
  Play(L"\\WINDOWS\\Default.wav");
  corvane::base::SleepMs(1000);
  ShowStatusWindow(nullptr, nullptr, 'D', nullptr);

  PlaySound(L"\\WINDOWS\\Default.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_LOOP);
  // While CameraCapturing is set, a preview tick skips its frame, because the buffers hold the
  // capture pair at that point.
  State().camera.CameraCapturing = true;
  StopPreview();
  CaptureFormat(640, 480, 2);
  corvane::base::SleepMs(100);
  DWORD size = 0;
  // A camera that delivered no frame leaves the buffer undefined: no picture is stored then,
  // so an earlier picture of the tag is not replaced by noise.
  bool captured = Capture_A_Frame(State().objects.g_PreviewFrame->pixels, &size) != 0;

  PlaySound(nullptr, nullptr, 0);
  Play(L"\\WINDOWS\\Camera.wav");
  SetCursor(LoadCursor(nullptr, IDC_WAIT));

  if (captured) {
    ConvertCapturedFrame();
    const std::size_t row_bytes = 480 * 3;
    // The turned rows are copied bottom first, so picture row 0 is turned row 639. Together with
    // ConvertCapturedFrame, this puts camera column y, row 478 - x at picture (x, y).
    for (int y = 0; y < 640; ++y)
      std::memcpy(picture->pixels + y * row_bytes,
                  State().objects.g_TurnedFrame->pixels + (639 - y) * row_bytes, row_bytes);
    // The result is not checked. A failed write leaves any earlier picture of the tag as it was.
    WriteJpegFile(corvane::handheld::PicturePath(State().tags.CurrentInspectionTagID).c_str(), 480, 640, 80,
                  picture->pixels);
  }
  FreeFrameBuffer(picture);

  // The preview pair must be back before StartPreview and before CameraCapturing is cleared,
  // because the next tick reads a 320 x 240 frame into g_PreviewFrame.
  FreePair();
  State().objects.g_PreviewFrame = CreateFrameBuffer(320, 240);
  State().objects.g_TurnedFrame = CreateFrameBuffer(240, 320);
  StartPreview(320, 240, 2, 2);
  corvane::base::SleepMs(100);
  SetCursor(nullptr);
  State().camera.CameraCapturing = false;
}

void LeaveCamera(HWND dialog, int code) {
  Play(L"\\WINDOWS\\ButtonPress.wav");
  // CameraLeaving stops a tick that is already running from setting the timer again, and KillTimer
  // removes a tick that is still pending. The camera is shut down only after both.
  State().camera.CameraLeaving = true;
  KillTimer(State().objects.g_hwndForm, IDT_CAMERA_PREVIEW);
  StopPreview();
  Deinitial_FLY_AV();
  EndDialog(dialog, code);
  State().camera.g_hwndCamera = nullptr;
}

}  // namespace

namespace corvane::handheld {
std::string PicturePath(LONG tag_id) {
  // 40 bytes fit "\Corvane\" (9), any 64-bit long with its sign (20), ".jpg" (4) and the
  // terminator; -5 gives "\Corvane\-5.jpg".
  char path[40];
  std::snprintf(path, sizeof path, "\\Corvane\\%ld.jpg", static_cast<long>(tag_id));
  return path;
}
}  // namespace corvane::handheld

FrameBuffer* CreateFrameBuffer(int width, int height) {
  // Width and height are stored as 16-bit values. The pixel array has width x height x 3 bytes and
  // is left uninitialised.
  auto* f = new FrameBuffer{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), nullptr};
  f->pixels = new BYTE[static_cast<std::size_t>(f->width) * f->height * 3];
  return f;
}

void FreeFrameBuffer(FrameBuffer* frame) {
  if (!frame) return;
  delete[] frame->pixels;
  delete frame;
}

// Turns the 320 x 240 preview frame upright into 240 x 320. Turned (x, y) takes camera column y,
// row 238 - x, with the bytes in the same order, and the outermost row and column on each side are
// black. For example, turned (1, 1) reads camera column 1, row 237.
void ConvertPreviewFrame() {
  const FrameBuffer* cam = State().objects.g_PreviewFrame;
  FrameBuffer* turned = State().objects.g_TurnedFrame;
  if (!Holds(cam, 320, 240) || !Holds(turned, 240, 320)) return;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x) {
      BYTE* t = turned->pixels + (y * 240 + x) * 3;
      if (x == 0 || x == 239 || y == 0 || y == 319) {
        t[0] = t[1] = t[2] = 0;
        continue;
      }
      const BYTE* c = cam->pixels + ((238 - x) * 320 + y) * 3;
      t[0] = c[0];
      t[1] = c[1];
      t[2] = c[2];
    }
}

// The capture turn: turned (x, y) takes camera column 639 - y, row 478 - x, with the first and
// third bytes swapped. For example, camera column 10, row 20 lands at turned (458, 629).
void ConvertCapturedFrame() {
  const FrameBuffer* cam = State().objects.g_PreviewFrame;
  FrameBuffer* turned = State().objects.g_TurnedFrame;
  if (!Holds(cam, 640, 480) || !Holds(turned, 480, 640)) return;
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x) {
      BYTE* t = turned->pixels + (y * 480 + x) * 3;
      if (x == 0 || x == 479 || y == 0 || y == 639) {
        t[0] = t[1] = t[2] = 0;
        continue;
      }
      const BYTE* c = cam->pixels + ((478 - x) * 640 + (639 - y)) * 3;
      t[0] = c[2];
      t[1] = c[1];
      t[2] = c[0];
    }
}

int ShowPreviewFrame(HWND dialog, const FrameBuffer* frame) {
  // Returns 0 for a missing buffer or a zero size without touching GDI. On a GDI failure it first
  // releases what it acquired, then shows a box and returns 0.
  if (!frame || !frame->pixels || frame->width <= 0 || frame->height <= 0) return 0;
  HDC dc = GetDC(dialog);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateBitmap(frame->width, frame->height, 1, 24, frame->pixels);
  if (!bitmap) {
    DeleteDC(memory);
    ReleaseDC(dialog, dc);
    MessageBox(nullptr, L"CreateBitmap ERROR!", nullptr, MB_OK);
    return 0;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (!old) {
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(dialog, dc);
    MessageBox(nullptr, L"SelectObject ERROR!", nullptr, MB_OK);
    return 0;
  }
  RECT rc{};
  GetClientRect(dialog, &rc);
  StretchBlt(dc, 0, 0, rc.right + 80, rc.bottom - 50, memory, 0, 0, 320, 240, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(dialog, dc);
  return 1;
}

// One-shot tick: it kills its timer first and sets it again at the end only while the dialog is
// not leaving, so each tick follows the previous one by 100 ms. A tick during a capture, or one
// with no frame from PreviewFrame, draws nothing but still reschedules.
void PreviewTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(State().objects.g_hwndForm, IDT_CAMERA_PREVIEW);
  if (!State().camera.CameraCapturing && State().objects.g_PreviewFrame &&
      PreviewFrame(State().objects.g_PreviewFrame->pixels)) {
    ConvertPreviewFrame();
    ShowPreviewFrame(State().camera.g_hwndCamera, State().objects.g_TurnedFrame);
  }
  if (!State().camera.CameraLeaving)
    SetTimer(State().objects.g_hwndForm, IDT_CAMERA_PREVIEW, 100, PreviewTimerProc);
}

INT_PTR CameraDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: OpenCamera(dialog); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CAMERA_TAKE: TakePicture(); return TRUE;
        case IDC_CAMERA_EXIT:
        case IDOK:
        // Exit, OK and Cancel all end the dialog through LeaveCamera, with their own id as the
        // dialog's result.
        case IDCANCEL: LeaveCamera(dialog, LOWORD(wParam)); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

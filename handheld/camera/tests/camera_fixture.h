// What the camera dialog's tests share: the stored picture decoded again, and the main
// window and form window that the dialog hangs from, with the frame buffers it paints into.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "handheld/camera/camera.h"
#include "handheld/program/program.h"
#include "handheld/program/resources.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/camera/flycam.h"

namespace corvane::camera::testing {

struct Picture {
  int width = 0, height = 0;
  std::vector<BYTE> rgb;
  int At(int x, int y, int c) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]; }
  // The mean of the three colours at (x, y).
  int Luma(int x, int y) const { return (At(x, y, 0) + At(x, y, 1) + At(x, y, 2)) / 3; }
};

// Decodes a JPEG file; false when it is not one.
inline bool DecodePicture(const std::string& path, Picture* out) {
  struct DecodeError {
    jpeg_error_mgr pub;
    std::jmp_buf back;
  };
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct cinfo;
  DecodeError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<DecodeError*>(c->err)->back, 1); };
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out->width = static_cast<int>(cinfo.output_width);
  out->height = static_cast<int>(cinfo.output_height);
  out->rgb.resize(static_cast<std::size_t>(out->width) * out->height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * out->width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return true;
}

inline LRESULT CameraHostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The program's windows and frame buffers as the camera dialog finds them, on a window
// class of the given name; the picture folder exists. False when a step fails.
inline bool OpenCameraHost(const wchar_t* window_class) {
  handheld::Reset();
  handheld::State().objects.g_hInst = GetModuleHandle(nullptr);
  corvane::handheld::RegisterInspectionResources(handheld::State().objects.g_hInst);
  WNDCLASS wc{};
  wc.lpfnWndProc = CameraHostProc;
  wc.hInstance = handheld::State().objects.g_hInst;
  wc.lpszClassName = window_class;
  RegisterClass(&wc);
  handheld::State().objects.g_hwndMain =
      CreateWindowEx(0, window_class, L"Corvane...", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                     handheld::State().objects.g_hInst, nullptr);
  handheld::State().objects.g_hwndForm = CreateWindowEx(0, window_class, L"", WS_CHILD | WS_VISIBLE, 0, 0,
                                                        240, 268, handheld::State().objects.g_hwndMain,
                                                        nullptr, handheld::State().objects.g_hInst, nullptr);
  handheld::State().objects.g_PreviewFrame = CreateFrameBuffer(320, 240);
  handheld::State().objects.g_TurnedFrame = CreateFrameBuffer(240, 320);
  corvane::camera::ResetCameraForTests();
  return handheld::State().objects.g_hwndMain && handheld::State().objects.g_hwndForm &&
         handheld::State().objects.g_PreviewFrame && handheld::State().objects.g_TurnedFrame &&
         corvane::base::MakeDirs(corvane::base::MapDevicePath("\\Corvane"));
}

inline void CloseCameraHost() {
  FreeFrameBuffer(handheld::State().objects.g_PreviewFrame);
  FreeFrameBuffer(handheld::State().objects.g_TurnedFrame);
  DestroyWindow(handheld::State().objects.g_hwndMain);
  handheld::Reset();
}

}  // namespace corvane::camera::testing

// What a run of the program ended by a quit message leaves to the end of the process (the
// Exit command would have freed it): the two frame buffers and the printing objects. Tests
// that run the program more than once in a process free it between runs.
#pragma once

#include "handheld/camera/camera.h"
#include "handheld/program/program.h"

namespace corvane::testing {

inline void FreeRunLeftovers() {
  auto& objects = handheld::State().objects;
  FreeFrameBuffer(objects.g_PreviewFrame);
  FreeFrameBuffer(objects.g_TurnedFrame);
  objects.g_PreviewFrame = objects.g_TurnedFrame = nullptr;
  if (objects.g_PrinterCE) objects.g_PrinterCE->Release();
  if (objects.g_AsciiCE) objects.g_AsciiCE->Release();
  objects.g_PrinterCE = nullptr;
  objects.g_AsciiCE = nullptr;
}

}  // namespace corvane::testing

// The handheld program "inspection": its 240 x 320 screen in a window of the desktop.
#include <QApplication>

#include "handheld/program/resources.h"
#include "handheld/shell/shell.h"
#include "platform/printing/printing.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  HINSTANCE instance = GetModuleHandle(nullptr);
  corvane::handheld::RegisterInspectionResources(instance);
  corvane::printing::RegisterPrintingClasses();
  return WinMain(instance, nullptr, nullptr, SW_SHOW);
}

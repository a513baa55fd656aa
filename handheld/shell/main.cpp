// The handheld program "inspection": its 240 x 320 screen in a window of the desktop.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

#include "handheld/program/program.h"
#include "handheld/program/resources.h"
#include "handheld/shell/shell.h"
#include "platform/printing/printing.h"

namespace {

// SIGTERM is how this system asks a program to end, as the device's shell closes it: it
// becomes the close message of the main window, so the run ends as a close ends it and
// WinMain returns 0. The handler only writes a byte; the message loop does the rest.
int g_term_pipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  (void)!::write(g_term_pipe[1], &byte, 1);
}

void CloseOnTerminate(QSocketNotifier* notifier) {
  if (::pipe2(g_term_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier->setSocket(g_term_pipe[0]);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    while (::read(g_term_pipe[0], bytes, sizeof bytes) > 0) {}
    HWND main_window = corvane::handheld::State().objects.g_hwndMain;
    if (main_window && IsWindow(main_window)) PostMessage(main_window, WM_CLOSE, 0, 0);
    else PostQuitMessage(0);  // still starting: the loop that runs ends, and the start with it
  });
  notifier->setEnabled(true);
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QSocketNotifier terminate(QSocketNotifier::Read);
  CloseOnTerminate(&terminate);
  HINSTANCE instance = GetModuleHandle(nullptr);
  corvane::handheld::RegisterInspectionResources(instance);
  corvane::printing::RegisterPrintingClasses();
  return WinMain(instance, nullptr, nullptr, SW_SHOW);
}

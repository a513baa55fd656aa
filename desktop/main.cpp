// corvane: the desktop tag station.
#include <QApplication>
#include <exception>

#include "desktop/windows.h"
#include "platform/vcl/application.h"
#include "platform/win32/ui/layer.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);  // the program itself takes no arguments
  corvane::win32::SetScreenMode(corvane::win32::ScreenMode::kDesktop);
  corvane::vcl::TApplication app;
  try {
    app.Initialize();
    app.SetTitle("Corvane");
    corvane::desktop::CreateWindows();
    app.Run();
  } catch (const std::exception& e) {
    app.ShowException(e);
  }
  return 0;
}

// corvane: the desktop tag station.
#include <QApplication>
#include <exception>

#include "components/qdpage/qd_page.h"
#include "desktop/windows.h"
#include "platform/vcl/application.h"
#include "platform/win32/ui/layer.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);  // the program itself takes no arguments
  corvane::win32::SetScreenMode(corvane::win32::ScreenMode::kDesktop);
  // The QD page unit starts with the program: its list of page controls and its 10 ms
  // tick last for the whole run.
  corvane::components::TLocalStarter qd_page_unit;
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

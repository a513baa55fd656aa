// corvane: the desktop tag station.
#include <exception>

#include "desktop/windows.h"
#include "platform/vcl/application.h"
#include "platform/win32/ui/layer.h"

int main() {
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

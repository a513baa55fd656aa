#include "launcher/launch_app.h"

#include <cstring>

#include "platform/win32/shellexec/shellexec.h"

extern "C" BOOL LaunchApp(LPCWSTR path) {
  WCHAR file[256] = {};
  if (path != nullptr) {
    for (int i = 0; i < 255 && path[i] != L'\0'; ++i) file[i] = path[i];
  }
  SHELLEXECUTEINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof(SHELLEXECUTEINFO);
  info.lpFile = file;
  return ShellExecuteEx(&info);
}

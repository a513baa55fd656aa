#include "launcher/launch_app.h"

#include <cstring>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shellexec/shellexec.h"

namespace {

constexpr int kFileBuffer = 256;  // wide characters, the terminating zero included

}  // namespace

extern "C" BOOL LaunchApp(LPCWSTR path) {
  WCHAR file[kFileBuffer] = {};
  if (path != nullptr) {
    // A path that does not fit is refused: cut short it would name another file.
    int length = 0;
    while (length < kFileBuffer && path[length] != L'\0') ++length;
    if (length == kFileBuffer) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return FALSE;
    }
    for (int i = 0; i < length; ++i) file[i] = path[i];
  }
  SHELLEXECUTEINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof(SHELLEXECUTEINFO);
  info.lpFile = file;
  return ShellExecuteEx(&info);
}

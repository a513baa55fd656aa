#include "platform/base/paths.h"

#include <cstdlib>

#include "platform/base/settings.h"

namespace corvane::base {

std::string DeviceRoot() {
  if (auto v = GetSetting("device_root"); v && !v->empty()) return *v;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/corvane/device";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/corvane/device";
}

void SetDeviceRoot(const std::string& root) { SetSettingOverride("device_root", root); }

std::string MapDevicePath(const std::string& device_path) {
  std::string out = DeviceRoot();
  std::string part;
  bool any = false;
  auto flush = [&]() -> bool {
    if (part.empty() || part == ".") {
      part.clear();
      return true;
    }
    if (part == "..") return false;
    out += "/" + part;
    any = true;
    part.clear();
    return true;
  };
  for (char c : device_path) {
    if (c == '\\' || c == '/') {
      if (!flush()) return "";
    } else if (c == '\0') {
      return "";
    } else {
      part += c;
    }
  }
  if (!flush()) return "";
  return any ? out : "";
}

}  // namespace corvane::base

#include "platform/base/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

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

namespace {

// realpath(3) as a string; empty when it fails.
std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

}  // namespace

std::string RealPathBelowDeviceRoot(const std::string& path) {
  if (path.empty() || path[0] != '/') return "";
  const std::string root = Real(DeviceRoot());
  if (root.empty()) return "";
  // The nearest folder that exists, resolved; the parts below it may not contain "." or
  // "..", which would move the place once they exist.
  std::string head = path;
  std::vector<std::string> missing;
  std::string real = Real(head);
  while (real.empty()) {
    // Only what is not there at all counts as missing: a dangling symbolic link does not.
    struct stat st {};
    if (::lstat(head.c_str(), &st) == 0 || errno != ENOENT) return "";
    const auto slash = head.find_last_of('/');
    if (slash == std::string::npos || head.size() <= 1) return "";
    const std::string part = head.substr(slash + 1);
    if (part == "." || part == "..") return "";
    if (!part.empty()) missing.push_back(part);
    head = slash == 0 ? "/" : head.substr(0, slash);
    real = Real(head);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) real += (real == "/" ? "" : "/") + *it;
  const std::string below = root == "/" ? root : root + "/";
  if (real.size() <= below.size() || real.compare(0, below.size(), below) != 0) return "";
  return real;
}

}  // namespace corvane::base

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

namespace {

// The real location of an absolute path, through its nearest existing folder for parts that
// do not exist yet; "" when it cannot be resolved or a missing part is "." or "..", which
// would move the place once it exists.
std::string Resolved(const std::string& path) {
  if (path.empty() || path[0] != '/') return "";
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
  return real;
}

}  // namespace

std::string RealPathBelowDeviceRoot(const std::string& path) {
  const std::string root = Real(DeviceRoot());
  if (root.empty()) return "";
  const std::string real = Resolved(path);
  const std::string below = root == "/" ? root : root + "/";
  if (real.size() <= below.size() || real.compare(0, below.size(), below) != 0) return "";
  return real;
}

std::string OwnFileBelowDeviceRootProblem(const std::string& path) {
  const std::string root = DeviceRoot();
  if (!RealPathBelowDeviceRoot(path).empty()) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
      return "\"" + path + "\" has " + std::to_string(st.st_nlink) +
             " names (hard links), so another device root may hold the same file";
    return "";
  }
  // Below the root as written, but not once the links are followed: a link leads out.
  const std::string below = root.size() > 1 && root.back() == '/' ? root : root + "/";
  if (path.compare(0, below.size(), below) == 0) {
    struct stat st {};
    const bool link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    const std::string real = Resolved(path);
    return "\"" + path + (link ? "\" is a symbolic link" : "\" passes through a symbolic link") + " to \"" +
           (real.empty() ? std::string("a place that cannot be resolved") : real) +
           "\", which does not lie below the device root " + root;
  }
  return "\"" + path + "\" does not lie below the device root " + root;
}

}  // namespace corvane::base

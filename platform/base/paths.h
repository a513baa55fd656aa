// The handheld's Windows paths ("\Corvane\...", "\Storage Card\...", "\WINDOWS\...")
// live below one device root folder on Linux. The root is the setting "device_root";
// by default $XDG_DATA_HOME/corvane/device (~/.local/share/corvane/device).
#pragma once

#include <string>

namespace corvane::base {

std::string DeviceRoot();
// Sets the device root for this process (tests, command-line option).
void SetDeviceRoot(const std::string& root);

// Maps a device path such as "\Corvane\TagDatabase.csv" to a Linux path below the device
// root. Backslashes and slashes both separate; "." components are dropped. A path that
// holds a ".." component, or is empty, maps to an empty string: nothing may escape the
// root.
std::string MapDevicePath(const std::string& device_path);

// The real location of a Linux path (symbolic links resolved; a last part that does not
// exist yet is taken through its nearest existing folder) when it lies below the real
// device root; an empty string otherwise, also for a relative path.
std::string RealPathBelowDeviceRoot(const std::string& path);

// Why the file at path cannot be a file of this device root alone, or "" when it can: it
// does not lie below the root, or only through a symbolic link (named with where it leads),
// or it has more than one name (a hard link), so another device root may hold it too.
std::string OwnFileBelowDeviceRootProblem(const std::string& path);

}  // namespace corvane::base

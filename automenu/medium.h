// The install medium on Linux. The menu's paths are written for a drive: "E:\setup\go.exe",
// "\docs\readme.txt". Here the drive is the mount point that holds the program folder,
// and every drive letter names it (the letter depends on the computer the medium is put
// into, so the menu never relies on one). Folder names are matched without regard to case
// when the exact name is not there: media written on other systems differ in case.
//
//   drive /media/usb, program in /media/usb/cd:
//     program folder     E:\cd
//     E:\setup\GO.EXE    /media/usb/setup/go.exe (when that is the name on the medium)
//     \docs\readme.txt   /media/usb/docs/readme.txt
//     C:\tools\x         /media/usb/tools/x
//     E:\..\x            /media/usb/x (the root has no parent, as on the drive)
//
// A text without a drive or a leading separator (a bare program name) is relative to the
// current folder. A text holding a NUL names no file.
#pragma once

#include <string>
#include <string_view>

namespace corvane::automenu {

// The mount point in `mountinfo` (the text of /proc/self/mountinfo) that holds `path` (an
// absolute path without symbolic links): the longest mount point that is a leading part
// of it, the last one mounted when several are mounted at one place. "/" when none is.
std::string MountPointOf(std::string_view mountinfo, std::string_view path);

class Medium {
 public:
  explicit Medium(std::string root, wchar_t letter = L'E');
  // The medium that holds a folder of this machine: its mount point, from this
  // process's mount table.
  static Medium Holding(const std::string& folder);

  const std::string& root() const { return root_; }
  std::wstring drive() const { return std::wstring{letter_, L':'}; }

  // A Linux folder below the root in the medium's form: "E:\" for the root, "E:\cd" for a
  // folder in it. Empty when the folder is not on the medium.
  std::wstring FolderText(const std::string& folder) const;

  // The Linux path that a medium text names; empty when it can name none.
  std::string ToLinux(std::wstring_view text) const;
  // True when the text names a regular file (a symbolic link to one counts). A test that
  // fails (no permission, a name too long) counts as no file.
  bool FileExists(std::wstring_view text) const;

 private:
  std::string root_;
  wchar_t letter_;
};

// Reads a regular file (never a pipe or a device: those could block for ever) up to
// max_bytes. False when it cannot be read; *cut is true when the file is longer.
bool ReadFileCapped(const std::string& path, std::size_t max_bytes, std::string* data, bool* cut);

// Joins a folder and a name with one "/".
std::string JoinPath(const std::string& folder, std::string_view name);

}  // namespace corvane::automenu

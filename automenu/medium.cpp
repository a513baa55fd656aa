/*
 * Maps the menu's drive-style texts onto the Linux mount that holds the program. Medium::Holding
 * reads /proc/self/mountinfo, and MountPointOf picks the deepest mount point containing the
 * program folder; that becomes the root. FolderText turns a Linux folder below the root into drive
 * form. ToLinux goes the other way, matching each name without regard to case when the exact name
 * is absent. FileExists builds on ToLinux, and ReadFileCapped bounds how much of a file is read.
 */
#include "automenu/medium.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "automenu/fs_text.h"

namespace corvane::automenu {
namespace {

// Mount points in the mount table escape blanks, tabs, line ends and "\" as \ooo.
std::string Unescape(std::string_view s) {
  // Only a backslash followed by three octal digits is decoded; "\040" gives (0<<6)|(4<<3)|0 = 32,
  // a blank. Any other backslash is copied as it is.
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
      out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsLeadingPart(std::string_view mount, std::string_view path) {
  // The root mount holds every absolute path; any other mount must match whole path components, so
  // /media/usb does not hold /media/usb2.
  if (mount == "/") return !path.empty() && path[0] == '/';
  if (path.size() < mount.size() || path.substr(0, mount.size()) != mount) return false;
  return path.size() == mount.size() || path[mount.size()] == '/';
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

std::string MountPointOf(std::string_view mountinfo, std::string_view path) {
  // Starting from "/" means an empty or unreadable table gives the root.
  std::string best = "/";
  std::size_t pos = 0;
  while (pos < mountinfo.size()) {
    std::size_t end = mountinfo.find('\n', pos);
    if (end == std::string_view::npos) end = mountinfo.size();
    std::string_view line = mountinfo.substr(pos, end - pos);
    pos = end + 1;
    // id parent major:minor root mount-point options ...: the fifth field.
    std::size_t field = 0, at = 0;
    std::string_view mount;
    // Splits on single blanks up to the fifth field; a line with fewer fields, or an empty fifth
    // field, is skipped.
    while (at <= line.size() && field < 5) {
      std::size_t next = line.find(' ', at);
      if (next == std::string_view::npos) next = line.size();
      if (field == 4) mount = line.substr(at, next - at);
      ++field;
      at = next + 1;
    }
    if (field < 5 || mount.empty()) continue;
    std::string point = Unescape(mount);
    // The trailing slash is dropped so that the prefix test compares whole components.
    if (point.size() > 1 && point.back() == '/') point.pop_back();
    // Using >= lets a later line at the same mount point replace an earlier one.
    if (IsLeadingPart(point, path) && point.size() >= best.size()) best = point;
  }
  return best;
}

Medium::Medium(std::string root, wchar_t letter) : root_(std::move(root)), letter_(letter) {
  // A trailing slash is removed ("/media/usb/" becomes "/media/usb"); "/" stays "/", and an empty
  // root becomes "/".
  if (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  if (root_.empty()) root_ = "/";
}

Medium Medium::Holding(const std::string& folder) {
  char real[PATH_MAX];
  // When realpath fails, the folder is matched as written.
  std::string path = ::realpath(folder.c_str(), real) ? std::string(real) : folder;
  std::string table;
  // The mount table is a kernel file that reads as size 0; read it by hand.
  int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[65536];
    ssize_t n;
    // Reading stops once 16 MiB has been gathered; a table that cannot be opened stays empty,
    // which roots the medium at "/".
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && table.size() < (16u << 20))
      table.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
  }
  return Medium(MountPointOf(table, path));
}

std::wstring Medium::FolderText(const std::string& folder) const {
  // A folder outside the root gives an empty text.
  if (!IsLeadingPart(root_, folder)) return {};
  // With root "/" nothing is cut, because the path's own leading slash is the first separator.
  std::string_view rest = std::string_view(folder).substr(root_ == "/" ? 0 : root_.size());
  std::wstring text = drive();
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t next = rest.find('/', pos);
    if (next == std::string_view::npos) next = rest.size();
    std::string_view name = rest.substr(pos, next - pos);
    // Empty names from doubled slashes, and ".", are dropped.
    if (!name.empty() && name != ".") text += L"\\" + FromFsBytes(name);
    pos = next + 1;
  }
  // Only the drive is left, as for the root itself: "E:" becomes "E:\".
  if (text.size() == 2) text += L"\\";
  return text;
}

std::string Medium::ToLinux(std::wstring_view text) const {
  // A NUL cannot reach the system calls, so such a text names no file.
  if (text.find(L'\0') != std::wstring_view::npos) return {};
  bool absolute = false;
  std::wstring_view rest = text;
  // Any drive letter stands for the medium's root; the letter itself is discarded.
  if (rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == L':') {
    rest.remove_prefix(2);
    absolute = true;
  } else if (!rest.empty() && (rest[0] == L'\\' || rest[0] == L'/')) {
    absolute = true;
  }
  std::vector<std::wstring> names;
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t next = rest.find_first_of(L"\\/", pos);
    if (next == std::wstring_view::npos) next = rest.size();
    std::wstring_view name = rest.substr(pos, next - pos);
    pos = next + 1;
    if (name.empty() || name == L".") continue;
    // ".." removes the previous name. At the top of an absolute path it is dropped, since the root
    // has no parent; a relative path keeps it.
    if (name == L"..") {
      if (!names.empty() && names.back() != L"..") {
        names.pop_back();
      } else if (!absolute) {
        names.emplace_back(name);
      }
      continue;
    }
    names.emplace_back(name);
  }
  // Absolute texts start at the mount root; relative ones start at the current folder, written as
  // an empty path.
  std::string path = absolute ? root_ : std::string();
  bool resolving = true;
  for (const std::wstring& name : names) {
    std::string bytes = ToFsBytes(name);
    std::string exact = path.empty() ? bytes : JoinPath(path, bytes);
    // Each name is tried exactly first, and if absent, a case-insensitive match in its folder is
    // used instead. Once a name has no match, later names are appended as written.
    if (resolving && name != L"..") {
      struct stat st {};
      if (::lstat(exact.c_str(), &st) != 0) {
        std::string other = text::FindNameIgnoringCase(path.empty() ? "." : path, name);
        if (!other.empty()) {
          path = path.empty() ? other : JoinPath(path, other);
          continue;
        }
        resolving = false;  // the rest cannot exist: take it as written
      }
    }
    path = std::move(exact);
  }
  // A relative text with no names left, such as "" or ".", names the current folder.
  if (path.empty()) path = ".";
  return path;
}

bool Medium::FileExists(std::wstring_view text) const {
  std::string path = ToLinux(text);
  if (path.empty()) return false;
  struct stat st {};
  // stat follows links, so a link to a regular file counts; folders and devices do not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadFileCapped(const std::string& path, std::size_t max_bytes, std::string* data, bool* cut) {
  data->clear();
  *cut = false;
  // O_NONBLOCK keeps the open from waiting on a FIFO; the type check below then refuses anything
  // but a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char buf[16384];
  bool ok = true;
  // Each read asks only for what remains under the cap, so data never exceeds max_bytes; an EINTR
  // is retried.
  while (data->size() < max_bytes) {
    std::size_t want = std::min(sizeof buf, max_bytes - data->size());
    ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    data->append(buf, static_cast<std::size_t>(n));
  }
  // When the cap is reached, one more byte is read: for a file of exactly max_bytes, cut stays
  // false, and for a longer one it becomes true.
  if (ok && data->size() >= max_bytes) {
    char one;
    ssize_t n;
    do {
      n = ::read(fd, &one, 1);
    } while (n < 0 && errno == EINTR);
    *cut = n > 0;
  }
  ::close(fd);
  return ok;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string out = folder;
  // A slash is added only when it is missing: "/" and "a" give "/a", and an empty folder gives
  // "/a".
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace corvane::automenu

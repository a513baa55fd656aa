/*
 * Looks for a file the menu names but that is absent. SearchMissingFile first tests the fixed
 * candidates from FirstStageCandidates through the medium. It then calls ScanDrive on the program
 * folder's drive. ScanDrive walks the medium root breadth-first, using a work list that is also
 * its queue, and keeps each folder's medium text beside its local path. The first folder whose
 * listing holds a regular file of the wanted name ends the scan.
 */
#include "automenu/find_missing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "automenu/fs_text.h"
#include "automenu/menu_paths.h"

namespace corvane::automenu {
namespace {

// One entry of the scan's work list; the text always ends in "\".
struct Folder {
  std::wstring text;  // "E:\", "E:\setup\"
  std::string path;   // its path on this machine
  int depth = 0;      // levels below the root
};

// When the listing gives no type, lstat-style fstatat decides, so a symbolic link to a file does
// not count as a regular file.
bool IsRegularAt(int dir_fd, const char* name, unsigned char type) {
  if (type == DT_REG) return true;
  if (type != DT_UNKNOWN) return false;
  struct stat st {};
  return ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// A folder entry counts as a folder when the test for it fails: listing it then fails
// and it is passed over.
bool IsFolderAt(int dir_fd, const char* name, unsigned char type) {
  if (type == DT_DIR) return true;
  if (type != DT_UNKNOWN) return false;
  struct stat st {};
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  return S_ISDIR(st.st_mode);
}

}  // namespace

// Example with the file name taken as "b.exe": path "X:\a\b.exe" and program folder "E:\cd" give
// "E:\cd\b.exe", "X:\b.exe", "E:\a\b.exe", "X:\a\b.exe", "E:\b.exe".
std::vector<std::wstring> FirstStageCandidates(std::wstring_view path, std::wstring_view program_folder) {
  std::wstring file = std::wstring(path.substr(DirectoryPart(path).size()));
  // The drive comes from the program folder, so candidates on another letter are also retried on
  // the medium's drive.
  std::wstring drive(program_folder.substr(0, 2));
  std::vector<std::wstring> out;
  out.push_back(std::wstring(program_folder) + L"\\" + file);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != L'\\') continue;
    out.push_back(std::wstring(path.substr(0, i + 1)) + file);
    out.push_back(drive + std::wstring(path.substr(i)));
  }
  return out;
}

ScanResult ScanDrive(const Medium& medium, std::wstring_view drive, std::wstring_view file_name,
                     const SearchLimits& limits) {
  ScanResult result;
  if (file_name.empty()) return result;  // no folder holds a file without a name
  struct stat root_st {};
  // The root's device is kept to spot folders on other filesystems; with no root, nothing is
  // scanned.
  if (::stat(medium.root().c_str(), &root_st) != 0) return result;
  NameMatcher matcher(file_name);
  std::vector<Folder> work;
  // The drive root "E:\" is the medium's root folder.
  work.push_back(Folder{std::wstring(drive) + L"\\", medium.root(), 0});
  // next walks the list while it grows, so folders are listed in the order they were found:
  // breadth-first.
  for (std::size_t next = 0; next < work.size(); ++next) {
    // Copies: appending below may move the list.
    const std::wstring text = work[next].text;
    const std::string path = work[next].path;
    const int depth = work[next].depth;
    // O_NOFOLLOW and O_DIRECTORY make a symbolic link or a non-folder fail to open, so it is
    // passed over.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      // A folder that may be passed through but not listed can still hold the file.
      if (errno == EACCES) {
        struct stat st {};
        std::string candidate = JoinPath(path, ToFsBytes(file_name));
        if (::lstat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
          result.found = text + std::wstring(file_name);
          break;
        }
      }
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != root_st.st_dev) {
      ::close(fd);  // another filesystem mounted inside the drive
      continue;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      continue;
    }
    std::string match;
    bool exact = false;
    while (dirent* e = ::readdir(dir)) {
      // The entry count runs across all folders. Once it passes the bound, this listing stops, and
      // the check after the listing stops the scan.
      if (++result.entries > limits.max_entries) {
        result.limit_hit = true;
        break;
      }
      const char* name = e->d_name;
      std::string_view entry(name);
      // The first match in a folder is kept, unless a later one passes matcher.Exact. That one
      // replaces it and ends the listing at once.
      if (!exact && matcher.Matches(entry) && IsRegularAt(fd, name, e->d_type)) {
        exact = matcher.Exact(entry);
        if (exact || match.empty()) match = std::string(entry);
        if (exact) break;
      }
      if (name[0] == '.' || entry.find('\\') != std::string_view::npos) continue;
      if (!IsFolderAt(fd, name, e->d_type)) continue;
      // A folder past a bound is not queued, but the listing goes on, so files in the current
      // folder can still be found. At most max_folders folders are ever queued.
      if (depth + 1 > limits.max_depth || static_cast<int>(work.size()) >= limits.max_folders) {
        result.limit_hit = true;
        continue;
      }
      work.push_back(Folder{text + FromFsBytes(entry) + L"\\", JoinPath(path, entry), depth + 1});
    }
    ::closedir(dir);
    // A match in this folder wins over every folder still queued.
    if (!match.empty()) {
      result.found = text + FromFsBytes(match);
      break;
    }
    if (result.entries > limits.max_entries) break;
  }
  // This count includes queued folders that could not be listed.
  result.folders = static_cast<int>(work.size());
  return result;
}

// Stage 1 returns the first candidate the medium holds. Otherwise stage 2 scans for the bare file
// name. When neither finds it, out.path stays the given path.
SearchResult SearchMissingFile(const Medium& medium, std::wstring_view path, std::wstring_view program_folder,
                               const SearchLimits& limits) {
  SearchResult out;
  out.path = path;
  for (const std::wstring& candidate : FirstStageCandidates(path, program_folder)) {
    if (medium.FileExists(candidate)) {
      out.path = candidate;
      out.found = true;
      out.stage = 1;
      return out;
    }
  }
  std::wstring file(path.substr(DirectoryPart(path).size()));
  out.scan = ScanDrive(medium, program_folder.substr(0, 2), file, limits);
  if (out.scan.found) {
    out.path = *out.scan.found;
    out.found = true;
    out.stage = 2;
  }
  return out;
}

}  // namespace corvane::automenu

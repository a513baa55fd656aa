// File helpers. Every file that replaces an older one is written to a temporary file in
// the same folder, flushed, synced and renamed: a crash leaves the old file or the new
// one, never half of either. An append that fails is cut back to where it began. A fault
// hook lets tests make any step fail, a write also half-way.
//
// What the helpers do with what they may find at a path:
// - a symbolic link: reads follow it; a replacement takes the link's place (the file it
//   points to is left alone); an append refuses it (ELOOP), so no line lands outside.
// - a folder where a file should be: refused with EISDIR; a file where a folder should
//   be: refused with ENOTDIR.
// - a device, pipe or socket: refused (EINVAL, "not a regular file"); never waited on.
// - temporary files that a crash left beside a file ("<name>.tmp*", "<name>.part") are
//   removed at the next write of that file, unless a writer still has one open.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvane::base {

struct FileResult {
  bool ok = true;
  int error = 0;        // errno of the failing step
  std::string message;  // what failed and the system's reason, for the user or a log
  explicit operator bool() const { return ok; }
};

// Steps that the fault hook can fail. kPartWrite comes after the first half of a write
// of two or more bytes is on the file: failing it leaves a short write, as a full disk
// does. kSyncFolder is the flush of the folder after a replacement's rename (its path is
// the folder's); the file is already replaced then, so a failed flush is not reported.
enum class FileStep { kOpen, kWrite, kPartWrite, kSync, kClose, kRename, kRead, kSyncFolder };

// Called before each step; returning a non-zero errno makes that step fail with it.
using FileFaultHook = std::function<int(FileStep step, const std::string& path)>;
void SetFileFaultHook(FileFaultHook hook);  // empty function removes the hook

// A replaced file gets this mode (0600 while it is still a temporary file).
constexpr unsigned kFileMode = 0644;
// Largest file that ReadFile takes whole.
constexpr std::size_t kMaxReadBytes = 64u << 20;

// Replaces path with data atomically (creates missing parent folders).
FileResult WriteFileAtomic(const std::string& path, const std::string& data);

// Appends data to path (creating it), flushes and syncs it. On any failure the file is
// cut back to its length before the append.
FileResult AppendFile(const std::string& path, const std::string& data);

// Reads a whole regular file of at most kMaxReadBytes. ok=false with error ENOENT when it
// does not exist, EISDIR for a folder, EINVAL for anything else that is not a regular
// file, EFBIG when it is larger.
FileResult ReadFile(const std::string& path, std::string* data);

// True for a regular file (also through a symbolic link); false for a folder.
bool FileExists(const std::string& path);

// Creates path and its missing parents; true when the folder exists afterwards. On
// failure errno tells why (ENOTDIR: a file stands where a folder should be).
bool MakeDirs(const std::string& path);
// Creates the folder that the file path lies in, and its missing parents; the failure
// names path ("cannot create folder for ...") with the system's reason.
FileResult MakeParentDirs(const std::string& path);

// For writers that need a descriptor of their own (a library writing through stdio): a
// temporary file beside path, created exclusively (O_EXCL | O_NOFOLLOW, a unique name
// "<name>.tmp" + random characters, mode 0600), open for writing. The folder must
// exist; stale temporary files of path are removed first.
struct TempFile {
  int fd = -1;
  std::string path;
};
FileResult CreateTempFile(const std::string& path, TempFile* temp);
// Syncs and closes the temporary file and renames it over path (mode kFileMode). On
// failure the temporary file is removed and path keeps its old content.
FileResult CommitTempFile(TempFile* temp, const std::string& path);
// Writes data at the end of a temporary file that is to replace path (path names the
// failure). On failure the temporary file stays open for DiscardTempFile.
FileResult WriteTempFile(TempFile* temp, std::string_view data, const std::string& path);
// Closes and removes an unfinished temporary file.
void DiscardTempFile(TempFile* temp);

// An exclusive flock() on a lock file, which every process on the machine sees, whatever
// its user or runtime folder. Held until the object is destroyed or Release is called.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  friend FileResult TakeFileLock(const std::string& path, bool wait, FileLock* lock);
  int fd_ = -1;
};

// Takes the lock of the lock file at path, creating the file when it is missing with mode
// kFileMode whatever the umask: another user of the folder opens it read-only to take the
// lock. A symbolic link at path is refused (ELOOP) and never followed; so is anything but a
// regular file (EINVAL), never waited on. Without wait, a lock that another holder has
// fails at once with EWOULDBLOCK. The folder must exist (else ENOENT).
FileResult TakeFileLock(const std::string& path, bool wait, FileLock* lock);

}  // namespace corvane::base

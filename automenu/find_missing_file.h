// The search for a file that is not where the menu says: first a few likely places, then
// every folder of the medium's drive, breadth-first. The window's FindMissingFile
// (Form1) shows the messages; this is the search itself.
//
// The scan lists each folder once, in the order the folders were found, and takes the
// first folder that holds the file (its name compared without regard to case; a symbolic
// link is not taken). It stays on the drive's filesystem, follows no symbolic link, skips
// names beginning with "." and names holding a "\" (no medium path can name them), and is
// bounded: at most kMaxFolders folders (the work list has a 16-bit index), kMaxDepth
// levels below the root, and kMaxEntries folder entries read in all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automenu/medium.h"

namespace corvane::automenu {

struct SearchLimits {
  static constexpr int kMaxFolders = 32767;
  static constexpr int kMaxDepth = 32;
  static constexpr std::int64_t kMaxEntries = 2000000;
  int max_folders = kMaxFolders;
  int max_depth = kMaxDepth;
  std::int64_t max_entries = kMaxEntries;
};

// The first stage's candidates for path, in the order they are tested (repeats included):
// the program folder, then for each "\" of the path the path's text up to it and the
// drive with the path's text from it, both followed by the file name.
std::vector<std::wstring> FirstStageCandidates(std::wstring_view path, std::wstring_view program_folder);

struct ScanResult {
  std::optional<std::wstring> found;  // the file's medium path
  int folders = 0;                    // folders on the work list
  std::int64_t entries = 0;           // folder entries read
  bool limit_hit = false;             // a bound stopped the scan short of the whole drive
};
ScanResult ScanDrive(const Medium& medium, std::wstring_view drive, std::wstring_view file_name,
                     const SearchLimits& limits = {});

struct SearchResult {
  std::wstring path;  // the file found, or the path as it was given
  bool found = false;
  int stage = 0;    // 1 or 2 when found
  ScanResult scan;  // the second stage's figures when it ran
};
SearchResult SearchMissingFile(const Medium& medium, std::wstring_view path, std::wstring_view program_folder,
                               const SearchLimits& limits = {});

}  // namespace corvane::automenu

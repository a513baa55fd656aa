/*
 * Tests the search for a missing file on real folder trees in the test's temporary folder, each
 * tree standing for drive E. The first-stage tests check the candidate list and that the program
 * folder's copy wins. The scan tests check breadth-first order, case, skipped folders and links,
 * the bounds, and staying on one filesystem. NewTree has to run before Put for a tree, because it
 * wipes and recreates the root.
 */
#include "automenu/find_missing_file.h"
#include "platform/testmain/test_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace corvane::automenu {
namespace {

std::string NewTree(const std::string& name) {
  std::string root = corvane::testing::TestTempDir() + "/" + name;
  // The root is wiped first, so files left by an earlier run of the same test cannot be found.
  std::string cmd = "rm -rf '" + root + "' && mkdir -p '" + root + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return root;
}

void Put(const std::string& path) {
  // Makes every folder up to the file's parent; the file then gets one byte, so it exists as a
  // regular file.
  std::string cmd = "mkdir -p '" + path.substr(0, path.find_last_of('/')) + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ofstream(path) << "x";
}

TEST(FindMissingFile, FirstStageOrder) {
  // Duplicates are kept: for E:\a\b\x.exe the list holds E:\x.exe and E:\a\b\x.exe twice each, so
  // the order of tries is what is checked.
  EXPECT_EQ(FirstStageCandidates(L"E:\\a\\b\\x.exe", L"E:\\cd"),
            (std::vector<std::wstring>{L"E:\\cd\\x.exe", L"E:\\x.exe", L"E:\\a\\b\\x.exe", L"E:\\a\\x.exe",
                                       L"E:\\b\\x.exe", L"E:\\a\\b\\x.exe", L"E:\\x.exe"}));
  // With the program folder at the drive root, all three candidates are the same path.
  EXPECT_EQ(FirstStageCandidates(L"E:\\x.exe", L"E:"),
            (std::vector<std::wstring>{L"E:\\x.exe", L"E:\\x.exe", L"E:\\x.exe"}));
}

TEST(FindMissingFile, FirstStageFindsTheProgramFolderCopy) {
  std::string root = NewTree("find-stage1");
  Put(root + "/cd/x.exe");
  Put(root + "/deep/er/x.exe");
  // Both copies exist, and the stage-1 answer is taken before any scan could reach deep\er.
  SearchResult r = SearchMissingFile(Medium(root), L"E:\\setup\\x.exe", L"E:\\cd");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.stage, 1);
  EXPECT_EQ(r.path, L"E:\\cd\\x.exe");
  // A candidate whose test fails (a name the file system refuses) is not taken for found.
  std::wstring long_folder = L"E:\\" + std::wstring(300, L'n');
  Put(root + "/x.exe");
  // With a 300-character folder the program folder's candidate cannot be tested, so the copy in
  // the drive root is taken, still at stage 1.
  r = SearchMissingFile(Medium(root), L"E:\\setup\\x.exe", long_folder);
  EXPECT_EQ(r.path, L"E:\\x.exe");
  EXPECT_EQ(r.stage, 1);
}

TEST(FindMissingFile, ScanIsBreadthFirstAndIgnoresCase) {
  std::string root = NewTree("find-scan");
  Put(root + "/a/b/c/x.exe");
  Put(root + "/z/X.EXE");
  Put(root + "/deep/er/only.exe");
  Medium m(root);
  SearchResult r = SearchMissingFile(m, L"E:\\setup\\x.exe", L"E:\\cd");
  EXPECT_EQ(r.stage, 2);
  EXPECT_EQ(r.path, L"E:\\z\\X.EXE");  // one level down beats three, whatever the names
  r = SearchMissingFile(m, L"E:\\setup\\only.exe", L"E:\\cd");
  // A file two levels down is still reached within the default limits.
  EXPECT_EQ(r.path, L"E:\\deep\\er\\only.exe");
  EXPECT_FALSE(r.scan.limit_hit);
  r = SearchMissingFile(m, L"E:\\setup\\none.exe", L"E:\\cd");
  EXPECT_FALSE(r.found);
  // When nothing is found, the path is the command as given.
  EXPECT_EQ(r.path, L"E:\\setup\\none.exe");
  EXPECT_EQ(r.scan.folders, 7);  // E:\ a b c z deep er
}

TEST(FindMissingFile, ScanTakesNoLinksHiddenOrUnnameableFolders) {
  std::string root = NewTree("find-skips");
  std::string outside = NewTree("find-skips-outside");
  Put(outside + "/x.exe");
  Put(root + "/.hidden/x.exe");
  Put(root + "/back\\slash/x.exe");
  Put(root + "/files/real.exe");
  ASSERT_EQ(::symlink(outside.c_str(), (root + "/linked").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/files/real.exe").c_str(), (root + "/files/x.exe").c_str()), 0);
  ASSERT_EQ(::symlink(root.c_str(), (root + "/files/loop").c_str()), 0);
  ASSERT_EQ(::mkdir((root + "/files/x.exe.d").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/x.exe").c_str(), 0755), 0);  // a folder is not the file
  ScanResult r = ScanDrive(Medium(root), L"E:", L"x.exe");
  // The message dereferences found only when the expectation fails, that is, only when a value is
  // there.
  EXPECT_FALSE(r.found.has_value()) << "found " << std::string(r.found->begin(), r.found->end());
  EXPECT_FALSE(r.limit_hit);
  EXPECT_EQ(r.folders, 4);  // E:\ files x.exe.d x.exe
}

TEST(FindMissingFile, ScanIsBounded) {
  std::string root = NewTree("find-bounds");
  // The file lies four folders down, and eight empty folders widen the first level, so each small
  // bound below is reached before the file.
  Put(root + "/a/b/c/d/x.exe");
  for (int i = 0; i < 8; ++i) ASSERT_EQ(::mkdir((root + "/wide" + std::to_string(i)).c_str(), 0755), 0);
  Medium m(root);
  struct Case {
    const char* what;
    SearchLimits limits;
    bool found;
  } cases[] = {
      {"no bound reached", {}, true},
      {"depth", {SearchLimits::kMaxFolders, 3, SearchLimits::kMaxEntries}, false},
      {"folders", {5, SearchLimits::kMaxDepth, SearchLimits::kMaxEntries}, false},
      {"entries", {SearchLimits::kMaxFolders, SearchLimits::kMaxDepth, 12}, false},
  };
  for (const Case& c : cases) {
    ScanResult r = ScanDrive(m, L"E:", L"x.exe", c.limits);
    EXPECT_EQ(r.found.has_value(), c.found) << c.what;
    EXPECT_EQ(r.limit_hit, !c.found) << c.what;
    // A bound holds even when it is hit: the folder count never passes max_folders.
    EXPECT_LE(r.folders, c.limits.max_folders) << c.what;
  }
}

TEST(FindMissingFile, ScanStaysOnTheDrivesFilesystem) {
  // /dev/shm is a filesystem of its own inside /dev on most machines.
  struct stat dev {
  }, shm{};
  // The test is skipped when /dev and /dev/shm share a device number, as there is then no second
  // filesystem to stay off.
  if (::stat("/dev", &dev) != 0 || ::stat("/dev/shm", &shm) != 0 || dev.st_dev == shm.st_dev)
    GTEST_SKIP() << "no separate filesystem below /dev here";
  char folder[] = "/dev/shm/corvane-find-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  std::string file = std::string(folder) + "/only-on-shm.exe";
  std::ofstream(file) << "x";
  // The scan takes /dev as drive E; the file lies below /dev/shm, on another filesystem, so it
  // must not be found.
  ScanResult r = ScanDrive(Medium("/dev"), L"E:", L"only-on-shm.exe");
  EXPECT_FALSE(r.found.has_value());
  ::unlink(file.c_str());
  ::rmdir(folder);
}

}  // namespace
}  // namespace corvane::automenu

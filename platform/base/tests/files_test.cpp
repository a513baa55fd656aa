#include "platform/base/files.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace corvane::base {
namespace {

std::string TempDir() {
  static int n = 0;
  std::string d = std::string(std::getenv("CORVANE_TEST_TMP")) + "/files" + std::to_string(n++);
  MakeDirs(d);
  return d;
}

int CountEntries(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n;
}

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override { SetFileFaultHook({}); }
};

TEST_F(FilesTest, AtomicWriteCreatesFoldersAndReplaces) {
  std::string dir = TempDir();
  std::string path = dir + "/a/b/list.csv";
  ASSERT_TRUE(WriteFileAtomic(path, "one\r\n").ok);
  ASSERT_TRUE(WriteFileAtomic(path, std::string("two\0x", 5)).ok);
  std::string got;
  ASSERT_TRUE(ReadFile(path, &got).ok);
  EXPECT_EQ(got, std::string("two\0x", 5));
  EXPECT_EQ(CountEntries(dir + "/a/b"), 1);
}

TEST_F(FilesTest, AFailingStepKeepsTheOldFileWhole) {
  for (FileStep step : {FileStep::kWrite, FileStep::kSync, FileStep::kClose, FileStep::kRename}) {
    std::string dir = TempDir();
    std::string path = dir + "/q.csv";
    ASSERT_TRUE(WriteFileAtomic(path, "old").ok);
    SetFileFaultHook([step](FileStep s, const std::string&) { return s == step ? ENOSPC : 0; });
    FileResult r = WriteFileAtomic(path, "new");
    SetFileFaultHook({});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_NE(r.message.find("q.csv"), std::string::npos);
    std::string got;
    ReadFile(path, &got);
    EXPECT_EQ(got, "old");
    EXPECT_EQ(CountEntries(dir), 1) << "temporary file left behind";
  }
}

TEST_F(FilesTest, AppendAndReadReportFailures) {
  std::string path = TempDir() + "/log.txt";
  std::string got;
  FileResult missing = ReadFile(path, &got);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, ENOENT);
  ASSERT_TRUE(AppendFile(path, "a").ok);
  ASSERT_TRUE(AppendFile(path, "b").ok);
  ReadFile(path, &got);
  EXPECT_EQ(got, "ab");
  SetFileFaultHook([](FileStep s, const std::string&) { return s == FileStep::kWrite ? EIO : 0; });
  EXPECT_FALSE(AppendFile(path, "c").ok);
}

}  // namespace
}  // namespace corvane::base

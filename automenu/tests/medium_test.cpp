/*
 * Tests Medium, which turns paths below a mount root into drive texts beginning "E:\" and turns
 * such texts back into Linux paths, matching existing names without regard to case. It also tests
 * MountPointOf on a mount table, ReadFileCapped, and the byte-to-text round trip through
 * FromFsBytes and ToFsBytes. NewTree and Put build a fresh tree in the test temp folder before
 * each Medium is made, because lookups and FileExists go by what is on disk. In the expected
 * paths, components that exist take their on-disk spelling and the rest stay as typed.
 */
#include "automenu/medium.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "automenu/fs_text.h"
#include "platform/testmain/test_env.h"

namespace corvane::automenu {
namespace {

// Deletes any tree left from an earlier run before making the folder, so each test starts empty.
// The single quotes keep spaces in the path as one shell word.
std::string NewTree(const std::string& name) {
  std::string root = corvane::testing::TestTempDir() + "/" + name;
  std::string cmd = "rm -rf '" + root + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(::mkdir(root.c_str(), 0755), 0);
  return root;
}

// Makes every parent folder with mkdir -p before writing. ASSERT_EQ here only returns from Put, so
// a failure does not stop the calling test.
void Put(const std::string& path, const std::string& data = "x") {
  std::size_t slash = path.find_last_of('/');
  std::string cmd = "mkdir -p '" + path.substr(0, slash) + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ofstream(path, std::ios::binary) << data;
}

TEST(MediumDrive, MountPointFromTheMountTable) {
  // Lines in mountinfo layout, where the fifth field is the mount point and "\040" stands for a
  // space. "/media/cd" is mounted twice, and the malformed last line must be skipped.
  const std::string table =
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "40 27 8:17 / /media/my\\040stick rw - vfat /dev/sdb1 rw\n"
      "41 27 8:33 / /media/cd rw - iso9660 /dev/sr0 ro\n"
      "42 41 8:34 / /media/cd rw - iso9660 /dev/sr1 ro\n"
      "43 27 0:50 / /media/cdrom rw - tmpfs tmpfs rw\n"
      "short line\n";
  struct Case {
    std::string path, mount;
  } cases[] = {
      {"/media/my stick/setup", "/media/my stick"},
      {"/media/my stick", "/media/my stick"},
      {"/media/cd/cd", "/media/cd"},
      {"/media/cdrom/x", "/media/cdrom"},
      {"/media/cdr", "/"},
      {"/home/u/medium", "/"},
  };
  // A mount counts only when it matches whole components: "/media/cdr" is not under "/media/cd",
  // so it falls back to "/".
  for (const Case& c : cases) EXPECT_EQ(MountPointOf(table, c.path), c.mount) << c.path;
  EXPECT_EQ(MountPointOf("", "/x"), "/");
  // This machine's own table: the drive of a folder holds it.
  std::string folder = NewTree("medium-holding");
  // Holding takes the mount point from the machine's real table, so the folder's drive text still
  // begins "E:\".
  Medium here = Medium::Holding(folder);
  EXPECT_EQ(here.FolderText(folder).substr(0, 3), L"E:\\");
  Put(folder + "/Lumbrel.ini");
  // The file is written as "Lumbrel.ini" and found as "LUMBREL.INI", so the name match ignores
  // case.
  EXPECT_TRUE(here.FileExists(here.FolderText(folder) + L"\\LUMBREL.INI"));
}

TEST(MediumDrive, FolderTexts) {
  Medium m("/media/usb/");
  // A trailing slash on the root is dropped.
  EXPECT_EQ(m.root(), "/media/usb");
  EXPECT_EQ(m.FolderText("/media/usb"), L"E:\\");
  EXPECT_EQ(m.FolderText("/media/usb/cd"), L"E:\\cd");
  EXPECT_EQ(m.FolderText("/media/usb/cd/sub"), L"E:\\cd\\sub");
  // "/media/usbx" begins with the same characters as the root but is a different component, so it
  // has no drive text.
  EXPECT_EQ(m.FolderText("/media/usbx/cd"), L"");
  EXPECT_EQ(Medium("/").FolderText("/work/medium"), L"E:\\work\\medium");
}

TEST(MediumDrive, MapsMenuPathsOntoTheDrive) {
  std::string root = NewTree("medium-map");
  Put(root + "/setup/go.exe");
  Put(root + "/Docs/ReadMe.TXT");
  Put(root + "/cd/lumbrel");
  // Byte E9 alone is not valid UTF-8. It must still map to this exact file through FromFsBytes.
  std::string odd = "caf\xE9";  // not UTF-8
  Put(root + "/" + odd);
  Medium m(root);
  struct Case {
    std::wstring text;
    std::string path;  // below the root
    bool file;
  } cases[] = {
      {L"E:\\setup\\go.exe", "/setup/go.exe", true},
      {L"E:\\SETUP\\GO.EXE", "/setup/go.exe", true},
      {L"\\docs\\readme.txt", "/Docs/ReadMe.TXT", true},
      {L"/docs/readme.txt", "/Docs/ReadMe.TXT", true},
      {L"C:\\setup\\go.exe", "/setup/go.exe", true},
      {L"e:setup\\go.exe", "/setup/go.exe", true},
      {L"E:\\..\\..\\setup\\.\\go.exe", "/setup/go.exe", true},
      {L"E:\\cd\\..\\setup\\go.exe", "/setup/go.exe", true},
      {L"E:\\setup", "/setup", false},
      {L"E:\\", "", false},
      {L"E:\\Setup\\missing\\x.exe", "/setup/missing/x.exe", false},
      {L"E:\\" + FromFsBytes(odd), "/" + odd, true},
  };
  // The cases show that the drive letter is ignored ("C:" and "e:" map like "E:"), that "/" and
  // "\" both separate, that ".." cannot climb above the root and "." is dropped, and that a folder
  // is not a file.
  for (const Case& c : cases) {
    EXPECT_EQ(m.ToLinux(c.text), root + c.path) << ToFsBytes(c.text);
    EXPECT_EQ(m.FileExists(c.text), c.file) << ToFsBytes(c.text);
  }
  // A NUL names no file: it must not be cut to the text before it.
  const std::wstring with_nul(L"E:\\setup\\go.exe\0.txt", 20);
  // The length 20 is given explicitly so that the NUL and ".txt" stay in the string.
  EXPECT_EQ(m.ToLinux(with_nul), "");
  EXPECT_FALSE(m.FileExists(with_nul));
  // Relative texts stay relative to the current folder.
  EXPECT_EQ(m.ToLinux(L"notepad.exe"), "notepad.exe");
}

TEST(MediumDrive, OnlyRegularFilesAreFiles) {
  std::string root = NewTree("medium-kinds");
  Put(root + "/real.bmp");
  ASSERT_EQ(::symlink((root + "/real.bmp").c_str(), (root + "/link.bmp").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/gone.bmp").c_str(), (root + "/dangling.bmp").c_str()), 0);
  ASSERT_EQ(::mkfifo((root + "/pipe.bmp").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((root + "/folder.bmp").c_str(), 0755), 0);
  // Only a regular file, or a symlink that resolves to one, counts as a file. A dangling link, a
  // FIFO and a folder do not.
  Medium m(root);
  EXPECT_TRUE(m.FileExists(L"\\real.bmp"));
  EXPECT_TRUE(m.FileExists(L"\\link.bmp"));
  EXPECT_FALSE(m.FileExists(L"\\dangling.bmp"));
  EXPECT_FALSE(m.FileExists(L"\\pipe.bmp"));
  EXPECT_FALSE(m.FileExists(L"\\folder.bmp"));
  // A component far too long for the file system: the failed test counts as no file.
  EXPECT_FALSE(m.FileExists(L"\\" + std::wstring(5000, L'a') + L"\\real.bmp"));
}

TEST(MediumDrive, ReadsRegularFilesUpToTheirCap) {
  std::string root = NewTree("medium-read");
  Put(root + "/menu.ini", "0123456789");
  ASSERT_EQ(::mkfifo((root + "/pipe.ini").c_str(), 0644), 0);
  std::string data;
  // cut starts true so that the first call must be seen to clear it.
  bool cut = true;
  EXPECT_TRUE(ReadFileCapped(root + "/menu.ini", 100, &data, &cut));
  EXPECT_EQ(data, "0123456789");
  EXPECT_FALSE(cut);
  // A cap equal to the file's size (10 bytes) reads the whole file and is not a cut.
  EXPECT_TRUE(ReadFileCapped(root + "/menu.ini", 10, &data, &cut));
  EXPECT_FALSE(cut);
  EXPECT_TRUE(ReadFileCapped(root + "/menu.ini", 4, &data, &cut));
  EXPECT_EQ(data, "0123");
  EXPECT_TRUE(cut);
  // A pipe would block the reader for ever: it is not read at all.
  EXPECT_FALSE(ReadFileCapped(root + "/pipe.ini", 100, &data, &cut));
  EXPECT_FALSE(ReadFileCapped(root + "/missing.ini", 100, &data, &cut));
  // A folder is not read either.
  EXPECT_FALSE(ReadFileCapped(root, 100, &data, &cut));
}

TEST(MediumText, NamesSurviveTheTripThroughTheMenuText) {
  // The names are plain ASCII, valid UTF-8, a lone Latin-1 byte, an encoded surrogate, control
  // bytes and a four-byte character. Each must come back byte for byte.
  for (std::string name :
       {std::string("plain"), std::string("caf\xC3\xA9"), std::string("caf\xE9"), std::string("\xED\xA0\x80"),
        std::string("a\x01\x7f"), std::string("\xF0\x9F\x98\x80")}) {
    EXPECT_EQ(ToFsBytes(FromFsBytes(name)), name);
  }
  EXPECT_EQ(FromFsBytes("caf\xC3\xA9"), L"caf\u00E9");
  EXPECT_TRUE(SameNameIgnoringCase(L"SETUP.EXE", L"setup.exe"));
  // Case folding covers accented letters as well as ASCII.
  EXPECT_TRUE(SameNameIgnoringCase(L"\u00C9T\u00C9", L"\u00E9t\u00E9"));
  EXPECT_FALSE(SameNameIgnoringCase(L"setup.exe", L"setup.ex"));
  // Two different bytes never fold into one name.
  EXPECT_FALSE(SameNameIgnoringCase(FromFsBytes("\xC9"), FromFsBytes("\xE9")));
}

}  // namespace
}  // namespace corvane::automenu

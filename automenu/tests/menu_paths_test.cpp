/*
 * Table-driven tests of the automenu path helpers: each test fills an array of input and
 * expected-output rows and loops over it, checking every row with EXPECT_EQ so one bad row does
 * not hide the rest. The rows cover the directory part, slash conversion, the program folder, the
 * menu file name, sub-menu detection, association menu names and launch-command rewriting.
 */
#include "automenu/menu_paths.h"

#include <gtest/gtest.h>

namespace corvane::automenu {
namespace {

// The directory part keeps its trailing backslash and is taken from the unconverted path, so
// "/docs/readme.txt" has an empty directory while its backslashed form is "\docs\readme.txt".
TEST(MenuPaths, DirectoryPartAndSlashes) {
  struct Case {
    std::wstring path, directory, backslashed;
  } cases[] = {
      {L"E:\\a\\b\\x.exe", L"E:\\a\\b\\", L"E:\\a\\b\\x.exe"},
      {L"E:\\x.exe", L"E:\\", L"E:\\x.exe"},
      {L"x.exe", L"", L"x.exe"},
      {L"/docs/readme.txt", L"", L"\\docs\\readme.txt"},
      {L"E:\\docs\\", L"E:\\docs\\", L"E:\\docs\\"},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryPart(c.path), c.directory);
    EXPECT_EQ(ForwardToBackslash(c.path), c.backslashed);
  }
}

TEST(MenuPaths, ProgramFolderAndStartMenu) {
  struct Folder {
    std::wstring app_path, folder;
  } folders[] = {
      {L"E:\\", L"E:"},
      {L"E:\\cd", L"E:\\cd"},
      {L"E:\\x", L"E:\\x"},  // a one-letter folder keeps its name
      {L"E:\\cd/", L"E:\\cd"},
  };
  // A trailing separator of either kind is dropped, so "E:\" becomes "E:" and "E:\cd/" becomes
  // "E:\cd".
  for (const Folder& f : folders) EXPECT_EQ(ProgramFolderFromAppPath(f.app_path), f.folder);

  struct Line {
    std::wstring command_line, menu;
  } lines[] = {
      {L"", L"Lumbrel.ini"},
      {L"extra.ini", L"extra.ini"},
      {L"\"D:\\menus\\extra.ini\"", L"extra.ini"},
      {L"D:\\menus\\extra.ini", L"extra.ini"},
      {L"/media/other/extra.ini", L"extra.ini"},
      {L"../../etc/x.ini", L"x.ini"},
      {L"\"a b.ini\"", L"a b.ini"},
      {L"\"", L""},
      {L"D:\\menus\\", L""},
  };
  // The menu name is the text after the last separator of either kind, without quotes; an empty
  // command line gives the default file name, while a lone quote or a trailing separator gives an
  // empty name.
  for (const Line& l : lines) EXPECT_EQ(MenuNameFromCommandLine(l.command_line), l.menu);
}

// A sub-menu is an .ini name starting with "lumb" in any letter case; the association menu name is
// the text after the last dot plus ".INI", e.g. "E:\a.b/../../up" gives "/up.INI".
TEST(MenuPaths, SubMenusAndAssociationMenus) {
  struct Case {
    std::wstring command;
    bool sub_menu;
    std::wstring association_menu;
  } cases[] = {
      {L"lumbsub.ini", true, L"ini.INI"},
      {L"LUMBEXTRA.INI", true, L"INI.INI"},
      {L"lumbnotes.txt", false, L"txt.INI"},
      {L"sub.ini", false, L"ini.INI"},
      {L"lumb", false, L"lumb.INI"},
      {L"E:\\data\\file.xyz", false, L"xyz.INI"},
      {L"E:\\v1.2\\readme", false, L"2\\readme.INI"},  // the text after the dot is a path
      {L"E:\\a.b/../../up", false, L"/up.INI"},
      {L"\\docs\\data", false, L"\\docs\\data.INI"},  // no dot: the whole command
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSubMenuCommand(c.command), c.sub_menu);
    EXPECT_EQ(AssociationMenuName(c.command), c.association_menu);
  }
}

// A leading separator puts the command on the program folder's drive and a leading % puts it under
// the folder, both marked from_drive_root; the first uppercase %CD% in the parameters becomes the
// drive letter, e.g. "%CD%:\data" with "E:\cd" gives "E:\data".
TEST(MenuPaths, LaunchRewrites) {
  struct Case {
    std::wstring command, parameters, program_folder;
    std::wstring want_command, want_parameters;
    bool from_root;
  } cases[] = {
      {L"/docs/readme.txt", L"", L"E:", L"E:\\docs\\readme.txt", L"", true},
      {L"\\setup\\x.exe", L"%CD%:\\data", L"E:\\cd", L"E:\\setup\\x.exe", L"E:\\data", true},
      {L"%setup\\go.exe", L"", L"E:\\cd", L"E:\\cd\\setup\\go.exe", L"", true},
      {L"%setup/go.exe", L"", L"E:", L"E:\\setup\\go.exe", L"", true},
      {L"C:\\Windows\\notepad.exe", L"-a %cd%", L"E:\\cd", L"C:\\Windows\\notepad.exe", L"-a %cd%", false},
      {L"notepad.exe", L"x %CD%", L"E:\\cd", L"notepad.exe", L"x E", false},
      {L"x.exe", L"%CD% %CD%", L"E:", L"x.exe", L"E %CD%", false},  // the first only
  };
  for (const Case& c : cases) {
    LaunchCommand l = RewriteCommand(c.command, c.parameters, c.program_folder);
    EXPECT_EQ(l.command, c.want_command);
    EXPECT_EQ(l.parameters, c.want_parameters);
    EXPECT_EQ(l.from_drive_root, c.from_root);
  }
}

}  // namespace
}  // namespace corvane::automenu

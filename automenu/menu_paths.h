// Path texts of the menu, in the medium's own form: a drive ("E:"), folders separated by
// "\" ("E:\setup\go.exe"). The medium (medium.h) maps them onto Linux paths.
#pragma once

#include <string>
#include <string_view>

namespace corvane::automenu {

// The path up to and including its last "\"; the empty text when it has none.
std::wstring DirectoryPart(std::wstring_view path);
// The path with every "/" made a "\".
std::wstring ForwardToBackslash(std::wstring_view path);

// The program folder from the folder of the program file: a trailing "\" is dropped, then
// a trailing "/", so the root of drive E is "E:" and E:\cd stays E:\cd.
std::wstring ProgramFolderFromAppPath(std::wstring_view app_path);

// The last component of a name that must stay in the program folder: everything up to
// and including the last "\" or "/" is dropped.
std::wstring NameInProgramFolder(std::wstring_view name);

// The menu to load at start-up: "Lumbrel.ini" for an empty command line; otherwise the
// command line, without its first and last character when it begins with a double
// quote, reduced to its last component.
std::wstring MenuNameFromCommandLine(std::wstring_view command_line);

// A command that names a sub-menu: its first four characters are "lumb" and its last
// three "ini", in any case.
bool IsSubMenuCommand(std::wstring_view command);

// The menu that stands in for a program when the shell knows none for a file: the text
// after the command's last "." (the whole command when it has none) + ".INI", taken as it
// stands: a name that still holds a "\\" or "/" names no file of the program folder.
std::wstring AssociationMenuName(std::wstring_view command);

// True when the name is a plain file name, one that can name a file of the program folder.
bool IsPlainFileName(std::wstring_view name);

// The command and parameters of a button, rewritten for the medium's drive: the first
// "%CD%" of the parameters becomes the drive letter; a command beginning with "%" is taken
// relative to the program folder; "/" becomes "\"; a command that then begins with "\"
// gets the menu drive in front (from_drive_root), and only such a command is searched for
// when missing and given a working folder.
struct LaunchCommand {
  std::wstring command;
  std::wstring parameters;
  bool from_drive_root = false;
};
LaunchCommand RewriteCommand(std::wstring_view command, std::wstring_view parameters,
                             std::wstring_view program_folder);

}  // namespace corvane::automenu

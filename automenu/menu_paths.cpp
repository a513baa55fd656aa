/*
 * Pure text functions on menu paths written with "\" separators and a drive such as "E:". They
 * split and normalise paths, pick the menu file from the command line or from a file type, and
 * test whether a command names a sub-menu. None of them keeps state. RewriteCommand joins the
 * program folder's drive with ForwardToBackslash to turn a button's command into one that can be
 * launched.
 */
#include "automenu/menu_paths.h"

#include "automenu/fs_text.h"

namespace corvane::automenu {

std::wstring DirectoryPart(std::wstring_view path) {
  std::size_t at = path.rfind(L'\\');
  // The at + 1 keeps the trailing backslash, so "E:\cd\go.exe" gives "E:\cd\"; a path without one,
  // such as "E:", gives the empty text.
  return at == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, at + 1));
}

std::wstring ForwardToBackslash(std::wstring_view path) {
  std::wstring out(path);
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

std::wstring ProgramFolderFromAppPath(std::wstring_view app_path) {
  std::wstring folder(app_path);
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (!folder.empty() && folder.back() == L'/') folder.pop_back();
  return folder;
}

std::wstring NameInProgramFolder(std::wstring_view name) {
  std::size_t at = name.find_last_of(L"\\/");
  return std::wstring(at == std::wstring_view::npos ? name : name.substr(at + 1));
}

std::wstring MenuNameFromCommandLine(std::wstring_view command_line) {
  if (command_line.empty()) return L"Lumbrel.ini";
  std::wstring name(command_line);
  // A lone quote gives the empty text. For "\"D:\menus\x.ini\"" both ends are cut, whatever the
  // last character is, and the call below keeps only x.ini.
  if (name.front() == L'"') name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::wstring();
  return NameInProgramFolder(name);
}

bool IsSubMenuCommand(std::wstring_view command) {
  // The size test keeps both substr calls in range; the two checks may overlap, so the
  // seven-character "lumbini" passes.
  if (command.size() < 4) return false;
  return AsciiLower(command.substr(0, 4)) == L"lumb" &&
         AsciiLower(command.substr(command.size() - 3)) == L"ini";
}

std::wstring AssociationMenuName(std::wstring_view command) {
  std::size_t dot = command.rfind(L'.');
  std::wstring_view type = dot == std::wstring_view::npos ? command : command.substr(dot + 1);
  return std::wstring(type) + L".INI";
}

bool IsPlainFileName(std::wstring_view name) {
  return !name.empty() && name.find_first_of(L"\\/") == std::wstring_view::npos;
}

LaunchCommand RewriteCommand(std::wstring_view command, std::wstring_view parameters,
                             std::wstring_view program_folder) {
  LaunchCommand out;
  // For "E:\cd" this is "E:", put in front of any command that begins with "\".
  std::wstring drive(program_folder.substr(0, 2));
  out.parameters = parameters;
  if (std::size_t at = out.parameters.find(L"%CD%"); at != std::wstring::npos)
    out.parameters.replace(at, 4, program_folder.substr(0, 1));
  std::wstring cmd(command);
  if (!cmd.empty() && cmd.front() == L'%')
    cmd = std::wstring(program_folder.substr(std::min<std::size_t>(2, program_folder.size()))) + L"\\" +
          cmd.substr(1);
  cmd = ForwardToBackslash(cmd);
  if (!cmd.empty() && cmd.front() == L'\\') {
    cmd = drive + cmd;
    out.from_drive_root = true;
  }
  out.command = std::move(cmd);
  return out;
}

}  // namespace corvane::automenu

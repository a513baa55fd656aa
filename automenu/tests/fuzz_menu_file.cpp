// Feeds arbitrary bytes to the menu file and font file parsers and the path rules, and
// checks what the window relies on: at most 21 records, records only after a whole
// header, names kept in the program folder (an association menu's name with a separator
// is never taken as one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "automenu/find_missing_file.h"
#include "automenu/fs_text.h"
#include "automenu/menu_file.h"
#include "automenu/menu_paths.h"

using namespace corvane::automenu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool cut : {false, true}) {
    ParsedMenu m = ParseMenuFile(bytes, cut);
    if (m.header_lines < 0 || m.header_lines > kHeaderLines) std::abort();
    if (m.header_lines < kHeaderLines && !m.records.empty()) std::abort();
    if (m.records.size() > static_cast<std::size_t>(kMaxButtons) + 1) std::abort();
    if ((m.end == ParsedMenu::End::kTooManyButtons) != (m.records.size() == kMaxButtons + 1u)) std::abort();
    for (const MenuRecord& r : m.records) {
      if (r.caption.empty()) std::abort();
      LaunchCommand l = RewriteCommand(r.command, r.parameters, L"E:\\cd");
      if (l.from_drive_root && l.command.rfind(L"E:\\", 0) != 0) std::abort();
      if (l.command.find(L'/') != std::wstring::npos) std::abort();
      if (MenuNameFromCommandLine(r.command).find_first_of(L"\\/") != std::wstring::npos) std::abort();
      // The association menu's name is the text after the last "." as it stands; one that
      // holds a separator is never taken as a file of the program folder.
      const std::wstring association = AssociationMenuName(l.command);
      if (association.find_first_of(L"\\/") != std::wstring::npos && IsPlainFileName(association))
        std::abort();
      if (FirstStageCandidates(l.command, L"E:\\cd").empty()) std::abort();
    }
    ButtonFont f = ParseFontFile(bytes, cut);
    if (f.points && !(*f.points > 0)) std::abort();
  }
  // Names read from a folder go back to the same bytes.
  if (ToFsBytes(FromFsBytes(bytes)) != bytes) std::abort();
  return 0;
}

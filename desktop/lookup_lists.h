// The look-up lists of the main window: device names, manufacturers and owners from the
// central database, loaded into the three combos right after start-up and then hourly
// (TMainWindowForm::QueryTimerTimer). A tag stores a chosen entry as its list id, so each
// combo has an id table beside it: slot i holds the id of entry i.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::desktop {

// Slot i holds the list id (CalculateNameCRC of the Windows-1252 name) of combo entry i,
// widened to 32 bits. A table starts with kNameIdSlots zero slots and grows when a list is
// longer; it never shrinks, so slots beyond the loaded entries keep the ids of an earlier,
// longer load (or 0).
using NameIdTable = std::vector<std::uint32_t>;
inline constexpr std::size_t kNameIdSlots = 4096;

struct LookupList {
  const char* status_text;   // in the status window while the list loads
  const char* select;        // its query
  const char* error_prefix;  // before the query text in the error message
};

// Device names, manufacturers, owners: the order of a load.
extern const LookupList kLookupLists[3];

// The first slot of table holding id (slot 0 upwards, every slot), or -1.
int FindNameIdSlot(const NameIdTable& table, std::uint32_t id);

// A name as its combo shows it: each control character (a NUL included) a space, so an
// entry is never cut short or broken into lines. Its id is computed over the name itself.
std::string ComboText(std::string_view name);

}  // namespace corvane::desktop

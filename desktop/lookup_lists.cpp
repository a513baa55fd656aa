#include "desktop/lookup_lists.h"

#include <string>
#include <utility>
#include <vector>

#include "desktop/main_window.h"
#include "desktop/super_message_dlg.h"
#include "desktop/windows.h"
#include "records/name_crc.h"

namespace corvane::desktop {

using namespace vcl;

const LookupList kLookupLists[3] = {
    {"Querying Device Names...", "SELECT Name FROM DeviceNames Order By Name Asc",
     "DeviceNames Table Error: \n\n\n"},
    {"Querying Device Manufacturers...", "SELECT Name FROM DeviceManufacturers Order By Name Asc",
     "DeviceManufacturers Table Error: \n\n\n"},
    {"Querying Device Owners...", "SELECT Name FROM DeviceOwners Order By Name Asc",
     "DeviceOwners Table Error: \n\n\n"},
};

int FindNameIdSlot(const NameIdTable& table, std::uint32_t id) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == id) return static_cast<int>(i);
  return -1;
}

namespace {

// A name as ComboText shows it, in place.
void ShowAsComboText(std::string* name) {
  for (char& c : *name)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
}

// The entry to choose again after a reload: the first new entry with the id the chosen one
// had, the one with the same text when several names share the id.
int Reselect(const NameIdTable& ids, int count, std::uint32_t id, const std::string& text, TStrings& items) {
  int first = -1;
  for (int i = 0; i < count; ++i) {
    if (ids[static_cast<std::size_t>(i)] != id) continue;
    if (items[i] == text) return i;
    if (first < 0) first = i;
  }
  return first;
}

}  // namespace

std::string ComboText(std::string_view name) {
  std::string text(name);
  ShowAsComboText(&text);
  return text;
}

void TMainWindowForm::QueryTimerTimer(TComponent*) {
  QueryTimer->SetEnabled(false);
  if (QueryTimer->Interval() == 100) QueryTimer->SetInterval(3600000);

  vcl::packs::TDBLUCombo* const combos[3] = {DBDeviceName, DBDeviceMfr, DBOwner};
  NameIdTable* const tables[3] = {&DeviceNameIds, &DeviceMfrIds, &OwnerIds};
  std::vector<std::string> entries;  // a list's names for its combo, room kept for the next
  for (int l = 0; l < 3; ++l) {
    const LookupList& list = kLookupLists[l];
    vcl::packs::TDBLUCombo& combo = *combos[l];
    NameIdTable& ids = *tables[l];

    const int chosen = combo.ItemIndex();
    const bool had_choice = chosen >= 0 && static_cast<std::size_t>(chosen) < ids.size();
    const std::uint32_t chosen_id = had_choice ? ids[static_cast<std::size_t>(chosen)] : 0;
    const std::string chosen_text = had_choice ? combo.Items()->Get(chosen) : std::string();

    // A reload mostly brings back as many names as the last load.
    entries.clear();
    entries.reserve(static_cast<std::size_t>(combo.Items()->Count()));
    EntryCounter = 0;
    combo.Items()->Clear();
    combo.SetText("");
    ShowPopup(l == 0 ? "Show" : "Update", list.status_text);
    SQLQuery->Close();
    SQLQuery->SQL().Clear();
    SelectText = list.select;
    SQLQuery->SQL().Add(SelectText);

    // A failure of the statement, of a fetch or of the row's field ends the load alike: the
    // status window goes, and the refresh stops until the program starts again. The names
    // read go to the combo in one block after the walk, those before a failure too.
    bool failed = false;
    std::string failure;
    try {
      SQLQuery->Open();
      TField* name = SQLQuery->FieldByName("Name");
      for (SQLQuery->First(); !SQLQuery->Eof(); SQLQuery->Next()) {
        std::string value = name->AsString();  // Windows-1252, as the tags hold names
        const std::size_t slot = static_cast<std::size_t>(EntryCounter);
        if (slot >= ids.size()) ids.resize(slot + 1, 0);
        ids[slot] = records::CalculateNameCRC(value);
        ShowAsComboText(&value);
        entries.push_back(std::move(value));
        ++EntryCounter;
      }
    } catch (const EDatabaseError& e) {
      failed = true;
      failure = e.Message();
    }
    combo.AddItems(entries);
    if (failed) {
      ShowPopup("Hide", "");
      SQLQuery->Close();
      MessageText = list.error_prefix + SelectText + "\n\n" + failure;
      PlayProgramSound("Error.wav");
      if (SuperMessageDlg) SuperMessageDlg->ShowSuperMessage("SQL Select Error...", MessageText);
      return;
    }
    if (had_choice) {
      const int again = Reselect(ids, EntryCounter, chosen_id, chosen_text, *combo.Items());
      if (again >= 0) combo.SetItemIndex(again);
    }
  }
  ShowPopup("Hide", "");
  SQLQuery->Close();
  QueryTimer->SetEnabled(true);
}

}  // namespace corvane::desktop

// The menu command "Download Device, Mfr and Owners": the three device lists from the
// central database into their list files, then into the form's list combos.
#include <cstdio>
#include <string>

#include "handheld/download/device_lists.h"
#include "handheld/download/download_lists.h"
#include "handheld/form/form.h"
#include "handheld/program/program.h"
#include "handheld/program/small_dialogs.h"
#include "handheld/upload/upload_reports.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/text/cp1252.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/ui/combobox.h"

using corvane::handheld::State;
using corvane::tagio::kFormDeviceManufacturer;
using corvane::tagio::kFormDeviceName;
using corvane::tagio::kFormOwner;

namespace corvane::download {

// The three lists in download order (names, manufacturers, owners); totals in DownloadLists
// follows this index. Each query selects the single column Name, which DownloadList reads as
// column 1, and row_format takes the row number before the name.
const DeviceList kDeviceLists[3] = {
    {"SELECT Name FROM DeviceNames ORDER BY Name ASC", "\\Corvane\\DeviceNames.csv", "DeviceNames.csv",
     "Querying Device Names From Server...", "Device Name Record: %d\r\n%s",
     "Loading New Device Names List...", kFormDeviceName, "DeviceNames"},
    {"SELECT Name FROM DeviceManufacturers ORDER BY Name ASC", "\\Corvane\\DeviceManufacturers.csv",
     "DeviceManufacturers.csv", "Querying Device Manufacturers From Server...",
     "Device Manufacturer Record: %d\r\n%s", "Loading New Device Manufacturers List...",
     kFormDeviceManufacturer, "DeviceManufacturers"},
    {"SELECT Name FROM DeviceOwners ORDER BY Name ASC", "\\Corvane\\DeviceOwners.csv", "DeviceOwners.csv",
     "Querying Device Owners From Server...", "Device Owner Record: %d\r\n%s",
     "Loading New Device Owners List...", kFormOwner, "DeviceOwners"},
};

}  // namespace corvane::download

namespace {

using namespace corvane::download;

constexpr UINT kBoxFlags = MB_TOPMOST | MB_SETFOREGROUND;
// A lock another session held outlasted the connection's bound (OdbcConnection).
constexpr const wchar_t* kBusyText =
    L"There Was An Error Downloading Data From The Server.\r\n\r\nThe Database Is Busy: Another Session Held "
    L"A Lock For Longer Than The Download Waits. The Lists Not Yet Downloaded Were Not Changed.\r\n\r\nPlease "
    L"Try Again.";

// The mode letter goes to ShowStatusWindow unchanged; this file sends 'C' while connecting, 'U'
// for progress texts and 'D' with empty text before each box and at the end.
void Status(HWND owner, char mode, const std::string& text) {
  ShowStatusWindow(owner, State().objects.g_hInst, mode, text.c_str());
}

// SND_ASYNC returns at once, so the box that follows is not held up; SND_NODEFAULT plays nothing
// if the file is missing.
void ErrorSound() { PlaySound(L"\\WINDOWS\\Error.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT); }

}  // namespace

// Asks first, connects, refuses an old schema, downloads each list in order, disconnects, then
// reloads every combo from its list file and shows the totals; any failure closes the connection,
// clears the status and stops with one box.
void DownloadLists(HWND owner) {
  if (MessageBox(nullptr, L"Have You Connected To The Central Compter To Perform This Download Operation?",
                 L"Attention...", MB_YESNO | kBoxFlags) != IDYES)
    return;
  // Without a database object the command ends silently after the Yes.
  if (!State().objects.g_Database) return;
  OdbcConnection& db = *State().objects.g_Database;

  Status(owner, 'C', "Connecting To Database...");
  if (!ConnectDatabase(db)) {
    Status(owner, 'D', "");
    ShowDatabaseError(db);
    return;
  }
  // A database older than the lists need is refused before a list file changes.
  if (const std::string old = CheckDatabaseSchema(db); !old.empty()) {
    CloseDatabase(db);
    Status(owner, 'D', "");
    ErrorSound();
    // The check's reads wait for a lock as long as the queries would.
    const std::wstring text = corvane::upload::IsLockTimeout("", 0, old)
                                  ? kBusyText + (L"\r\n\r\n" + corvane::text::ToWide(old))
                                  : corvane::text::ToWide(old);
    MessageBox(nullptr, text.c_str(), L"Error...", MB_OK | kBoxFlags);
    return;
  }

  // A list that ends as kNoRows counts 0 here although its old file, and so its combo, keeps the
  // earlier names.
  int totals[3] = {};
  std::wstring null_notes;  // lists whose table holds NULL names
  // Lists before a failing one have already replaced their files; only the failing list and those
  // after it stay as they were.
  for (int i = 0; i < 3; ++i) {
    const DeviceList& list = kDeviceLists[i];
    const ListResult result =
        DownloadList(db, list, [owner](const std::string& text) { Status(owner, 'U', text); });
    totals[i] = result.total;
    if (result.outcome == ListOutcome::kQueryFailed) {
      // What mends it follows the box's own text; the driver's diagnostics come next.
      const bool busy = result.busy;
      // The fix is read from db's diagnostics before CloseDatabase, while they still describe the
      // failed query; a busy failure gets the busy text instead.
      const std::string fix = busy ? std::string() : DownloadFailureFix(db, list);
      CloseDatabase(db);
      Status(owner, 'D', "");
      std::wstring text =
          busy ? kBusyText : L"There Was An Error Downloading Data From The Server.\r\n\r\nPlease Try Again.";
      if (!fix.empty()) text += L"\r\n\r\n" + corvane::text::ToWide(fix);
      MessageBox(nullptr, text.c_str(), L"Error...", MB_OK | kBoxFlags);
      ShowDatabaseError(db);
      return;
    }
    // For example, 2 NULL rows and no names in DeviceOwners give "DeviceOwners Holds No Names,
    // Only 2 NULL Values: DeviceOwners.csv Was Not Changed."
    if (result.nulls > 0) {
      const std::wstring table = corvane::text::ToWide(list.table);
      const std::wstring count = std::to_wstring(result.nulls);
      null_notes += result.total == 0
                        ? L"\n" + table + L" Holds No Names, Only " + count + L" NULL Values: " +
                              corvane::text::ToWide(list.file_name) + L" Was Not Changed."
                        : L"\n" + table + L": " + count + L" NULL Values Were Left Out.";
    }
    if (result.outcome == ListOutcome::kWriteFailed) {
      // The old list file is whole; the download stops here, as after a failed query.
      CloseDatabase(db);
      Status(owner, 'D', "");
      ErrorSound();
      const std::wstring text = L"Could Not Write The File " + corvane::text::ToWide(list.file_name) +
                                L"!\r\n\r\nThe Old List Was Kept. Please Try Again.\r\n\r\n" +
                                corvane::text::ToWide(corvane::text::FromUtf8(result.write_error));
      MessageBox(nullptr, text.c_str(), L"Error", MB_OK | kBoxFlags);
      return;
    }
  }

  // The connection is closed before the combos reload, so it is not held while they fill.
  Status(owner, 'U', "Disconnecting From Database...");
  CloseDatabase(db);

  // Every combo reloads from its file, including lists that got no rows. A combo is emptied and
  // paused 250 ms only when its file exists; these three pauses and the one below are the four the
  // benchmark subtracts.
  for (const DeviceList& list : kDeviceLists) {
    Status(owner, 'U', list.loading_text);
    HWND combo = State().form.FormControls[list.form_index].window;
    if (corvane::base::FileExists(corvane::base::MapDevicePath(list.list_file))) {
      SendMessage(combo, CB_RESETCONTENT, 0, 0);
      UpdateWindow(combo);
      corvane::base::SleepMs(250);
    }
    // A file that cannot be opened gives the error sound and its message.
    LoadListCombo(list.list_file, combo);
  }

  corvane::base::SleepMs(250);
  Status(owner, 'D', "");
  // The format with three ints of at most 11 characters each stays well under 300 wide characters.
  wchar_t totals_text[300];
  std::swprintf(
      totals_text, 300,
      L"All Data Has Been Processed:\n\nTotal Device Names: %d\nTotal Device Mfrs: %d\nTotal Device Owners: %d",
      totals[0], totals[1], totals[2]);
  std::wstring text = totals_text;
  // Each note starts with "\n", so this extra one leaves a blank line between the totals and the
  // notes.
  if (!null_notes.empty()) text += L"\n" + null_notes;
  MessageBox(nullptr, text.c_str(), L"Download Successful...", MB_OK | kBoxFlags);
}

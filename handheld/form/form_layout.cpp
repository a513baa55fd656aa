// The inspection form's controls, built once into the form control table, and the loading
// of a list combo from its list file.
#include <string>
#include <string_view>

#include "handheld/form/form.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/text/cp1252.h"
#include "platform/win32/kernel/time.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/ui/combobox.h"
#include "records/record_fields.h"

using corvane::handheld::State;
using corvane::tagio::kChecklistItems;
using corvane::tagio::kFormFirstId;

namespace {

constexpr const wchar_t* kChecklistLabels[kChecklistItems] = {
    L"#1 Mfr Man/Maint Rec/Insp Logs",
    L"#2 Devices shall be maint per mfr",
    L"#3 Mtl ID tag list:capty,spd,ser #,mfr",
    L"#4 Major modification, tagged with info",
    L"#5 Repairs, meet or exceed orig equip",
    L"#6 Operators : fact sheets",
    L"#7 Overload/overspeed : per mfr",
    L"#8 Public protection : fenced barricade",
    L"#9 Sigl sys/oper/clear view load/unload",
    L"#10 Assm/weld:damaged parts/proper tools",
    L"#11 Parts/excess wear/damage: not to use",
    L"#12 Loctn:blocking/securing/foting/drain",
    L"#13 Leveling-alignment:plumb/level/secur",
    L"#14 Access: shall have safe means 2 exit",
    L"#15 Lighting: means of access/egress    ",
    L"#16 Emerg brakes / anti-rollback devices",
    L"#17 Speed limiting devices",
    L"#18 Machinery guards                    ",
    L"#19 Interior finish: as per manual",
    L"#20 Safty:belt,bar,ftrst functn per manl",
    L"#21 Enclosed structure: load per TVQ 675",
    L"#22 Relief devices:periodic test per mfr",
    L"#23 Elect requirements: comply TVQ 675",
    L"#24 NO VIOLATIONS AT THIS TIME",
    L"#25 Provide written docs upon compliance",
};

// A list file's lines are read as through a buffer of this many bytes.
constexpr int kLineBuffer = 4096;
// An item's text is widened into this many UTF-16 units, the terminating zero included.
constexpr std::size_t kItemTextRoom = 256;

struct Builder {
  HWND dialog;
  RECT client;
  LONG y = 10;

  // Fills the next entry, creates its control and returns its index.
  int Add(int kind, LONG x, LONG width, LONG height, const wchar_t* class_name, const wchar_t* text,
          DWORD style) {
    int index = State().form.FormControlCount++;
    FormControlEntry& e = State().form.FormControls[index];
    e = FormControlEntry{};
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.width = width;
    e.height = height;
    e.id = index + kFormFirstId;
    e.visible = 1;
    e.state = 0;
    e.window = CreateWindowEx(0, class_name, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, dialog,
                              reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(e.id)),
                              State().objects.g_hInst, nullptr);
    return index;
  }
  void Label(const wchar_t* text) {
    Add(kFormLabel, 5, 215, 18, L"STATIC", text, SS_LEFT);
    y += 18;
  }
  // A single-line field: limit 0 means none.
  int Field(int limit, DWORD style, const wchar_t* text = L"") {
    int index = Add(kFormEdit, 5, 215, 19, L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL | style);
    if (limit > 0)
      SendMessage(State().form.FormControls[index].window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    SetWindowText(State().form.FormControls[index].window, text);
    y += 30;
    return index;
  }
  void Comments(int limit) {
    int index = Add(kFormEdit, 5, 215, 65, L"EDIT", L"",
                    WS_BORDER | ES_MULTILINE | ES_UPPERCASE | WS_VSCROLL | ES_AUTOVSCROLL);
    SendMessage(State().form.FormControls[index].window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    y += 80;
  }
  void Combo(const char* list_file) {
    int index =
        Add(kFormListCombo, 5, 215, 200, L"COMBOBOX", L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL);
    LoadListCombo(list_file, State().form.FormControls[index].window);
    y += 30;
  }
  void Separator(LONG step) {
    Add(kFormSeparator, client.left, client.right - client.left, 2, L"BUTTON", L"", BS_PUSHBUTTON);
    y += step;
  }
  void Button(int kind, const wchar_t* text) {
    Add(kind, (client.right - client.left) / 2 - 75, 150, 50, L"BUTTON", text, BS_PUSHBUTTON);
    y += kind == kFormReadButton ? 60 : 80;
  }
};

std::wstring FileName(const std::string& device_path) {
  std::size_t slash = device_path.find_last_of("\\/");
  return corvane::text::ToWide(slash == std::string::npos ? device_path : device_path.substr(slash + 1));
}

}  // namespace

void BuildInspectionForm(HWND form_dialog) {
  Builder b{form_dialog, {}};
  GetClientRect(form_dialog, &b.client);
  State().form.FormScrollPosition = 0;
  State().form.FormControlCount = 0;
  b.y = 10;

  b.Button(kFormReadButton, L"Read Tag...");
  b.Separator(30);
  b.Label(L"Tag ID:");
  b.Field(0, ES_UPPERCASE);
  b.Label(L"State Number:");
  b.Field(5, ES_UPPERCASE | ES_CENTER);
  b.Label(L"Dated Tag Number:");
  b.Field(6, ES_UPPERCASE);
  b.Label(L"Device Name:");
  b.Combo("\\Corvane\\DeviceNames.csv");
  b.Label(L"Device Manufacturer:");
  b.Combo("\\Corvane\\DeviceManufacturers.csv");
  b.Label(L"Name Of Owner:");
  b.Combo("\\Corvane\\DeviceOwners.csv");
  b.Label(L"Capacity:");
  b.Field(8, ES_UPPERCASE);
  b.Label(L"Speed:");
  b.Field(8, ES_UPPERCASE);
  b.Label(L"Inspector Badge #:");
  b.Field(5, 0);
  b.Label(L"Inspection Type:");
  b.Combo("\\Corvane\\InspectionTypes.csv");
  b.Label(L"Date Inspected:");
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t today[32];
  std::swprintf(today, 32, L"%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear);
  b.Field(10, ES_UPPERCASE, today);
  b.Label(L"Compliance Date:");
  b.Field(10, ES_UPPERCASE, L"N/A");
  b.Label(L"Clearance Date:");
  b.Field(10, ES_UPPERCASE, L"N/A");

  HBITMAP blank = LoadBitmap(State().objects.g_hInst, MAKEINTRESOURCE(IDB_BLANK));
  for (const wchar_t* label : kChecklistLabels) {
    // Picture and label share one y; the step follows the label.
    int picture = b.Add(kFormChecklistPicture, 5, 0, 0, L"STATIC", L"IDB_BLANK", SS_BITMAP | SS_NOTIFY);
    SendMessage(State().form.FormControls[picture].window, STM_SETIMAGE, IMAGE_BITMAP,
                reinterpret_cast<LPARAM>(blank));
    b.Add(kFormLabel, 25, 250, 18, L"STATIC", label, SS_LEFT);
    b.y += 30;
  }

  b.Label(L"Comments:");
  b.Comments(116);
  b.Label(L"2nd Tag Comments:");
  b.Comments(218);
  b.Label(L"Hand Delivered To:");
  b.Field(20, ES_UPPERCASE);
  b.Separator(12);
  b.Button(kFormWriteButton, L"Write Tag...");
  b.Add(kFormBackToTop, (b.client.right - b.client.left) / 2 - 54, 0, 0, L"STATIC", L"IDB_BACKTOTOP",
        SS_BITMAP | SS_NOTIFY);
  b.y += 30;
  State().form.FormHeight = b.y;
}

void LoadListCombo(const std::string& list_file, HWND combo) {
  // The whole file at once (a regular file of bounded size: a device or a pipe is refused
  // like a file that cannot be opened); lines are cut at LF by the length read, so a zero
  // byte inside a line ends its text but starts no item of its own.
  std::string contents;
  if (!corvane::base::ReadFile(corvane::base::MapDevicePath(list_file), &contents)) {
    PlaySound(L"\\WINDOWS\\Error.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    std::wstring text = L"Could Not Open The File " + FileName(list_file) + L"!";
    MessageBox(nullptr, text.c_str(), L"Error", MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
    return;
  }
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  std::wstring text;  // one buffer for every item's text
  int count = 0;
  for (std::string_view rest(contents); !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // A line is read through a buffer of kLineBuffer bytes: when the text before its first
    // control character does not fit, the line is skipped whole.
    if (corvane::records::CutAtControl(line).size() > static_cast<std::size_t>(kLineBuffer - 1)) continue;
    // The name read where it stands: a list of many thousand names makes no strings of its own.
    const corvane::records::ListEntryView entry = corvane::records::ParseListFileLineView(line);
    corvane::text::ToWide(entry.name.substr(0, kItemTextRoom - 1), &text);
    SendMessage(combo, CB_INSERTSTRING, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(text.c_str()));
    SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(count), static_cast<LPARAM>(entry.id));
    ++count;
  }
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// The inspection form through the test kit: the list files, the control table's geometry
// and ids, scrolling, the checklist marks, the colours on the screen, ClearForm, the Read
// and Write buttons, and the form inside the running program (with its screenshots).
#include <gtest/gtest.h>

#include <QImage>
#include <QToolButton>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "handheld/form/form.h"
#include "handheld/program/program.h"
#include "handheld/program/program_objects.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/resources.h"
#include "handheld/queues/record_queues.h"
#include "handheld/shell/shell.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "platform/testmain/test_env.h"
#include "platform/text/cp1252.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/scrollbar.h"
#include "records/record_fields.h"
#include "records/tag_record.h"
#include "sim/handheld_coupler/handheld_coupler_sim.h"

using corvane::handheld::State;

using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::Session;
using namespace corvane::tagio;

namespace {

// A fixed clock for the fixture's Session and every per-case Session, so the Date Inspected field
// that BuildInspectionForm fills from local time always shows the text the geometry test expects.
constexpr std::uint64_t kMarch7Noon = 1772884800000;  // 2026-03-07 12:00 UTC

// Writes one list file where LoadListCombo will look for it: the device path is mapped to a host
// path, and its directory is created first so the atomic write cannot fail for a missing folder.
void WriteList(const std::string& name, const std::string& contents) {
  std::string path = corvane::base::MapDevicePath("\\Corvane\\" + name);
  corvane::base::MakeDirs(path.substr(0, path.find_last_of('/')));
  ASSERT_TRUE(corvane::base::WriteFileAtomic(path, contents));
}

// Gives all four combos two items each, so a test that does not care about the lists opens the
// form with no error sound or message box. The "abc" line's id 18444 and the 0xE9 byte of the
// owners file exercise a large id and a Windows-1252 name.
void WriteAllLists() {
  WriteList("DeviceNames.csv", "18444|abc\r\n7|Ferris Wheel\r\n");
  WriteList("DeviceManufacturers.csv", "11|Chance Rides\r\n12|Zamperla\r\n");
  WriteList("DeviceOwners.csv", "21|Midway Shows\r\n22|Caf\xe9 Amusements\r\n");
  WriteList("InspectionTypes.csv", "0|Annual\r\n1|Re-Inspection\r\n");
}

// A bare parent for the form dialog: it takes every message to the default procedure, so only
// FormDlgProc's behaviour is under test.
LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Reads at most 511 characters of a control's text, enough for every field and item the tests
// compare.
std::wstring Text(HWND h) {
  wchar_t buf[512] = {};
  GetWindowText(h, buf, 512);
  return buf;
}

// CB_GETLBTEXT copies the item's text without a length check, so the 512-unit buffer must stay
// larger than kItemTextRoom (256).
std::wstring ItemText(HWND combo, int i) {
  wchar_t buf[512] = {};
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
  return buf;
}

// Reads the live window handle from the table, so a test that nulls an entry sees the null here
// too.
HWND Control(int index) { return State().form.FormControls[index].window; }

// The top of a control inside the form dialog's client area.
LONG TopOf(int index) {
  RECT c, d;
  GetWindowRect(Control(index), &c);
  GetWindowRect(State().form.FormDialog, &d);
  return c.top - d.top;
}

class Form : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the program's state before anything else, so the form table, scroll position and
    // count start empty for each test.
    corvane::handheld::Reset();
    State().objects.g_hInst = GetModuleHandle(nullptr);
    // The dialog and bitmap resources must be registered before Open calls CreateDialog, or
    // WM_INITDIALOG would load null bitmaps.
    corvane::handheld::RegisterInspectionResources(State().objects.g_hInst);
    // The reader driver on the handheld's port, with the coupler simulated in-process.
    coupler = std::make_shared<corvane::sim::HandheldCouplerSim>();
    // The reader driver opens "com8", and the override points that port at the in-process coupler.
    // This lets the Read and Write buttons reach a simulated tag without hardware.
    corvane::serial::RegisterInProcessDevice("form-coupler", coupler);
    corvane::base::SetSettingOverride("com8", "inproc:form-coupler");
    State().reader.g_Reader = corvane::handheld::MakeReaderDriver();
  }
  // Unregisters the simulated device, so the next test's SetUp can register the same name again.
  void TearDown() override {
    corvane::handheld::Reset();
    corvane::serial::UnregisterInProcessDevice("form-coupler");
  }

  // The form dialog inside a window where the shell puts it: below the task bar, above the
  // menu bar.
  void Open() {
    WNDCLASS wc;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = L"FormHost";
    RegisterClass(&wc);
    // The host sits at y 26 with a height of 268, the space between the task bar and the menu bar.
    // That height becomes FormPage, which the scroll arithmetic in the later tests relies on.
    State().objects.g_hwndMain = CreateWindowEx(0, L"FormHost", L"Corvane...", WS_VISIBLE, 0, 26, 240, 268,
                                                nullptr, nullptr, State().objects.g_hInst, nullptr);
    HWND form = CreateDialog(State().objects.g_hInst, MAKEINTRESOURCE(IDD_FORM), State().objects.g_hwndMain,
                             FormDlgProc);
    ASSERT_TRUE(form);
    // Some program code looks for the form through g_hwndForm rather than State().form.FormDialog,
    // so both are set to the same dialog.
    State().objects.g_hwndForm = form;  // the form dialog owns the program's timers
    // Sizing the dialog sends WM_SIZE, which sets FormPage to 268 and clamps the position.
    // UpdateWindow then paints, and the first WM_PAINT moves every control to its table place.
    MoveWindow(form, 0, 0, 240, 268, TRUE);
    ShowWindow(form, SW_SHOW);
    UpdateWindow(form);
    // Lets the session deliver queued messages (paints, sounds) before the test looks at the form.
    session.Pump();
  }
  void Scroll(WORD code, WORD thumb = 0) {
    // Sends the scroll synchronously, so FormScrollPosition has its new value when the call
    // returns.
    SendMessage(State().form.FormDialog, WM_VSCROLL, MAKEWPARAM(code, thumb), 0);
  }
  // SB_TOP first brings the position to 0, so the SB_THUMBTRACK that follows moves by exactly p.
  // For example, from 900 to 700 the track delta is 700 − 0 = 700, where a track from 900 would
  // give −200 and the same result only by chance.
  void ScrollTo(LONG p) {
    Scroll(SB_TOP);
    if (p) Scroll(SB_THUMBTRACK, static_cast<WORD>(p));
    ASSERT_EQ(State().form.FormScrollPosition, p);
  }

  Session session{kMarch7Noon};
  std::shared_ptr<corvane::sim::HandheldCouplerSim> coupler;
};

TEST_F(Form, BuildsTheTableWithItsGeometryIdsAndFirstContents) {
  WriteAllLists();
  Open();
  // 87 entries: 2 at the top, 13 labels with 13 fields or combos, 25 picture-and-label pairs, 3
  // labels with 3 fields, then a separator, the Write button and the back-to-top picture.
  ASSERT_EQ(State().form.FormControlCount, 87);
  // Traced through the Builder: the checklist starts at 724, and its 25 steps of 30 end at 1474.
  // Comments and 2nd Tag Comments take 98 each, reaching 1670. Hand Delivered To reaches 1718, and
  // the separator, the Write button and the back-to-top picture add 12, 80 and 30, giving 1840.
  EXPECT_EQ(State().form.FormHeight, 1840);
  RECT client;
  GetClientRect(State().form.FormDialog, &client);
  // The dialog's vertical scroll bar takes its width from the 240-pixel window, so the separators'
  // width and the buttons' centre are computed from the narrower client area.
  EXPECT_EQ(client.right, 240 - kVScrollWidth);
  struct Row {
    int index, kind;
    LONG x, y, width, height;
    const wchar_t* text;
  };
  // Button centres use half the client width: the buttons are 150 wide, placed at mid − 75, and
  // the back-to-top picture is 108 wide, at mid − 54.
  LONG mid = client.right / 2;
  for (const Row& r : {
           // Each row's y follows from the Builder's steps. The Read button takes 60, the first
           // separator 30, each label 18, each single-line field or combo 30, each checklist pair
           // 30 and each comments box 80.
           Row{0, kFormReadButton, mid - 75, 10, 150, 50, L"Read Tag..."},
           Row{1, kFormSeparator, 0, 70, client.right, 2, L""},
           Row{2, kFormLabel, 5, 100, 215, 18, L"Tag ID:"},
           Row{3, kFormEdit, 5, 118, 215, 19, L""},
           Row{9, kFormListCombo, 5, 262, 215, 200, L"abc"},
           Row{21, kFormListCombo, 5, 550, 215, 200, L"Annual"},
           Row{23, kFormEdit, 5, 598, 215, 19, L"03/07/2026"},
           Row{25, kFormEdit, 5, 646, 215, 19, L"N/A"},
           Row{27, kFormEdit, 5, 694, 215, 19, L"N/A"},
           Row{28, kFormChecklistPicture, 5, 724, 0, 0, L"IDB_BLANK"},
           Row{29, kFormLabel, 25, 724, 250, 18, L"#1 Mfr Man/Maint Rec/Insp Logs"},
           Row{57, kFormLabel, 25, 1144, 250, 18, L"#15 Lighting: means of access/egress    "},
           Row{61, kFormLabel, 25, 1204, 250, 18, L"#17 Speed limiting devices"},
           Row{63, kFormLabel, 25, 1234, 250, 18, L"#18 Machinery guards                    "},
           Row{76, kFormChecklistPicture, 5, 1444, 0, 0, L"IDB_BLANK"},
           Row{77, kFormLabel, 25, 1444, 250, 18, L"#25 Provide written docs upon compliance"},
           Row{79, kFormEdit, 5, 1492, 215, 65, L""},
           Row{81, kFormEdit, 5, 1590, 215, 65, L""},
           Row{83, kFormEdit, 5, 1688, 215, 19, L""},
           Row{84, kFormSeparator, 0, 1718, client.right, 2, L""},
           Row{85, kFormWriteButton, mid - 75, 1730, 150, 50, L"Write Tag..."},
           Row{86, kFormBackToTop, mid - 54, 1810, 0, 0, L"IDB_BACKTOTOP"},
       }) {
    // Marks each failure with the table index of the row being checked.
    SCOPED_TRACE(r.index);
    const FormControlEntry& e = State().form.FormControls[r.index];
    // Each entry starts with state 0 and visible 1. Its id is its index plus 4096, the id the
    // dialog routes WM_COMMAND by.
    EXPECT_EQ((std::vector<LONG>{e.kind, e.x, e.y, e.width, e.height, e.id, e.state, e.visible}),
              (std::vector<LONG>{r.kind, r.x, r.y, r.width, r.height, r.index + 4096, 0, 1}));
    // The Date Inspected field shows the session clock's date in MM/DD/YYYY form. Each combo shows
    // its first item because LoadListCombo selects item 0.
    EXPECT_EQ(Text(e.window), r.text);
    EXPECT_EQ(GetDlgCtrlID(e.window), r.index + 4096);
    EXPECT_TRUE(IsWindowVisible(e.window));
    // At position 0, each control stands at its table y, which proves the first paint moved it.
    EXPECT_EQ(TopOf(r.index), r.y);
  }
  // Every control has its window, ids run on, and pictures take their bitmap's size.
  for (int i = 0; i < 87; ++i)
    EXPECT_EQ(GetDlgItem(State().form.FormDialog, 4096 + i), State().form.FormControls[i].window) << i;
  RECT pic, top;
  GetClientRect(Control(50), &pic);
  GetClientRect(Control(kFormTop), &top);
  // Pictures are added with width and height 0, and an SS_BITMAP static takes its bitmap's size.
  // The checklist marks are 17 by 17 and the back-to-top picture is 108 by 33; the latter's 33 is
  // what pushes FormEnd to 1843.
  EXPECT_EQ((std::vector<LONG>{pic.right, pic.bottom, top.right, top.bottom}),
            (std::vector<LONG>{17, 17, 108, 33}));

  // Typing follows the fields' rules.
  DialogDriver d(State().form.FormDialog);
  // The State Number field has a limit of 5 and is upper case, so "ab1234567" keeps "AB123".
  d.Type(4096 + kFormStateNumber, L"ab1234567");
  // The badge field has a limit of 5 and no ES_UPPERCASE, so its letters keep their case.
  d.Type(4096 + kFormInspectorBadge, L"ab12345");
  // The Tag ID field was built with limit 0, which sets no EM_LIMITTEXT, so all 31 characters
  // stay, upper-cased.
  d.Type(4096 + kFormTagId, L"x123456789012345678901234567890");
  EXPECT_EQ(Text(Control(kFormStateNumber)), L"AB123");
  EXPECT_EQ(Text(Control(kFormInspectorBadge)), L"ab123");
  EXPECT_EQ(Text(Control(kFormTagId)), L"X123456789012345678901234567890");
  // With all four list files present, building the form raises no message box.
  EXPECT_TRUE(session.message_boxes().empty());
}

TEST_F(Form, ListFilesLoadInFileOrderWithTheirIds) {
  // 300 characters, more than the 255 units an item can hold, so the name must be cut.
  std::string long_name(300, 'N');
  // Two bytes of "5|" plus 4093 letters make 4095 bytes, exactly kLineBuffer − 1, the longest line
  // LoadListCombo still reads. One more byte would make the whole line be skipped.
  std::string full_buffer = "5|" + std::string(4093, 'F');  // the text fills the read buffer
  struct Case {
    const char* label;
    std::string contents;
    std::vector<std::wstring> texts;
    std::vector<LRESULT> ids;
  };
  // Each case rewrites only the owners file and rebuilds the whole form, so the owner combo holds
  // just that file's items.
  for (const Case& c : {
           // clang-format off
           Case{"empty", "", {}, {}},
           Case{"largest id", "65535|Top\r\n0|Zero\r\n", {L"Top", L"Zero"}, {65535, 0}},
           Case{"8-bit names", "9|Caf\xe9 \xc0 la carte\r\n", {L"Caf\u00e9 \u00c0 la carte"}, {9}},
           Case{"Windows-1252 beyond Latin-1", "3|\x80 5 \x9f\x85\r\n", {L"\u20ac 5 \u0178\u2026"}, {3}},
           Case{"no separator, no digits", "42abc\r\nxyz|Named\r\n", {L"", L"Named"}, {42, 0}},
           Case{"fields after the name", "5|Name|extra|more\r\n6||x\r\n", {L"Name", L""}, {5, 6}},
           Case{"over-long line skipped whole", "1|One\r\n2|" + std::string(5000, 'L') + "\r\n3|Three", {L"One", L"Three"}, {1, 3}},
           Case{"a line that just fits", full_buffer + "\r\n6|Six\r\n",
                {std::wstring(255, L'F'), L"Six"}, {5, 6}},
           Case{"name cut to its buffer", "4|" + long_name + "\n", {std::wstring(255, L'N')}, {4}},
           // A zero byte ends the line's text; what follows it is no item of its own.
           Case{"zero byte in a line", std::string("1|One\r\n2|Tw\0", 12) + std::string(5000, 'X') + "\r\n3|Three\r\n",
                {L"One", L"Tw", L"Three"}, {1, 2, 3}},
           Case{"zero byte in a short line", std::string("7|A\0B|C\r\n8|D\r\n", 14), {L"A", L"D"}, {7, 8}},
           // Digits beyond 32 bits wrap around; the form compares the low 16 bits.
           Case{"id far too large", "99999999999999999999|Big\r\n", {L"Big"}, {1661992959}},
       }) {
    // clang-format on
    SCOPED_TRACE(c.label);
    // A fresh Session per case, so the message boxes of one case are not counted in the next.
    Session s(kMarch7Noon);
    WriteAllLists();
    WriteList("DeviceOwners.csv", c.contents);
    Open();
    HWND combo = Control(kFormOwner);
    // The item count proves which lines made items: skipped over-long lines and text after a zero
    // byte add none.
    ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(c.texts.size()));
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(ItemText(combo, static_cast<int>(i)), c.texts[i]);
      EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, i, 0), c.ids[i]);
    }
    // CB_SETCURSEL 0 on an empty combo selects nothing, so an empty file leaves the selection at
    // CB_ERR and the edit text empty.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.texts.empty() ? CB_ERR : 0);
    EXPECT_EQ(Text(combo), c.texts.empty() ? L"" : c.texts[0]);
    EXPECT_TRUE(s.message_boxes().empty());
  }
}

TEST_F(Form, MissingListFilesAreReportedAndTheFormIsBuiltAllTheSame) {
  // Only the manufacturers file exists, so the other three combos each fail to load, in build
  // order.
  WriteList("DeviceManufacturers.csv", "11|Chance Rides\r\n");
  session.user()
      .AnswerMessageBox(L"Could Not Open The File DeviceNames.csv!", L"Error", IDOK)
      .AnswerMessageBox(L"Could Not Open The File DeviceOwners.csv!", L"Error", IDOK)
      .AnswerMessageBox(L"Could Not Open The File InspectionTypes.csv!", L"Error", IDOK);
  Open();
  EXPECT_EQ(State().form.FormControlCount, 87);
  // One error sound per missing file, three in all, played before each message box.
  EXPECT_EQ(session.SoundNames(), (std::vector<std::wstring>(3, L"\\WINDOWS\\Error.wav")));
  EXPECT_EQ(session.message_boxes()[0].type, MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
  EXPECT_EQ(SendMessage(Control(kFormDeviceName), CB_GETCOUNT, 0, 0), 0);
  // A failed load leaves the combo untouched, so the one combo whose file exists still loads its
  // single line.
  EXPECT_EQ(SendMessage(Control(kFormDeviceManufacturer), CB_GETCOUNT, 0, 0), 1);
  // A later load of a missing file leaves the combo as it was.
  session.user().AnswerMessageBox(L"Could Not Open The File Gone.csv!", L"Error", IDOK);
  // A later failed load comes before CB_RESETCONTENT, so the combo keeps its one item.
  LoadListCombo("\\Corvane\\Gone.csv", Control(kFormDeviceManufacturer));
  EXPECT_EQ(SendMessage(Control(kFormDeviceManufacturer), CB_GETCOUNT, 0, 0), 1);
}

// A list file that is a device or a pipe would never end: it is refused as a file that
// cannot be opened, and the combo keeps what it had.
TEST_F(Form, AListFileThatIsADeviceOrAPipeIsRefused) {
  WriteAllLists();
  const std::string names = corvane::base::MapDevicePath("\\Corvane\\DeviceNames.csv");
  const std::string owners = corvane::base::MapDevicePath("\\Corvane\\DeviceOwners.csv");
  ASSERT_EQ(std::remove(names.c_str()), 0);
  // A symlink to /dev/zero would read without end, and ReadFile must refuse it like a missing
  // file.
  ASSERT_EQ(::symlink("/dev/zero", names.c_str()), 0);
  ASSERT_EQ(std::remove(owners.c_str()), 0);
  // A FIFO would block the read waiting for a writer, so it must be refused the same way.
  ASSERT_EQ(::mkfifo(owners.c_str(), 0600), 0);
  session.user()
      .AnswerMessageBox(L"Could Not Open The File DeviceNames.csv!", L"Error", IDOK)
      .AnswerMessageBox(L"Could Not Open The File DeviceOwners.csv!", L"Error", IDOK);
  Open();
  EXPECT_EQ(SendMessage(Control(kFormDeviceName), CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(Control(kFormOwner), CB_GETCOUNT, 0, 0), 0);
  // The manufacturers file is still a regular file, so its two items load between the refused
  // ones.
  EXPECT_EQ(SendMessage(Control(kFormDeviceManufacturer), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(session.SoundNames(), (std::vector<std::wstring>(2, L"\\WINDOWS\\Error.wav")));
}

TEST_F(Form, EveryScrollCodeMovesTheChildrenAndTheBarAndStopsAtTheEnd) {
  WriteAllLists();
  Open();
  // FormPage is the dialog's client height, set by WM_SIZE from the 268-pixel window.
  ASSERT_EQ(State().form.FormPage, 268);
  // 1575: the last position that fills the window, where the back-to-top picture (from
  // 1810, 33 pixels tall) ends at the window's foot.
  const LONG last = 1843 - 268;
  struct Case {
    LONG from;
    WORD code, thumb;
    LONG to;
  };
  // Traced cases. LINEUP at 20 does nothing, because it moves only when p > 30. LINEDOWN from 1572
  // is clamped to 3. PAGEUP from 300 moves by 268, to 32. THUMBPOSITION always asks for +1.
  // SB_BOTTOM asks for FormHeight − page − 15 = 1557, which from 100 is clamped to 1475.
  // SB_ENDSCROLL falls to the default.
  for (const Case& c : {
           // clang-format off
           Case{0, SB_LINEUP, 0, 0},          Case{20, SB_LINEUP, 0, 20},      Case{100, SB_LINEUP, 0, 70},
           Case{0, SB_LINEDOWN, 0, 30},       Case{1560, SB_LINEDOWN, 0, last}, Case{last, SB_LINEDOWN, 0, last},
           Case{1572, SB_LINEDOWN, 0, last},
           Case{20, SB_PAGEUP, 0, 0},         Case{300, SB_PAGEUP, 0, 32},     Case{0, SB_PAGEDOWN, 0, 268},
           Case{1500, SB_PAGEDOWN, 0, last},  Case{100, SB_THUMBPOSITION, 0, 101}, Case{last, SB_THUMBPOSITION, 0, last},
           Case{0, SB_THUMBTRACK, 700, 700},  Case{0, SB_THUMBTRACK, 3000, last}, Case{500, SB_TOP, 0, 0},
           Case{0, SB_BOTTOM, 0, 1840 - 268 - 15}, Case{100, SB_BOTTOM, 0, last}, Case{100, SB_ENDSCROLL, 0, 100},
       }) {
    // clang-format on
    SCOPED_TRACE(testing::Message() << "from " << c.from << " code " << c.code);
    ScrollTo(c.from);
    Scroll(c.code, c.thumb);
    EXPECT_EQ(State().form.FormScrollPosition, c.to);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(State().form.FormDialog, SB_VERT, &si));
    // The bar always shows range 0 to 1843 and page 268, and its thumb follows the position each
    // scroll writes.
    EXPECT_EQ((std::vector<LONG>{si.nMin, si.nMax, static_cast<LONG>(si.nPage), si.nPos}),
              (std::vector<LONG>{0, 1843, 268, c.to}));
    // Controls are moved by their table y minus the position, so three controls spread over the
    // form all follow the same position.
    EXPECT_EQ(TopOf(kFormWriteTag), 1730 - c.to);
    EXPECT_EQ(TopOf(50), 1054 - c.to);
    EXPECT_EQ(TopOf(kFormDeviceName), 262 - c.to);
  }
  // A taller window pulls the position back so the form still fills it.
  ScrollTo(last);
  MoveWindow(State().form.FormDialog, 0, 0, 240, 400, TRUE);
  // WM_SIZE sets FormPage to 400, and the position is lowered to the new LastPosition, 1843 − 400
  // = 1443, so no empty band shows below the picture.
  EXPECT_EQ(State().form.FormScrollPosition, 1843 - 400);
  // The back-to-top picture goes to the top with the button sound.
  ScrollTo(800);
  // Clicking the picture's id reaches OnCommand at kFormTop, which plays the button sound and
  // sends SB_TOP.
  DialogDriver(State().form.FormDialog).Click(4096 + kFormTop);
  session.Pump();
  EXPECT_EQ(State().form.FormScrollPosition, 0);
  EXPECT_EQ(TopOf(0), 10);
  EXPECT_EQ(session.SoundNames(), (std::vector<std::wstring>{L"\\WINDOWS\\ButtonPress.wav"}));
}

// At the form's end, however it is reached, the back-to-top picture is drawn whole: all
// its 33 rows of dark blue, the last one just above the window's foot.
TEST_F(Form, TheBackToTopPictureIsWholeAtTheFormsEnd) {
  WriteAllLists();
  Open();
  // Screenshots go to the test's temporary directory, one file reused for each way.
  const std::string dir = corvane::testing::TestTempDir() + "/form-end";
  const LONG x = State().form.FormControls[kFormTop].x;
  // The picture's left column is the only navy there, so its first and last navy rows bound the
  // drawn picture.
  auto navy = [](QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 160; };
  struct Way {
    const char* name;
    std::function<void()> scroll;
  };
  const std::vector<Way> ways = {
      {"thumb dragged past the bar",
       [&] {
         // The track asks for 1576 and is clamped to 1575. The release then asks for +1, which the
         // clamp turns into 0.
         Scroll(SB_THUMBTRACK, 1576);
         Scroll(SB_THUMBPOSITION, 1576);
       }},
      {"page down",
       [&] {
         // Five pages reach 1340, the sixth is clamped from 1608 to 1575, and the seventh moves
         // nothing.
         for (int i = 0; i < 7; ++i) Scroll(SB_PAGEDOWN);
       }},
      {"line down from the height's last position",
       [&] {
         // 1572 is the last position by FormHeight alone. The line down is clamped to 3, reaching
         // 1575 and not stopping short of the picture's foot.
         ScrollTo(1840 - 268);
         Scroll(SB_LINEDOWN);
       }},
      {"bottom, twice",
       [&] {
         // The first SB_BOTTOM stops at 1557, from FormHeight. The second asks 1557 again, and the
         // clamp gives 18, ending at 1575.
         Scroll(SB_BOTTOM);
         Scroll(SB_BOTTOM);
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    ScrollTo(0);
    w.scroll();
    const std::string file = dir + "/end.png";
    ASSERT_TRUE(session.Screenshot(State().form.FormDialog, file));
    QImage shot(QString::fromStdString(file));
    // The shot covers only the dialog, whose client height is FormPage.
    ASSERT_EQ(shot.height(), 268);
    // The picture's left column is dark blue from its top row to its bottom row.
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
      if (navy(shot.pixel(x, y))) {
        if (top < 0) top = y;
        bottom = y;
      }
    // At position 1575 the picture's top row is 1810 − 1575 = 235, and its 33 rows end on row 267,
    // the last of 268.
    EXPECT_EQ(top, 1810 - State().form.FormScrollPosition);
    EXPECT_EQ(bottom - top + 1, 33) << "rows of the picture drawn";
    EXPECT_EQ(bottom, shot.height() - 1);
  }
}

TEST_F(Form, ChecklistPictureCyclesBlankCheckStarAndClearFormResetsIt) {
  WriteAllLists();
  Open();
  // Item 12's picture: 28 + 2 × 11 = 50, at table y 1054.
  HWND picture = Control(50);  // item 12
  auto image = [&]() { return SendMessage(picture, STM_GETIMAGE, IMAGE_BITMAP, 0); };
  LRESULT blank = image();
  ASSERT_NE(blank, 0);
  std::vector<int> states;
  std::vector<LRESULT> images;
  for (int i = 0; i < 3; ++i) {
    // Id 4146 is 4096 + 50. Each click moves the state 0 → 1 → 2 → 0 and sets the matching bitmap.
    DialogDriver(State().form.FormDialog).Click(4146);
    session.Pump();
    states.push_back(State().form.FormControls[50].state);
    images.push_back(image());
  }
  EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
  EXPECT_NE(images[0], blank);
  EXPECT_NE(images[1], blank);
  EXPECT_NE(images[0], images[1]);
  // The third click wraps the state to 0, so the picture is the same blank bitmap again.
  EXPECT_EQ(images[2], blank);
  // A state outside 0 to 2 is left alone.
  State().form.FormControls[52].state = 7;
  SendMessage(State().form.FormDialog, WM_COMMAND, MAKEWPARAM(4148, STN_CLICKED), 0);
  EXPECT_EQ(State().form.FormControls[52].state, 7);

  // Fill the form, then clear it.
  DialogDriver d(State().form.FormDialog);
  for (int index : {kFormTagId, kFormStateNumber, kFormCapacity, kFormComments, kFormSecondTagComments,
                    kFormHandDeliveredTo})
    d.Type(4096 + index, L"JOHN");
  // Selects the second device name, which ClearForm must drop.
  SendMessage(Control(kFormDeviceName), CB_SETCURSEL, 1, 0);
  // The Inspection Type is also changed, to show that ClearForm leaves it alone.
  SendMessage(Control(kFormInspectionType), CB_SETCURSEL, 1, 0);
  // Id 4124 is the first checklist picture, index 28, which is marked before the clear.
  DialogDriver(State().form.FormDialog).Click(4124);
  session.Pump();
  ASSERT_EQ(State().form.FormControls[28].state, 1);
  ClearForm();
  // ClearForm also empties the dated fields, which held today's date and "N/A" since the build.
  for (int index : {kFormTagId, kFormStateNumber, kFormCapacity, kFormDateInspected, kFormComplianceDate,
                    kFormClearanceDate, kFormComments, kFormSecondTagComments})
    EXPECT_EQ(Text(Control(index)), L"") << index;
  // Hand Delivered To is not in ClearForm's list of fields, so it keeps what was typed.
  EXPECT_EQ(Text(Control(kFormHandDeliveredTo)), L"JOHN");
  for (int index : {kFormDeviceName, kFormDeviceManufacturer, kFormOwner}) {
    EXPECT_EQ(SendMessage(Control(index), CB_GETCURSEL, 0, 0), CB_ERR) << index;
    // Clearing drops the selection and the edit text but keeps the loaded items.
    EXPECT_EQ(SendMessage(Control(index), CB_GETCOUNT, 0, 0), 2) << index;
    EXPECT_EQ(Text(Control(index)), L"") << index;
  }
  // The Inspection Type is the inspector's choice, not the tag's: it stays, shown.
  EXPECT_EQ(SendMessage(Control(kFormInspectionType), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Text(Control(kFormInspectionType)), L"Re-Inspection");
  for (int k = 0; k < 25; ++k) {
    // ClearForm resets every mark's state and picture, not only the one clicked.
    EXPECT_EQ(State().form.FormControls[28 + 2 * k].state, 0) << k;
    EXPECT_EQ(SendMessage(Control(28 + 2 * k), STM_GETIMAGE, IMAGE_BITMAP, 0), blank) << k;
  }
  // The next repaint after a scroll shows each picture by its state again.
  State().form.FormControls[30].state = 2;
  // A line down sets Reposition and invalidates the window. UpdateWindow then runs OnPaint, which
  // sets each picture from its state.
  Scroll(SB_LINEDOWN);
  EXPECT_NE(SendMessage(Control(30), STM_GETIMAGE, IMAGE_BITMAP, 0), blank);
}

TEST_F(Form, ButtonsAndFieldsWearTheirColoursOnTheScreen) {
  WriteAllLists();
  Open();
  std::string dir = corvane::testing::TestTempDir() + "/form";
  auto pixel = [&](const char* name, int index, int dx, int dy) {
    EXPECT_TRUE(session.Screenshot(State().form.FormDialog, dir + "/" + name));
    QImage shot(QString::fromStdString(dir + "/" + name));
    return shot.pixelColor(State().form.FormControls[index].x + dx, TopOf(index) + dy);
  };
  // WM_CTLCOLORBTN answers the Read button, index 0, with the blue brush.
  QColor read = pixel("top.png", 0, 10, 8);
  EXPECT_GT(read.blue(), 200);
  EXPECT_LT(read.red(), 60);
  EXPECT_LT(read.green(), 60);
  QColor field = pixel("top.png", kFormTagId, 100, 9);
  EXPECT_EQ(field, QColor(Qt::white));
  // Labels are drawn transparently on the white dialog brush, so a point past a label's text is
  // white.
  QColor label = pixel("top.png", 2, 200, 9);
  EXPECT_EQ(label, QColor(Qt::white));
  // At 1572 the Write button's top is at 1730 − 1572 = 158, inside the window.
  Scroll(SB_THUMBTRACK, 1572);
  QColor write = pixel("bottom.png", kFormWriteTag, 10, 8);
  // Only the button whose window is entry kFormWriteTag gets the red brush.
  EXPECT_GT(write.red(), 200);
  EXPECT_LT(write.blue(), 60);
  EXPECT_LT(write.green(), 60);
}

TEST_F(Form, ReadAndWriteStartAScanOrReportThePort) {
  WriteAllLists();
  Open();
  bool read_flag = false, write_flag = false;
  // The scripted user acts in order while the message loop below runs. Each scan dialog is
  // cancelled once its purpose has been checked.
  session.user()
      .Do([] { DialogDriver(State().form.FormDialog).Click(4096); }, "tap Read Tag...")
      .OnDialog(IDD_SCAN,
                [&](DialogDriver& d) {
                  read_flag = State().scan.ScanRead();
                  d.Click(IDCANCEL);
                })
      .Do(
          [] {
            // Posted rather than sent, so the scan dialog opens inside the running loop where
            // OnDialog can answer it.
            PostMessage(State().form.FormDialog, WM_COMMAND, MAKEWPARAM(4096 + kFormWriteTag, BN_CLICKED), 0);
          },
          "tap Write Tag...")
      .OnDialog(IDD_SCAN,
                [&](DialogDriver& d) {
                  write_flag = State().scan.ScanWrite();
                  d.Click(IDCANCEL);
                })
      .Do(
          [this] {
            // With the reader inactive and the simulated port held by another program, the next
            // Read cannot open the port.
            State().reader.g_Reader->SetActive(false);
            coupler->held_elsewhere = true;
          },
          "close the port and let another program hold it")
      .Do([] { DialogDriver(State().form.FormDialog).Click(4096); }, "tap Read Tag... again")
      .AnswerMessageBox(L"Failed To Open COM Port!\r\n\r\nError Number: 55\r\nError Message: *", L"Error",
                        IDOK)
      .Do([] { PostMessage(State().form.FormDialog, WM_LBUTTONUP, 0, MAKELPARAM(200, 90)); },
          "tap between the controls")
      .Do([] { PostQuitMessage(0); }, "stop");
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  EXPECT_TRUE(read_flag);
  EXPECT_TRUE(write_flag);
  // Three taps each play the button sound. The failed open adds the error sound, and the tap
  // between controls adds the scanner sound, in that order.
  EXPECT_EQ(session.SoundNames(),
            (std::vector<std::wstring>{L"\\WINDOWS\\ButtonPress.wav", L"\\WINDOWS\\ButtonPress.wav",
                                       L"\\WINDOWS\\ButtonPress.wav", L"\\WINDOWS\\Error.wav",
                                       L"\\WINDOWS\\Scanner.wav"}));
  EXPECT_EQ(session.message_boxes().back().type, MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
}

TEST_F(Form, AControlThatWasNotCreatedIsLeftAlone) {
  WriteAllLists();
  Open();
  HWND kept = State().form.FormControls[kFormDeviceName].window;
  // Entries with null windows: the table keeps its 87 entries, but these two have no control, so
  // every message aimed at them goes to a null window.
  State().form.FormControls[kFormDeviceName].window = nullptr;
  State().form.FormControls[40].window = nullptr;
  LoadListCombo("\\Corvane\\DeviceNames.csv", nullptr);
  ClearForm();
  // Index 40 is a checklist picture (40 − 28 = 12, an even offset), so its state still moves to 1
  // even with no window to show it.
  SendMessage(State().form.FormDialog, WM_COMMAND, MAKEWPARAM(4096 + 40, STN_CLICKED), 0);
  Scroll(SB_PAGEDOWN);
  // OnPaint also moves the null entries, and the scroll still reaches its full page.
  EXPECT_EQ(State().form.FormScrollPosition, 268);
  EXPECT_EQ(State().form.FormControls[40].state, 1);
  // ClearForm went through the null entry, so the real combo keeps its first selection.
  EXPECT_EQ(SendMessage(kept, CB_GETCURSEL, 0, 0), 0);  // untouched: it was not in the table
  // The handle is put back so the fixture's teardown finds the table whole.
  State().form.FormControls[kFormDeviceName].window = kept;
}

// The Inspection Type is the inspector's choice: Read Tag on the running program leaves it
// as chosen (a read can only pick an item with id 0, the type id a tag read gives), and the
// next Write Tag queues it in field 10 of the line.
TEST_F(Form, TheInspectionTypeChosenStaysThroughReadAndIsQueuedByTheWrite) {
  struct Case {
    const char* types;
    const wchar_t* shown;
    const char* queued;
  };
  // In the first case no item has id 0, so the chosen second item stays. In the second, item 0 has
  // id 0, and the read selects it.
  for (const Case& c : {Case{"1|ANNUAL\r\n2|RE-INSPECTION\r\n", L"RE-INSPECTION", "RE-INSPECTION"},
                        Case{"0|ANNUAL\r\n2|RE-INSPECTION\r\n", L"ANNUAL", "ANNUAL"}}) {
    SCOPED_TRACE(c.types);
    Session s{kMarch7Noon};
    WriteAllLists();
    WriteList("InspectionTypes.csv", c.types);
    HKEY key;
    DWORD disposition;
    // The running program is given this registry key before WinMain starts.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(key);
    corvane::printing::RegisterPrintingClasses();
    // The tag holds an inspection record open to every handheld.
    corvane::records::TTagRecord r;
    r.Header = 0x0B;
    r.OwnerReaderType = 'I';
    r.OwnerReaderID = 9999;
    r.StateNumber.SetText("10001");
    const auto stored = r.PackStored();
    coupler->tag().SetIds(7, 4242);
    std::copy(stored.begin(), stored.end(), coupler->tag().memory().begin() + 32);
    LRESULT chosen = -1;
    std::wstring shown, state_number;
    s.user()
        .Do(
            [] {
              SendMessage(Control(kFormInspectionType), CB_SETCURSEL, 1, 0);
              // The type is chosen just before the read, so what follows shows what the read does
              // to it.
              DialogDriver(State().objects.g_hwndForm).Click(4096);
            },
            "choose the second type and tap Read Tag...")
        .OnDialog(IDD_INSPECTION_TAG_NOTICE, [](DialogDriver& d) { d.Click(IDOK); })
        .Do(
            [&] {
              chosen = SendMessage(Control(kFormInspectionType), CB_GETCURSEL, 0, 0);
              shown = Text(Control(kFormInspectionType));
              state_number = Text(Control(kFormStateNumber));
              // Hand Delivered To is filled before the write is posted.
              DialogDriver(State().objects.g_hwndForm).Type(4096 + kFormHandDeliveredTo, L"J SMITH");
              PostMessage(State().objects.g_hwndForm, WM_COMMAND,
                          MAKEWPARAM(4096 + kFormWriteTag, BN_CLICKED), 0);
            },
            "look at the type, tap Write Tag...")
        .Wait(1000)
        .Do([] { PostMessage(State().objects.g_hwndMain, WM_COMMAND, IDM_EXIT, 0); }, "exit");
    // WinMain runs the whole program around the scripted user and returns 0 after IDM_EXIT.
    EXPECT_EQ(WinMain(State().objects.g_hInst, nullptr, nullptr, SW_SHOW), 0);
    EXPECT_TRUE(s.message_boxes().empty());
    EXPECT_EQ(state_number, L"10001");  // the record was read
    EXPECT_EQ(shown, c.shown);
    // The first case keeps index 1, "RE-INSPECTION". The second ends on index 0, the item with id
    // 0.
    EXPECT_EQ(chosen, std::wstring(c.shown) == L"ANNUAL" ? 0 : 1);
    std::string line;
    ASSERT_TRUE(corvane::base::ReadFile(corvane::base::MapDevicePath(corvane::queues::kUploadQueue), &line));
    // Field 7 of the queued line is the state number read from the tag, and field 10 is the type
    // shown on the form.
    EXPECT_EQ(corvane::records::RecordField(line, 7), "10001");
    EXPECT_EQ(corvane::records::RecordField(line, 10), c.queued);
  }
}

// Comments hold at most 116 characters: keys typed into the full field are refused, as in
// the single-line fields, and the 116 characters typed first are what the tag and the queue
// get (the inspector's Ctrl+Home and "ZZZ" cost nothing of the text's end).
TEST_F(Form, KeysTypedIntoFullCommentsAreRefusedAndTheTextReachesTheTagWhole) {
  WriteAllLists();
  HKEY key;
  DWORD disposition;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, &disposition),
            ERROR_SUCCESS);
  RegCloseKey(key);
  corvane::printing::RegisterPrintingClasses();
  corvane::records::TTagRecord r;
  r.Header = 0x0B;
  r.OwnerReaderType = 'I';
  r.OwnerReaderID = 9999;
  const auto stored = r.PackStored();
  coupler->tag().SetIds(7, 4242);
  std::copy(stored.begin(), stored.end(), coupler->tag().memory().begin() + 32);
  std::wstring comments;
  while (comments.size() < 113) comments += L"BELT WORN ON SEAT 4; ";
  comments.resize(113);
  comments += L"END";
  ASSERT_EQ(comments.size(), 116u);
  std::wstring shown;
  session.user()
      .Do([] { DialogDriver(State().objects.g_hwndForm).Click(4096); }, "tap Read Tag...")
      .OnDialog(IDD_INSPECTION_TAG_NOTICE, [](DialogDriver& d) { d.Click(IDOK); })
      .Do(
          [&] {
            DialogDriver d(State().objects.g_hwndForm);
            d.Type(kCommentsField, comments);
            // Moves the caret to the start of the full field. "ZZZ" typed there must be refused,
            // not pushed in ahead of the text's end.
            corvane::win32::testkit::PressKey(Qt::Key_Home, Qt::ControlModifier, Control(kFormComments));
            corvane::win32::testkit::TypeText(L"ZZZ", Control(kFormComments));
            shown = Text(Control(kFormComments));
            d.Type(kHandDeliveredToField, L"J SMITH");
            PostMessage(State().objects.g_hwndForm, WM_COMMAND, MAKEWPARAM(4096 + kFormWriteTag, BN_CLICKED),
                        0);
          },
          "fill Comments, go to its start, type ZZZ, tap Write Tag...")
      .Wait(1000)
      .Do([] { PostMessage(State().objects.g_hwndMain, WM_COMMAND, IDM_EXIT, 0); }, "exit");
  EXPECT_EQ(WinMain(State().objects.g_hInst, nullptr, nullptr, SW_SHOW), 0);
  EXPECT_TRUE(session.message_boxes().empty());
  // The shown text equals what was typed, so the refused keys changed nothing.
  EXPECT_EQ(shown, comments);
  const std::string expected = corvane::text::FromWide(comments);
  corvane::records::TagUserArea area{};
  std::copy_n(coupler->tag().memory().begin() + 32, area.size(), area.begin());
  // The comments unpacked from byte 32 of the tag, converted from wide text, are the whole 116
  // characters.
  EXPECT_EQ(corvane::records::TTagRecord::Unpack(area).Comments.Text(), expected);
  std::string line;
  ASSERT_TRUE(corvane::base::ReadFile(corvane::base::MapDevicePath(corvane::queues::kUploadQueue), &line));
  // Field 39 of the queued line carries the same comments.
  EXPECT_EQ(corvane::records::RecordField(line, 39), expected);
}

// The form scrolled to its end by dragging its scroll bar's thumb down past the bar: the
// pointer comes to rest on the menu bar's Help, which keeps the bar's look. Every pixel of
// the bar's strip is its dark blue or its white text, and the text of each item shows.
TEST_F(Form, TheMenuBarKeepsItsLookUnderThePointerWhenTheFormIsScrolledToItsEnd) {
  WriteAllLists();
  HKEY key;
  DWORD disposition;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, &disposition),
            ERROR_SUCCESS);
  RegCloseKey(key);
  corvane::printing::RegisterPrintingClasses();
  const std::string dir = corvane::testing::TestTempDir() + "/shots";
  QImage shot;
  QRect help;
  session.user()
      .Do([] { SendMessage(State().objects.g_hwndForm, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1576), 0); },
          "drag the thumb to the end")
      .Do(
          [&] {
            SendMessage(State().objects.g_hwndForm, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1576), 0);
            // The release's +1 is clamped to 0, so the position stays at the form's end.
            ASSERT_EQ(State().form.FormScrollPosition, 1575);
            // The pointer rests on Help.
            for (QToolButton* b :
                 corvane::win32::WidgetOf(State().objects.g_hwndMenuBar)->findChildren<QToolButton*>()) {
              if (b->text() != QStringLiteral("Help")) continue;
              b->setAttribute(Qt::WA_UnderMouse, true);
              b->update();
              help = QRect(b->mapTo(corvane::win32::ScreenWidget(), QPoint(0, 0)), b->size());
            }
            session.Pump();
            ASSERT_TRUE(session.Screenshot(nullptr, dir + "/form-end.png"));
            shot.load(QString::fromStdString(dir + "/form-end.png"));
            PostMessage(State().objects.g_hwndMain, WM_COMMAND, IDM_EXIT, 0);
          },
          "release it over Help and look");
  EXPECT_EQ(WinMain(State().objects.g_hInst, nullptr, nullptr, SW_SHOW), 0);
  ASSERT_FALSE(shot.isNull());
  ASSERT_FALSE(help.isEmpty());
  // Counts light pixels inside Help's rectangle on the screenshot taken with the pointer over it.
  int light = 0, total = 0;
  for (int y = help.top(); y <= help.bottom(); ++y)
    for (int x = help.left(); x <= help.right(); ++x, ++total)
      if (qGray(shot.pixel(x, y)) > 128) ++light;
  // "Help" in white on the bar's blue: a few pixels in ten, not a white box.
  EXPECT_GT(light, 0) << "the item's text shows";
  // Fewer than one pixel in four is light, so Help's rectangle keeps the bar's colour rather than
  // turning white.
  EXPECT_LT(light * 4, total) << light << " of " << total << " pixels of Help are light";
  // Nothing of the form reaches into the bar.
  for (int x = 0; x < 240; ++x) EXPECT_LT(qGray(shot.pixel(x, 320 - 26)), 128) << x;
}

// The filled form in the running program, at the top and scrolled to the checklist.
TEST_F(Form, TheRunningProgramShowsTheFilledForm) {
  WriteAllLists();
  HKEY key;
  DWORD disposition;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, &disposition),
            ERROR_SUCCESS);
  RegCloseKey(key);
  corvane::printing::RegisterPrintingClasses();
  std::string dir = corvane::testing::TestTempDir() + "/shots";
  // When this variable is set, the two screenshots are also kept in the directory it names.
  const char* keep = std::getenv("CORVANE_SCREENSHOT_DIR");
  session.user()
      .Do(
          [&] {
            // In the running program, the form state's dialog and g_hwndForm are the same window.
            ASSERT_EQ(State().form.FormDialog, State().objects.g_hwndForm);
            DialogDriver d(State().objects.g_hwndForm);
            d.Type(4096 + kFormTagId, L"305419896");
            d.Type(4096 + kFormStateNumber, L"tx123");
            d.Type(4096 + kFormDatedTagNumber, L"a00042");
            SendMessage(Control(kFormDeviceName), CB_SETCURSEL, 1, 0);
            SendMessage(Control(kFormOwner), CB_SETCURSEL, 1, 0);
            d.Type(4096 + kFormCapacity, L"48");
            d.Type(4096 + kFormSpeed, L"12 rpm");
            // Picture ids are 4096 + 28 + 2 × (k − 1). One click marks each of these items with a
            // check.
            for (int k : {1, 2, 3, 5, 6, 8, 9}) d.Click(4096 + 28 + 2 * (k - 1));
            // Items 4 and 7 are clicked twice, moving them past the check to the star.
            for (int k : {4, 4, 7, 7}) d.Click(4096 + 28 + 2 * (k - 1));
            EXPECT_TRUE(session.Screenshot(nullptr, dir + "/form-top.png"));
            if (keep) session.Screenshot(nullptr, std::string(keep) + "/form-top.png");
          },
          "fill the form")
      .Do(
          [&] {
            // At 716, item 1's row (table y 724) stands 8 pixels below the window's top, so the
            // shot shows the checklist from its start.
            SendMessage(State().objects.g_hwndForm, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 716), 0);
            EXPECT_TRUE(session.Screenshot(nullptr, dir + "/form-checklist.png"));
            if (keep) session.Screenshot(nullptr, std::string(keep) + "/form-checklist.png");
            PostMessage(State().objects.g_hwndMain, WM_COMMAND, IDM_EXIT, 0);
          },
          "scroll to the checklist and exit");
  EXPECT_EQ(WinMain(State().objects.g_hInst, nullptr, nullptr, SW_SHOW), 0);
  // Item 4's picture, index 28 + 2 × 3 = 34, kept the star state from its two clicks.
  EXPECT_EQ(State().form.FormControls[28 + 2 * 3].state, 2);
  EXPECT_TRUE(session.message_boxes().empty());
}

}  // namespace

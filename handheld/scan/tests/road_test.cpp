// The inspection road through the test kit and the simulated coupler on "COM8:": scans in
// every mode, each way a read ends, the owner rule and the writes, and the record queues.
// Time is virtual: a scan tick is 50 ms and the idle close 120 s, to the millisecond.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "handheld/camera/camera.h"
#include "handheld/driver/driver_ui.h"
#include "handheld/driver/gemplus_s011ce.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/resources.h"
#include "handheld/program/small_dialogs.h"
#include "handheld/queues/record_lines.h"
#include "handheld/queues/record_queues.h"
#include "handheld/scan/scan.h"
#include "handheld/shell/shell.h"
#include "handheld/tagio/form_fields.h"
#include "handheld/tagio/tag_io.h"
#include "handheld/testing/file_sweep.h"
#include "handheld/testing/run_leftovers.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "platform/text/cp1252.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/shell.h"
#include "records/name_crc.h"
#include "records/record_fields.h"
#include "sim/handheld_coupler/handheld_coupler_sim.h"

using corvane::handheld::State;

using corvane::records::CalculateNameCRC;
using corvane::records::RecordKind;
using corvane::scan::ScanPurpose;
using corvane::scan::StartScan;
using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::Session;
using namespace corvane::tagio;

namespace {

using Bytes = std::vector<std::uint8_t>;

// 2026-12-15 12:00 UTC: the day of the inspections the road writes, in any time zone.
constexpr std::uint64_t kDecember15Noon = 1797336000000ull;
// Second ids the simulated tag reports. The program takes this id as the tag id, so kTagA appears
// on the form as 287454020.
constexpr std::uint32_t kTagA = 0x11223344;
constexpr std::uint32_t kTagB = 0x0A0B0C0D;
constexpr int kUserArea = 32;  // byte of the tag where page 4 starts

// The form as the tag operations see it: texts by control id, lists with item data and a
// choice, checklist states; Clear empties what ClearForm empties (the fields, the choice of
// the three device lists, the checklist marks; the Inspection Type stays chosen). The form
// dialog's own ClearForm is tested on the real form (handheld_form_tests).
struct FakeForm : FormFields {
  // Each item pairs its item data (a name CRC, or a plain number) with the shown text. chosen is
  // -1 when nothing is chosen, as after Clear.
  struct List {
    std::vector<std::pair<std::uint32_t, std::wstring>> items;
    int chosen = -1;
  };
  std::map<int, std::wstring> texts;
  std::map<int, List> lists;
  // The 25 checklist entries are stored 0-based, while ChecklistState and SetChecklistState take
  // 1-based items.
  std::array<int, 25> states{};
  // clears counts Clear calls so a test can tell whether a read cleared the form first. scrolls
  // records each Scroll request in order.
  int clears = 0;
  std::vector<int> scrolls;

  // texts[id] inserts an empty string for an id never set, so an unset field reads as empty.
  std::wstring Text(int id) override { return texts[id]; }
  void SetText(int id, const std::wstring& t) override { texts[id] = t; }
  int ListCount(int id) override { return static_cast<int>(lists[id].items.size()); }
  // clang-format off
  std::uint32_t ListItemData(int id, int i) override { return lists[id].items[static_cast<std::size_t>(i)].first; }
  std::wstring ListItemText(int id, int i) override { return lists[id].items[static_cast<std::size_t>(i)].second; }
  int ListSelection(int id) override { return lists[id].chosen; }
  void SetListSelection(int id, int i) override { lists[id].chosen = i; }
  int ChecklistState(int item) override { return states[static_cast<std::size_t>(item - 1)]; }
  void SetChecklistState(int item, int s) override { states[static_cast<std::size_t>(item - 1)] = s; }
  // clang-format on
  void Clear() override {
    ++clears;
    for (int id : {kTagIdField, kStateNumberField, kDatedTagNumberField, kCapacityField, kSpeedField,
                   kInspectorBadgeField, kDateInspectedField, kComplianceDateField, kClearanceDateField,
                   kCommentsField, kSecondTagCommentsField})
      texts[id].clear();
    for (int id : {kDeviceNameList, kDeviceMfrList, kOwnerList}) lists[id].chosen = -1;
    states.fill(0);
  }
  void Scroll(int request) override { scrolls.push_back(request); }

  std::wstring Chosen(int id) {
    const List& l = lists[id];
    return l.chosen < 0 ? L"<none>" : l.items[static_cast<std::size_t>(l.chosen)].second;
  }
};

// Each item's data is its name's CRC, the value a record stores for it. Item 0 is chosen, as on a
// freshly built form.
void AddItems(FakeForm::List& list, std::initializer_list<const char*> names) {
  for (const char* n : names) list.items.push_back({CalculateNameCRC(n), corvane::text::ToWide(n)});
  list.chosen = 0;
}

// Each test starts from a reset program state. The in-process coupler simulator is registered as
// "road-coupler" behind the com8 setting, a plain child window stands in for the form dialog and
// owns the timers, and the fake form supplies the fields.
class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::handheld::Reset();
    State().objects.g_hInst = GetModuleHandle(nullptr);
    corvane::handheld::RegisterInspectionResources(State().objects.g_hInst);
    sim = corvane::sim::RegisterHandheldCouplerSim("road-coupler");
    corvane::base::SetSettingOverride("com8", "inproc:road-coupler");
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = State().objects.g_hInst;
    wc.lpszClassName = L"RoadMain";
    RegisterClass(&wc);
    State().objects.g_hwndMain =
        CreateWindow(L"RoadMain", L"Road", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                     CW_USEDEFAULT, nullptr, nullptr, State().objects.g_hInst, nullptr);
    // The menu bar exists so ScanBoxesBlockTheWholeProgram can see it disabled while a scan box is
    // up.
    SHMENUBARINFO mbi;
    mbi.cbSize = sizeof mbi;
    mbi.hwndParent = State().objects.g_hwndMain;
    mbi.nToolBarId = IDM_MENU;
    mbi.hInstRes = State().objects.g_hInst;
    ASSERT_TRUE(SHCreateMenuBar(&mbi));
    State().objects.g_hwndMenuBar = mbi.hwndMB;
    // The window that owns the timers; the form's fields are the fake's.
    State().objects.g_hwndForm =
        CreateWindow(L"RoadMain", L"", WS_CHILD | WS_VISIBLE, 0, 0, 240, 268, State().objects.g_hwndMain,
                     nullptr, State().objects.g_hInst, nullptr);
    State().reader.g_Reader = std::make_unique<corvane::driver::TGemplusS011CE>();
    SetFormFields(&form);
    // The virtual wall time is what a write puts into Date Inspected.
    session.clock().SetWallTime(kDecember15Noon);
    std::strcpy(State().reader.ReaderType, "M");
    State().reader.ReaderID = 7;
    // kTagA is the id the program reads as the tag id. The first id is not checked by these tests.
    sim->tag().SetIds(0x01020304, kTagA);
    AddItems(form.lists[kDeviceNameList], {"BIG WHEEL", "TILT-A-WHIRL", "O'LEARY COASTER"});
    AddItems(form.lists[kDeviceMfrList], {"CHANCE", "SELLNER"});
    AddItems(form.lists[kOwnerList], {"FUN FAIR INC", "MIDWAY"});
    // The type items carry plain 1 and 2 as item data. AFullInspectionWritesTheExactImageAndLine
    // finds 2 in InspectionTypeId after choosing the second.
    form.lists[kInspectionTypeList].items = {{1, L"ANNUAL"}, {2, L"RE-INSPECTION"}};
    form.lists[kInspectionTypeList].chosen = 0;
  }
  // Every hook and override a test may set is undone here, so a fault handler or file hook cannot
  // reach the next test.
  void TearDown() override {
    State().reader.g_Reader.reset();
    SetFormFields(nullptr);
    corvane::driver::SetDriverMessageBoxHook(nullptr);
    corvane::serial::UnregisterInProcessDevice("road-coupler");
    corvane::base::ClearSettingOverrides();
    corvane::base::SetFileFaultHook(nullptr);
    corvane::win32::SetMessageObserver(nullptr);
    State().objects.g_hwndMain = State().objects.g_hwndMenuBar = State().objects.g_hwndForm = nullptr;
  }

  // What the Read Tag and Write Tag buttons and the Options command do. The port is opened
  // first, so that the scan's time and LEDs are counted from the scan's own start.
  INT_PTR Scan(ScanPurpose purpose) {
    // -100 is no dialog result; it marks "no scan started".
    if (EnsureReaderOpen() != 0) return -100;
    // Both the start time and the LED log are taken after opening, so the LED 0 that opening sends
    // (see ThePortClosesAfterExactly120IdleSeconds) does not show in a scan's LEDs.
    scan_started = corvane::base::NowMs();
    sim->firmware().led_log.clear();
    // StartScan returns nothing when the port cannot be opened; that also maps to -100.
    return StartScan(State().objects.g_hwndForm, purpose).value_or(-100);
  }

  // The whole user area is zeroed first, so bytes past a shorter image read as 0.
  void PutUserArea(const Bytes& bytes) {
    auto& m = sim->tag().memory();
    std::fill(m.begin() + kUserArea, m.end(), 0);
    std::copy(bytes.begin(), bytes.end(), m.begin() + kUserArea);
  }
  Bytes UserArea() { return Bytes(sim->tag().memory().begin() + kUserArea, sim->tag().memory().end()); }
  static Bytes Packed(const corvane::records::TTagRecord& r) {
    auto a = r.PackStored();
    return Bytes(a.begin(), a.end());
  }
  std::string Queue(const char* device_path) {
    std::string data;
    corvane::base::ReadFile(corvane::base::MapDevicePath(device_path), &data);
    return data;
  }
  // An inspection record of tag A that the form then holds, open to every handheld.
  void HoldInspection() {
    State().tags.CurrentInspectionTagID = static_cast<LONG>(kTagA);
    State().tags.CurrentCommentTagID = 0;
    State().tags.CurrentTagKind = RecordKind::kInspection;
    State().tags.InspectionImage = {};
    State().tags.InspectionImage.Header = 0x0B;
    State().tags.InspectionImage.OwnerReaderType = 'I';
    State().tags.InspectionImage.OwnerReaderID = 9999;
    form.texts[kHandDeliveredToField] = L"J SMITH";
  }
  // The LED values the coupler received, in order.
  std::vector<int> Leds() { return sim->firmware().led_log; }

  Session session;
  std::shared_ptr<corvane::sim::HandheldCouplerSim> sim;
  FakeForm form;
  std::uint64_t scan_started = 0;
};

// --- the scan ----------------------------------------------------------------------------

TEST_F(Road, NoTagBlinksThirtyOneTicksWithTheClickThenCloses) {
  // Tag out of the field: all 31 ticks run. 31 × 50 ms = 1550 ms from the scan's start, with one
  // scanner sound per tick.
  sim->tag().SetInField(false);
  std::vector<WPARAM> text_shown;
  corvane::win32::SetMessageObserver([&](HWND h, UINT m, WPARAM w, LPARAM) {
    if (m == WM_SHOWWINDOW && GetDlgCtrlID(h) == IDC_SCAN_TEXT) text_shown.push_back(w);
  });
  EXPECT_EQ(Scan(ScanPurpose::kRead), IDCANCEL);
  EXPECT_EQ(corvane::base::NowMs() - scan_started, 31u * 50u);
  EXPECT_EQ(session.SoundNames(), std::vector<std::wstring>(31, L"\\WINDOWS\\Scanner.wav"));
  // Tick 1 hides the text, tick 2 shows it, and so on. The LED goes 0, 1, 0, … alongside, and the
  // scan's end sends a final LED 0.
  std::vector<WPARAM> blink = {TRUE};  // shown with the dialog
  std::vector<int> leds;
  for (int i = 0; i < 31; ++i) {
    blink.push_back(i % 2 == 0 ? FALSE : TRUE);
    leds.push_back(i % 2 == 0 ? 0 : 1);
  }
  leds.push_back(0);
  EXPECT_EQ(text_shown, blink);
  EXPECT_EQ(Leds(), leds);
  EXPECT_FALSE(State().scan.Purpose);
  // The purpose flag is cleared at the end, while the tick count stays at its last value, 31.
  EXPECT_EQ(State().scan.ScanTickCount, 31);
  EXPECT_TRUE(session.message_boxes().empty());
}

TEST_F(Road, CancelEndsTheScanAndItsModeSoTheNextScanWrites) {
  sim->tag().SetInField(false);
  // Cancel is clicked as the dialog appears, before the first tick. No scanner sound plays, and no
  // timer is due within the next 50 ms.
  session.user().OnDialog(IDD_SCAN, [](DialogDriver& d) { d.Click(IDCANCEL); });
  EXPECT_EQ(Scan(ScanPurpose::kClear), IDCANCEL);
  EXPECT_FALSE(State().scan.Purpose);
  EXPECT_TRUE(session.SoundNames().empty());
  EXPECT_FALSE(corvane::win32::NextTimerDue() &&
               *corvane::win32::NextTimerDue() <= corvane::base::NowMs() + 50);

  // The cancelled clear leaves nothing behind: the write scan writes the held record.
  sim->tag().SetInField(true);
  HoldInspection();
  EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
  EXPECT_EQ(UserArea()[0], 0x0B);
  EXPECT_NE(State().queue.RecordLine.find("<TAG>|"), std::string::npos);
}

TEST_F(Road, ClearWritesZerosToWhateverTagAnswersAndReportsAFailure) {
  // A clear zeroes all 224 bytes whatever the tag holds. It then plays the write sound and sends
  // LEDs 4 and 0.
  PutUserArea(Bytes(224, 0x5A));
  EXPECT_EQ(Scan(ScanPurpose::kClear), IDCANCEL);
  EXPECT_EQ(UserArea(), Bytes(224, 0));
  EXPECT_EQ(session.SoundNames(), (std::vector<std::wstring>{L"\\WINDOWS\\GoodWrite.wav"}));
  EXPECT_EQ(Leds(), (std::vector<int>{4, 0}));
  EXPECT_FALSE(State().scan.Purpose);

  // Every page write refused: the walk gives up with 193.
  sim->firmware().InjectFault({corvane::sim::FaultKind::kStatus, 4, {}, 0x82}, -1);
  sim->firmware().ClearFaults();
  // Every request with command byte 0x03 is answered with status 0x82. The clear then reports
  // error 193, plays the error sound and ends with LED 2.
  sim->firmware().SetHandler(0x03, [](corvane::sim::CouplerFirmware&, const corvane::sim::CouplerRequest&) {
    return std::optional<corvane::sim::CouplerReply>(corvane::sim::CouplerReply{0x82, {}});
  });
  session.user().AnswerMessageBox(L"Write Failed!\r\n\r\nError Number: 193*", L"Error", IDOK);
  EXPECT_EQ(Scan(ScanPurpose::kClear), IDCANCEL);
  EXPECT_EQ(session.SoundNames().back(), L"\\WINDOWS\\Error.wav");
  EXPECT_EQ(Leds(), (std::vector<int>{4, 2}));
  EXPECT_FALSE(State().scan.Purpose);
}

// After Reset no inspection tag is held, so the scanned kTagA cannot match. The write stops with
// the mismatch box, the error sound and LED 2, while ScannedTagID still records the tag that
// answered.
TEST_F(Road, AWriteScanBeforeAnyReadIsAMismatch) {
  session.user().AnswerMessageBox(L"TagID Mismatch!\r\n\r\nPlease Re-Scan The Current Tag...",
                                  L"Attention...", IDOK);
  EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
  EXPECT_EQ(session.SoundNames(), (std::vector<std::wstring>{L"\\WINDOWS\\Error.wav"}));
  EXPECT_EQ(Leds(), (std::vector<int>{2}));
  EXPECT_EQ(State().tags.ScannedTagID, static_cast<LONG>(kTagA));
}

TEST_F(Road, AFailedIdReadIsReportedWithoutSoundExcept193And196WhichCountAsNoTag) {
  struct Case {
    std::uint8_t status;
    bool reported;
  };
  // Status 0x82 is reported as error 130, its decimal value, with no sound and no LED. Statuses
  // 193 and 196 count as no tag, so all 31 ticks run with their 31 scanner sounds and no box.
  for (Case c : {Case{0x82, true}, Case{193, false}, Case{196, false}}) {
    SCOPED_TRACE(c.status);
    // A request whose first data byte is 0 gets the case's status. Other reads are served from the
    // tag: the two nibbles of the first byte go to Page, and the second byte counts 8-byte blocks.
    sim->firmware().SetHandler(
        0x01, [c](corvane::sim::CouplerFirmware& fw, const corvane::sim::CouplerRequest& r) {
          if (r.data[0] == 0x00)
            return std::optional<corvane::sim::CouplerReply>(corvane::sim::CouplerReply{c.status, {}});
          const std::uint8_t* p = fw.tag().Page(r.data[0] >> 4, r.data[0] & 0x0F);
          return std::optional<corvane::sim::CouplerReply>(
              corvane::sim::CouplerReply{0, Bytes(p, p + 8 * r.data[1])});
        });
    std::size_t sounds = session.SoundNames().size();
    std::size_t boxes = session.message_boxes().size();
    if (c.reported)
      session.user().AnswerMessageBox(L"Read TagID Error!\r\n\r\nError Number: 130\r\nError Message: *",
                                      L"Error", IDOK);
    EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
    if (c.reported) {
      EXPECT_EQ(session.SoundNames().size(), sounds);
      EXPECT_TRUE(Leds().empty());
      EXPECT_EQ(session.message_boxes().size(), boxes + 1);
    } else {
      EXPECT_EQ(session.SoundNames().size(), sounds + 31);
      EXPECT_EQ(session.message_boxes().size(), boxes);
    }
    // In every case a failed id read leaves no scanned tag id.
    EXPECT_EQ(State().tags.ScannedTagID, 0);
  }
}

TEST_F(Road, ScanBoxesBlockTheWholeProgram) {
  bool main_enabled = true, bar_enabled = true;
  // 60 ms in, past the first 50 ms tick, the tag has answered and the mismatch box is up. The
  // probe reads the windows' state behind it before the box is answered.
  session.user()
      .Wait(60)
      .Do(
          [&]() {
            main_enabled = IsWindowEnabled(State().objects.g_hwndMain);
            bar_enabled = IsWindowEnabled(State().objects.g_hwndMenuBar);
          },
          "look at the windows behind the box")
      .AnswerMessageBox(L"TagID Mismatch!*", L"Attention...", IDOK);
  EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
  EXPECT_FALSE(main_enabled);
  EXPECT_FALSE(bar_enabled);
  // Once the box and the scan have ended, both windows are enabled again.
  EXPECT_TRUE(IsWindowEnabled(State().objects.g_hwndMain));
  EXPECT_TRUE(IsWindowEnabled(State().objects.g_hwndMenuBar));
}

// Opening sends LED 0. The idle timer runs in 1-second ticks, so at 119999 ms the port is still
// open, at 120000 ms it closes, and closing sends a second LED 0.
TEST_F(Road, ThePortClosesAfterExactly120IdleSecondsAndNeverDuringAScan) {
  ASSERT_EQ(EnsureReaderOpen(), 0);
  EXPECT_EQ(Leds(), (std::vector<int>{0}));
  session.Advance(119999);
  EXPECT_TRUE(State().reader.g_Reader->Active());
  session.Advance(1);
  EXPECT_FALSE(State().reader.g_Reader->Active());
  EXPECT_EQ(Leds(), (std::vector<int>{0, 0}));

  // A read whose notice stays open for 200 s: the port stays open and the last LED
  // command still reaches the coupler.
  PutUserArea(Packed(State().tags.InspectionImage));
  corvane::records::TTagRecord r;
  r.Header = 0x0B;
  // Only this second image stays on the tag: a record with header 0x0B and everything else zero,
  // read as an inspection tag.
  PutUserArea(Packed(r));
  // The notice stays open for 200 s, longer than the idle limit, yet the port is still open after
  // the scan. The idle count starts again from the scan's end: 119 s later the port is open, 1 s
  // more and it is closed.
  session.user().Wait(200000).OnDialog(IDD_INSPECTION_TAG_NOTICE, [](DialogDriver& d) { d.Click(IDOK); });
  EXPECT_EQ(Scan(ScanPurpose::kRead), IDCANCEL);
  EXPECT_TRUE(State().reader.g_Reader->Active());
  EXPECT_EQ(Leds(), (std::vector<int>{4, 4}));
  session.Advance(119000);
  EXPECT_TRUE(State().reader.g_Reader->Active());
  session.Advance(1000);
  EXPECT_FALSE(State().reader.g_Reader->Active());
}

TEST_F(Road, APortLeftOpenByAnOpeningThatFailedIsClosedAfter120IdleSeconds) {
  // The coupler does not answer the RF-on of the first opening: the port stays open.
  sim->firmware().InjectFault({corvane::sim::FaultKind::kSilence}, 1);
  EXPECT_NE(EnsureReaderOpen(), 0);
  ASSERT_TRUE(State().reader.g_Reader->Active());
  EXPECT_EQ(EnsureReaderOpen(), 0);  // already open
  session.Advance(119999);
  EXPECT_TRUE(State().reader.g_Reader->Active());
  session.Advance(1);
  EXPECT_FALSE(State().reader.g_Reader->Active());
  // The idle close also tells the simulator that the port was closed.
  EXPECT_FALSE(sim->open());
  // The next opening works as any other.
  EXPECT_EQ(EnsureReaderOpen(), 0);
  session.Advance(120000);
  EXPECT_FALSE(State().reader.g_Reader->Active());
}

// --- reading -------------------------------------------------------------------------------

corvane::records::TTagRecord SampleRecord(std::uint8_t header) {
  // Every field gets its own text and the checklist cycles through 0, 1, 2, so each copy to the
  // form can be told apart. The owner M 7 is the fixture's own handheld.
  corvane::records::TTagRecord r;
  r.Header = header;
  r.OwnerReaderType = 'M';
  r.OwnerReaderID = 7;
  r.StateNumber.SetText("12345");
  r.DatedTagNumber.SetText("D-0042");
  r.DeviceNameCRC = CalculateNameCRC("TILT-A-WHIRL");
  r.DeviceMfrCRC = CalculateNameCRC("SELLNER");
  r.OwnerCRC = CalculateNameCRC("MIDWAY");
  r.Capacity.SetText("24 PERS");
  r.Speed.SetText("8 RPM");
  r.DateInspected.SetText("06/01/2026");
  r.ComplianceDate.SetText("N/A");
  r.ClearanceDate.SetText("07/01/2026");
  for (int i = 0; i < 25; ++i) r.Checklist[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 3);
  r.Comments.SetText("BELT WORN");
  r.InspectorBadge.SetText("b77");
  return r;
}

TEST_F(Road, AnInspectionRecordFillsTheForm) {
  // Both headers are read as inspection records, and the image keeps the header exactly as read.
  for (std::uint8_t header : {std::uint8_t{0x0B}, std::uint8_t{0x09}}) {
    SCOPED_TRACE(header);
    corvane::records::TTagRecord r = SampleRecord(header);
    PutUserArea(Packed(r));
    // Stale second-tag text and comment image must be emptied by an inspection read, while the
    // hand-delivered field is kept.
    form.texts[kSecondTagCommentsField] = L"OLD";
    form.texts[kHandDeliveredToField] = L"KEEPS";
    State().tags.CommentImage.CommentText.SetText("OLD");
    session.user().OnDialog(IDD_INSPECTION_TAG_NOTICE, [](DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(Scan(ScanPurpose::kRead), IDCANCEL);
    EXPECT_EQ(State().tags.CurrentTagKind, RecordKind::kInspection);
    EXPECT_EQ(State().tags.CurrentInspectionTagID, static_cast<LONG>(kTagA));
    EXPECT_EQ(State().tags.CurrentCommentTagID, 0);
    EXPECT_EQ(State().tags.InspectionImage, r);  // the header as read, kind 1 too
    EXPECT_EQ(State().tags.CommentImage, corvane::records::TCommentTagRecord{});
    EXPECT_EQ(form.texts[kTagIdField], L"287454020");
    EXPECT_EQ(form.texts[kStateNumberField], L"12345");
    EXPECT_EQ(form.texts[kDatedTagNumberField], L"D-0042");
    EXPECT_EQ(form.Chosen(kDeviceNameList), L"TILT-A-WHIRL");
    EXPECT_EQ(form.Chosen(kDeviceMfrList), L"SELLNER");
    EXPECT_EQ(form.Chosen(kOwnerList), L"MIDWAY");
    EXPECT_EQ(form.texts[kCapacityField], L"24 PERS");
    EXPECT_EQ(form.texts[kInspectorBadgeField], L"b77");
    EXPECT_EQ(form.texts[kClearanceDateField], L"07/01/2026");
    EXPECT_EQ(form.texts[kCommentsField], L"BELT WORN");
    EXPECT_EQ(form.texts[kSecondTagCommentsField], L"");
    EXPECT_EQ(form.texts[kHandDeliveredToField], L"KEEPS");
    // states[4] is item 5: 4 % 3 = 1. states[5] is item 6: 5 % 3 = 2.
    EXPECT_EQ(form.states[4], 1);
    EXPECT_EQ(form.states[5], 2);
    EXPECT_TRUE(form.scrolls.empty());
    EXPECT_EQ(Leds(), (std::vector<int>{4, 4}));
    EXPECT_FALSE(State().scan.Purpose);
  }
  // Each read plays these two sounds in this order; two reads give four.
  EXPECT_EQ(session.SoundNames(),
            (std::vector<std::wstring>{L"\\WINDOWS\\GoodRead.wav", L"\\WINDOWS\\ButtonPress.wav",
                                       L"\\WINDOWS\\GoodRead.wav", L"\\WINDOWS\\ButtonPress.wav"}));
}

TEST_F(Road, AnOlderLayoutIsConvertedIntoAClearedForm) {
  // The legacy record is converted: the form is cleared once, the header becomes 0x0B, and the
  // owner is kept.
  corvane::records::TLegacyTagRecord old;
  old.OwnerReaderType = 'I';
  old.OwnerReaderID = 9999;
  old.StateNumber.SetText("777");
  old.DeviceNameCRC = CalculateNameCRC("BIG WHEEL");
  old.DeviceMfrCRC = 0x1234;  // no longer in the list
  old.Comments.SetText("OLD STYLE");
  old.ChecklistArea[0] = 1;
  old.ChecklistArea[1] = 7;  // not a state
  auto image = old.Pack();
  PutUserArea(Bytes(image.begin(), image.end()));
  // What the previous tag left: a choice, a state, a comment record.
  form.lists[kDeviceMfrList].chosen = 1;
  form.states[1] = 2;
  State().tags.CommentImage.CommentText.SetText("PREVIOUS TAG");
  State().tags.CurrentCommentTagID = 99;
  session.user().OnDialog(IDD_INSPECTION_TAG_NOTICE, [](DialogDriver& d) { d.Click(IDOK); });
  EXPECT_EQ(Scan(ScanPurpose::kRead), IDCANCEL);
  EXPECT_EQ(form.clears, 1);
  EXPECT_EQ(State().tags.InspectionImage.Header, 0x0B);
  EXPECT_EQ(State().tags.InspectionImage.OwnerReaderType, 'I');
  EXPECT_EQ(State().tags.InspectionImage.OwnerReaderID, 9999);
  EXPECT_EQ(form.texts[kStateNumberField], L"777");
  EXPECT_EQ(form.texts[kCommentsField], L"OLD STYLE");
  EXPECT_EQ(form.texts[kSecondTagCommentsField], L"");
  EXPECT_EQ(State().tags.CommentImage, corvane::records::TCommentTagRecord{});
  EXPECT_EQ(State().tags.CurrentCommentTagID, 0);
  EXPECT_EQ(form.Chosen(kDeviceNameList), L"BIG WHEEL");
  EXPECT_EQ(form.Chosen(kDeviceMfrList), L"<none>");  // no entry: nothing chosen
  EXPECT_EQ(form.states[0], 1);
  EXPECT_EQ(form.states[1], 0);  // 7 is no state: the entry stays as the clear left it

  // A write keeps the id read from the tag for the list with nothing chosen.
  form.texts[kHandDeliveredToField] = L"J SMITH";
  // The manufacturer CRC 0x1234 read from the tag is written back low byte first at bytes 17 and
  // 18. Field 3 of the line is empty because no list entry carries that CRC.
  EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
  EXPECT_EQ(UserArea()[17], 0x34);
  EXPECT_EQ(UserArea()[18], 0x12);
  EXPECT_EQ(corvane::records::RecordField(State().queue.RecordLine, 3), "");
}

TEST_F(Road, ACommentTagIsTiedToTheInspectionTagReadBefore) {
  struct Case {
    const char* label;
    LONG held_inspection;
  };
  // The tag's own LinkedTagID is replaced by the inspection id held when the comment tag is read,
  // either kTagA or 0. The form's Tag ID shows that held id.
  for (Case c : {Case{"after tag A", static_cast<LONG>(kTagA)}, Case{"before any inspection tag", 0}}) {
    SCOPED_TRACE(c.label);
    // kTagB answers, so it becomes CurrentCommentTagID.
    sim->tag().SetIds(1, kTagB);
    corvane::records::TCommentTagRecord comment;
    comment.Header = 0x0A;
    comment.LinkedTagID = 0x55555555;
    comment.CommentText.SetText("SECOND TAG TEXT");
    auto image = comment.Pack();
    PutUserArea(Bytes(image.begin(), image.end()));
    State().tags.CurrentInspectionTagID = c.held_inspection;
    State().tags.InspectionImage = SampleRecord(0x0B);
    form.scrolls.clear();
    session.user().OnDialog(IDD_COMMENT_TAG_NOTICE, [](DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(Scan(ScanPurpose::kRead), IDCANCEL);
    EXPECT_EQ(State().tags.CurrentTagKind, RecordKind::kComment);
    EXPECT_EQ(State().tags.CurrentCommentTagID, static_cast<LONG>(kTagB));
    EXPECT_EQ(State().tags.CommentImage.LinkedTagID, static_cast<std::uint32_t>(c.held_inspection));
    EXPECT_EQ(form.texts[kTagIdField], std::to_wstring(c.held_inspection));
    EXPECT_EQ(form.texts[kSecondTagCommentsField], L"SECOND TAG TEXT");
    // The inspection fields show the held InspectionImage. The form is scrolled to the bottom once
    // and not cleared.
    EXPECT_EQ(form.texts[kStateNumberField], L"12345");
    EXPECT_EQ(form.scrolls, (std::vector<int>{kScrollBottom}));
    EXPECT_EQ(form.clears, 0);
  }
}

TEST_F(Road, AnUnformattedTagBecomesWhatTheInspectorChooses) {
  struct Case {
    const char* label;
    std::uint32_t access_rights;
    int choice;
  };
  // clang-format off
  for (Case c : {Case{"inspection tag", 0, IDC_TAG_KIND_INSPECTION}, Case{"comment tag", 0, IDC_TAG_KIND_COMMENT},
                 Case{"access rights set", 0x000000FF, IDC_TAG_KIND_INSPECTION}}) {
    // clang-format on
    SCOPED_TRACE(c.label);
    // With zero access rights the user area is all zeros. With rights set, the bytes are 0x77, and
    // the kind dialog still appears.
    PutUserArea(Bytes(224, c.access_rights ? 0x77 : 0x00));
    sim->tag().SetAccessRights(c.access_rights);
    State().tags.CurrentInspectionTagID = 4242;
    State().tags.CurrentTagKind = RecordKind::kInspection;
    State().tags.InspectionImage = SampleRecord(0x0B);
    form.clears = 0;
    bool inspection = c.choice == IDC_TAG_KIND_INSPECTION;
    session.user()
        .OnDialog(IDD_TAG_KIND,
                  [c](DialogDriver& d) {
                    // The inspector picks the kind in the kind dialog. Either way, the tag ends
                    // with zero access rights and a zeroed user area.
                    d.Click(c.choice);
                    d.Click(IDOK);
                  })
        .OnDialog(inspection ? IDD_INSPECTION_TAG_NOTICE : IDD_COMMENT_TAG_NOTICE,
                  [](DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(Scan(ScanPurpose::kRead), IDCANCEL);
    EXPECT_EQ(sim->tag().AccessRights(), 0u);
    EXPECT_EQ(UserArea(), Bytes(224, 0));
    if (inspection) {
      corvane::records::TTagRecord fresh;
      fresh.Header = 0x0B;
      EXPECT_EQ(State().tags.InspectionImage, fresh);
      // An inspection choice gives a fresh record with only header 0x0B set, makes the answering
      // tag current, and clears the form once.
      EXPECT_EQ(State().tags.CurrentInspectionTagID, static_cast<LONG>(kTagA));
      EXPECT_EQ(State().tags.CurrentTagKind, RecordKind::kInspection);
      EXPECT_EQ(form.clears, 1);
    } else {
      EXPECT_EQ(State().tags.CommentImage.Header, 0x0A);
      // A comment choice links the new comment record to the held inspection id 4242. The
      // answering tag becomes the comment tag, and the inspection image and form are left alone.
      EXPECT_EQ(State().tags.CommentImage.LinkedTagID, 4242u);
      EXPECT_EQ(State().tags.CurrentCommentTagID, static_cast<LONG>(kTagA));
      EXPECT_EQ(State().tags.InspectionImage, SampleRecord(0x0B));
      EXPECT_EQ(form.clears, 0);
    }
  }
}

TEST_F(Road, AFailedRecordReadIsReportedAndChangesNothing) {
  sim->firmware().SetHandler(
      0x01, [](corvane::sim::CouplerFirmware& fw, const corvane::sim::CouplerRequest& r) {
        // Only the reads whose first byte is 0 or 1 are served; every other read gets 0x82. The id
        // read therefore succeeds and the record read fails.
        if (r.data[0] != 0x00 && r.data[0] != 0x01)
          return std::optional<corvane::sim::CouplerReply>(corvane::sim::CouplerReply{0x82, {}});
        const std::uint8_t* p = fw.tag().Page(0, r.data[0]);
        return std::optional<corvane::sim::CouplerReply>(corvane::sim::CouplerReply{0, Bytes(p, p + 8)});
      });
  State().tags.InspectionImage = SampleRecord(0x0B);
  State().tags.CurrentInspectionTagID = 5;
  session.user().AnswerMessageBox(L"Read Tag Struct Error!\r\n\r\nError Number: 193*", L"Error", IDOK);
  EXPECT_EQ(Scan(ScanPurpose::kRead), IDCANCEL);
  // The failed record read leaves the held image and tag id unchanged. It plays the error sound
  // and ends with LED 2.
  EXPECT_EQ(State().tags.InspectionImage, SampleRecord(0x0B));
  EXPECT_EQ(State().tags.CurrentInspectionTagID, 5);
  EXPECT_EQ(session.SoundNames(), (std::vector<std::wstring>{L"\\WINDOWS\\Error.wav"}));
  EXPECT_EQ(Leds(), (std::vector<int>{4, 2}));
}

// --- writing -------------------------------------------------------------------------------

TEST_F(Road, TheOwnerRuleAndTheStamp) {
  struct Case {
    std::uint8_t owner_type;
    std::uint16_t owner_id;
    const char* reader_type;
    LONG reader_id;
    bool allowed;
  };
  // Cases in order: M 7 on I 7 is refused; M 7 on M 8 is refused; M 7 on M 7 is allowed; I 9999 on
  // M 8 is allowed; owner 0 0 on I 3 is allowed; I 7 on M 7 is refused; M 7 on M 65543 is allowed.
  // In that last case 65543 truncated to 16 bits is 7.
  for (Case c : {Case{'M', 7, "I", 7, false}, Case{'M', 7, "M", 8, false}, Case{'M', 7, "M", 7, true},
                 Case{'I', 9999, "M", 8, true}, Case{0, 0, "I", 3, true}, Case{'I', 7, "M", 7, false},
                 Case{'M', 7, "M", 65543, true}}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.owner_type)) + std::to_string(c.owner_id) + " on " +
                 c.reader_type + std::to_string(c.reader_id));
    HoldInspection();
    State().tags.InspectionImage.OwnerReaderType = c.owner_type;
    State().tags.InspectionImage.OwnerReaderID = c.owner_id;
    PutUserArea(Bytes(224, 0xEE));
    std::strcpy(State().reader.ReaderType, c.reader_type);
    State().reader.ReaderID = c.reader_id;
    if (!c.allowed)
      session.user().AnswerMessageBox(L"This Reader Does Not Have The Proper Access To Write To This Tag!",
                                      L"Tag Write Error...", IDOK);
    EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
    if (c.allowed) {
      // An allowed write stamps the reader type at byte 1 and the id's low 16 bits at bytes 2–3,
      // low byte first.
      EXPECT_EQ(UserArea()[1], static_cast<std::uint8_t>(c.reader_type[0]));
      EXPECT_EQ(UserArea()[2] | UserArea()[3] << 8, static_cast<std::uint16_t>(c.reader_id));
      EXPECT_EQ(Leds(), (std::vector<int>{4, 4}));
    } else {
      EXPECT_EQ(UserArea(), Bytes(224, 0xEE));
      EXPECT_EQ(Leds(), (std::vector<int>{4, 2}));
      EXPECT_TRUE(State().queue.RecordLine.empty());
    }
  }
  // 65543 stamped 7: the next write of handheld M 7 is its owner's.
  EXPECT_EQ(State().tags.InspectionImage.OwnerReaderID, 7);
}

TEST_F(Road, HandDeliveredToNeedsMoreThanThreeCharacters) {
  // "ABC" is refused with a box and "ABCD" is written. The queue check is cumulative, so it is
  // empty only after the refused first case.
  for (auto [name, written] : {std::pair{L"ABC", false}, std::pair{L"ABCD", true}}) {
    HoldInspection();
    PutUserArea(Bytes(224, 0xEE));
    form.texts[kHandDeliveredToField] = name;
    form.texts[kDateInspectedField] = L"01/01/2000";
    if (!written)
      session.user().AnswerMessageBox(L"A Name MUST Be Entered In The Field\r\n\r\nHand Delivered To:",
                                      L"Error", IDOK);
    EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
    // The write puts the virtual wall date into Date Inspected before the name check, so the
    // refused write changes it too.
    EXPECT_EQ(form.texts[kDateInspectedField], L"12/15/2026");
    EXPECT_EQ(UserArea()[0] == 0x0B, written);
    EXPECT_EQ(corvane::queues::RecordLinePending(), written);
    session.Advance(200);
    EXPECT_EQ(Queue(corvane::queues::kUploadQueue).empty(), !written);
  }
}

TEST_F(Road, AFullInspectionWritesTheExactImageAndLine) {
  HoldInspection();
  State().tags.InspectionImage.ChecklistRest[3] = 0x99;  // left as read
  State().tags.InspectionImage.Reserved = 0x42;
  form.lists[kDeviceNameList].chosen = 2;
  // Item data 65535 puts 0xFF, 0xFF into the owner CRC bytes 19 and 20.
  form.lists[kOwnerList].items.push_back({65535, L"LAST"});
  form.lists[kOwnerList].chosen = 2;
  form.lists[kInspectionTypeList].chosen = 1;
  form.texts[kStateNumberField] = L"A1234";
  form.texts[kDatedTagNumberField] = L"987654";
  form.texts[kCapacityField] = L"12";
  form.texts[kSpeedField] = L"5 MPH";
  form.texts[kInspectorBadgeField] = L"b1";
  form.texts[kComplianceDateField] = L"O'NEVER";
  form.texts[kClearanceDateField] = L"N/A";
  // The euro sign has its Windows-1252 byte; a character without one arrives as "?".
  form.texts[kCommentsField] = L"IT'S OK\r\nNEXT LINE \u20ac\u03a9";
  form.texts[kHandDeliveredToField] = L"MR O'HARA";
  // The checklist states cycle 0, 2, 1 across the 25 items: (i × 2) % 3.
  for (int i = 0; i < 25; ++i) form.states[static_cast<std::size_t>(i)] = (i * 2) % 3;
  EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);

  Bytes expected(224, 0);
  auto put = [&](int at, const std::string& s) { std::copy(s.begin(), s.end(), expected.begin() + at); };
  expected[0] = 0x0B;
  expected[1] = 'M';
  expected[2] = 7;
  put(4, "A1234");
  put(9, "987654");
  // The device name is the third item; the manufacturer stays at item 0.
  std::uint16_t name = CalculateNameCRC("O'LEARY COASTER"), mfr = CalculateNameCRC("CHANCE");
  expected[15] = name & 0xFF;
  expected[16] = name >> 8;
  expected[17] = mfr & 0xFF;
  expected[18] = mfr >> 8;
  expected[19] = expected[20] = 0xFF;
  put(21, "12");
  put(29, "5 MPH");
  put(37, "12/15/2026");
  // Text keeps its apostrophe in this field. In the comments below, an apostrophe becomes a
  // backtick and the line break a space.
  put(47, "O'NEVER");
  for (int i = 0; i < 25; ++i)
    expected[57 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 2) % 3);
  // Byte 85 (ChecklistRest[3]) and byte 218 (Reserved) keep the values held from the read.
  expected[85] = 0x99;
  put(92, "IT`S OK NEXT LINE \x80?");
  put(208, "N/A");
  expected[218] = 0x42;
  put(219, "b1");
  EXPECT_EQ(UserArea(), expected);
  EXPECT_EQ(State().tags.InspectionImage.InspectionTypeId, 2);

  // The line carries names and texts rather than CRCs: the tag id in decimal, the type's text,
  // then the 25 states, the comments and the hand-delivered name. Apostrophes become backticks in
  // the names, but the compliance date keeps its apostrophe.
  std::string line =
      "<TAG>|287454020|O`LEARY COASTER|CHANCE|LAST|12|5 MPH|A1234|987654|b1|RE-INSPECTION|12/15/2026|O'NEVER|N/A|";
  for (int i = 0; i < 25; ++i) line += std::to_string((i * 2) % 3) + "|";
  line += "IT`S OK NEXT LINE \x80?|MR O`HARA\r\n";
  EXPECT_EQ(State().queue.RecordLine, line);
  // A successful inspection write scrolls the form to the top once.
  EXPECT_EQ(form.scrolls, (std::vector<int>{kScrollTop}));
  EXPECT_EQ(session.SoundNames(), (std::vector<std::wstring>{L"\\WINDOWS\\GoodWrite.wav"}));
  EXPECT_FALSE(State().scan.Purpose);

  // 100 ms later the line is in both queues (no card: no copies, no message).
  session.Advance(99);
  EXPECT_EQ(Queue(corvane::queues::kUploadQueue), "");
  session.Advance(1);
  EXPECT_EQ(Queue(corvane::queues::kUploadQueue), line);
  EXPECT_EQ(Queue(corvane::queues::kPrintQueue), line);
  // With no card folder, no card queue file is made and no message box appears.
  EXPECT_FALSE(corvane::base::FileExists(corvane::base::MapDevicePath(corvane::queues::kCardUploadQueue)));
  EXPECT_TRUE(session.message_boxes().empty());
}

TEST_F(Road, ACommentWriteMasksByte217AndQueuesItsLine) {
  sim->tag().SetIds(1, kTagB);
  HoldInspection();
  State().tags.CurrentTagKind = RecordKind::kComment;
  State().tags.CurrentCommentTagID = static_cast<LONG>(kTagB);
  State().tags.CommentImage = {};
  State().tags.CommentImage.Header = 0x0A;
  State().tags.CommentImage.Reserved = 0x01;
  State().tags.CommentImage.LinkedTagID = 0xFFFFFFFE;
  // 218 characters fill bytes 6 to 223 of the tag. The first character is an apostrophe, which
  // must come out as a backtick.
  std::wstring text(218, L'x');
  text[0] = L'\'';
  form.texts[kSecondTagCommentsField] = text;
  // The card folder exists, so the line is also appended to the two card queues.
  corvane::base::MakeDirs(corvane::base::MapDevicePath("\\Storage Card"));
  EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
  Bytes tag = UserArea();
  EXPECT_EQ(tag[0], 0x0A);
  EXPECT_EQ(tag[1], 0x01);
  // The linked id is stored low byte first, while the line shows it as the signed number -2.
  EXPECT_EQ((Bytes{tag[2], tag[3], tag[4], tag[5]}), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(tag[6], '`');
  // Byte 217 holds 'x' & 0x3F. Byte 223 and the line keep the full character.
  EXPECT_EQ(tag[217], 'x' & 0x3F);
  EXPECT_EQ(tag[223], 'x');
  std::string line = "<COMMENTTAG>|-2|`" + std::string(217, 'x') + "\r\n";
  EXPECT_EQ(State().queue.RecordLine, line);
  session.Advance(100);
  for (const char* q : {corvane::queues::kUploadQueue, corvane::queues::kPrintQueue,
                        corvane::queues::kCardUploadQueue, corvane::queues::kCardPrintQueue})
    EXPECT_EQ(Queue(q), line) << q;
}

TEST_F(Road, TheInspectionTagWhileTheFormHoldsItsCommentRecordIsNotWritten) {
  HoldInspection();
  State().tags.CurrentTagKind = RecordKind::kComment;
  State().tags.CurrentCommentTagID = static_cast<LONG>(kTagB);
  // The form holds a comment record while kTagA, the held inspection tag, answers. The write stops
  // with the box: the tag is untouched, no line is built or pending, and the scan ends with LED 2.
  PutUserArea(Bytes(224, 0xEE));
  session.user().AnswerMessageBox(kCommentRecordInFormText, L"Attention...", IDOK);
  EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
  EXPECT_EQ(UserArea(), Bytes(224, 0xEE));
  EXPECT_TRUE(State().queue.RecordLine.empty());
  EXPECT_FALSE(corvane::queues::RecordLinePending());
  EXPECT_EQ(Leds(), (std::vector<int>{4, 2}));
}

TEST_F(Road, AFailedTagWriteQueuesNothing) {
  HoldInspection();
  // Every 0x03 request fails, so the tag write fails. No line becomes pending, and 200 ms later
  // the upload queue is still empty.
  sim->firmware().SetHandler(0x03, [](corvane::sim::CouplerFirmware&, const corvane::sim::CouplerRequest&) {
    return std::optional<corvane::sim::CouplerReply>(corvane::sim::CouplerReply{0x82, {}});
  });
  session.user().AnswerMessageBox(L"Write Failed!\r\n\r\nError Number: 193*", L"Error", IDOK);
  EXPECT_EQ(Scan(ScanPurpose::kWrite), IDCANCEL);
  EXPECT_FALSE(corvane::queues::RecordLinePending());
  session.Advance(200);
  EXPECT_EQ(Queue(corvane::queues::kUploadQueue), "");
}

TEST_F(Road, AQueueThatCannotTakeTheLineIsReported) {
  struct Case {
    corvane::base::FileStep step;
    const char* file;
  };
  for (Case c : {Case{corvane::base::FileStep::kOpen, "TagDatabase.csv"},
                 Case{corvane::base::FileStep::kWrite, "TagReport.csv"},
                 Case{corvane::base::FileStep::kOpen, "Storage Card"}}) {
    SCOPED_TRACE(c.file);
    corvane::base::MakeDirs(corvane::base::MapDevicePath("\\Storage Card"));
    // The hook returns 28 for the chosen step on any path that contains the file name, and 0 for
    // every other step.
    corvane::base::SetFileFaultHook([c](corvane::base::FileStep step, const std::string& path) {
      return step == c.step && path.find(c.file) != std::string::npos ? 28 : 0;
    });
    State().queue.RecordLine = "<COMMENTTAG>|1|X\r\n";
    corvane::queues::ScheduleRecordAppend(State().objects.g_hwndForm);
    // A failure on one of the two named queue files is reported with a box naming the file and the
    // error sound. A failure on the card path is silent, so three cases give two error sounds.
    bool card = std::string(c.file) == "Storage Card";
    if (!card)
      session.user().AnswerMessageBox(L"Could Not Open The File " + corvane::text::ToWide(c.file) + L"!",
                                      L"Error", IDOK);
    session.Advance(100);
    EXPECT_TRUE(session.user().Done());
    // In every case the pending line is dropped.
    EXPECT_FALSE(corvane::queues::RecordLinePending());
  }
  EXPECT_EQ(session.SoundNames(),
            (std::vector<std::wstring>{L"\\WINDOWS\\Error.wav", L"\\WINDOWS\\Error.wav"}));
}

TEST_F(Road, AQuitMessage50MsAfterAWriteStillLeavesTheLineInBothQueues) {
  // The program itself, with its own windows and its own reader on the same coupler.
  State().reader.g_Reader.reset();
  corvane::printing::RegisterPrintingClasses();
  HKEY key;
  DWORD disposition, id = 7;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, &disposition),
            ERROR_SUCCESS);
  // The size 2 counts the terminating zero of "M".
  RegSetValueEx(key, L"ReaderType", 0, REG_SZ, reinterpret_cast<const BYTE*>("M"), 2);
  RegSetValueEx(key, L"ReaderID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), 4);
  RegCloseKey(key);
  // Each list file gets one entry, "ONE", with CRC 1.
  for (const char* list : {"DeviceNames", "DeviceManufacturers", "DeviceOwners", "InspectionTypes"})
    corvane::base::WriteFileAtomic(corvane::base::MapDevicePath(std::string("\\Corvane\\") + list + ".csv"),
                                   corvane::records::ListFileLine(1, "ONE"));
  session.user()
      .Do(
          [this]() {
            // The program's start has put the record back: the fake form is set again.
            SetFormFields(&form);
            HoldInspection();
            Scan(ScanPurpose::kWrite);
          },
          "write the tag")
      .Wait(50)
      .Do([]() { PostQuitMessage(0); }, "quit");
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, nullptr, SW_SHOW), 0);
  EXPECT_EQ(UserArea()[0], 0x0B);
  ASSERT_FALSE(Queue(corvane::queues::kUploadQueue).empty());
  EXPECT_EQ(Queue(corvane::queues::kUploadQueue), State().queue.RecordLine);
  EXPECT_EQ(Queue(corvane::queues::kPrintQueue), State().queue.RecordLine);
  // Leftovers of the program's run are freed so later tests start clean.
  corvane::testing::FreeRunLeftovers();
}

// Every file step of a Write Tag failed in turn (a write also half-way): each queue file,
// the card's copies too, holds its old lines or the old lines and the new one, never part
// of a line, and nothing is left beside them.
TEST_F(Road, AFailedFileStepOfAWriteLeavesEveryQueueOldOrNew) {
  using corvane::testing::AnswerEveryBox;
  using corvane::testing::FailNthFileStep;
  corvane::base::MakeDirs(corvane::base::MapDevicePath("\\Storage Card"));
  std::vector<std::string> queues;
  for (const char* q : {corvane::queues::kUploadQueue, corvane::queues::kPrintQueue,
                        corvane::queues::kCardUploadQueue, corvane::queues::kCardPrintQueue}) {
    queues.push_back(corvane::base::MapDevicePath(q));
    // Each queue starts with one earlier line, so a torn append would show against it.
    ASSERT_TRUE(corvane::base::WriteFileAtomic(queues.back(), "<COMMENTTAG>|1|EARLIER LINE\r\n"));
  }
  const corvane::testing::FileContents before = corvane::testing::ReadFiles(queues);
  auto write = [&] {
    HoldInspection();
    Scan(ScanPurpose::kWrite);
    session.Advance(100);
  };
  int steps = 0;
  corvane::testing::FileContents after;
  {
    AnswerEveryBox boxes(session);
    // With 0, no step fails; the run counts the file steps a full write takes and records the
    // resulting files as the new state.
    FailNthFileStep count(0);
    write();
    boxes.End();
    steps = count.steps();
    after = corvane::testing::ReadFiles(queues);
    EXPECT_TRUE(boxes.answered().empty());
  }
  ASSERT_GE(steps, 4 * 5);  // four appends, each at least open, write, rest, sync, close
  // Every queue file changed in the clean run, so "old" and "new" differ for each.
  for (const auto& [path, contents] : after) ASSERT_NE(contents, before.at(path)) << path;
  // The write is run again once per step, from the restored files, with step n failing. TornFiles
  // is expected to find every file equal to its before or after contents, and no temporary file
  // may be left in either folder.
  for (int n = 1; n <= steps; ++n) {
    corvane::testing::RestoreFiles(before);
    AnswerEveryBox boxes(session);
    FailNthFileStep fail(n);
    write();
    boxes.End();
    SCOPED_TRACE("step " + std::to_string(n) + ": " + fail.failed_step());
    EXPECT_TRUE(fail.failed());
    EXPECT_EQ(corvane::testing::TornFiles(before, after, corvane::testing::ReadFiles(queues)), "");
    for (const char* folder : {"\\Corvane", "\\Storage Card"})
      EXPECT_TRUE(corvane::testing::TemporaryFilesIn(corvane::base::MapDevicePath(folder)).empty()) << folder;
  }
}

TEST(PutTextAtColumn, CopiesCountBytesFromTheColumnZerosIncluded) {
  char row[12];
  std::memset(row, '.', sizeof row);
  // Four bytes are copied from column 3, the zero included.
  PutTextAtColumn(row, 3, 4, "ab\0d");
  EXPECT_EQ(std::string(row, 12), std::string("...ab\0d.....", 12));
  // With a negative column the text lands at the start of the row: "XY" fills bytes 0 and 1 and
  // byte 2 keeps its '.'.
  PutTextAtColumn(row, -5, 2, "XY");
  EXPECT_EQ(std::string(row, 3), "XY.");
}

}  // namespace

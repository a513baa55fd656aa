// One inspection record round the whole system in real time, through coupler-sim on
// pseudo-terminals that share one tag image file: written on the desktop (S001), read on the
// handheld's road (S011), changed and written there, read back on the desktop. Each desktop
// side runs in a child process of this test (the program is started once per process); the
// handheld side runs here. Fields a program leaves zero are not compared across: the desktop
// writes no owner reader, clearance date or inspector badge and shows none of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "desktop/tag_record.h"
#include "desktop/tests/station_fixture.h"
#include "handheld/queues/record_queues.h"
#include "handheld/scan/tests/real_time_road.h"
#include "handheld/tagio/tag_io.h"
#include "platform/base/files.h"
#include "platform/testmain/test_env.h"
#include "readers/coupler/tests/subprocess.h"

namespace corvane::desktop {
namespace {

using readers::testing::Child;
using readers::testing::Finish;
using readers::testing::ReadLine;
using readers::testing::Spawn;
using records::TTagRecord;

constexpr const char* kSideVar = "CORVANE_ROUND_TRIP_SIDE";
constexpr const char* kTagVar = "CORVANE_ROUND_TRIP_TAG";
constexpr const char* kOutVar = "CORVANE_ROUND_TRIP_OUT";

// The desktop's entries for the record it writes; the check boxes are the first item and
// the two whose order differs between the programs (bytes 68 and 69).
struct DesktopEntry {
  std::string state = "10001", dated = "DT0042", capacity = "24 ADULT", speed = "8 RPM";
  std::string inspected = "12/16/2026", compliance = "01/15/2027";
  std::string comments = "FIRST VISIT: GATE LATCH LOOSE";
  int device = 0, mfr = 1, owner = 1;  // BIG WHEEL, SELLNER, MIDWAY
  std::vector<std::size_t> checked = {57, 68, 69};
};

// One desktop run against coupler-sim --model S001 on the shared tag file: "write" writes
// the DesktopEntry, "read" reads the tag; both write what the window then shows to the out
// file, one "name=value" line each. Runs only as the child the round trip starts.
class DesktopSide : public testing::Station {};

TEST_F(DesktopSide, Run) {
  const char* side = std::getenv(kSideVar);
  if (!side) GTEST_SKIP() << "a side of the round trip, started by it";
  Child sim = Spawn({COUPLER_SIM_PROGRAM, "--model", "S001", "--pace", "--tag", std::getenv(kTagVar)});
  ASSERT_GT(sim.pid, 0);
  const std::string path = ReadLine(sim.out, 10000);
  ASSERT_FALSE(path.empty());
  base::SetSettingOverride("com1", path);
  Start();
  LoadLists();
  const std::string mode = side;
  vcl::TControl* button = w().ReadTagBtn;
  std::string done = "Read Successful";
  if (mode == "write") {
    const DesktopEntry e;
    w().DBStateNumber->SetText(e.state);
    w().DBDatedTagNumber->SetText(e.dated);
    w().DBCapacity->SetText(e.capacity);
    w().DBSpeed->SetText(e.speed);
    w().DBDateInspected->SetText(e.inspected);
    w().DBComplianceDate->SetText(e.compliance);
    w().DBComments->SetText(e.comments);
    w().DBDeviceName->SetItemIndex(e.device);
    w().DBDeviceMfr->SetItemIndex(e.mfr);
    w().DBOwner->SetItemIndex(e.owner);
    for (const ChecklistByte& c : kDesktopChecklist)
      (w().*c.box)->SetChecked(std::find(e.checked.begin(), e.checked.end(), c.offset) != e.checked.end());
    button = w().WriteTagBtn;
    done = "Write Successful";
  }
  vcl::testkit::Click(button);
  for (int tick = 0; tick < 20 && Status() != done; ++tick) s.Advance(250);
  ASSERT_EQ(Status(), done);
  EXPECT_TRUE(s.message_boxes().empty());
  std::ofstream out(std::getenv(kOutVar));
  out << "StateNumber=" << w().DBStateNumber->GetText() << "\n"
      << "DatedTagNumber=" << w().DBDatedTagNumber->GetText() << "\n"
      << "Capacity=" << w().DBCapacity->GetText() << "\n"
      << "Speed=" << w().DBSpeed->GetText() << "\n"
      << "DateInspected=" << w().DBDateInspected->GetText() << "\n"
      << "ComplianceDate=" << w().DBComplianceDate->GetText() << "\n"
      << "Comments=" << w().DBComments->GetText() << "\n"
      << "DeviceName=" << Chosen(w().DBDeviceName) << "\n"
      << "DeviceMfr=" << Chosen(w().DBDeviceMfr) << "\n"
      << "Owner=" << Chosen(w().DBOwner) << "\n";
  for (const ChecklistByte& c : kDesktopChecklist) out << c.offset << "=" << (w().*c.box)->Checked() << "\n";
  out.close();
  EXPECT_EQ(Finish(sim), 0);
}

// Runs one desktop side in a child process; its lines, or an empty map when it failed.
std::map<std::string, std::string> RunDesktop(const std::string& side, const std::string& tag_file) {
  const std::string out = corvane::testing::TestTempDir() + "/round-trip-" + side + ".txt";
  std::remove(out.c_str());
  ::setenv(kSideVar, side.c_str(), 1);
  ::setenv(kTagVar, tag_file.c_str(), 1);
  ::setenv(kOutVar, out.c_str(), 1);
  Child child = Spawn({"/proc/self/exe", "--gtest_filter=DesktopSide.Run"});
  ::unsetenv(kSideVar);
  std::string log;
  for (std::string line; child.pid > 0;) {
    pollfd p{child.out, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) break;
    char buffer[4096];
    const ssize_t got = read(child.out, buffer, sizeof buffer);
    if (got <= 0) break;
    log.append(buffer, static_cast<std::size_t>(got));
  }
  const int status = Finish(child);
  EXPECT_EQ(status, 0) << "the desktop's " << side << " side failed:\n" << log;
  std::map<std::string, std::string> shown;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);)
    if (auto eq = line.find('='); eq != std::string::npos) shown[line.substr(0, eq)] = line.substr(eq + 1);
  if (status != 0) shown.clear();
  return shown;
}

const std::vector<std::string> kDeviceNames = {"BIG WHEEL", "CAROUSEL", "TILT-A-WHIRL"};
const std::vector<std::string> kMfrs = {"CHANCE", "SELLNER"};
const std::vector<std::string> kOwners = {"FUN FAIR INC", "MIDWAY"};

std::string NameOf(const std::vector<std::string>& names, std::uint16_t id) {
  for (const std::string& n : names)
    if (records::CalculateNameCRC(n) == id) return n;
  return "(none)";
}

TTagRecord TagFileRecord(const std::string& tag_file) {
  std::string image;
  EXPECT_TRUE(base::ReadFile(tag_file, &image));
  EXPECT_EQ(image.size(), 256u);
  image.resize(256);
  return TTagRecord::Unpack(std::span(reinterpret_cast<const std::uint8_t*>(image.data()) + 32, 224));
}

TEST(DesktopHandheldRoundTrip, ARecordGoesFromTheDesktopToTheHandheldAndBack) {
  const std::string tag_file = corvane::testing::TestTempDir() + "/round-trip-tag.bin";
  std::string blank(256, '\0');
  const std::uint8_t ids[8] = {0, 0, 0, 7, 0, 0, 0x10, 0x92};  // 7 and 4242, big-endian
  std::copy(ids, ids + 8, blank.begin());
  ASSERT_TRUE(base::WriteFileAtomic(tag_file, blank));

  // 1. The desktop writes its record.
  const DesktopEntry e;
  std::map<std::string, std::string> shown = RunDesktop("write", tag_file);
  ASSERT_FALSE(shown.empty());
  const TTagRecord desk = TagFileRecord(tag_file);
  TTagRecord expected;
  expected.Header = records::kInspectionHeader;
  expected.OwnerReaderType = records::kOpenOwnerReaderType;
  expected.OwnerReaderID = records::kOpenOwnerReaderID;
  expected.StateNumber.SetText(e.state);
  expected.DatedTagNumber.SetText(e.dated);
  expected.DeviceNameCRC = records::CalculateNameCRC(kDeviceNames[e.device]);
  expected.DeviceMfrCRC = records::CalculateNameCRC(kMfrs[e.mfr]);
  expected.OwnerCRC = records::CalculateNameCRC(kOwners[e.owner]);
  expected.Capacity.SetText(e.capacity);
  expected.Speed.SetText(e.speed);
  expected.DateInspected.SetText(e.inspected);
  expected.ComplianceDate.SetText(e.compliance);
  for (std::size_t b : e.checked) expected.Checklist[b - 57] = 1;
  expected.Comments.SetText(e.comments);
  EXPECT_EQ(desk, expected) << "the tag holds the desktop's record, the rest zero";

  // 2. The handheld reads it, the inspector changes it, the handheld writes it.
  Child sim = Spawn({COUPLER_SIM_PROGRAM, "--model", "S011", "--pace", "--tag", tag_file});
  ASSERT_GT(sim.pid, 0);
  const std::string path = ReadLine(sim.out, 10000);
  ASSERT_FALSE(path.empty());
  base::SetSettingOverride("com8", path);
  TTagRecord hand;
  {
    road_testing::RealTimeRoad road({{"DeviceNames.csv", kDeviceNames},
                                     {"DeviceManufacturers.csv", kMfrs},
                                     {"DeviceOwners.csv", kOwners},
                                     {"InspectionTypes.csv", {"ANNUAL", "RE-INSPECTION"}}});
    tagio::FormFields& form = road.form();
    road.PressRead();
    EXPECT_TRUE(road.boxes.empty());
    // Every byte the desktop wrote reaches the handheld's record.
    EXPECT_EQ(handheld::State().tags.InspectionImage.PackStored(), desk.PackStored());
    EXPECT_EQ(form.Text(tagio::kTagIdField), L"4242");
    EXPECT_EQ(form.Text(tagio::kStateNumberField), L"10001");
    EXPECT_EQ(form.Text(tagio::kDatedTagNumberField), L"DT0042");
    EXPECT_EQ(form.Text(tagio::kCapacityField), L"24 ADULT");
    EXPECT_EQ(form.Text(tagio::kSpeedField), L"8 RPM");
    EXPECT_EQ(form.Text(tagio::kDateInspectedField), L"12/16/2026");
    EXPECT_EQ(form.Text(tagio::kComplianceDateField), L"01/15/2027");
    EXPECT_EQ(form.Text(tagio::kCommentsField), L"FIRST VISIT: GATE LATCH LOOSE");
    auto chosen = [&form](int list) { return form.ListItemText(list, form.ListSelection(list)); };
    EXPECT_EQ(chosen(tagio::kDeviceNameList), L"BIG WHEEL");
    EXPECT_EQ(chosen(tagio::kDeviceMfrList), L"SELLNER");
    EXPECT_EQ(chosen(tagio::kOwnerList), L"MIDWAY");
    for (int item = 1; item <= 25; ++item)
      EXPECT_EQ(form.ChecklistState(item), item == 1 || item == 12 || item == 13 ? 1 : 0) << "item " << item;

    form.SetText(tagio::kStateNumberField, L"20002");
    form.SetText(tagio::kDatedTagNumberField, L"DT0043");
    form.SetText(tagio::kCapacityField, L"30 ADULT");
    form.SetText(tagio::kSpeedField, L"9 RPM");
    form.SetText(tagio::kDateInspectedField, L"12/17/2026");
    form.SetText(tagio::kComplianceDateField, L"02/15/2027");
    form.SetText(tagio::kClearanceDateField, L"12/18/2026");
    form.SetText(tagio::kInspectorBadgeField, L"B0077");
    form.SetListSelection(tagio::kDeviceNameList, 2);
    form.SetListSelection(tagio::kDeviceMfrList, 0);
    form.SetListSelection(tagio::kOwnerList, 0);
    form.SetText(tagio::kCommentsField, L"BRAKES OK\r\nBELT WORN");
    form.SetText(tagio::kHandDeliveredToField, L"MR SMITH");
    form.SetChecklistState(1, 0);
    form.SetChecklistState(2, 1);
    form.SetChecklistState(13, 2);  // a star: the desktop shows any non-zero byte checked
    form.SetChecklistState(25, 1);
    road.PressWrite();
    for (const std::wstring& box : road.boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
    ASSERT_TRUE(road.RunUntil([] { return !queues::RecordLinePending(); }, 5000));
    hand = handheld::State().tags.InspectionImage;
  }
  base::ClearSettingOverrides();
  EXPECT_EQ(Finish(sim), 0);
  ASSERT_EQ(TagFileRecord(tag_file).PackStored(), hand.PackStored())
      << "coupler-sim kept the handheld's write";
  // The handheld fills what the desktop leaves zero.
  EXPECT_EQ(hand.OwnerReaderType, 'M');
  EXPECT_EQ(hand.OwnerReaderID, 7);
  EXPECT_EQ(hand.ClearanceDate.Text(), "12/18/2026");
  EXPECT_EQ(hand.InspectorBadge.Text(), "B0077");

  // The inspector's changes are in it (the handheld keeps its own inspection date).
  EXPECT_EQ(hand.StateNumber.Text(), "20002");
  EXPECT_EQ(hand.Capacity.Text(), "30 ADULT");
  EXPECT_EQ(hand.ComplianceDate.Text(), "02/15/2027");
  EXPECT_EQ(NameOf(kDeviceNames, hand.DeviceNameCRC), "TILT-A-WHIRL");
  EXPECT_EQ(hand.Comments.Text(), "BRAKES OK BELT WORN");
  EXPECT_EQ(hand.Checklist[69 - 57], 2);

  // 3. The desktop reads the handheld's record back and shows every field it knows.
  shown = RunDesktop("read", tag_file);
  ASSERT_FALSE(shown.empty());
  std::map<std::string, std::string> want = {
      {"StateNumber", hand.StateNumber.Text()},
      {"DatedTagNumber", hand.DatedTagNumber.Text()},
      {"Capacity", hand.Capacity.Text()},
      {"Speed", hand.Speed.Text()},
      {"DateInspected", hand.DateInspected.Text()},
      {"ComplianceDate", hand.ComplianceDate.Text()},
      {"Comments", hand.Comments.Text()},
      {"DeviceName", NameOf(kDeviceNames, hand.DeviceNameCRC)},
      {"DeviceMfr", NameOf(kMfrs, hand.DeviceMfrCRC)},
      {"Owner", NameOf(kOwners, hand.OwnerCRC)},
  };
  for (const ChecklistByte& c : kDesktopChecklist)
    want[std::to_string(c.offset)] = hand.Checklist[c.offset - 57] ? "1" : "0";
  EXPECT_EQ(shown, want);
  // Items 2, 12, 13 (a star) and 25 checked; item 1 cleared.
  EXPECT_EQ(want["57"] + want["58"] + want["68"] + want["69"] + want["81"], "01111");
}

}  // namespace
}  // namespace corvane::desktop

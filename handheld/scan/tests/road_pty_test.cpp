// The whole road on a pseudo-terminal in real time: coupler-sim serves "COM8:" with a tag
// image; the form's Read Tag button reads it, the inspector changes fields, Write Tag writes
// them, and a second read finds the same record; the line is in both queues.
#include <gtest/gtest.h>

#include <cstdlib>

#include "handheld/program/program.h"
#include "handheld/queues/record_queues.h"
#include "handheld/scan/tests/real_time_road.h"
#include "handheld/tagio/tag_io.h"
#include "platform/testmain/test_env.h"
#include "readers/coupler/tests/subprocess.h"

using corvane::handheld::State;

using corvane::readers::testing::Child;
using corvane::readers::testing::Finish;
using corvane::readers::testing::ReadLine;
using corvane::readers::testing::Spawn;
using namespace corvane::tagio;

namespace {

// The road runs on the wall clock against a child process, so each Press returns only after the
// modal scan has ended. RunUntil is used for the one step that finishes later, the queue append.
TEST(RoadPty, ReadChangeWriteAndReadBackThroughCouplerSim) {
  const std::string tag_file = corvane::testing::TestTempDir() + "/road-tag.bin";
  corvane::records::TTagRecord start;
  start.Header = 0x0B;
  start.OwnerReaderType = 'I';
  start.OwnerReaderID = 9999;
  start.StateNumber.SetText("10001");
  start.DeviceNameCRC = corvane::records::CalculateNameCRC("BIG WHEEL");
  start.DeviceMfrCRC = corvane::records::CalculateNameCRC("SELLNER");
  start.OwnerCRC = corvane::records::CalculateNameCRC("MIDWAY");
  start.Checklist[0] = 1;
  start.Comments.SetText("FIRST VISIT");
  // The image starts with two 4-byte ids and holds the stored record from byte 32 on. The bytes in
  // between and after the record stay zero.
  std::string image(256, '\0');
  const std::uint8_t ids[8] = {0, 0, 0, 7, 0, 0, 0x10, 0x92};  // 7 and 4242, big-endian
  std::copy(ids, ids + 8, image.begin());
  auto stored = start.PackStored();
  std::copy(stored.begin(), stored.end(), image.begin() + 32);
  ASSERT_TRUE(corvane::base::WriteFileAtomic(tag_file, image));

  // The simulator loads the tag from tag_file and, as the end of the test checks, saves the
  // written tag back into it. The first line it prints is the pseudo-terminal path.
  Child sim = Spawn({COUPLER_SIM_PROGRAM, "--model", "S011", "--pace", "--tag", tag_file});
  ASSERT_GT(sim.pid, 0);
  const std::string path = ReadLine(sim.out, 10000);
  ASSERT_FALSE(path.empty());
  // The override makes the driver open the pseudo-terminal where it would open the device's
  // "COM8:" port.
  corvane::base::SetSettingOverride("com8", path);
  std::string line;
  // written and line live outside the road's block so the checks after its destructor can use
  // them. The destructor closes the reader and resets the window system.
  corvane::records::TTagRecord written;
  {
    // Each list file line carries the name's CRC. The record's DeviceNameCRC and OwnerCRC select
    // these entries when the tag is read.
    corvane::road_testing::RealTimeRoad road({{"DeviceNames.csv", {"BIG WHEEL", "TILT-A-WHIRL"}},
                                              {"DeviceManufacturers.csv", {"CHANCE", "SELLNER"}},
                                              {"DeviceOwners.csv", {"FUN FAIR INC", "MIDWAY"}},
                                              {"InspectionTypes.csv", {"ANNUAL", "RE-INSPECTION"}}});
    FormFields& form = road.form();
    // The notice dialog a read shows is clicked by the road's idle hook. An empty boxes vector
    // therefore means no message box came up during the read.
    road.PressRead();
    EXPECT_TRUE(road.boxes.empty());
    // 4242 is the second id in the image, shown in decimal.
    EXPECT_EQ(form.Text(kTagIdField), L"4242");
    EXPECT_EQ(form.Text(kStateNumberField), L"10001");
    EXPECT_EQ(form.ListItemText(kDeviceNameList, form.ListSelection(kDeviceNameList)), L"BIG WHEEL");
    EXPECT_EQ(form.ListItemText(kOwnerList, form.ListSelection(kOwnerList)), L"MIDWAY");
    // ChecklistState takes 1-based items, so item 1 is Checklist[0] of the record.
    EXPECT_EQ(form.ChecklistState(1), 1);
    EXPECT_EQ(form.Text(kCommentsField), L"FIRST VISIT");

    form.SetText(kStateNumberField, L"20002");
    form.SetListSelection(kDeviceNameList, 1);
    // The line break is expected back as a single space, both on the tag and in the record line.
    form.SetText(kCommentsField, L"BRAKES OK\r\nBELT WORN");
    form.SetText(kHandDeliveredToField, L"MR SMITH");
    // A command on a checklist picture moves that item to its next state. Item 2 gets one command
    // and reaches state 1; item 3 gets two and reaches state 2.
    SendMessage(State().objects.g_hwndForm, WM_COMMAND, ChecklistPictureId(2), 0);  // blank -> check mark
    SendMessage(State().objects.g_hwndForm, WM_COMMAND, ChecklistPictureId(3), 0);
    SendMessage(State().objects.g_hwndForm, WM_COMMAND, ChecklistPictureId(3), 0);  // -> star
    road.PressWrite();
    EXPECT_TRUE(road.boxes.empty());
    // After a write, the record line is appended to the queues later by the program. Messages are
    // pumped until no line is pending, for at most 5000 ms.
    ASSERT_TRUE(road.RunUntil([] { return !corvane::queues::RecordLinePending(); }, 5000));
    // The written image is copied now, before the second read replaces
    // State().tags.InspectionImage.
    written = State().tags.InspectionImage;
    corvane::base::ReadFile(corvane::base::MapDevicePath(corvane::queues::kUploadQueue), &line);
    std::string report;
    corvane::base::ReadFile(corvane::base::MapDevicePath(corvane::queues::kPrintQueue), &report);
    // Both queue files start empty here, so each holds exactly the one line and they must be
    // equal.
    EXPECT_EQ(report, line);

    // Another tag's look on screen, then the tag read back.
    form.SetText(kStateNumberField, L"");
    // The state number is emptied and item 0 chosen, so the values checked below can only have
    // come from the tag.
    form.SetListSelection(kDeviceNameList, 0);
    road.PressRead();
    EXPECT_TRUE(road.boxes.empty());
    // The record as stored; the type id (byte 224) never reaches the tag.
    EXPECT_EQ(State().tags.InspectionImage.PackStored(), written.PackStored());
    EXPECT_EQ(State().tags.InspectionImage.InspectionTypeId, 0);
    EXPECT_EQ(form.Text(kStateNumberField), L"20002");
    EXPECT_EQ(form.ListItemText(kDeviceNameList, form.ListSelection(kDeviceNameList)), L"TILT-A-WHIRL");
    EXPECT_EQ(form.ChecklistState(2), 1);
    EXPECT_EQ(form.ChecklistState(3), 2);
    EXPECT_EQ(form.Text(kCommentsField), L"BRAKES OK BELT WORN");
  }
  // The write stamped the record with this handheld's type and id (set by the road), replacing the
  // 'I' 9999 owner the tag started with.
  EXPECT_EQ(written.OwnerReaderType, 'M');
  EXPECT_EQ(written.OwnerReaderID, 7);
  EXPECT_EQ(corvane::records::RecordField(line, 0), "<TAG>");
  EXPECT_EQ(corvane::records::RecordField(line, 1), "4242");
  EXPECT_EQ(corvane::records::RecordField(line, 2), "TILT-A-WHIRL");
  EXPECT_EQ(corvane::records::RecordField(line, 7), "20002");
  EXPECT_EQ(corvane::records::RecordField(line, 10),
            "ANNUAL");  // the first type, chosen when the form was built
  // The type id kept in the image is the low byte of the chosen type's item data. The list file
  // gives that item data as the name's CRC.
  EXPECT_EQ(written.InspectionTypeId,
            static_cast<std::uint8_t>(corvane::records::CalculateNameCRC("ANNUAL")));
  EXPECT_EQ(corvane::records::RecordField(line, 15), "1");
  EXPECT_EQ(corvane::records::RecordField(line, 16), "2");
  EXPECT_EQ(corvane::records::RecordField(line, 39), "BRAKES OK BELT WORN");
  // The hand-delivered-to name is the line's last field, followed by CRLF.
  EXPECT_EQ(line.substr(line.size() - 11), "|MR SMITH\r\n");
  // Finish must report exit status 0 before the saved image file is read.
  EXPECT_EQ(Finish(sim), 0);
  // coupler-sim kept the written tag in its image file.
  std::string saved;
  corvane::base::ReadFile(tag_file, &saved);
  auto expected = written.PackStored();
  // Only bytes from 32 on are compared, because the first 32 hold the ids and the gap, which the
  // record write does not cover.
  EXPECT_EQ(saved.substr(32), std::string(expected.begin(), expected.end()));
  corvane::base::ClearSettingOverrides();
}

}  // namespace

// The upload against a real central database; the same cases run with the SQLite driver
// and with the PostgreSQL driver (CORVANE_TEST_POSTGRES picks the engine of this binary).
#include "handheld/upload/upload_reports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "handheld/odbc/message_sink.h"
#include "handheld/odbc/odbc_connection.h"
#include "handheld/odbc/tests/test_database.h"
#include "handheld/queues/record_lines.h"
#include "handheld/records/record_fields.h"
#include "platform/text/cp1252.h"
#include "handheld/upload/upload_statements.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"

namespace {

using corvane::base::FileStep;
using corvane::base::MapDevicePath;

constexpr bool kPostgres = CORVANE_TEST_POSTGRES != 0;
#if CORVANE_TEST_POSTGRES
#define UploadTest PostgresUploadTest
#else
#define UploadTest SqliteUploadTest
#endif

constexpr const char* kQueue = "\\Corvane\\TagDatabase.csv";
const std::wstring kFailed = L"There Was An Error Uploading Data To The Server.\r\n\r\nPlease Try Again.";

struct Box {
  std::wstring text, caption;
};

std::string Inspection(int tag_id, const std::string& name = "Carousel") {
  corvane::queues::InspectionLineFields f;
  f.tag_id = tag_id;
  f.device_name = name;
  f.device_mfr = "Alder Rides";
  f.owner = "M\xFCller & S\xF6hne";  // Windows-1252
  f.capacity = "24";
  f.speed = "12 RPM";
  f.state_number = "ST-" + std::to_string(tag_id);
  f.dated_tag_number = "D77";
  f.inspector_badge = "B12";
  f.inspection_type = "ANNUAL";
  f.date_inspected = "12/15/2026";
  f.compliance_date = "01/15/2027";
  f.clearance_date = "";
  for (int i = 0; i < 25; ++i) f.checklist[i] = (i + tag_id) % 3;
  f.comments = "Brakes worn";
  f.hand_delivered_to = "Ann";
  return corvane::queues::InspectionRecordLine(f);
}

// The line with field n replaced by value.
std::string WithField(const std::string& line, int n, const std::string& value) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) start = line.find('|', start) + 1;
  size_t end = line.find_first_of("|\r", start);
  return line.substr(0, start) + value + line.substr(end);
}

std::string Picture(int seed) {
  std::string bytes;
  for (int i = 0; i < 1500; ++i) bytes += static_cast<char>((i * 31 + seed * 7) & 0xFF);
  bytes[3] = '\0';
  bytes[4] = '\'';
  return bytes;
}

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : bytes) h += {d[c >> 4], d[c & 15]};
  return h;
}

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(corvane::testing::CreateCentralDatabase(kPostgres, &db_, &error)) << error;
    corvane::handheld::SetMessageSink(
        [this](const std::wstring& text, const std::wstring& caption, unsigned) {
          boxes_.push_back({text, caption});
        });
    ui_.status = [this](char mode, const std::string& text) {
      status_.push_back(std::string(1, mode) + (text.empty() ? "" : " " + text));
    };
    ui_.message = [this](const std::wstring& text, const std::wstring& caption) {
      boxes_.push_back({text, caption});
    };
    ui_.error_sound = [this] { status_.push_back("sound"); };
    ui_.wait = [](unsigned) {};
  }
  void TearDown() override {
    corvane::base::SetFileFaultHook(nullptr);
    corvane::handheld::SetMessageSink(nullptr);
    corvane::base::ClearSettingOverrides();
  }

  void Upload() {
    boxes_.clear();
    status_.clear();
    OdbcConnection connection;
    corvane::upload::RunUpload(&connection, ui_);
  }
  std::string Query(const std::string& sql) {
    std::string value, error;
    EXPECT_TRUE(corvane::testing::QueryValue(db_.direct_connection, sql, &value, &error)) << error;
    return value;
  }
  void Sql(const std::string& sql) {
    std::string error;
    ASSERT_TRUE(corvane::testing::RunSql(db_.direct_connection, sql, &error)) << error;
  }
  // Makes the database refuse inserts into table whose TagID is tag_id.
  void Refuse(const std::string& table, int tag_id) {
    const std::string id = std::to_string(tag_id);
    if (kPostgres) {
      Sql("CREATE FUNCTION refuse_" + table + "() RETURNS trigger LANGUAGE plpgsql AS "
          "'BEGIN IF NEW.TagID = " + id + " THEN RAISE EXCEPTION ''refused''; END IF; RETURN NEW; END'");
      Sql("CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table +
          " FOR EACH ROW EXECUTE FUNCTION refuse_" + table + "()");
    } else {
      Sql("CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table + " WHEN NEW.TagID = " +
          id + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
  }
  void Allow(const std::string& table) {
    Sql("DROP TRIGGER refuse_" + table + (kPostgres ? " ON " + table : std::string()));
  }
  void WriteDevice(const std::string& device_path, const std::string& data) {
    ASSERT_TRUE(corvane::base::WriteFileAtomic(MapDevicePath(device_path), data));
  }
  std::string ReadDevice(const std::string& device_path) {
    std::string data;
    corvane::base::ReadFile(MapDevicePath(device_path), &data);
    return data;
  }
  bool QueueExists() { return corvane::base::FileExists(MapDevicePath(kQueue)); }
  std::string PictureHex(int tag_id) {
    return Query(std::string(kPostgres ? "SELECT upper(encode(Picture, 'hex'))" : "SELECT hex(Picture)") +
                 " FROM INSPECTIONPICTURES WHERE TagID = " + std::to_string(tag_id));
  }
  std::string Count(const std::string& table) { return Query("SELECT COUNT(*) FROM " + table); }

  corvane::testing::CentralDatabase db_;
  corvane::upload::UploadUi ui_;
  std::vector<Box> boxes_;
  std::vector<std::string> status_;
};

TEST_F(UploadTest, QueueOfInspectionsAndCommentsGoesInWithThePicturesThatExist) {
  const std::string a = Inspection(101), b = Inspection(-102), c = Inspection(103);
  const std::string comment = corvane::queues::CommentRecordLine(static_cast<std::uint32_t>(-102),
                                                                 "Paint peeling near gate");
  WriteDevice(kQueue, a + b + comment + c);
  WriteDevice("\\Corvane\\101.jpg", Picture(1));
  WriteDevice("\\Corvane\\103.jpg", Picture(3));  // -102 has no photograph

  Upload();

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 4");
  EXPECT_EQ(boxes_[0].caption, L"Upload Successful...");
  EXPECT_EQ(status_, (std::vector<std::string>{
                         "C Connecting To Database...", "U Inserting Report Number: 1",
                         "U Inserting Report Number: 2", "U Inserting Report Number: 3",
                         "U Inserting Report Number: 4", "D"}));
  EXPECT_FALSE(QueueExists());

  EXPECT_EQ(Count("INSPECTIONS"), "4");
  EXPECT_EQ(Count("INSPECTIONPICTURES"), "2");
  EXPECT_EQ(PictureHex(101), Hex(Picture(1)));
  EXPECT_EQ(PictureHex(103), Hex(Picture(3)));
  EXPECT_EQ(Query("SELECT DateInspected FROM INSPECTIONPICTURES WHERE TagID = 103"), "12/15/2026");

  // Every column of an inspection row holds its field (texts as UTF-8).
  const char* columns[] = {"TagID", "DeviceName", "DeviceMfr", "Owner", "Capacity", "Speed",
                           "StateNumber", "DatedTagNumber", "InspectorBadge", "InspectionType",
                           "DateInspected", "ComplianceDate", "ClearanceDate", "VKZ152", "VKZ153",
                           "VKZ154", "VKZ156", "VKZ157", "VKZ159", "VKZ1510", "VKZ1511", "VKZ1512",
                           "VKZ1514", "VKZ1515", "VKZ1517", "VKZ1518", "VKZ1520", "VKZ1521",
                           "VKZ1522", "VKZ1523", "VKZ1524", "VKZ1527", "VKZ1528", "VKZ1529",
                           "VKZ1533", "VKZ1534", "VKZ685", "VKZ15Notification", "Comments",
                           "HandDeliveredTo"};
  for (int n = 0; n < 40; ++n) {
    SCOPED_TRACE(columns[n]);
    std::string expected = corvane::records::RecordField(corvane::records::CutAtControl(b), n + 1);
    if (n == 3) expected = "M\xC3\xBCller & S\xC3\xB6hne";
    EXPECT_EQ(Query(std::string("SELECT ") + columns[n] +
                    " FROM INSPECTIONS WHERE TagID = -102 AND DeviceName IS NOT NULL"),
              expected);
  }
  // The comment row: the linked Tag ID and the text, every other column left empty.
  EXPECT_EQ(Query("SELECT Comments FROM INSPECTIONS WHERE TagID = -102 AND DeviceName IS NULL"),
            "Paint peeling near gate");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM INSPECTIONS WHERE DeviceName IS NULL AND VKZ152 IS NULL"), "1");
  // Photographs stay on the device.
  EXPECT_TRUE(corvane::base::FileExists(MapDevicePath("\\Corvane\\101.jpg")));
}

TEST_F(UploadTest, AFailedInsertKeepsItsLineAndThoseAfterAndTheNextUploadResumes) {
  const std::string l1 = Inspection(201), l2 = Inspection(202), l3 = Inspection(203);
  const std::string l4 = corvane::queues::CommentRecordLine(203, "Gate latch loose");
  WriteDevice(kQueue, l1 + l2 + l3 + l4);
  WriteDevice("\\Corvane\\201.jpg", Picture(5));
  Refuse("INSPECTIONS", 202);

  Upload();

  EXPECT_EQ(Count("INSPECTIONS"), "1");
  EXPECT_EQ(Count("INSPECTIONPICTURES"), "1");
  EXPECT_EQ(ReadDevice(kQueue), l2 + l3 + l4);  // exactly as they were
  const std::string statement =
      corvane::upload::BuildLineInserts(corvane::records::CutAtControl(l2)).main.shown;
  EXPECT_EQ(statement.rfind("INSERT INTO INSPECTIONS (TagID,DeviceName,", 0), 0u);
  EXPECT_NE(statement.find(") VALUES(202,'Carousel','Alder Rides',"), std::string::npos);
  EXPECT_EQ(ReadDevice(corvane::upload::kSqlErrorLog), statement + "\r\n");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
  EXPECT_NE(boxes_[0].text.find(L"refused"), std::wstring::npos);
  EXPECT_NE(boxes_[0].text.find(L"SQL Str: INSERT INTO INSPECTIONS (TagID"), std::wstring::npos);
  EXPECT_EQ(boxes_[1].text, kFailed);
  EXPECT_EQ(boxes_[1].caption, L"Error...");
  EXPECT_EQ(status_, (std::vector<std::string>{"C Connecting To Database...",
                                               "U Inserting Report Number: 1",
                                               "U Inserting Report Number: 2", "D", "C", "D"}));

  Allow("INSPECTIONS");
  Upload();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 3");
  EXPECT_EQ(Count("INSPECTIONS"), "4");  // nothing sent twice
  EXPECT_FALSE(QueueExists());
}

TEST_F(UploadTest, ValuesAreBoundNeverSpliced) {
  struct Case {
    const char* label;
    int field;
    std::string value;
    const char* column;
    std::string stored;  // "" when the line must be refused
  };
  const std::string attack = "O'Brien'); DROP TABLE INSPECTIONS; --";
  for (const Case& c : {
           Case{"quote in a text", 2, attack, "DeviceName", "O`Brien`); DROP TABLE INSPECTIONS; --"},
           Case{"quote in a date", 13, "12/2'6", "ClearanceDate", "12/2`6"},
           Case{"statement in a number", 14, "0); DROP TABLE INSPECTIONS; --", "VKZ152", ""},
           Case{"statement in the Tag ID", 1, "1); DROP TABLE INSPECTIONS; --", "TagID", ""},
       }) {
    SCOPED_TRACE(c.label);
    Sql("DELETE FROM INSPECTIONS");
    const std::string line = WithField(Inspection(301), c.field, c.value);
    WriteDevice(kQueue, line);
    Upload();
    EXPECT_EQ(Count("INSPECTIONS"), c.stored.empty() ? "0" : "1");  // the table is still there
    if (c.stored.empty()) {
      EXPECT_EQ(ReadDevice(kQueue), line);
      ASSERT_EQ(boxes_.size(), 2u);
      EXPECT_NE(boxes_[0].text.find(L"SQLState: 22018"), std::wstring::npos);
    } else {
      EXPECT_EQ(Query(std::string("SELECT ") + c.column + " FROM INSPECTIONS"), c.stored);
      EXPECT_FALSE(QueueExists());
    }
  }
}

TEST_F(UploadTest, AFailedPictureIsShownAndTheUploadGoesOn) {
  WriteDevice(kQueue, Inspection(401) + Inspection(402) + Inspection(403));
  WriteDevice("\\Corvane\\401.jpg", Picture(1));
  ASSERT_TRUE(corvane::base::MakeDirs(MapDevicePath("\\Corvane\\402.jpg")));  // cannot be read
  WriteDevice("\\Corvane\\403.jpg", Picture(3));
  Refuse("INSPECTIONPICTURES", 401);

  Upload();

  EXPECT_EQ(Count("INSPECTIONS"), "3");
  EXPECT_EQ(Count("INSPECTIONPICTURES"), "1");
  EXPECT_EQ(PictureHex(403), Hex(Picture(3)));
  EXPECT_FALSE(QueueExists());
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
  EXPECT_NE(boxes_[0].text.find(L"SQL Str: INSERT INTO INSPECTIONPICTURES (TagID,DateInspected,Picture) "
                                L"VALUES(401,'12/15/2026',?)"),
            std::wstring::npos);
  EXPECT_EQ(boxes_[1].text, L"Picture File Open Error!");  // the file's own box, no second one
  EXPECT_EQ(boxes_[2].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 3");
  EXPECT_EQ(status_, (std::vector<std::string>{"C Connecting To Database...",
                                               "U Inserting Report Number: 1", "D", "C",
                                               "U Inserting Report Number: 2",
                                               "U Inserting Report Number: 3", "D"}));
}

TEST_F(UploadTest, AQueueThatCannotBeRewrittenIsReportedAndStaysWhole) {
  const std::string queue = Inspection(501) + Inspection(502);
  WriteDevice(kQueue, queue);
  Refuse("INSPECTIONS", 502);
  corvane::base::SetFileFaultHook([](FileStep step, const std::string& path) {
    return step == FileStep::kRename && path.find("TagDatabase") != std::string::npos ? EIO : 0;
  });

  Upload();

  EXPECT_EQ(ReadDevice(kQueue), queue);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[1].text.rfind(L"The Upload Queue Could Not Be Updated: ", 0), 0u);
  EXPECT_EQ(boxes_[1].caption, L"Error...");
  EXPECT_EQ(boxes_[2].text, kFailed);
}

TEST_F(UploadTest, NoConnectionNoQueueAndOtherLines) {
  // No queue file.
  Upload();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"There Are No Reports To Process At This Time.");
  EXPECT_EQ(boxes_[0].caption, L"Attention...");
  EXPECT_EQ(status_, (std::vector<std::string>{"C Connecting To Database...", "D", "sound"}));

  // A line that is no record line is kept and logged; the others still go.
  const std::string odd = "hand-written note\r\n", tabbed = "\t<TAG>|604|indented\r\n";
  WriteDevice(kQueue, Inspection(601) + "\r\n" + odd + " \t\r\n" + tabbed + Inspection(602));
  Upload();
  EXPECT_EQ(Count("INSPECTIONS"), "2");
  EXPECT_EQ(ReadDevice(kQueue), odd + tabbed);
  EXPECT_EQ(ReadDevice(corvane::upload::kSqlErrorLog), odd + tabbed);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, kFailed);

  // The database cannot be reached: its diagnostics, nothing sent, the queue unchanged.
  WriteDevice("\\Corvane\\CorvaneDB.dsn", db_.broken_dsn_text);
  WriteDevice(kQueue, Inspection(603));
  Upload();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
  EXPECT_EQ(ReadDevice(kQueue), Inspection(603));
  EXPECT_EQ(status_, (std::vector<std::string>{"C Connecting To Database...", "D"}));
}

}  // namespace

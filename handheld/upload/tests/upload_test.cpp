// The upload against a real central database; the same cases run with the SQLite driver
// and with the PostgreSQL driver (CORVANE_TEST_POSTGRES picks the engine of this binary).
#include "handheld/upload/upload_reports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "handheld/odbc/message_sink.h"
#include "handheld/odbc/odbc_connection.h"
#include "handheld/queues/record_lines.h"
#include "handheld/testing/sample_line.h"
#include "handheld/upload/upload_queue.h"
#include "handheld/upload/upload_statements.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/testmain/test_env.h"
#include "platform/text/cp1252.h"
#include "records/record_fields.h"
#include "records/text_rules.h"
#include "schema/testing/test_database.h"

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
constexpr char kRole = 'I';
constexpr long kNumber = 7;

struct Box {
  std::wstring text, caption;
};

std::string Inspection(int tag_id, const std::string& name = "Carousel") {
  return corvane::testing::SampleInspectionLine(tag_id, name);
}

std::string Comment(int tag_id, const std::string& text) {
  return corvane::queues::CommentRecordLine(static_cast<std::uint32_t>(tag_id), text);
}

// The line with field n replaced by value.
std::string WithField(const std::string& line, int n, const std::string& value) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) start = line.find('|', start) + 1;
  size_t end = line.find_first_of("|\r", start);
  return line.substr(0, start) + value + line.substr(end);
}

// A queue's contents with the upload's stamps taken out: the lines as they were queued.
std::string Unstamped(const std::string& data) {
  std::string out;
  for (const auto& line : corvane::upload::ParseQueue(data))
    out += line.stamp.empty() ? line.raw : line.text + "\r\n";
  return out;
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

  void Upload(size_t batch_lines = corvane::upload::kUploadBatchLines, long number = kNumber) {
    boxes_.clear();
    status_.clear();
    OdbcConnection connection;
    corvane::upload::UploadOptions options;
    options.role = kRole;
    options.number = number;
    options.batch_lines = batch_lines;
    corvane::upload::RunUpload(&connection, ui_, options);
    EXPECT_EQ(connection.ConnectionHandle, nullptr);  // closed on every way out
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
  // Makes the database refuse inserts into table whose TagID is tag_id. With a state (of the
  // classes 22 or 23) a refusal of the data: on PostgreSQL with that SQL state, on SQLite a
  // RAISE(ABORT), which its driver gives as a constraint (native error 19). Without one a
  // failure a retry may cure: PostgreSQL's P0001, which no class of data errors holds, and on
  // SQLite an integer overflow (its general error, native 1).
  void Refuse(const std::string& table, int tag_id, const std::string& state = "") {
    const std::string id = std::to_string(tag_id);
    if (kPostgres) {
      const std::string code = state.empty() ? "" : " USING ERRCODE = ''" + state + "''";
      Sql("CREATE FUNCTION refuse_" + table +
          "() RETURNS trigger LANGUAGE plpgsql AS "
          "'BEGIN IF NEW.TagID = " +
          id + " THEN RAISE EXCEPTION ''refused''" + code + "; END IF; RETURN NEW; END'");
      Sql("CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table +
          " FOR EACH ROW EXECUTE FUNCTION refuse_" + table + "()");
    } else {
      Sql("CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table + " WHEN NEW.TagID = " + id +
          (state.empty() ? " BEGIN SELECT abs(-9223372036854775807 - 1); END"
                         : " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
  }
  void Allow(const std::string& table) {
    Sql("DROP TRIGGER refuse_" + table + (kPostgres ? " ON " + table : std::string()));
    if (kPostgres) Sql("DROP FUNCTION refuse_" + table + "()");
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
  // Rows of INSPECTIONS made from inspection lines (comment rows have no device name).
  int Inspections(int tag_id) {
    return std::stoi(Query("SELECT COUNT(*) FROM INSPECTIONS WHERE DeviceName IS NOT NULL AND TagID = " +
                           std::to_string(tag_id)));
  }
  // Rows of INSPECTIONS, INSPECTIONPICTURES and UPLOADLOG, then the inspection rows per Tag
  // ID ("1101x1,1102x2") and the comment rows: one query, for the tests that check often.
  std::string Summary() {
    const std::string per_tag = kPostgres ? "string_agg(TagID || 'x' || n, ',' ORDER BY TagID, c)"
                                          : "group_concat(TagID || 'x' || n, ',')";
    return Query(
        "SELECT (SELECT COUNT(*) FROM INSPECTIONS) || '/' || (SELECT COUNT(*) FROM INSPECTIONPICTURES) || "
        "'/' || (SELECT COUNT(*) FROM UPLOADLOG) || ' ' || (SELECT " +
        per_tag +
        " FROM (SELECT TagID || CASE WHEN DeviceName IS NULL THEN 'c' ELSE '' END AS TagID, "
        "DeviceName IS NULL AS c, COUNT(*) AS n FROM INSPECTIONS GROUP BY 1, 2 ORDER BY 1) AS s)");
  }
  // Where each queued line is, one character a line: "+" its row is in INSPECTIONS once, "r"
  // it is in the rejects file once with its bytes, "q" it is in the queue once; "!" for a
  // line found in none of these or in more than one (or twice in one). Each line of a test
  // carries a Tag ID of its own.
  std::string Where(const std::vector<std::string>& lines) {
    std::vector<std::string> rejects;
    const std::string data = ReadDevice(corvane::upload::kUploadRejects);
    for (size_t pos = 0; pos < data.size();) {
      const size_t end = data.find("\r\n", pos);
      rejects.push_back(data.substr(pos, end == std::string::npos ? end : end - pos));
      pos = end == std::string::npos ? data.size() : end + 2;
    }
    const auto queued = corvane::upload::ParseQueue(ReadDevice(kQueue));
    auto without_end = [](std::string text) {
      if (text.ends_with('\n')) text.pop_back();
      while (text.ends_with('\r')) text.pop_back();
      return text;
    };
    std::string where;
    for (const std::string& line : lines) {
      const std::string bytes = without_end(line);
      int in_db = 0, set_aside = 0, in_queue = 0;
      const std::string id = corvane::records::RecordField(corvane::records::CutAtControl(line), 1);
      if (!id.empty() && id.find_first_not_of("-0123456789") == std::string::npos)
        in_db =
            std::stoi(Query("SELECT COUNT(*) FROM INSPECTIONS WHERE TagID = " + id + " AND DeviceName IS " +
                            (line.starts_with("<COMMENTTAG>") ? "NULL" : "NOT NULL")));
      for (const std::string& r : rejects)
        if (r.starts_with(bytes + "|") && std::count(r.begin() + bytes.size(), r.end(), '|') == 2)
          ++set_aside;
      for (const auto& q : queued)
        if (without_end(q.stamp.empty() ? q.raw : q.text) == bytes) ++in_queue;
      where += in_db + set_aside + in_queue != 1 ? '!' : in_db ? '+' : set_aside ? 'r' : 'q';
    }
    return where;
  }
  void Empty() {
    if (kPostgres) {
      Sql("DELETE FROM INSPECTIONS; DELETE FROM INSPECTIONPICTURES; DELETE FROM UPLOADLOG");
    } else {
      for (const char* table : {"INSPECTIONS", "INSPECTIONPICTURES", "UPLOADLOG"})
        Sql(std::string("DELETE FROM ") + table);
    }
  }

  corvane::testing::CentralDatabase db_;
  corvane::upload::UploadUi ui_;
  std::vector<Box> boxes_;
  std::vector<std::string> status_;
};

TEST_F(UploadTest, QueueOfInspectionsAndCommentsGoesInWithThePicturesThatExist) {
  const std::string a = Inspection(101), b = Inspection(-102), c = Inspection(103);
  const std::string comment = Comment(-102, "Paint peeling near gate");
  WriteDevice(kQueue, a + b + comment + c);
  WriteDevice("\\Corvane\\101.jpg", Picture(1));
  WriteDevice("\\Corvane\\103.jpg", Picture(3));  // -102 has no photograph

  Upload();

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 4");
  EXPECT_EQ(boxes_[0].caption, L"Upload Successful...");
  EXPECT_EQ(status_, (std::vector<std::string>{"C Connecting To Database...", "U Inserting Report Number: 1",
                                               "U Inserting Report Number: 2", "U Inserting Report Number: 3",
                                               "U Inserting Report Number: 4", "D"}));
  EXPECT_FALSE(QueueExists());

  EXPECT_EQ(Count("INSPECTIONS"), "4");
  EXPECT_EQ(Count("INSPECTIONPICTURES"), "2");
  EXPECT_EQ(Count("UPLOADLOG"), "4");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM UPLOADLOG WHERE Uploaded LIKE '20__-__-__ __:__:__'"), "4");
  EXPECT_EQ(PictureHex(101), Hex(Picture(1)));
  EXPECT_EQ(PictureHex(103), Hex(Picture(3)));
  EXPECT_EQ(Query("SELECT DateInspected FROM INSPECTIONPICTURES WHERE TagID = 103"), "12/15/2026");

  // Every column of an inspection row holds its field (texts as UTF-8).
  // clang-format off
  const char* columns[] = {"TagID", "DeviceName", "DeviceMfr", "Owner", "Capacity", "Speed",
                           "StateNumber", "DatedTagNumber", "InspectorBadge", "InspectionType",
                           "DateInspected", "ComplianceDate", "ClearanceDate", "VKZ152", "VKZ153",
                           "VKZ154", "VKZ156", "VKZ157", "VKZ159", "VKZ1510", "VKZ1511", "VKZ1512",
                           "VKZ1514", "VKZ1515", "VKZ1517", "VKZ1518", "VKZ1520", "VKZ1521",
                           "VKZ1522", "VKZ1523", "VKZ1524", "VKZ1527", "VKZ1528", "VKZ1529",
                           "VKZ1533", "VKZ1534", "VKZ685", "VKZ15Notification", "Comments",
                           "HandDeliveredTo"};
  // clang-format on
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
  const std::string l4 = Comment(203, "Gate latch loose");
  WriteDevice(kQueue, l1 + l2 + l3 + l4);
  WriteDevice("\\Corvane\\201.jpg", Picture(5));
  Refuse("INSPECTIONS", 202);  // no data error: the server's own refusal, a retry may pass

  Upload();

  EXPECT_EQ(Count("INSPECTIONS"), "1");  // the line before it went in, in the same batch
  EXPECT_EQ(Count("INSPECTIONPICTURES"), "1");
  EXPECT_EQ(Count("UPLOADLOG"), "1");
  EXPECT_EQ(Unstamped(ReadDevice(kQueue)), l2 + l3 + l4);  // exactly as they were queued
  const std::string statement =
      corvane::upload::BuildLineInserts(corvane::records::CutAtControl(l2)).main.Shown();
  EXPECT_EQ(statement.rfind("INSERT INTO INSPECTIONS (TagID,DeviceName,", 0), 0u);
  EXPECT_NE(statement.find(") VALUES(202,'Carousel','Alder Rides',"), std::string::npos);
  EXPECT_EQ(statement.find('?'), std::string::npos);
  EXPECT_EQ(ReadDevice(corvane::upload::kSqlErrorLog), statement + "\r\n");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
  EXPECT_NE(boxes_[0].text.find(kPostgres ? L"refused" : L"integer overflow"), std::wstring::npos);
  // The box shows the statement with its values.
  EXPECT_NE(boxes_[0].text.find(L"\n\nSQL Str: " + corvane::text::ToWide(statement)), std::wstring::npos);
  EXPECT_EQ(boxes_[1].text, kFailed);
  EXPECT_EQ(boxes_[1].caption, L"Error...");
  EXPECT_EQ(status_, (std::vector<std::string>{"C Connecting To Database...", "U Inserting Report Number: 1",
                                               "U Inserting Report Number: 2", "D", "C", "D"}));

  Allow("INSPECTIONS");
  Upload();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 3");
  EXPECT_EQ(Count("INSPECTIONS"), "4");  // nothing sent twice
  EXPECT_EQ(Count("UPLOADLOG"), "4");
  EXPECT_FALSE(QueueExists());
}

// The server drops the upload's connection while it runs: the boxes say the connection was
// lost, and what had not gone in stays queued.
TEST_F(UploadTest, ALostConnectionIsReportedAsOneAndTheRestStaysQueued) {
  if (!kPostgres) GTEST_SKIP() << "an SQLite file has no connection to lose";
  const std::string l1 = Inspection(501), l2 = Inspection(502), l3 = Inspection(503);
  WriteDevice(kQueue, l1 + l2 + l3);
  const auto status = ui_.status;
  ui_.status = [this, status](char mode, const std::string& text) {
    status(mode, text);
    if (text == "Inserting Report Number: 2")
      Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
          "AND pid <> pg_backend_pid()");
  };
  Upload(1);
  ASSERT_GE(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
  EXPECT_NE(boxes_[0].text.find(L"connection"), std::wstring::npos)
      << corvane::text::FromWide(boxes_[0].text);
  EXPECT_EQ(boxes_.back().text,
            L"There Was An Error Uploading Data To The Server.\r\n\r\nThe Connection To The Server Was Lost. "
            L"The Reports Not Yet Uploaded Stay In The Upload Queue.\r\n\r\nPlease Try Again.");
  ui_.status = status;
  const std::string inserted = Count("INSPECTIONS");
  Upload();
  EXPECT_EQ(Count("INSPECTIONS"), "3") << "after " << inserted << " before the loss: each line once";
  EXPECT_FALSE(QueueExists());
}

#if !CORVANE_TEST_POSTGRES  // no database: once is enough
// What each driver says when the connection goes: SQL state class 08 or the server's
// shutdown, whatever the text, and the texts of the PostgreSQL driver (psqlODBC and libpq
// below it) and of the SQLite driver, whatever the state; nothing else.
TEST(LostConnection, EveryTextTheDriversGiveAndNothingElse) {
  struct Case {
    const char* state;
    const char* message;
    bool lost;
  };
  const Case cases[] = {
      {"08S01", "FATAL:  terminating connection due to administrator command", true},
      {"08001", "could not connect to server: Connection refused", true},
      {"08003", "[Corvane][ODBC client] Not connected to the database.", true},
      {"57P01", "FATAL: the database system is shutting down", true},
      {"HY000", "The connection has been lost;", true},
      {"HY000", "internal SAVEPOINT failed", true},
      {"HY000", "SAVEPOINT unable due to the connection lost", true},
      {"HY000", "Could not receive the response, communication down ??", true},
      {"HY000", "communication error occured", true},
      {"HY000", "Communication Error: Broken pipe", true},
      {"HY000", "server closed the connection unexpectedly\n\tThis probably means the server terminated",
       true},
      {"HY000", "no connection to the server", true},
      {"HY000", "could not send data to server: Broken pipe", true},
      {"HY000", "could not receive data from server: Connection reset by peer", true},
      {"HY000", "connection to server was lost", true},
      {"HY000", "lost synchronization with server: got message type \"x\", length 9", true},
      {"S1000", "[SQLite]not connected", true},
      {"55P03", "ERROR: canceling statement due to lock timeout;", false},
      {"57014", "ERROR: canceling statement due to statement timeout;", false},
      {"42501", "ERROR: permission denied for table inspectionpictures;", false},
      {"42P01", "ERROR: relation \"inspectionpictures\" does not exist;", false},
      {"23505", "ERROR: duplicate key value violates unique constraint \"uploadlog_pkey\"", false},
      {"HY000", "[SQLite]database is locked (5)", false},
      {"HY000", "[SQLite]no such table: INSPECTIONPICTURES (1)", false},
      {"HY000", "", false},
      {"", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(corvane::upload::IsLostConnection(c.state, c.message), c.lost) << c.state << " " << c.message;
}
#endif

TEST_F(UploadTest, ValuesAreBoundNeverSplicedAndANonNumberIsSetAside) {
  struct Case {
    const char* label;
    std::string line;
    const char* column;
    std::string stored;  // "" when the line must be refused as a non-number
  };
  const std::string attack = "O'Brien'); DROP TABLE INSPECTIONS; --";
  const std::string line = Inspection(301);
  for (const Case& c : {
           Case{"quote in a text", WithField(line, 2, attack), "DeviceName",
                "O`Brien`); DROP TABLE INSPECTIONS; --"},
           Case{"quote in a date", WithField(line, 13, "12/2'6"), "ClearanceDate", "12/2`6"},
           Case{"quote in a comment", Comment(302, attack), "Comments",
                "O`Brien`); DROP TABLE INSPECTIONS; --"},
           Case{"statement in a number", WithField(line, 14, "0); DROP TABLE INSPECTIONS; --"), "VKZ152", ""},
           Case{"statement in the Tag ID", WithField(line, 1, "1); DROP TABLE INSPECTIONS; --"), "TagID", ""},
           Case{"last checklist column", WithField(line, 38, "2x"), "VKZ15Notification", ""},
           Case{"comment line's Tag ID", "<COMMENTTAG>|77 OR 1=1|Gate\r\n", "TagID", ""},
       }) {
    SCOPED_TRACE(c.label);
    Sql("DELETE FROM INSPECTIONS");
    std::remove(MapDevicePath(corvane::upload::kUploadRejects).c_str());
    WriteDevice(kQueue, c.line);
    Upload();
    EXPECT_EQ(Count("INSPECTIONS"), c.stored.empty() ? "0" : "1");  // the table is still there
    EXPECT_FALSE(QueueExists());
    if (c.stored.empty()) {
      // Set aside with the SQL state and message: the queue no longer waits on it.
      const std::string rejects = ReadDevice(corvane::upload::kUploadRejects);
      const std::string queued = c.line.substr(0, c.line.size() - 2);
      EXPECT_EQ(rejects.rfind(queued + "|22018|[Corvane][ODBC client] Parameter ", 0), 0u) << rejects;
      EXPECT_EQ(rejects.find("\r\n"), rejects.size() - 2);
      ASSERT_EQ(boxes_.size(), 2u);
      // The value never reached the server: the box says who refused it.
      EXPECT_EQ(boxes_[0].text,
                L"Reports Set Aside: 1\r\n\r\nRefused By This Device For Their Data (A Value Not Fit For Its "
                L"Column): 1\r\n\r\nThey Are In \\Corvane\\UploadRejects.csv, Each With Its Reason.");
      EXPECT_EQ(boxes_[1].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 0");
    } else {
      EXPECT_EQ(Query(std::string("SELECT ") + c.column + " FROM INSPECTIONS"), c.stored);
    }
  }
}

TEST_F(UploadTest, ARefusedLineIsSetAsideAndTheLinesOfItsBatchStillGoIn) {
  // Eight lines in batches of three: a Tag ID that is no number in the first batch, and on
  // PostgreSQL a checklist state too big for its column (the server's own data error, in the
  // middle of a transaction) in the second; SQLite stores that one as it is.
  std::vector<std::string> lines;
  for (int i = 1; i <= 8; ++i) lines.push_back(Inspection(400 + i));
  lines[1] = WithField(lines[1], 1, "4O2");
  lines[4] = WithField(lines[4], 20, "99999");
  std::string queue;
  for (const auto& l : lines) queue += l;
  WriteDevice(kQueue, queue);
  WriteDevice("\\Corvane\\404.jpg", Picture(4));
  WriteDevice("\\Corvane\\406.jpg", Picture(6));

  Upload(3);

  const int refused = kPostgres ? 2 : 1;
  EXPECT_EQ(Count("INSPECTIONS"), std::to_string(8 - refused));
  EXPECT_EQ(Count("UPLOADLOG"), std::to_string(8 - refused));
  EXPECT_EQ(Count("INSPECTIONPICTURES"), "2");
  for (int id : {401, 403, 404, 406, 407, 408}) EXPECT_EQ(Inspections(id), 1) << id;
  EXPECT_EQ(Inspections(405), kPostgres ? 0 : 1);
  EXPECT_FALSE(QueueExists());

  const std::vector<std::string> rejects = [&] {
    std::vector<std::string> out;
    const std::string data = ReadDevice(corvane::upload::kUploadRejects);
    for (size_t pos = 0; pos < data.size();) {
      const size_t end = data.find("\r\n", pos);
      out.push_back(data.substr(pos, end - pos));
      pos = end + 2;
    }
    return out;
  }();
  ASSERT_EQ(rejects.size(), static_cast<size_t>(refused));
  EXPECT_EQ(rejects[0].rfind(lines[1].substr(0, lines[1].size() - 2) + "|22018|", 0), 0u);
  if (kPostgres) {
    EXPECT_EQ(rejects[1].rfind(lines[4].substr(0, lines[4].size() - 2) + "|22003|", 0), 0u);
  }
  // The log holds every refused statement.
  const std::string log = ReadDevice(corvane::upload::kSqlErrorLog);
  EXPECT_NE(log.find("VALUES(4O2,"), std::string::npos);
  EXPECT_EQ(log.find("VALUES(405,") != std::string::npos, kPostgres);

  // The status window counts every report once.
  std::vector<std::string> expected = {"C Connecting To Database..."};
  for (int i = 1; i <= 8; ++i) expected.push_back("U Inserting Report Number: " + std::to_string(i));
  expected.push_back("D");
  EXPECT_EQ(status_, expected);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text.rfind(L"Reports Set Aside: " + std::to_wstring(refused) + L"\r\n", 0), 0u);
  EXPECT_EQ(boxes_[0].caption, L"Attention...");
  EXPECT_EQ(boxes_[1].text,
            L"All Data Has Been Processed:\n\nTotal Reports Uploaded: " + std::to_wstring(8 - refused));
}

TEST_F(UploadTest, APictureRefusedForItsDataOrUnreadableIsShownAndTheUploadGoesOn) {
  // The SQLite driver gives every refusal as HY000, a state of no data error; only the
  // PostgreSQL server refuses a picture for its data here (a check constraint's 23514).
  WriteDevice(kQueue, Inspection(401) + Inspection(402) + Inspection(403));
  WriteDevice("\\Corvane\\401.jpg", Picture(1));
  ASSERT_TRUE(corvane::base::MakeDirs(MapDevicePath("\\Corvane\\402.jpg")));  // cannot be read
  WriteDevice("\\Corvane\\403.jpg", Picture(3));
  if (!kPostgres) {
    Upload();
    EXPECT_EQ(Summary(), "3/2/3 401x1,402x1,403x1");
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text,
              L"Picture File Open Error!\r\n\r\nTag ID: 402\r\n\r\nIt Is Not A Regular File.");
    EXPECT_EQ(boxes_[1].text,
              L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 3\nPhotographs Not Sent: 1");
    return;
  }
  Refuse("INSPECTIONPICTURES", 401, "23514");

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
  // the file's own box, no second one
  EXPECT_EQ(boxes_[1].text, L"Picture File Open Error!\r\n\r\nTag ID: 402\r\n\r\nIt Is Not A Regular File.");
  EXPECT_EQ(boxes_[2].text,
            L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 3\nPhotographs Not Sent: 2");
  EXPECT_EQ(status_,
            (std::vector<std::string>{"C Connecting To Database...", "U Inserting Report Number: 1", "D", "C",
                                      "U Inserting Report Number: 2", "U Inserting Report Number: 3", "D"}));
}

// A picture whose insert fails for anything but its data fails its line as a failed
// inspection insert does: the line and its picture stay queued, nothing of the line is
// committed, and the box names the cause; once the cause is gone every line is in the
// database once, with its picture's bytes.
TEST_F(UploadTest, APictureThatFailsForAnyOtherCauseKeepsItsLineQueuedWithIt) {
  const std::string name = db_.direct_connection.substr(db_.direct_connection.rfind('=') + 1);
  const std::string role = "corvane_nopicture";
  std::unique_ptr<OdbcConnection> holder;  // another session, holding a lock on the table
  struct Case {
    const char* label;
    bool postgres_only;
    std::function<void()> cause, cure;
    std::wstring box;  // the last box
    // Where the lines are after the failure ("+" in the database, "q" queued): the lines
    // before the failed one go in, unless the connection is gone.
    std::string after = "++qqq";
  };
  const std::wstring lost =
      L"There Was An Error Uploading Data To The Server.\r\n\r\nThe Connection To The Server Was Lost. The "
      L"Reports Not Yet Uploaded Stay In The Upload Queue.\r\n\r\nPlease Try Again.";
  auto trigger = [&](const std::string& body) {
    Sql("CREATE FUNCTION picture_trap() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN " + body +
        "; RETURN NEW; END'");
    Sql("CREATE TRIGGER picture_trap BEFORE INSERT ON INSPECTIONPICTURES FOR EACH ROW EXECUTE FUNCTION "
        "picture_trap()");
  };
  auto untrap = [&] {
    Sql("DROP TRIGGER picture_trap ON INSPECTIONPICTURES");
    Sql("DROP FUNCTION picture_trap()");
  };
  int base = 1400;
  const Case cases[] = {
      {"the server's own refusal (P0001; HY000 from the SQLite driver)", false,
       [&] { Refuse("INSPECTIONPICTURES", base + 3); }, [&] { Allow("INSPECTIONPICTURES"); }, kFailed},
      {"the table missing (42P01; HY000 from the SQLite driver)", false,
       [&] { Sql("ALTER TABLE INSPECTIONPICTURES RENAME TO PICTURES_AWAY"); },
       [&] { Sql("ALTER TABLE PICTURES_AWAY RENAME TO INSPECTIONPICTURES"); }, kFailed},
      {"a role without INSERT on the table (42501)", true,
       [&] {
         Sql("DO $$BEGIN CREATE ROLE " + role +
             " LOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END$$");
         Sql("GRANT SELECT ON SCHEMAVERSION, UPLOADLOG TO " + role);
         Sql("GRANT INSERT ON INSPECTIONS, UPLOADLOG TO " + role);
         std::string dsn = db_.dsn_text;
         dsn.replace(dsn.find("Username=postgres"), 17, "Username=" + role);
         WriteDevice("\\Corvane\\CorvaneDB.dsn", dsn);
       },
       [&] { Sql("GRANT INSERT ON INSPECTIONPICTURES TO " + role); },
       L"There Was An Error Uploading Data To The Server.\r\n\r\nThe Database Role Lacks A Right: INSERT ON "
       L"INSPECTIONPICTURES Is Not Granted. Fix: GRANT INSERT ON INSPECTIONPICTURES TO " +
           corvane::text::ToWide(role) + L";\r\n\r\nThe Reports Stay In The Upload Queue."},
      {"a lock time-out while another session holds the table (55P03)", true,
       [&] {
         holder = std::make_unique<OdbcConnection>();
         ASSERT_TRUE(holder->Connect() && holder->BeginTransaction() &&
                     holder->ExecDirect("LOCK TABLE INSPECTIONPICTURES IN SHARE MODE"))
             << holder->ErrorMessage;
       },
       [&] {
         holder->RollbackTransaction();
         holder.reset();
       },
       L"There Was An Error Uploading Data To The Server.\r\n\r\nThe Database Is Busy: Another Session Held "
       L"A Lock For Longer Than The Upload Waits. The Reports Not Yet Uploaded Stay In The Upload "
       L"Queue.\r\n\r\nPlease Try Again."},
      {"a statement time-out (57014)", true,
       [&] {
         Sql("ALTER DATABASE " + name + " SET statement_timeout = '1s'");
         trigger("PERFORM pg_sleep(5)");
       },
       [&] {
         untrap();
         Sql("ALTER DATABASE " + name + " RESET statement_timeout");
       },
       kFailed},
      {"the connection lost during the insert", true,
       [&] { trigger("PERFORM pg_terminate_backend(pg_backend_pid())"); }, untrap, lost, "qqqqq"},
  };
  for (const Case& c : cases) {
    if (c.postgres_only && !kPostgres) continue;
    SCOPED_TRACE(c.label);
    base += 10;
    Empty();
    std::remove(MapDevicePath(corvane::upload::kSqlErrorLog).c_str());
    WriteDevice("\\Corvane\\CorvaneDB.dsn", db_.dsn_text);
    // Two pictures, the first line's after a line without one and its comment.
    struct Line {
      int tag;
      bool comment, picture;
      std::string text;
    };
    const std::vector<Line> lines = {{base + 1, false, false, Inspection(base + 1)},
                                     {base + 1, true, false, Comment(base + 1, "Belt")},
                                     {base + 3, false, true, Inspection(base + 3)},
                                     {base + 4, false, false, Inspection(base + 4)},
                                     {base + 5, false, true, Inspection(base + 5)}};
    std::string queue;
    for (const Line& l : lines) {
      queue += l.text;
      if (l.picture) WriteDevice("\\Corvane\\" + std::to_string(l.tag) + ".jpg", Picture(l.tag));
    }
    WriteDevice(kQueue, queue);
    // Each line once in the database or still queued, never both, never neither; its
    // picture's bytes in the database exactly when it is. "+" in the database, "q" queued.
    auto where = [&] {
      std::string queued;
      for (const auto& line : corvane::upload::ParseQueue(ReadDevice(kQueue))) queued += line.text + "\r\n|";
      std::string out;
      for (const Line& l : lines) {
        const std::string id = std::to_string(l.tag);
        const int stored = l.comment ? std::stoi(Query("SELECT COUNT(*) FROM INSPECTIONS WHERE DeviceName "
                                                       "IS NULL AND TagID = " +
                                                       id))
                                     : Inspections(l.tag);
        const bool waiting = queued.find(l.text + "|") != std::string::npos;
        out += stored == 1 && !waiting ? "+" : stored == 0 && waiting ? "q" : "<wrong>";
        if (!l.picture) continue;
        const std::string pictures = Count("INSPECTIONPICTURES WHERE TagID = " + id);
        if (pictures != (stored ? "1" : "0") || (stored && PictureHex(l.tag) != Hex(Picture(l.tag))))
          out += "<picture wrong>";
      }
      return out;
    };

    c.cause();
    Upload();
    c.cure();  // changes no row: what the failed upload left can be read on every engine
    EXPECT_EQ(where(), c.after);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
    EXPECT_NE(boxes_[0].text.find(L"SQL Str: INSERT INTO INSPECTIONPICTURES (TagID,DateInspected,Picture) "
                                  L"VALUES(" +
                                  std::to_wstring(base + 3)),
              std::wstring::npos)
        << corvane::text::FromWide(boxes_[0].text);
    EXPECT_EQ(boxes_.back().text, c.box) << corvane::text::FromWide(boxes_.back().text);
    EXPECT_EQ(ReadDevice(corvane::upload::kSqlErrorLog).rfind("INSERT INTO INSPECTIONPICTURES ", 0), 0u);

    Upload();
    EXPECT_EQ(where(), "+++++");
    EXPECT_FALSE(QueueExists());
    EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: " +
                                      std::to_wstring(std::count(c.after.begin(), c.after.end(), 'q')));
  }
}

TEST_F(UploadTest, AQueueThatCannotBeRewrittenIsReportedAndNothingGoesInTwice) {
  const std::string queue = Inspection(501) + Inspection(502);
  WriteDevice(kQueue, queue);
  // The n-th replacement of the queue fails.
  int renames = 0, failing = 1;
  corvane::base::SetFileFaultHook([&](FileStep step, const std::string& path) {
    return step == FileStep::kRename && path.find("TagDatabase") != std::string::npos && ++renames == failing
               ? EIO
               : 0;
  });

  // The stamps cannot be stored: nothing is sent.
  Upload();
  EXPECT_EQ(ReadDevice(kQueue), queue);
  EXPECT_EQ(Count("INSPECTIONS"), "0");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind(L"The Upload Queue Could Not Be Updated: ", 0), 0u);
  EXPECT_NE(boxes_[0].text.find(L"Nothing Was Uploaded."), std::wstring::npos);
  EXPECT_EQ(boxes_[0].caption, L"Error...");

  // One line refused by a retryable failure: the rewrite that would keep it fails; the queue
  // stays whole, and the line that went in is not sent again.
  renames = 0;
  failing = 2;
  Refuse("INSPECTIONS", 502);
  Upload();
  EXPECT_EQ(Unstamped(ReadDevice(kQueue)), queue);
  EXPECT_EQ(Count("INSPECTIONS"), "1");
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
  EXPECT_EQ(boxes_[1].text.rfind(L"The Upload Queue Could Not Be Updated: ", 0), 0u);
  EXPECT_EQ(boxes_[2].text, kFailed);

  Allow("INSPECTIONS");
  corvane::base::SetFileFaultHook(nullptr);
  Upload();
  EXPECT_EQ(Count("INSPECTIONS"), "2");
  EXPECT_EQ(Inspections(501), 1);
  // 501 went in with the upload before: only 502 is this upload's.
  EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1");
  EXPECT_FALSE(QueueExists());
}

TEST_F(UploadTest, ALineQueuedWhileTheUploadRunsStaysInTheQueue) {
  // A timer of the form may append a written line while a box of the upload is up.
  const std::string late = Comment(1201, "Written during the upload");
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "the upload stops" : "everything goes");
    if (refuse) Refuse("INSPECTIONS", 1202);
    WriteDevice(kQueue, Inspection(1201) + Inspection(1202));
    auto status = ui_.status;
    ui_.status = [&](char mode, const std::string& text) {
      status(mode, text);
      if (text == "Inserting Report Number: 2") corvane::base::AppendFile(MapDevicePath(kQueue), late);
    };
    Upload();
    ui_.status = status;
    EXPECT_EQ(Unstamped(ReadDevice(kQueue)), refuse ? Inspection(1202) + late : late);
    if (refuse) Allow("INSPECTIONS");
    Upload();
    EXPECT_FALSE(QueueExists());
  }
  EXPECT_EQ(Summary(), "6/0/6 1201x2,1201cx2,1202x2");

  // Behind a cut-off last line the writer ends that line first (its mark) and then appends
  // its own: the piece is set aside, the line written meanwhile stays queued alone.
  const std::string piece = Inspection(1205).substr(0, 60);
  WriteDevice(kQueue, Inspection(1204) + piece);
  auto keep_status = ui_.status;
  ui_.status = [&](char mode, const std::string& text) {
    keep_status(mode, text);
    if (text == "Inserting Report Number: 1")
      corvane::base::AppendFile(MapDevicePath(kQueue), corvane::queues::kCutOffMark + late);
  };
  Upload();
  ui_.status = keep_status;
  EXPECT_EQ(ReadDevice(kQueue), late);
  EXPECT_EQ(Where({Inspection(1204), piece}), "+r");
  Upload();
  EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1");
  Empty();

  // A queue changed otherwise meanwhile (here: a line put before the others) is left as it
  // is, and told; the lines in it that went in are not sent again.
  WriteDevice(kQueue, Inspection(1203));
  std::string changed;
  auto status = ui_.status;
  ui_.status = [&](char mode, const std::string& text) {
    status(mode, text);
    if (text != "Inserting Report Number: 1") return;
    changed = late + ReadDevice(kQueue);
    WriteDevice(kQueue, changed);
  };
  Upload();
  ui_.status = status;
  EXPECT_EQ(ReadDevice(kQueue), changed);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].text.find(L"it was changed during the upload"), std::wstring::npos) << boxes_[0].text;
  Upload();
  EXPECT_EQ(Summary(), "2/0/2 1201cx1,1203x1");
}

TEST_F(UploadTest, IdenticalLinesQueuedAtDifferentTimesEachGoIn) {
  const std::string a = Inspection(601), x = Inspection(602);
  // Twice in one queue.
  WriteDevice(kQueue, a + a);
  Upload();
  EXPECT_EQ(Inspections(601), 2);
  // Again after an upload.
  WriteDevice(kQueue, a);
  Upload();
  EXPECT_EQ(Inspections(601), 3);
  EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1");

  // An upload that stops part-way keeps some of them; one more is queued before the next.
  Refuse("INSPECTIONS", 602);
  WriteDevice(kQueue, a + x + a);
  Upload();
  EXPECT_EQ(Inspections(601), 4);
  EXPECT_EQ(Unstamped(ReadDevice(kQueue)), x + a);
  ASSERT_TRUE(corvane::base::AppendFile(MapDevicePath(kQueue), a));
  Allow("INSPECTIONS");
  Upload();
  EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 3");
  EXPECT_EQ(Inspections(601), 6);
  EXPECT_EQ(Inspections(602), 1);
  EXPECT_EQ(Count("UPLOADLOG"), "7");

  // A line copied with its stamp (an edit of the queue) is that same queued line: it goes in
  // once, in one batch with its copy or in a later one, and stops nothing.
  auto stamped = corvane::upload::ParseQueue(Inspection(603) + x);
  for (auto& line : stamped) corvane::upload::StampLine(line);
  const std::string copied = corvane::upload::QueueText({stamped[0], stamped[1], stamped[0]});
  for (size_t batch : {corvane::upload::kUploadBatchLines, size_t{1}}) {
    SCOPED_TRACE("batches of " + std::to_string(batch));
    Empty();
    WriteDevice(kQueue, copied);
    Upload(batch);
    EXPECT_EQ(Summary(), "2/0/2 602x1,603x1");
    EXPECT_FALSE(QueueExists());
    EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 2");
  }
}

TEST_F(UploadTest, ABatchCommitsOnceItHasTakenItsTime) {
  // On the virtual clock, the second line takes a second: the first two lines commit as a
  // batch of their own, and the next batch runs until its lines are done.
  corvane::base::ScopedVirtualClock clock;
  std::string queue;
  for (int i = 1; i <= 5; ++i) queue += Inspection(1300 + i);
  WriteDevice(kQueue, queue);
  std::vector<std::string> committed;  // rows of UPLOADLOG as each report is shown
  auto status = ui_.status;
  ui_.status = [&](char mode, const std::string& text) {
    status(mode, text);
    if (text.rfind("Inserting Report Number: ", 0) != 0) return;
    committed.push_back(Count("UPLOADLOG"));
    if (text.ends_with(": 2")) clock->Advance(corvane::upload::kUploadBatchMs);
  };
  Upload();
  ui_.status = status;
  EXPECT_EQ(committed, (std::vector<std::string>{"0", "0", "2", "2", "2"}));
  EXPECT_EQ(Summary(), "5/0/5 1301x1,1302x1,1303x1,1304x1,1305x1");
  EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 5");
}

TEST_F(UploadTest, ABatchOfManyLinesLooksUpAndLogsEveryKey) {
  // More lines than one statement on UPLOADLOG takes: every key is logged, and the same
  // stamped queue uploaded again sends none of them twice.
  constexpr int kLines = 1234;
  std::string queue;
  for (int i = 0; i < kLines; ++i) queue += i % 5 == 4 ? Comment(20000 + i, "Belt") : Inspection(20000 + i);
  WriteDevice(kQueue, queue);
  std::string stamped;
  auto status = ui_.status;
  ui_.status = [&](char mode, const std::string& text) {
    status(mode, text);
    if (text == "Inserting Report Number: 1") stamped = ReadDevice(kQueue);
  };
  Upload();
  ui_.status = status;
  const std::wstring done =
      L"All Data Has Been Processed:\n\nTotal Reports Uploaded: " + std::to_wstring(kLines);
  EXPECT_EQ(boxes_.back().text, done);
  EXPECT_EQ(Count("UPLOADLOG"), std::to_string(kLines));

  ASSERT_EQ(Unstamped(stamped), queue);
  WriteDevice(kQueue, stamped);
  Upload();
  EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 0");
  EXPECT_EQ(Count("INSPECTIONS"), std::to_string(kLines));
  EXPECT_EQ(Count("UPLOADLOG"), std::to_string(kLines));
  EXPECT_FALSE(QueueExists());
}

TEST_F(UploadTest, AControlCharacterInAFieldNeverCutsOrSplitsTheLine) {
  // Field contents as typed, through the write's text rules into a line, the queue and the
  // database: a line is one line and every field arrives whole.
  struct Case {
    const char* label;
    int field;  // of the line; 39 comments, 40 hand delivered to
    std::string typed, stored;
  };
  // clang-format off
  const Case cases[] = {
      {"CR in the comments", 39, "Brakes\rworn", "Brakes worn"},
      {"CR LF in the comments", 39, "Brakes\r\nworn", "Brakes worn"},
      {"LF in the comments", 39, "Brakes\nworn", "Brakesworn"},
      {"TAB in the speed", 6, "12\tRPM", "12 RPM"},
      {"NUL in the capacity", 5, std::string("2\0" "4", 3), "2 4"},
      {"0x1F in the badge", 9, "B\x1F" "12", "B 12"},
      {"DEL in the owner", 4, "Ann\x7F", "Ann "},
      {"CR LF in a date", 12, "01/15\r\n/2027", "01/15  /2027"},
      {"a separator in the name", 2, "Big|Wheel", "Big/Wheel"},
      {"LF in the last field", 40, "Ann\nLee", "Ann Lee"},
  };
  // clang-format on
  const char* columns[] = {"",         "TagID", "DeviceName",  "DeviceMfr",      "Owner",
                           "Capacity", "Speed", "StateNumber", "DatedTagNumber", "InspectorBadge"};
  auto column = [&](int field) -> std::string {
    if (field == 39) return "Comments";
    if (field == 40) return "HandDeliveredTo";
    if (field == 12) return "ComplianceDate";
    return columns[field];
  };
  int tag_id = 700;
  std::string queue;
  for (const Case& c : cases) {
    const std::string prepared = c.field == 39   ? corvane::records::PrepareCommentField(c.typed)
                                 : c.field == 12 ? corvane::records::PrepareDateField(c.typed)
                                                 : corvane::records::PrepareTextField(c.typed);
    const std::string line = WithField(Inspection(++tag_id), c.field, prepared);
    EXPECT_EQ(line.find_first_of(std::string("\r\n\t\0\x1F\x7F", 6)), line.size() - 2) << c.label;
    queue += line;
  }
  WriteDevice(kQueue, queue);
  Upload();
  EXPECT_EQ(boxes_.back().text,
            L"All Data Has Been Processed:\n\nTotal Reports Uploaded: " + std::to_wstring(std::size(cases)));
  tag_id = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string id = std::to_string(++tag_id);
    EXPECT_EQ(Query("SELECT " + column(c.field) + " FROM INSPECTIONS WHERE TagID = " + id), c.stored);
    // The fields after it are whole too.
    EXPECT_EQ(Query("SELECT HandDeliveredTo FROM INSPECTIONS WHERE TagID = " + id),
              c.field == 40 ? c.stored : "Ann");
  }
}

TEST_F(UploadTest, ALineThatCanNeverBeUploadedIsSetAsideOnceWithItsBytes) {
  const std::string full = Inspection(802);
  // Written by an older program or edited: a CR, TAB, NUL or 0x01 inside a field, a field
  // missing, one field too many (a "|" typed into the comments), a comment line with a
  // field more, something that is no record, a line cut off at the end of the file. Good
  // lines among them, one ending in 0x1F, which ends the last field as it ends any field.
  const std::vector<std::string> lines = {
      Inspection(801),
      WithField(Inspection(803), 39, "Brakes\rworn"),
      WithField(Inspection(805), 6, "12\tRPM"),
      WithField(Inspection(806), 5,
                std::string("2\0"
                            "4",
                            3)),
      WithField(Inspection(807), 9,
                "B\x01"
                "12"),
      "<TAG>|808|Carousel\r\n",
      WithField(Inspection(809), 39, "Brakes|worn"),
      "<COMMENTTAG>|810|Loose|bolt\r\n",
      Comment(801, "Loose bolt"),
      "hand-written note 811\r\n",
      full.substr(0, full.size() - 2) + "\x1F\r\n",
      std::string("\0\0\r\n", 4),
      Inspection(812).substr(0, 120),
  };
  const std::string expected = "+rrrrrrr+r+rr";
  std::string queue;
  for (const std::string& line : lines) queue += line;
  // A blank line carries nothing and goes without a word.
  WriteDevice(kQueue, lines[0] + "\r\n" + queue.substr(lines[0].size()));

  Upload();

  EXPECT_EQ(Where(lines), expected);
  EXPECT_EQ(Query("SELECT HandDeliveredTo FROM INSPECTIONS WHERE TagID = 802"), "Ann");
  EXPECT_EQ(Query("SELECT Comments FROM INSPECTIONS WHERE TagID = 801 AND DeviceName IS NULL"), "Loose bolt");
  EXPECT_FALSE(QueueExists());
  // Bytes intact: each set-aside line, as it was, then its reason.
  const std::string rejects = ReadDevice(corvane::upload::kUploadRejects);
  EXPECT_NE(
      rejects.find(lines[3].substr(0, lines[3].size() - 2) + "|-|a control character inside the line\r\n"),
      std::string::npos);
  EXPECT_NE(rejects.find(lines[12] + "|-|cut off"), std::string::npos);
  EXPECT_NE(rejects.find(lines[6].substr(0, lines[6].size() - 2) + "|-|42 fields where the line has 41\r\n"),
            std::string::npos);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(
      boxes_[0].text,
      L"Reports Set Aside: 10\r\n\r\nLines That Can Never Be Uploaded (Cut Off, A Control Character "
      L"Inside, Or A Field More Or Less): 10\r\n\r\nThey Are In \\Corvane\\UploadRejects.csv, Each With "
      L"Its Reason.");
  EXPECT_EQ(boxes_[0].caption, L"Attention...");
  EXPECT_EQ(boxes_[1].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 3");

  // The next upload says nothing of them and sets nothing aside again.
  WriteDevice(kQueue, Inspection(813));
  Upload();
  EXPECT_EQ(Where(lines), expected);
  EXPECT_EQ(ReadDevice(corvane::upload::kUploadRejects), rejects);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1");

  // A rejects file that cannot be written keeps them queued, and says so.
  WriteDevice(kQueue, lines[5] + lines[0]);
  corvane::base::SetFileFaultHook([](FileStep step, const std::string& path) {
    return step == FileStep::kOpen && path.find("UploadRejects") != std::string::npos ? EIO : 0;
  });
  Upload();
  corvane::base::SetFileFaultHook(nullptr);
  EXPECT_EQ(Unstamped(ReadDevice(kQueue)), lines[5]);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text.rfind(L"The File \\Corvane\\UploadRejects.csv Could Not Be Written: ", 0), 0u);
  EXPECT_NE(boxes_[0].text.find(L"Stay In The Upload Queue."), std::wstring::npos);
}

TEST_F(UploadTest, LinesEndingInLfAloneOrCrCrLfGoInAsTheyDoWithCrLf) {
  // As an editor on another system or a text-mode write of CR LF leaves them.
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i) {
    const std::string line = i % 3 == 2 ? Comment(1500 + i - 1, "Belt") : Inspection(1500 + i);
    const std::string body = line.substr(0, line.size() - 2);
    lines.push_back(body + (i % 2 ? "\n" : i == 2 ? "\r\r\n" : "\r\n"));
  }
  lines.push_back(Inspection(1510).substr(0, Inspection(1510).size() - 2) + "\n");  // the last one too
  std::string queue;
  for (const std::string& line : lines) queue += line;
  WriteDevice(kQueue, queue);
  WriteDevice("\\Corvane\\1503.jpg", Picture(3));
  Upload();
  EXPECT_EQ(Where(lines), "+++++++");
  EXPECT_EQ(Query("SELECT HandDeliveredTo FROM INSPECTIONS WHERE TagID = 1503"), "Ann");
  EXPECT_EQ(PictureHex(1503), Hex(Picture(3)));
  EXPECT_FALSE(QueueExists());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 7");
}

TEST_F(UploadTest, ASiteRuleThatRefusesALinesDataSetsItAsideOnEitherEngine) {
  // The site allows no star on checklist item 2: a check constraint on PostgreSQL (23514), a
  // trigger's RAISE(ABORT) on SQLite (its driver's HY000 with the constraint's native 19).
  if (kPostgres) {
    Sql("ALTER TABLE INSPECTIONS ADD CONSTRAINT site_rule CHECK (VKZ153 IS NULL OR VKZ153 <> 2)");
  } else {
    Sql("CREATE TRIGGER site_rule BEFORE INSERT ON INSPECTIONS WHEN NEW.VKZ153 = 2 "
        "BEGIN SELECT RAISE(ABORT, 'site rule: no star on item 2'); END");
  }
  std::vector<std::string> lines;
  std::string queue, expected;
  for (int tag = 1600; tag < 1620; ++tag) {
    lines.push_back(Inspection(tag));
    queue += lines.back();
    expected += (tag + 1) % 3 == 2 ? 'r' : '+';  // item 2's state in the sample
  }
  const auto refused = std::count(expected.begin(), expected.end(), 'r');
  WriteDevice(kQueue, queue);

  Upload(5);

  EXPECT_EQ(Where(lines), expected);
  EXPECT_FALSE(QueueExists());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, L"Reports Set Aside: " + std::to_wstring(refused) +
                                L"\r\n\r\nRefused By The Server For Their Data: " + std::to_wstring(refused) +
                                L"\r\n\r\nThey Are In \\Corvane\\UploadRejects.csv, Each With Its Reason.");
  EXPECT_EQ(boxes_[1].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: " +
                                std::to_wstring(lines.size() - refused));
  EXPECT_NE(ReadDevice(corvane::upload::kUploadRejects).find(kPostgres ? "|23514|" : "site rule"),
            std::string::npos);

  // Nothing is left to say the next time.
  Upload();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"There Are No Reports To Process At This Time.");
  EXPECT_EQ(Where(lines), expected);
}

TEST_F(UploadTest, ALineKeepsItsKeyWhicheverHandheldSendsIt) {
  std::vector<std::string> lines = {Inspection(1701), Comment(1701, "Belt"), Inspection(1702)};
  auto stamped = corvane::upload::ParseQueue(lines[0] + lines[1] + lines[2]);
  for (auto& line : stamped) corvane::upload::StampLine(line);
  const std::string queue = corvane::upload::QueueText(stamped);
  WriteDevice(kQueue, queue);
  Upload(corvane::upload::kUploadBatchLines, 7);
  EXPECT_EQ(Where(lines), "+++");

  // The upload was killed after its commit, before it removed the lines; the queue then
  // reached a handheld of another number (registered again, or another device).
  WriteDevice(kQueue, queue);
  Upload(corvane::upload::kUploadBatchLines, 8);
  EXPECT_EQ(Where(lines), "+++");
  EXPECT_FALSE(QueueExists());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 0");

  // A database whose log holds the keys an older upload made from the sending handheld's
  // role and number: the lines it logged are not sent again by that handheld either.
  for (const auto& line : stamped)
    Sql("UPDATE UPLOADLOG SET LineKey = '" + corvane::upload::SenderLineKey(line, kRole, 7) +
        "' WHERE LineKey = '" + corvane::upload::LineKey(line) + "'");
  WriteDevice(kQueue, queue);
  Upload(corvane::upload::kUploadBatchLines, 7);
  EXPECT_EQ(Where(lines), "+++");
  EXPECT_EQ(Count("UPLOADLOG"), "3");
  EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 0");
}

TEST_F(UploadTest, APictureThatCannotBeSentNamesItsTagAndTheLastBoxCountsIt) {
  // A file outside the device root, which a link in the pictures' folder points at.
  const std::string outside = corvane::base::DeviceRoot() + ".outside.jpg";
  ASSERT_TRUE(corvane::base::WriteFileAtomic(outside, Picture(9)));
  struct Case {
    int tag;
    std::function<void(const std::string& path)> make;
    std::wstring box;  // empty: the picture goes
  };
  const std::wstring link =
      L"Picture File Open Error!\r\n\r\nTag ID: %\r\n\r\nThe File Is A Symbolic Link, Which Is Never Followed.";
  const Case cases[] = {
      {1801, [](const std::string& p) { ASSERT_TRUE(corvane::base::WriteFileAtomic(p, "")); },
       L"Picture File Size Error!\r\n\r\nTag ID: %"},
      {1802, [](const std::string& p) { ASSERT_TRUE(corvane::base::MakeDirs(p)); },
       L"Picture File Open Error!\r\n\r\nTag ID: %\r\n\r\nIt Is Not A Regular File."},
      {1803, [&](const std::string& p) { ASSERT_EQ(::symlink(outside.c_str(), p.c_str()), 0); }, link},
      {1804, [](const std::string& p) { ASSERT_EQ(::symlink("/nonexistent/x.jpg", p.c_str()), 0); }, link},
      {1805, [](const std::string& p) { ASSERT_TRUE(corvane::base::WriteFileAtomic(p, Picture(5))); }, L""},
  };
  std::vector<std::string> lines;
  std::string queue;
  std::vector<std::wstring> expected_boxes;
  for (const Case& c : cases) {
    lines.push_back(Inspection(c.tag));
    queue += lines.back();
    c.make(MapDevicePath("\\Corvane\\" + std::to_string(c.tag) + ".jpg"));
    if (c.box.empty()) continue;
    std::wstring box = c.box;
    box.replace(box.find(L'%'), 1, std::to_wstring(c.tag));
    expected_boxes.push_back(box);
  }
  WriteDevice(kQueue, queue);

  Upload();

  EXPECT_EQ(Where(lines), "+++++");
  EXPECT_EQ(Count("INSPECTIONPICTURES"), "1");
  EXPECT_EQ(PictureHex(1805), Hex(Picture(5)));
  expected_boxes.push_back(
      L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 5\nPhotographs Not Sent: 4");
  std::vector<std::wstring> shown;
  for (const Box& b : boxes_) shown.push_back(b.text);
  EXPECT_EQ(shown, expected_boxes);
  std::remove(outside.c_str());
}

TEST_F(UploadTest, ALockHeldByAnotherSessionIsWaitedForABoundedTimeThenTheQueueWaits) {
  const std::vector<std::string> lines = {Inspection(1901), Comment(1901, "Belt"), Inspection(1902)};
  const std::string queue = lines[0] + lines[1] + lines[2];
  WriteDevice(kQueue, queue);
  // Another session holds a lock that keeps every insert out until it ends.
  auto holder = std::make_unique<OdbcConnection>();
  ASSERT_TRUE(holder->Connect() && holder->BeginTransaction() &&
              holder->ExecDirect(kPostgres ? "LOCK TABLE INSPECTIONS IN EXCLUSIVE MODE"
                                           : "INSERT INTO DeviceNames (Name) VALUES ('held')"))
      << holder->ErrorMessage;
  const std::uint64_t started = corvane::base::NowMs();

  Upload();

  // Bounded: without a bound the upload would wait here until the session ends.
  EXPECT_LT(corvane::base::NowMs() - started, 60000u);
  EXPECT_EQ(Where(lines), "qqq");
  EXPECT_EQ(Unstamped(ReadDevice(kQueue)), queue);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
  EXPECT_EQ(
      boxes_[1].text,
      L"There Was An Error Uploading Data To The Server.\r\n\r\nThe Database Is Busy: Another Session Held "
      L"A Lock For Longer Than The Upload Waits. The Reports Not Yet Uploaded Stay In The Upload "
      L"Queue.\r\n\r\nPlease Try Again.");

  holder->RollbackTransaction();
  holder.reset();
  Upload();
  EXPECT_EQ(Where(lines), "+++");
  EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 3");
}

TEST_F(UploadTest, NoConnectionNoQueueAndOtherLines) {
  // No queue file.
  Upload();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"There Are No Reports To Process At This Time.");
  EXPECT_EQ(boxes_[0].caption, L"Attention...");
  EXPECT_EQ(status_, (std::vector<std::string>{"C Connecting To Database...", "D", "sound"}));

  // A line that is no record line is set aside; the others still go.
  const std::string odd = "hand-written note\r\n", tabbed = "\t<TAG>|604|indented\r\n";
  WriteDevice(kQueue, Inspection(601) + "\r\n" + odd + " \t\r\n" + tabbed + Inspection(602));
  Upload();
  EXPECT_EQ(Where({Inspection(601), odd, tabbed, Inspection(602)}), "+rr+");
  EXPECT_FALSE(QueueExists());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text.rfind(L"Reports Set Aside: 2\r\n", 0), 0u);
  EXPECT_EQ(boxes_[1].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 2");

  // The database cannot be reached: its diagnostics, nothing sent, the queue unchanged.
  WriteDevice("\\Corvane\\CorvaneDB.dsn", db_.broken_dsn_text);
  WriteDevice(kQueue, Inspection(603));
  Upload();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
  EXPECT_EQ(ReadDevice(kQueue), Inspection(603));
  EXPECT_EQ(status_, (std::vector<std::string>{"C Connecting To Database...", "D"}));
}

#if !CORVANE_TEST_POSTGRES
// No database file, or one that is no database: the connection fails with the driver's
// words, nothing is sent, the queue stays, and no file is made.
TEST_F(UploadTest, AMissingOrForeignDatabaseFileIsNeitherMadeNorWritten) {
  const std::string file = MapDevicePath("\\Database") + "/other.db";
  std::string noise;
  for (int i = 0; i < 8192; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  struct Case {
    const char* what;
    bool exists;
    std::string content;
    std::wstring words;
  };
  for (const Case& c : {Case{"missing", false, "", L"connect failed"},
                        Case{"random bytes", true, noise, L"file is not a database"}}) {
    SCOPED_TRACE(c.what);
    ::unlink(file.c_str());
    if (c.exists) {
      WriteDevice("\\Database\\other.db", c.content);
    }
    WriteDevice("\\Corvane\\CorvaneDB.dsn", "[ODBC]\nDriver=SQLite3\nDatabase=" + file + "\nNoCreat=0\n");
    WriteDevice(kQueue, Inspection(611));
    Upload();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
    EXPECT_NE(boxes_[0].text.find(c.words), std::wstring::npos);
    EXPECT_EQ(status_, (std::vector<std::string>{"C Connecting To Database...", "D"}));
    EXPECT_EQ(ReadDevice(kQueue), Inspection(611));
    std::string now;
    EXPECT_EQ(static_cast<bool>(corvane::base::ReadFile(file, &now)), c.exists) << "the file was made";
    EXPECT_TRUE(now == c.content) << "the file changed";
  }
}
#endif

// Makes the folder refuse to lose a file for as long as it lives: the immutable attribute
// as root (who may unlink anything), a folder without write permission otherwise.
class FolderThatKeepsItsFiles {
 public:
  explicit FolderThatKeepsItsFiles(const std::string& path) : path_(path) {
    if (::geteuid() != 0) {
      ok_ = ::chmod(path.c_str(), 0555) == 0;
      return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      ok_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  ~FolderThatKeepsItsFiles() {
    if (::geteuid() != 0) {
      ::chmod(path_.c_str(), 0755);
      return;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

TEST_F(UploadTest, AFullyUploadedQueueThatCannotBeDeletedIsReported) {
  const std::string queue = Inspection(901);
  // Stamped beforehand: the upload then has nothing to write before its delete.
  auto lines = corvane::upload::ParseQueue(queue);
  corvane::upload::StampLine(lines[0]);
  WriteDevice(kQueue, corvane::upload::QueueText(lines));
  WriteDevice("\\Corvane\\TagDatabase.lock", "");  // the queue's lock file, as an earlier upload leaves it
  {
    FolderThatKeepsItsFiles keep(MapDevicePath("\\Corvane"));
    if (!keep.ok()) GTEST_SKIP() << "this file system cannot keep a folder's files";
    Upload();
  }
  EXPECT_EQ(Count("INSPECTIONS"), "1");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text.rfind(L"The Upload Queue Could Not Be Updated: ", 0), 0u) << boxes_[0].text;
  EXPECT_NE(boxes_[0].text.find(L"TagDatabase.csv"), std::wstring::npos);
  EXPECT_EQ(boxes_[1].text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1");
  // What stayed is known to be uploaded: the next upload sends nothing and deletes it.
  Upload();
  EXPECT_EQ(Count("INSPECTIONS"), "1");
  EXPECT_FALSE(QueueExists());
}

#if !CORVANE_TEST_POSTGRES  // the file steps are the same with either engine
TEST_F(UploadTest, EveryFailingFileStepLeavesTheQueueOldOrNewAndLosesNothing) {
  // Good lines with and without pictures, two identical ones, a line set aside (no number)
  // and one that is no record: fail the 1st, 2nd, 3rd ... file step of an upload in turn.
  const std::vector<std::string> lines = {
      Inspection(1001), Inspection(1002), Comment(1001, "Belt"), WithField(Inspection(1003), 1, "x"),
      "note\r\n",       Inspection(1002), Inspection(1004)};
  std::string queue;
  for (const auto& l : lines) queue += l;
  const std::string rejected = lines[3].substr(0, lines[3].size() - 2) + "|22018|";
  WriteDevice("\\Corvane\\1002.jpg", Picture(2));
  for (int failing = 1;; ++failing) {
    SCOPED_TRACE("file step " + std::to_string(failing));
    Empty();
    std::remove(MapDevicePath(corvane::upload::kUploadRejects).c_str());
    WriteDevice(kQueue, queue);
    int steps = 0;
    corvane::base::SetFileFaultHook(
        [&](FileStep, const std::string&) { return ++steps == failing ? EIO : 0; });
    Upload();
    corvane::base::SetFileFaultHook(nullptr);

    // Old or new, never torn: the lines left are queued lines, whole, in their order.
    const std::string after = Unstamped(ReadDevice(kQueue));
    size_t from = 0;
    for (const auto& line : corvane::upload::ParseQueue(after)) {
      while (from < lines.size() && lines[from] != line.raw) ++from;
      ASSERT_LT(from, lines.size()) << "not a queued line: " << line.raw;
      ++from;
    }
    // Whatever left the queue is in the database or set aside, once.
    Upload();
    EXPECT_EQ(Summary(), "5/2/5 1001x1,1001cx1,1002x2,1004x1");
    EXPECT_NE(ReadDevice(corvane::upload::kUploadRejects).find(rejected), std::string::npos);
    EXPECT_NE(ReadDevice(corvane::upload::kUploadRejects).find("note|-|"), std::string::npos);
    EXPECT_FALSE(QueueExists());
    if (steps < failing) break;  // the upload took fewer steps: every one has failed once
  }
}
#endif

// The upload in a child process, which stops where it is told and is killed there, or goes
// on when told.
class UploadChild {
 public:
  // Starts the child; it runs the upload until its status window shows stop_at (or it
  // waits, for "wait"; or it writes the queue, for "write queue") and then waits. A
  // runtime_folder given is its XDG_RUNTIME_DIR.
  UploadChild(const std::string& stop_at, size_t batch_lines, const std::string& runtime_folder = "") {
    int out[2], in[2];
    if (::pipe(out) != 0) return;
    if (::pipe(in) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(in[0], 0);
      for (int fd : {out[0], out[1], in[0], in[1]}) ::close(fd);
      if (!runtime_folder.empty()) ::setenv("XDG_RUNTIME_DIR", runtime_folder.c_str(), 1);
      std::vector<std::string> args = {UPLOAD_CHILD,
                                       corvane::base::DeviceRoot(),
                                       corvane::base::GetSetting("db_server", ""),
                                       stop_at,
                                       std::to_string(batch_lines),
                                       std::string(1, kRole),
                                       std::to_string(kNumber)};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    from_child_ = out[0];
    to_child_ = in[1];
  }
  ~UploadChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_child_ >= 0) ::close(from_child_);
    if (to_child_ >= 0) ::close(to_child_);
  }
  // Waits (at most 30 s) for the child to reach its stop. True when it did.
  bool WaitForStop() {
    if (pid_ <= 0) return false;
    pollfd p{from_child_, POLLIN, 0};
    char text[16] = {};
    return ::poll(&p, 1, 30000) == 1 && ::read(from_child_, text, sizeof text - 1) > 0 &&
           std::string(text) == "stopped\n";
  }
  // Waits for the child to reach its stop, then kills it. True when it was killed there.
  bool KillAtStop() {
    const bool reached = WaitForStop();
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  // Lets the stopped child go on to its end; its exit code (0: it ran on from its stop).
  int GoOn() {
    if (pid_ <= 0 || ::write(to_child_, "g", 1) != 1) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int from_child_ = -1;
  int to_child_ = -1;
  bool reaped_ = false;
};

// Two uploads on one device root, in two processes with runtime folders of their own: the
// one that started second changes nothing and says that one is running; every line goes in
// once.
TEST_F(UploadTest, ASecondUploadOnTheDeviceRootWhileOneRunsChangesNothing) {
  const std::string queue = Inspection(1501) + Inspection(1502) + Comment(1501, "Belt") + Inspection(1503);
  WriteDevice(kQueue, queue);
  for (int id : {1501, 1503}) WriteDevice("\\Corvane\\" + std::to_string(id) + ".jpg", Picture(id));
  const std::string runtime = corvane::testing::TestTempDir() + "/runtime-of-the-first";
  ASSERT_TRUE(corvane::base::MakeDirs(runtime));

  // The first has read the queue and is about to give its lines their stamps.
  UploadChild first("write queue", corvane::upload::kUploadBatchLines, runtime);
  ASSERT_TRUE(first.WaitForStop());
  Upload();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            L"An Upload Is Already Running On This Device.\r\n\r\nNothing Was Changed. Wait Until It Has "
            L"Ended, Then Upload Again.");
  EXPECT_EQ(boxes_[0].caption, L"Attention...");
  EXPECT_EQ(ReadDevice(kQueue), queue);  // byte for byte: not even stamped
  EXPECT_EQ(Count("INSPECTIONS"), "0");

  EXPECT_EQ(first.GoOn(), 0);
  EXPECT_EQ(Summary(), "4/2/4 1501x1,1501cx1,1502x1,1503x1");
  EXPECT_FALSE(QueueExists());
  // Once it has ended, an upload runs again.
  WriteDevice(kQueue, Inspection(1504));
  Upload();
  EXPECT_EQ(boxes_.back().text, L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1");
  EXPECT_EQ(Summary(), "5/2/5 1501x1,1501cx1,1502x1,1503x1,1504x1");
}

TEST_F(UploadTest, KilledAtAnyInsertTheNextUploadPutsEveryLineInExactlyOnce) {
  // Ten lines in batches of four, two pairs of identical ones, pictures for three Tag IDs.
  const std::vector<std::string> lines = {Inspection(1101), Inspection(1102), Inspection(1102),
                                          Inspection(1103), Inspection(1104), Comment(1103, "Loose bolt"),
                                          Inspection(1105), Inspection(1106), Inspection(1106),
                                          Inspection(1107)};
  std::string queue;
  for (const auto& l : lines) queue += l;
  for (int id : {1101, 1102, 1105}) WriteDevice("\\Corvane\\" + std::to_string(id) + ".jpg", Picture(id));
  // Killed with the queue stamped and nothing sent; with two lines sent and not committed;
  // with a batch committed and the queue not yet rewritten; with everything done.
  for (const char* stop : {"U Inserting Report Number: 1", "U Inserting Report Number: 3",
                           "U Inserting Report Number: 6", "wait"}) {
    SCOPED_TRACE(stop);
    Empty();
    WriteDevice(kQueue, queue);

    UploadChild child(stop, 4);
    ASSERT_TRUE(child.KillAtStop());
    Upload(4);

    // Pictures: 1101, 1105 and 1102 twice.
    EXPECT_EQ(Summary(), "10/4/10 1101x1,1102x2,1103x1,1103cx1,1104x1,1105x1,1106x2,1107x1");
    EXPECT_FALSE(QueueExists());
    ASSERT_FALSE(boxes_.empty());
    // The rows this upload put in: the batch the child committed is not counted again.
    const std::string at = stop;
    EXPECT_EQ(boxes_.back().text, at == "wait" ? L"There Are No Reports To Process At This Time."
                                  : at == "U Inserting Report Number: 6"
                                      ? L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 6"
                                      : L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 10");
  }
}

}  // namespace

// The menu command through the test kit: the question, the status window and the boxes.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "handheld/odbc/message_sink.h"
#include "handheld/program/database_object.h"
#include "handheld/program/program.h"
#include "handheld/program/small_dialogs.h"
#include "handheld/queues/record_queues.h"
#include "handheld/upload/tests/database_probe.h"
#include "handheld/upload/upload_window.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/win32/testkit/testkit.h"
#include "schema/testing/test_database.h"

using corvane::handheld::State;

namespace {

using corvane::win32::testkit::Session;

constexpr const wchar_t* kQuestion =
    L"Have You Connected To The Central Compter To Perform This Upload Operation?";
// One queue record: the tag marker, tag 77 and its comment, ended by CRLF; the yes pass later
// expects "Loose bolt" stored under TagID 77.
const std::string kLine = "<COMMENTTAG>|77|Loose bolt\r\n";

TEST(UploadCommand, AsksFirstThenUploadsWithTheStatusWindow) {
  // Each answer runs as its own pass. IDNO must leave one box and the queue file untouched, and
  // IDYES must give two boxes, remove the queue and store the row.
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    // A fresh Session on each pass, so the recorded boxes and scripted answers of the no pass
    // never reach the yes pass.
    Session s;
    corvane::testing::CentralDatabase db;
    std::string error;
    ASSERT_TRUE(corvane::testing::CreateCentralDatabase(false, &db, &error)) << error;
    const std::string queue = corvane::base::MapDevicePath("\\Corvane\\TagDatabase.csv");
    ASSERT_TRUE(corvane::base::WriteFileAtomic(queue, kLine));
    // Answers are scripted in order before UploadReports runs; Done() at the end proves every one
    // was used.
    s.user().AnswerMessageBox(kQuestion, L"Attention...", answer);
    bool status_gone_at_last_box = false;
    if (answer == IDYES) {
      // This step runs after the question and before the final box, so it records whether the
      // status window was already closed when that box appeared.
      s.user()
          .Do([&] { status_gone_at_last_box = State().dialogs.g_hwndStatus == nullptr; },
              "look at the status window")
          .AnswerMessageBox(L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1",
                            L"Upload Successful...", IDOK);
    }
    // The status window is gone before the last box; 250 ms pass before it goes.
    const std::uint64_t start = s.clock().Now();
    // Runs the whole command synchronously; the scripted user answers each box as it comes up.
    UploadReports(nullptr);
    EXPECT_TRUE(s.user().Done()) << s.user().Pending();
    EXPECT_EQ(State().dialogs.g_hwndStatus, nullptr);
    const auto& boxes = s.message_boxes();
    ASSERT_EQ(boxes.size(), answer == IDYES ? 2u : 1u);
    // The question box must be a topmost, foreground yes/no box; only its answer decides whether
    // anything is uploaded.
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_TOPMOST | MB_SETFOREGROUND);
    if (answer == IDYES) {
      EXPECT_EQ(boxes[1].type, MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
      EXPECT_TRUE(status_gone_at_last_box);
      // The test clock, not wall time, must have moved at least 250 ms during the upload.
      EXPECT_GE(s.clock().Now() - start, 250u);
      EXPECT_FALSE(corvane::base::FileExists(queue));
      std::string count;
      ASSERT_TRUE(corvane::testing::QueryValue(
          db.direct_connection, "SELECT Comments FROM INSPECTIONS WHERE TagID = 77", &count, &error))
          << error;
      EXPECT_EQ(count, "Loose bolt");
    } else {
      std::string data;
      corvane::base::ReadFile(queue, &data);
      EXPECT_EQ(data, kLine);
    }
    // Drops setting overrides so the next pass starts without any left by this one.
    corvane::base::ClearSettingOverrides();
  }
}

// The failure box text, shared by both cases whose database work fails after connecting.
const std::wstring kFailed = L"There Was An Error Uploading Data To The Server.\r\n\r\nPlease Try Again.";

// The program's own database object, as the shell makes it and the menu command uses it.
class ProgramDatabase : public ::testing::Test {
 protected:
  // Resets program state before building the database, then routes the program's messages into
  // MessageBox so the test kit sees and answers them.
  void SetUp() override {
    corvane::handheld::Reset();
    std::string error;
    ASSERT_TRUE(corvane::testing::CreateCentralDatabase(false, &db_, &error)) << error;
    corvane::handheld::SetMessageSink(
        [](const std::wstring& text, const std::wstring& caption, unsigned flags) {
          MessageBox(nullptr, text.c_str(), caption.c_str(), flags);
        });
    // Builds the database object the same way the shell does; the menu command reads it from
    // State().objects.
    State().objects.g_Database = corvane::handheld::MakeDatabaseObject();
    ASSERT_TRUE(State().objects.g_Database);
  }
  // Undoes every global hook and override so a later test never inherits a fault hook, a sink or a
  // setting.
  void TearDown() override {
    corvane::handheld::Reset();
    corvane::handheld::SetMessageSink(nullptr);
    corvane::base::SetFileFaultHook(nullptr);
    corvane::base::ClearSettingOverrides();
  }
  // Runs SQL over the direct connection, outside the program's own database object, to set up
  // triggers.
  void Sql(const std::string& sql) {
    std::string error;
    ASSERT_TRUE(corvane::testing::RunSql(db_.direct_connection, sql, &error)) << error;
  }
  std::string Device(const std::string& device_path) { return corvane::base::MapDevicePath(device_path); }

  Session s;
  corvane::testing::CentralDatabase db_;
};

// The cases run in order on one database and build on each other. After every case,
// ProgramDatabaseOpenParts() must return an empty string, whichever way the upload ended.
TEST_F(ProgramDatabase, TheConnectionIsClosedOnEveryWayOutOfAnUpload) {
  struct Case {
    const char* label;
    std::function<void()> arrange;
    // Each pair is a box text and caption, answered with IDOK after IDYES to the question.
    std::vector<std::pair<std::wstring, std::wstring>> boxes;  // after the question
  };
  const std::string dsn = db_.dsn_text;
  const Case cases[] = {
      {"no queue", [] {}, {{L"There Are No Reports To Process At This Time.", L"Attention..."}}},
      {"success",
       [&] { corvane::base::WriteFileAtomic(Device("\\Corvane\\TagDatabase.csv"), kLine); },
       {{L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1", L"Upload Successful..."}}},
      {"a line set aside",
       [&] { corvane::base::WriteFileAtomic(Device("\\Corvane\\TagDatabase.csv"), "note\r\n"); },
       {{L"Reports Set Aside: 1\r\n*", L"Attention..."},
        {L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 0", L"Upload Successful..."}}},
      {"an insert that fails for no fault of its data",
       [&] {
         // abs() of the smallest 64-bit integer raises SQLite's integer overflow error, so every
         // insert fails though the row itself is valid.
         Sql("CREATE TRIGGER refuse BEFORE INSERT ON INSPECTIONS BEGIN SELECT abs(-9223372036854775807 - 1); END");
         corvane::base::WriteFileAtomic(Device("\\Corvane\\TagDatabase.csv"), kLine);
       },
       {{L"SQLState: *", L"SQL Error..."}, {kFailed, L"Error..."}}},
      {"the log refused inside the transaction",
       [&] {
         // Inserts into INSPECTIONS work again, and the queue still holds kLine from the failed
         // case, so only the UPLOADLOG insert inside the transaction fails.
         Sql("DROP TRIGGER refuse");
         Sql("CREATE TRIGGER refuse_log BEFORE INSERT ON UPLOADLOG BEGIN SELECT RAISE(ABORT, 'no log'); END");
       },
       {{L"SQLState: *", L"SQL Error..."}, {kFailed, L"Error..."}}},
      {"the stamps not stored",
       [&] {
         // Two copies of kLine; the hook returns 5 for rename steps and 0 for all others.
         corvane::base::WriteFileAtomic(Device("\\Corvane\\TagDatabase.csv"), kLine + kLine);
         corvane::base::SetFileFaultHook([](corvane::base::FileStep step, const std::string&) {
           return step == corvane::base::FileStep::kRename ? 5 : 0;
         });
       },
       {{L"The Upload Queue Could Not Be Updated: *", L"Error..."}}},
      {"no connection",
       [&] {
         // Removes the rename fault left by the previous case, so only the broken DSN makes this
         // case fail.
         corvane::base::SetFileFaultHook(nullptr);
         corvane::base::WriteFileAtomic(Device("\\Corvane\\CorvaneDB.dsn"), db_.broken_dsn_text);
       },
       {{L"SQLState: *", L"SQL Error..."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.arrange();
    s.user().AnswerMessageBox(kQuestion, L"Attention...", IDYES);
    for (const auto& [text, caption] : c.boxes) s.user().AnswerMessageBox(text, caption, IDOK);
    UploadReports(nullptr);
    EXPECT_TRUE(s.user().Done()) << s.user().Pending();
    EXPECT_EQ(corvane::testing::ProgramDatabaseOpenParts(), "");
  }
}

// Checks that a cut-off line is set aside without losing the lines around it.
TEST_F(ProgramDatabase, ALineCutOffAtTheEndOfTheQueueNeverSwallowsTheNextOne) {
  // A write that was cut off left the start of a line; the next write's line stays whole and
  // goes in, the piece is set aside with its bytes, and told.
  const std::string piece = "<COMMENTTAG>|78|Cracked we";
  // The upload queue ends in an unterminated piece, and the print queue holds only that piece.
  corvane::base::WriteFileAtomic(Device("\\Corvane\\TagDatabase.csv"), kLine + piece);
  corvane::base::WriteFileAtomic(Device("\\Corvane\\TagReport.csv"), piece);
  State().queue.RecordLine = "<COMMENTTAG>|79|Seat belt frayed\r\n";
  corvane::queues::ScheduleRecordAppend(nullptr);
  corvane::queues::FlushPendingRecordLine();
  std::string print_queue;
  corvane::base::ReadFile(Device("\\Corvane\\TagReport.csv"), &print_queue);
  EXPECT_EQ(print_queue, piece + corvane::queues::kCutOffMark + State().queue.RecordLine);

  // Tags 77 and 79 upload and the piece is the single line set aside, giving 2 uploaded and 1 set
  // aside.
  s.user()
      .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
      .AnswerMessageBox(L"Reports Set Aside: 1\r\n*", L"Attention...", IDOK)
      .AnswerMessageBox(L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 2", L"Upload Successful...",
                        IDOK);
  UploadReports(nullptr);
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  std::string rejects, comments, error;
  EXPECT_FALSE(corvane::base::FileExists(Device("\\Corvane\\TagDatabase.csv")));
  corvane::base::ReadFile(Device("\\Corvane\\UploadRejects.csv"), &rejects);
  // rfind(..., 0) == 0 checks that the rejects file starts with the piece, its tag and the reason.
  EXPECT_EQ(rejects.rfind(piece + "\t<CUT OFF>|-|a control character inside the line\r\n", 0), 0u) << rejects;
  ASSERT_TRUE(corvane::testing::QueryValue(
      db_.direct_connection, "SELECT group_concat(TagID || ':' || Comments, ',') FROM INSPECTIONS", &comments,
      &error))
      << error;
  // Only the two whole lines reach INSPECTIONS, and nothing from the cut-off tag 78 is stored.
  EXPECT_EQ(comments, "77:Loose bolt,79:Seat belt frayed");
}

}  // namespace

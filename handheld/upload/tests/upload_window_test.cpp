// The menu command through the test kit: the question, the status window and the boxes.
#include <gtest/gtest.h>

#include "handheld/odbc/tests/test_database.h"
#include "handheld/shell/entry_points.h"
#include "handheld/shell/small_dialogs.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/win32/testkit/testkit.h"

namespace {

using corvane::win32::testkit::Session;

constexpr const wchar_t* kQuestion =
    L"Have You Connected To The Central Compter To Perform This Upload Operation?";
const std::string kLine = "<COMMENTTAG>|77|Loose bolt\r\n";

TEST(UploadCommand, AsksFirstThenUploadsWithTheStatusWindow) {
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    Session s;
    corvane::testing::CentralDatabase db;
    std::string error;
    ASSERT_TRUE(corvane::testing::CreateCentralDatabase(false, &db, &error)) << error;
    const std::string queue = corvane::base::MapDevicePath("\\Corvane\\TagDatabase.csv");
    ASSERT_TRUE(corvane::base::WriteFileAtomic(queue, kLine));
    s.user().AnswerMessageBox(kQuestion, L"Attention...", answer);
    bool status_gone_at_last_box = false;
    if (answer == IDYES) {
      s.user()
          .Do([&] { status_gone_at_last_box = g_hwndStatus == nullptr; }, "look at the status window")
          .AnswerMessageBox(L"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1",
                                L"Upload Successful...", IDOK);
    }
    // The status window is gone before the last box; 250 ms pass before it goes.
    const std::uint64_t start = s.clock().Now();
    UploadReports(nullptr);
    EXPECT_TRUE(s.user().Done()) << s.user().Pending();
    EXPECT_EQ(g_hwndStatus, nullptr);
    const auto& boxes = s.message_boxes();
    ASSERT_EQ(boxes.size(), answer == IDYES ? 2u : 1u);
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_TOPMOST | MB_SETFOREGROUND);
    if (answer == IDYES) {
      EXPECT_EQ(boxes[1].type, MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
      EXPECT_TRUE(status_gone_at_last_box);
      EXPECT_GE(s.clock().Now() - start, 250u);
      EXPECT_FALSE(corvane::base::FileExists(queue));
      std::string count;
      ASSERT_TRUE(corvane::testing::QueryValue(db.direct_connection,
                                               "SELECT Comments FROM INSPECTIONS WHERE TagID = 77",
                                               &count, &error))
          << error;
      EXPECT_EQ(count, "Loose bolt");
    } else {
      std::string data;
      corvane::base::ReadFile(queue, &data);
      EXPECT_EQ(data, kLine);
    }
    corvane::base::ClearSettingOverrides();
  }
}

}  // namespace

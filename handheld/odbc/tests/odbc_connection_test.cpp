// OdbcConnection against a real database; the same cases run with the SQLite driver and
// with the PostgreSQL driver (CORVANE_TEST_POSTGRES picks the engine of this binary).
#include "handheld/odbc/odbc_connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "handheld/odbc/message_sink.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/testmain/test_env.h"
#include "schema/testing/test_database.h"

namespace {

using corvane::testing::CentralDatabase;

constexpr bool kPostgres = CORVANE_TEST_POSTGRES != 0;
// One suite name per engine, so the two binaries' cases stay apart in ctest.
#if CORVANE_TEST_POSTGRES
#define OdbcConnectionTest PostgresOdbcConnectionTest
#else
#define OdbcConnectionTest SqliteOdbcConnectionTest
#endif

struct Box {
  std::wstring text, caption;
  unsigned flags;
};

class OdbcConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(corvane::testing::CreateCentralDatabase(kPostgres, &db_, &error)) << error;
    corvane::handheld::SetMessageSink(
        [this](const std::wstring& text, const std::wstring& caption, unsigned flags) {
          boxes_.push_back({text, caption, flags});
        });
  }
  void TearDown() override {
    corvane::handheld::SetMessageSink(nullptr);
    corvane::base::ClearSettingOverrides();
  }

  std::string Query(const std::string& sql) {
    std::string value, error;
    EXPECT_TRUE(corvane::testing::QueryValue(db_.direct_connection, sql, &value, &error)) << error;
    return value;
  }
  std::string Device(const std::string& device_path) { return corvane::base::MapDevicePath(device_path); }
  void ExpectNoHandles(const OdbcConnection& c) {
    EXPECT_EQ(c.EnvironmentHandle, nullptr);
    EXPECT_EQ(c.ConnectionHandle, nullptr);
    EXPECT_EQ(c.StatementHandle, nullptr);
  }

  CentralDatabase db_;
  std::vector<Box> boxes_;
};

TEST_F(OdbcConnectionTest, ConnectFailureKeepsTheDriversDiagnosticsForTheErrorBox) {
  OdbcConnection c;
  EXPECT_EQ(c.ConnectionString, "RASOrLAN=RAS;RemoteHost=127.0.0.1;CONFIG=\\Corvane\\CorvaneDB.dsn");
  ASSERT_EQ(c.Connect(), 1) << c.SqlState << " " << c.ErrorMessage;
  ASSERT_EQ(c.ExecDirect("SELECT Name FROM NoSuchList"), 0);
  const std::string statement_state = c.SqlState;
  c.Disconnect();
  ExpectNoHandles(c);

  ASSERT_TRUE(corvane::base::WriteFileAtomic(Device("\\Corvane\\CorvaneDB.dsn"), db_.broken_dsn_text));
  EXPECT_EQ(c.Connect(), 0);
  ExpectNoHandles(c);
  EXPECT_NE(c.ErrorMessage.find(db_.broken_dsn_message), std::string::npos) << c.ErrorMessage;
  EXPECT_EQ(c.SqlState, kPostgres ? "08001" : "HY000");
  EXPECT_EQ(c.LastNativeError, c.NativeError);

  // The box shows the connect's diagnostics and the statement of the earlier command.
  c.ShowSqlError();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"SQL Error...");
  EXPECT_EQ(boxes_[0].flags, corvane::handheld::kMessageBoxOk);
  const std::wstring expected_start = L"SQLState: " + std::wstring(c.SqlState.begin(), c.SqlState.end()) +
                                      L"\n\nNativeError: " + std::to_wstring(c.NativeError) +
                                      L"\n\nErrorMsg: ";
  EXPECT_EQ(boxes_[0].text.rfind(expected_start, 0), 0u);
  EXPECT_NE(boxes_[0].text.find(L"\n\nSQL Str: SELECT Name FROM NoSuchList"), std::wstring::npos);
  EXPECT_EQ(boxes_[0].text, c.ErrorText);
  if (kPostgres) {
    EXPECT_NE(statement_state, c.SqlState);
  }

  // The data source file itself is gone: a clear message, not a crash.
  ASSERT_EQ(std::remove(Device("\\Corvane\\CorvaneDB.dsn").c_str()), 0);
  EXPECT_EQ(c.Connect(), 0);
  EXPECT_NE(c.ErrorMessage.find("CorvaneDB.dsn"), std::string::npos) << c.ErrorMessage;
  ExpectNoHandles(c);
}

TEST_F(OdbcConnectionTest, StatementsSucceedOrFailWithTheirDiagnostics) {
  OdbcConnection c;
  EXPECT_EQ(c.ExecDirect("SELECT Name FROM DeviceNames"), 0);  // not connected
  EXPECT_EQ(c.SqlState, "08003");
  ASSERT_EQ(c.Connect(), 1) << c.ErrorMessage;

  struct Case {
    const char* statement;
    int result;
    const char* postgres_state;  // SQLite gives HY000 for every failure
  } cases[] = {
      {"INSERT INTO DeviceNames (Name) VALUES('Carousel')", 1, ""},
      // PostgreSQL answers with a notice (success with info): still a success.
      {"DROP TABLE IF EXISTS NoSuchTable", 1, ""},
      // An update of no rows is no failure either.
      {"UPDATE DeviceNames SET Name='x' WHERE Name='no such name'", 1, ""},
      {"INSERT INTO NoSuchTable (Name) VALUES('x')", 0, "42P01"},
      {"INSERT INTO DeviceNames (Name) VALUES('x'", 0, "42601"},
      {"INSERT INTO INSPECTIONS (TagID, Comments) VALUES(NULL, 'no tag')", 0, "23502"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.statement);
    EXPECT_EQ(c.ExecDirect(k.statement), k.result) << c.SqlState << " " << c.ErrorMessage;
    EXPECT_EQ(c.LastStatement, k.statement);
    if (k.result == 1) {
      EXPECT_NE(c.StatementHandle, nullptr);
      EXPECT_EQ(c.LastNativeError, 0);
    } else {
      EXPECT_EQ(c.StatementHandle, nullptr);
      EXPECT_EQ(c.SqlState, kPostgres ? k.postgres_state : "HY000");
      EXPECT_FALSE(c.ErrorMessage.empty());
      EXPECT_EQ(c.LastNativeError, c.NativeError);
    }
  }
  c.CloseStatement();
  EXPECT_EQ(c.StatementHandle, nullptr);
  EXPECT_EQ(c.LastNativeError, 0);
  // The statements that succeeded are committed: a second connection sees them.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM DeviceNames WHERE Name='Carousel'"), "1");
  c.Disconnect();
  ExpectNoHandles(c);
}

TEST_F(OdbcConnectionTest, FetchGivesRowsThenNoDataThenTheDriversFailure) {
  OdbcConnection c;
  EXPECT_EQ(c.Fetch(), 100);  // no statement
  ASSERT_EQ(c.Connect(), 1) << c.ErrorMessage;
  ASSERT_EQ(c.ExecDirect("INSERT INTO DeviceOwners (Name) VALUES('Zephyr Shows')"), 1);
  ASSERT_EQ(c.ExecDirect("INSERT INTO DeviceOwners (Name) VALUES('Alpha Fair')"), 1);
  ASSERT_EQ(c.ExecDirect("SELECT Name FROM DeviceOwners ORDER BY Name ASC"), 1);
  std::string name;
  ASSERT_EQ(c.Fetch(), 0);
  ASSERT_EQ(c.GetData(1, &name), 1);
  EXPECT_EQ(name, "Alpha Fair");
  ASSERT_EQ(c.Fetch(), 0);
  ASSERT_EQ(c.GetData(1, &name), 1);
  EXPECT_EQ(name, "Zephyr Shows");
  EXPECT_EQ(c.Fetch(), 100);

  // A cursor the driver no longer has: the driver's failure code and its diagnostics.
  ASSERT_EQ(c.ExecDirect("SELECT Name FROM DeviceOwners"), 1);
  c.SqlState.clear();
  c.ErrorMessage.clear();
  SQLFreeStmt(c.StatementHandle, SQL_CLOSE);
  EXPECT_EQ(c.Fetch(), SQL_ERROR);
  EXPECT_EQ(c.SqlState.size(), 5u);
  EXPECT_FALSE(c.ErrorMessage.empty());
  c.CloseStatement();
  EXPECT_EQ(c.Fetch(), 100);
}

TEST_F(OdbcConnectionTest, ExecWithBlobSendsTheWholeFileOrNothing) {
  const std::string insert =
      "INSERT INTO INSPECTIONPICTURES (TagID, DateInspected, Picture) VALUES(7, '12/01/2026', ?)";
  OdbcConnection c;
  ASSERT_EQ(c.Connect(), 1) << c.ErrorMessage;
  corvane::base::MakeDirs(Device("\\Corvane"));

  // Missing file: nothing to send, and no failure.
  EXPECT_EQ(c.ExecWithBlob("\\Corvane\\7.jpg", insert), 1);
  EXPECT_EQ(c.LastNativeError, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Query("SELECT COUNT(*) FROM INSPECTIONPICTURES"), "0");

  // Empty file: the size message, a failure, nothing sent.
  ASSERT_TRUE(corvane::base::WriteFileAtomic(Device("\\Corvane\\7.jpg"), ""));
  EXPECT_EQ(c.ExecWithBlob("\\Corvane\\7.jpg", insert), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"Picture File Size Error!");
  EXPECT_EQ(boxes_[0].caption, L"Picture File Error...");
  EXPECT_NE(c.ErrorMessage.find("Picture File Size Error!"), std::string::npos);
  EXPECT_EQ(c.LastNativeError, 0);

  // A path that exists but cannot be read as a file is a failure, not "nothing to send".
  ASSERT_TRUE(corvane::base::MakeDirs(Device("\\Corvane\\8.jpg")));
  EXPECT_EQ(c.ExecWithBlob("\\Corvane\\8.jpg", insert), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, L"Picture File Open Error!\r\n\r\nIt Is Not A Regular File.");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM INSPECTIONPICTURES"), "0");

  // A symbolic link is never followed, whether its target is a file outside the device root
  // or nothing; the caller's note follows the box's own words.
  const std::string outside = corvane::base::DeviceRoot() + ".outside";
  ASSERT_TRUE(corvane::base::WriteFileAtomic(outside, "secret"));
  for (const std::string& target : {outside, std::string("/nonexistent")}) {
    SCOPED_TRACE(target);
    std::remove(Device("\\Corvane\\9.jpg").c_str());
    ASSERT_EQ(::symlink(target.c_str(), Device("\\Corvane\\9.jpg").c_str()), 0);
    const size_t shown = boxes_.size();
    EXPECT_EQ(c.ExecWithBlob("\\Corvane\\9.jpg", insert, {}, "Tag ID: 9"), -1);
    ASSERT_EQ(boxes_.size(), shown + 1);
    EXPECT_EQ(boxes_.back().text,
              L"Picture File Open Error!\r\n\r\nTag ID: 9\r\n\r\nThe File Is A Symbolic Link, Which Is Never "
              L"Followed.");
  }
  std::remove(outside.c_str());
  EXPECT_EQ(Query("SELECT COUNT(*) FROM INSPECTIONPICTURES"), "0");
  boxes_.erase(boxes_.begin() + 2, boxes_.end());

  // 200 KB of every byte value goes in and comes back byte for byte.
  std::string picture(200 * 1024, '\0');
  std::mt19937 random(42);
  for (char& b : picture) b = static_cast<char>(random());
  ASSERT_TRUE(corvane::base::WriteFileAtomic(Device("\\Corvane\\7.jpg"), picture));
  ASSERT_EQ(c.ExecWithBlob("\\Corvane\\7.jpg", insert), 1) << c.SqlState << " " << c.ErrorMessage;
  EXPECT_EQ(c.LastStatement, insert);
  EXPECT_TRUE(c.PictureBuffer.empty());
  EXPECT_EQ(c.PictureSize, static_cast<SQLLEN>(picture.size()));
  EXPECT_EQ(boxes_.size(), 2u);
  c.CloseStatement();

  ASSERT_EQ(c.ExecDirect("SELECT Picture FROM INSPECTIONPICTURES WHERE TagID = 7"), 1);
  ASSERT_EQ(c.Fetch(), 0);
  std::string back;
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN r = SQLGetData(c.StatementHandle, 1, SQL_C_BINARY, chunk.data(),
                             static_cast<SQLLEN>(chunk.size()), &indicator);
    if (r == SQL_NO_DATA) break;
    ASSERT_TRUE(SQL_SUCCEEDED(r));
    ASSERT_NE(indicator, SQL_NULL_DATA);
    const size_t got = (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(chunk.size()))
                           ? chunk.size()
                           : static_cast<size_t>(indicator);
    back.append(chunk.data(), got);
    if (r == SQL_SUCCESS) break;
  }
  EXPECT_EQ(back.size(), picture.size());
  EXPECT_TRUE(back == picture);
  EXPECT_EQ(c.Fetch(), 100);

  // A statement the database refuses: diagnostics, no open statement, buffer released.
  EXPECT_EQ(c.ExecWithBlob("\\Corvane\\7.jpg", "INSERT INTO NoSuchPictures (TagID, Picture) VALUES(7, ?)"),
            0);
  EXPECT_EQ(c.StatementHandle, nullptr);
  EXPECT_TRUE(c.PictureBuffer.empty());
  EXPECT_FALSE(c.ErrorMessage.empty());
  EXPECT_EQ(Query("SELECT COUNT(*) FROM INSPECTIONPICTURES"), "1");
}

TEST_F(OdbcConnectionTest, ATransactionCommitsWholeOrNotAtAll) {
  const std::string insert = "INSERT INTO DeviceNames (Name) VALUES(?)";
  auto names = [&] { return Query("SELECT COUNT(*) FROM DeviceNames"); };
  OdbcConnection c;
  EXPECT_EQ(c.BeginTransaction(), 0);  // not connected
  EXPECT_EQ(c.SqlState, "08003");
  ASSERT_EQ(c.Connect(), 1) << c.ErrorMessage;
  EXPECT_EQ(c.CommitTransaction(), 0);  // none open
  EXPECT_EQ(c.SqlState, "25000");

  // Committed: a second connection sees both rows, and only after the commit.
  ASSERT_EQ(c.BeginTransaction(), 1) << c.ErrorMessage;
  EXPECT_TRUE(c.InTransaction());
  EXPECT_EQ(c.BeginTransaction(), 0);  // no nesting
  ASSERT_EQ(c.ExecWithParameters(insert, {{false, "a"}}), 1) << c.ErrorMessage;
  ASSERT_EQ(c.ExecWithParameters(insert, {{false, "b"}}), 1) << c.ErrorMessage;
  EXPECT_EQ(names(), "0");
  ASSERT_EQ(c.CommitTransaction(), 1) << c.ErrorMessage;
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(names(), "2");

  // Rolled back, and a transaction left open at Disconnect: nothing of either stays.
  ASSERT_EQ(c.BeginTransaction(), 1);
  ASSERT_EQ(c.ExecWithParameters(insert, {{false, "c"}}), 1);
  ASSERT_EQ(c.RollbackTransaction(), 1) << c.ErrorMessage;
  ASSERT_EQ(c.BeginTransaction(), 1);
  ASSERT_EQ(c.ExecWithParameters(insert, {{false, "d"}}), 1);
  c.Disconnect();
  ExpectNoHandles(c);
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(names(), "2");

  // After a transaction, autocommit is back: a single statement is committed at once.
  ASSERT_EQ(c.Connect(), 1);
  ASSERT_EQ(c.ExecWithParameters(insert, {{false, "e"}}), 1);
  c.CloseStatement();
  EXPECT_EQ(names(), "3");
}

TEST_F(OdbcConnectionTest, AStatementExecutedAgainTakesItsNewValues) {
  const std::string insert = "INSERT INTO INSPECTIONS (TagID, Comments) VALUES(?, ?)";
  const std::string select = "SELECT Comments FROM INSPECTIONS WHERE TagID = ?";
  OdbcConnection c;
  ASSERT_EQ(c.Connect(), 1) << c.ErrorMessage;
  // The same statement, kept prepared, with values of other lengths each time; a value the
  // statement refuses, and the same statement again afterwards.
  ASSERT_EQ(c.ExecWithParameters(insert, {{true, "1"}, {false, "a much longer first text"}}), 1)
      << c.ErrorMessage;
  const SQLHSTMT first = c.StatementHandle;
  c.CloseStatement();
  ASSERT_EQ(c.ExecWithParameters(insert, {{true, "2"}, {false, "b"}}), 1) << c.ErrorMessage;
  EXPECT_EQ(c.StatementHandle, first);
  ASSERT_EQ(c.ExecWithParameters(insert, {{true, "x"}, {false, "c"}}), 0);
  EXPECT_EQ(c.SqlState, "22018");
  // Refused by PostgreSQL's INTEGER column (SQLite stores it): the statement is prepared
  // again next time.
  EXPECT_EQ(c.ExecWithParameters(insert, {{true, "99999999999"}, {false, "c"}}), kPostgres ? 0 : 1);
  if (kPostgres) {
    EXPECT_EQ(c.SqlState, "22003");
  }
  ASSERT_EQ(c.ExecWithParameters(insert, {{true, "3"}, {false, ""}}), 1) << c.ErrorMessage;
  // Other statements in between, more than are kept; the first one is prepared again.
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(c.ExecWithParameters("SELECT COUNT(*) FROM DeviceNames WHERE Name <> ?" + std::string(i, ' '),
                                   {{false, std::to_string(i)}}),
              1);
  ASSERT_EQ(c.ExecWithParameters(insert, {{true, "4"}, {false, "d"}}), 1) << c.ErrorMessage;
  // A query kept prepared gives each execution's own rows.
  // clang-format off
  for (const auto& [id, comment] : {std::pair<const char*, const char*>{"1", "a much longer first text"},
                                    {"2", "b"}, {"4", "d"}, {"1", "a much longer first text"}}) {
    // clang-format on
    ASSERT_EQ(c.ExecWithParameters(select, {{true, id}}), 1) << c.ErrorMessage;
    std::string text;
    ASSERT_EQ(c.Fetch(), 0);
    ASSERT_EQ(c.GetData(1, &text), 1);
    EXPECT_EQ(text, comment) << id;
    EXPECT_EQ(c.Fetch(), 100);
  }
  EXPECT_EQ(Query("SELECT COUNT(*) FROM INSPECTIONS"), kPostgres ? "4" : "5");
  EXPECT_EQ(Query("SELECT Comments FROM INSPECTIONS WHERE TagID = 2"), "b");
  EXPECT_EQ(Query("SELECT Comments FROM INSPECTIONS WHERE TagID = 3"), "");
  c.Disconnect();
  ExpectNoHandles(c);
  // A new connection prepares anew.
  ASSERT_EQ(c.Connect(), 1);
  ASSERT_EQ(c.ExecWithParameters(insert, {{true, "5"}, {false, "e"}}), 1) << c.ErrorMessage;
  EXPECT_EQ(Query("SELECT Comments FROM INSPECTIONS WHERE TagID = 5"), "e");
}

TEST_F(OdbcConnectionTest, ServerAddressThatWouldAddConnectionKeysIsRefused) {
  const std::string other = corvane::testing::TestTempDir() + "/other.db";
  const std::string addresses[] = {
      "127.0.0.1;Database=" + other, "127.0.0.1;CONFIG=\\Corvane\\Other.dsn", "{127.0.0.1}", "127.0.0.1=",
      "127.0.0.1\r\nDatabase=x",
  };
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    corvane::base::SetSettingOverride("db_server", address);
    OdbcConnection c;
    EXPECT_EQ(c.Connect(), 0);
    ExpectNoHandles(c);
    EXPECT_EQ(c.SqlState, "08001");
    EXPECT_NE(c.ErrorMessage.find("\"db_server\""), std::string::npos) << c.ErrorMessage;
  }
  EXPECT_FALSE(corvane::base::FileExists(other));
}

// A program keeps its connection object from the start; the setting counts as it is when a
// connect is made.
TEST_F(OdbcConnectionTest, TheServerSettingIsReadAtEachConnect) {
  if (!kPostgres) GTEST_SKIP() << "an SQLite file has no server";
  const std::string server = corvane::base::GetSetting("db_server", "");
  ASSERT_FALSE(server.empty());
  corvane::base::SetSettingOverride("db_server", "no-such-host.invalid");
  OdbcConnection c;
  EXPECT_EQ(c.Connect(), 0);
  EXPECT_NE(c.ErrorMessage.find("no-such-host.invalid"), std::string::npos) << c.ErrorMessage;
  corvane::base::SetSettingOverride("db_server", server);
  EXPECT_EQ(c.Connect(), 1) << c.ErrorMessage;
  c.Disconnect();
  // A connection string set by the program itself stays as it was set.
  c.ConnectionString = "RASOrLAN=RAS;RemoteHost=no-such-host.invalid;CONFIG=\\Corvane\\CorvaneDB.dsn";
  EXPECT_EQ(c.Connect(), 0);
}

TEST_F(OdbcConnectionTest, AccentedTextsReachTheDatabaseAsUtf8AndComeBack) {
  // "Müller & Söhne – Fahrgeschäfte €" in Windows-1252.
  const std::string name =
      "M\xFCller & S\xF6hne \x96 Fahrgesch\xE4"
      "fte \x80";
  OdbcConnection c;
  ASSERT_EQ(c.Connect(), 1) << c.ErrorMessage;
  ASSERT_EQ(c.ExecDirect("INSERT INTO DeviceOwners (Name) VALUES('" + name + "')"), 1)
      << c.SqlState << " " << c.ErrorMessage;
  EXPECT_EQ(Query("SELECT Name FROM DeviceOwners"),
            "M\xC3\xBCller & S\xC3\xB6hne \xE2\x80\x93 Fahrgesch\xC3\xA4"
            "fte \xE2\x82\xAC");
  ASSERT_EQ(c.ExecDirect("SELECT Name FROM DeviceOwners WHERE Name = '" + name + "'"), 1);
  ASSERT_EQ(c.Fetch(), 0);
  std::string back;
  ASSERT_EQ(c.GetData(1, &back), 1);
  EXPECT_EQ(back, name);

  // Names longer than one read of the driver come back whole, plain ASCII or not, an accent
  // first or only after the first read (a character may be split between two reads), into
  // a text that held a longer value before.
  const std::string long_names[] = {std::string(5000, '\xE9'), std::string(9000, 'a'),
                                    std::string(4094, 'a') + "\xE9\xE8" + std::string(5000, 'b') + "\x80",
                                    std::string(5000, 'a') + "\xE9" + std::string(4000, 'b'), "short"};
  for (const std::string& long_name : long_names) {
    SCOPED_TRACE(long_name.size());
    ASSERT_EQ(c.ExecDirect("DELETE FROM DeviceNames"), 1);
    ASSERT_EQ(c.ExecDirect("INSERT INTO DeviceNames (Name) VALUES('" + long_name + "')"), 1);
    ASSERT_EQ(c.ExecDirect("SELECT Name FROM DeviceNames"), 1);
    ASSERT_EQ(c.Fetch(), 0);
    ASSERT_EQ(c.GetData(1, &back), 1);
    EXPECT_EQ(back, long_name);
  }
}

TEST_F(OdbcConnectionTest, DeepDeviceRootStillConnects) {
  // The driver manager's completed string for a file DSN grows with its path; it must
  // never be written into a buffer of ours.
  std::string root = corvane::testing::TestTempDir() + "/deep";
  for (int i = 0; i < 7; ++i) root += "/" + std::string(60, 'd');
  ASSERT_TRUE(corvane::base::MakeDirs(root));
  // The deep root is a link to the test's own, so the database file stays below it.
  root += "/" + std::string(60, 'd');
  ASSERT_EQ(::symlink(corvane::base::DeviceRoot().c_str(), root.c_str()), 0);
  corvane::base::SetDeviceRoot(root);
  ASSERT_TRUE(corvane::base::WriteFileAtomic(Device("\\Corvane\\CorvaneDB.dsn"), db_.dsn_text));
  OdbcConnection c;
  ASSERT_EQ(c.Connect(), 1) << c.SqlState << " " << c.ErrorMessage;
  EXPECT_EQ(c.ExecDirect("SELECT COUNT(*) FROM DeviceNames"), 1);
}

}  // namespace

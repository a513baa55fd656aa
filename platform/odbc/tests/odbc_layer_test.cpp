// The one ODBC layer: owned handles against the real driver manager and the SQLite driver,
// and the error text of a driver's diagnostics, hostile ones included.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "platform/odbc/diagnostics.h"
#include "platform/odbc/handles.h"
#include "platform/odbc/statement.h"
#include "platform/odbc/testing/odbc_test_env.h"
#include "platform/testmain/test_env.h"

namespace corvane::odbc {
namespace {

struct Live {
  int env, dbc, stmt;
  bool operator==(const Live&) const = default;
};

Live Now() {
  return {LiveHandles(HandleKind::kEnvironment), LiveHandles(HandleKind::kConnection),
          LiveHandles(HandleKind::kStatement)};
}

std::ostream& operator<<(std::ostream& out, const Live& l) {
  return out << "{env " << l.env << ", dbc " << l.dbc << ", stmt " << l.stmt << "}";
}

class OdbcLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseTestOdbcEnvironment();
    sqlite_ = "Driver=SQLite3;Database=" + corvane::testing::TestTempDir() + "/layer.db";
    before_ = Now();
  }
  // Every test leaves nothing allocated behind.
  void TearDown() override { EXPECT_EQ(Now(), before_); }

  std::string sqlite_;
  Live before_{};
};

TEST_F(OdbcLayerTest, HandlesAreFreedOnceInOrderAndTheDriverManagerAgrees) {
  void* env = nullptr;
  void* dbc = nullptr;
  {
    Connection c;
    ConnectFailure failure;
    ASSERT_TRUE(c.Connect(sqlite_, &failure)) << DiagnosticText(failure.records);
    EXPECT_EQ(Now(), (Live{before_.env + 1, before_.dbc + 1, before_.stmt}));

    Statement s;
    std::vector<DiagnosticRecord> none;
    ASSERT_TRUE(s.Allocate(c.get(), &none));
    std::string sql = "SELECT 1";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)));
    // Moving hands the handle on; the one moved from frees nothing.
    Statement moved = std::move(s);
    EXPECT_FALSE(s);  // NOLINT(bugprone-use-after-move): the state moved from is what is checked
    EXPECT_EQ(Now().stmt, before_.stmt + 1);
    // Allocating again frees the statement held first.
    ASSERT_TRUE(moved.Allocate(c.get(), &none));
    EXPECT_EQ(Now().stmt, before_.stmt + 1);
    moved.Free();
    moved.Free();
    EXPECT_EQ(Now().stmt, before_.stmt);

    // A second connect closes the first one first.
    ASSERT_TRUE(c.Connect(sqlite_, &failure));
    EXPECT_EQ(Now(), (Live{before_.env + 1, before_.dbc + 1, before_.stmt}));
    env = c.environment();
    dbc = c.get();
  }
  // The connection was disconnected before it was freed, and freed before its environment:
  // otherwise the driver manager refuses to free them and still knows the handles.
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_INVALID_HANDLE);
}

TEST_F(OdbcLayerTest, AFailedConnectLeavesNothingAllocatedAndSaysWhy) {
  struct Case {
    std::string connection;
    ConnectFacts facts;
    std::string text;  // part of the error text
    std::string hint;  // part of the hint, "" none
  };
  ConnectFacts sqlite_facts;
  sqlite_facts.driver = "SQLite3";
  sqlite_facts.database = "/no/such/folder/x.db";
  sqlite_facts.database_from = "Database= in the test";
  ConnectFacts missing_driver;
  missing_driver.driver = "NoSuchDriver";
  const std::vector<Case> cases = {
      {"DSN=NoSuchSource", {}, "Data source name not found", ""},
      {"Driver=NoSuchDriver", missing_driver, "Can't open lib",
       "is not installed or not listed in odbcinst.ini"},
      {"Driver=SQLite3;Database=/no/such/folder/x.db", sqlite_facts, "connect failed",
       "The SQLite database file /no/such/folder/x.db cannot be opened"},
  };
  for (const Case& k : cases) {
    Connection c;
    ConnectFailure failure;
    EXPECT_FALSE(c.Connect(k.connection, &failure, &k.facts)) << k.connection;
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_EQ(c.environment(), nullptr);
    EXPECT_EQ(Now(), before_) << k.connection;
    ASSERT_FALSE(failure.records.empty()) << k.connection;
    EXPECT_EQ(failure.records.front().sql_state.size(), 5u) << k.connection;
    const std::string text = DiagnosticText(failure.records);
    EXPECT_NE(text.find(k.text), std::string::npos) << k.connection << ": " << text;
    if (k.hint.empty()) EXPECT_EQ(failure.hint, "") << k.connection;
    else EXPECT_NE(failure.hint.find(k.hint), std::string::npos) << k.connection << ": " << failure.hint;
  }
  // A connect that failed after a good one has closed the good one too.
  Connection c;
  ConnectFailure failure;
  ASSERT_TRUE(c.Connect(sqlite_, &failure));
  EXPECT_FALSE(c.Connect("DSN=NoSuchSource", &failure));
  EXPECT_EQ(Now(), before_);
}

TEST_F(OdbcLayerTest, AStatementFailureReadsAsTheDriverSaysIt) {
  Connection c;
  ConnectFailure failure;
  ASSERT_TRUE(c.Connect(sqlite_, &failure));
  Statement s;
  std::vector<DiagnosticRecord> records;
  ASSERT_TRUE(s.Allocate(c.get(), &records));
  std::string sql = "SELECT * FROM no_such_table";
  ASSERT_EQ(SQLExecDirect(s.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_ERROR);
  records = ReadDiagnostics(HandleKind::kStatement, s.get());
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(DiagnosticText(records), "[SQLite]no such table: no_such_table (1)");
  DiagnosticRecord first;
  ASSERT_TRUE(FirstDiagnostic(HandleKind::kStatement, s.get(), &first));
  EXPECT_EQ(first.sql_state, "HY000");
  EXPECT_EQ(first.native_error, 1);
  EXPECT_EQ(first.message, "[SQLite]no such table: no_such_table (1)");

  // A handle with nothing to tell, and no handle at all.
  Statement fresh;
  ASSERT_TRUE(fresh.Allocate(c.get(), &records));
  EXPECT_TRUE(ReadDiagnostics(HandleKind::kStatement, fresh.get()).empty());
  EXPECT_FALSE(FirstDiagnostic(HandleKind::kStatement, fresh.get(), &first));
  EXPECT_EQ(first.native_error, 1);  // untouched
  EXPECT_TRUE(ReadDiagnostics(HandleKind::kStatement, nullptr).empty());
  EXPECT_EQ(DiagnosticText({}), kNoDiagnostics);

  // No statement on a connection that is not there.
  Statement orphan;
  EXPECT_FALSE(orphan.Allocate(nullptr, &records));
  EXPECT_FALSE(orphan);
}

// The records of a driver's failed connect as the driver manager hands them on: several in
// their order, and hostile ones (control characters, a NUL, a message far beyond every
// buffer, cut by the driver manager inside a character).
TEST_F(OdbcLayerTest, AConnectFailureWithSeveralRecordsReadsWholeAndBounded) {
  const std::string driver = std::string("Driver=") + CORVANE_FAKE_DRIVER;
  Connection c;
  ConnectFailure failure;
  ASSERT_FALSE(c.Connect(driver + ";Records=several", &failure));
  EXPECT_EQ(Now(), before_);
  ASSERT_EQ(failure.records.size(), 3u);
  EXPECT_EQ(failure.records[0].sql_state, "08001");
  EXPECT_EQ(failure.records[0].native_error, 1);
  EXPECT_EQ(DiagnosticText(failure.records),
            "first: the server is not there\nsecond: tried 127.0.0.1\nthird: tried ::1");

  ASSERT_FALSE(c.Connect(driver + ";Records=hostile", &failure));
  EXPECT_EQ(Now(), before_);
  ASSERT_EQ(failure.records.size(), 2u);
  for (const DiagnosticRecord& r : failure.records) EXPECT_LE(r.message.size(), kMaxMessageBytes);
  const std::string text = DiagnosticText(failure.records);
  const size_t second = text.find('\n', text.find("end")) + 1;
  EXPECT_EQ(text.substr(0, second), "bell  esc [2J cr lf\nend\n");
  // The long one holds nothing but x and \xFC: a character cut in half would show as '?'.
  const std::string rest = text.substr(second);
  EXPECT_GT(rest.size(), 100u);
  EXPECT_EQ(rest.find_first_not_of("x\xFC"), std::string::npos) << rest.substr(rest.size() - 8);
  EXPECT_LE(text.size(), kMaxDiagnosticText);
}

// A driver that gives lengths it cannot have written: the text read stays within its
// buffer and takes the text up to its terminator.
TEST_F(OdbcLayerTest, ATextReadTrustsNoLengthBeyondItsBuffer) {
  Connection c;
  ConnectFailure failure;
  ASSERT_TRUE(c.Connect(std::string("Driver=") + CORVANE_FAKE_DRIVER + ";Rows=hostile", &failure))
      << DiagnosticText(failure.records);
  Statement s;
  std::vector<DiagnosticRecord> records;
  ASSERT_TRUE(s.Allocate(c.get(), &records));
  ASSERT_EQ(ExecDirect(s.get(), "SELECT"), kSuccess);
  ASSERT_EQ(Fetch(s.get()), kSuccess);
  for (const TextForm form : {TextForm::kUtf8, TextForm::kWindows1252}) {
    std::string beyond, no_total;
    bool null = true;
    EXPECT_EQ(ReadText(s.get(), 1, form, &beyond, &null), kSuccess);
    EXPECT_EQ(beyond, "beyond");
    EXPECT_EQ(ReadText(s.get(), 2, form, &no_total, &null), kSuccess);
    EXPECT_EQ(no_total, "no total");
  }
  EXPECT_EQ(Fetch(s.get()), kNoData);
}

TEST(DiagnosticTextTest, RecordsBecomeOneBoundedLineEach) {
  const std::string long_message(kMaxMessageBytes, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> messages;
    std::string text;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"one record", {"[SQLite]no such table: t (1)"}, "[SQLite]no such table: t (1)"},
      {"several records in order", {"first failure", "second failure", "third failure"},
       "first failure\nsecond failure\nthird failure"},
      {"a repeated record once", {"lost connection", "lost connection", "then more"}, "lost connection\nthen more"},
      {"trailing blanks and line ends go", {"ends with blanks \r\n\t ", "next"}, "ends with blanks\nnext"},
      {"a driver's own line breaks stay", {"could not connect\n\tIs the server running?\n"},
       "could not connect\n\tIs the server running?"},
      {"control characters become spaces", {"bell\a esc\x1b[2J cr\rin del\x7f end"}, "bell  esc [2J cr in del  end"},
      {"C1 controls become spaces", {"a\xC2\x81" "b\xC2\x9D" "c"}, "a b c"},
      {"a NUL ends the message", {std::string("visible\0hidden", 14)}, "visible"},
      {"UTF-8 becomes Windows-1252", {"M\xC3\xBCller \xE2\x82\xAC"}, "M\xFCller \x80"},
      {"a character Windows-1252 lacks becomes ?", {"\xE4\xB8\xAD"}, "?"},
      {"malformed UTF-8 becomes ?", {"bad \xFF\xC3 end"}, "bad ?? end"},
      {"empty records leave none", {"", " \r\n", std::string("\0x", 2)}, kNoDiagnostics},
      {"a record cut inside a character drops the part",
       {std::string(kMaxMessageBytes - 1, 'a') + "\xC3\xBC" "after"}, std::string(kMaxMessageBytes - 1, 'a')},
  };
  // clang-format on
  for (const Case& k : cases) {
    std::vector<DiagnosticRecord> records;
    for (const std::string& m : k.messages) records.push_back({"HY000", 7, m});
    EXPECT_EQ(DiagnosticText(records), k.text) << k.what;
  }

  // Huge messages, many records: the text stays within its bound.
  std::vector<DiagnosticRecord> many;
  for (int i = 0; i < 40; ++i) many.push_back({"HY000", i, std::to_string(i) + long_message + long_message});
  const std::string text = DiagnosticText(many);
  EXPECT_EQ(text.size(), kMaxDiagnosticText);
  EXPECT_EQ(text.substr(0, 3), "0xx");
}

TEST(DiagnosticTextTest, AHeadNeverEndsInsideACharacter) {
  struct Case {
    std::string text;
    size_t max;
    std::string head;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"abcdef", 4, "abcd"},
      {"abc", 10, "abc"},
      {"ab\xC3\xBC", 3, "ab"},                      // two bytes, cut after the first
      {"ab\xC3\xBC", 4, "ab\xC3\xBC"},              // whole
      {"a\xE2\x82\xAC", 3, "a"},                    // three bytes, cut after two
      {"a\xE2\x82\xAC", 2, "a"},                    // cut after one
      {"a\xF0\x9F\x98\x80z", 4, "a"},               // four bytes, cut after three
      {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},
      {"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80"},  // no lead byte at all: kept for the codec to mark
      {"", 5, ""},
  };
  // clang-format on
  for (const Case& k : cases) EXPECT_EQ(Utf8Head(k.text, k.max), k.head) << k.text << " " << k.max;
}

}  // namespace
}  // namespace corvane::odbc

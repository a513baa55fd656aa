// The statement layer against the real driver manager and a real driver: SQLite, or the
// PostgreSQL test cluster when built with CORVANE_TEST_POSTGRES=1. Values go in bound to
// markers and come back through the text read, hostile ones included.
#include "platform/odbc/statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/odbc/diagnostics.h"
#include "platform/odbc/handles.h"
#include "platform/odbc/testing/odbc_test_env.h"
#include "platform/testmain/test_env.h"

namespace corvane::odbc {
namespace {

constexpr bool kPostgres = CORVANE_TEST_POSTGRES != 0;
#if CORVANE_TEST_POSTGRES
#define StatementTest PostgresStatementTest
#else
#define StatementTest SqliteStatementTest
#endif

class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseTestOdbcEnvironment();
    std::string connection = "Driver=SQLite3;Database=" + corvane::testing::TestTempDir() + "/statement.db";
    if (kPostgres) {
      std::string error;
      const std::string port = testing::PostgresTestPort(&error);
      ASSERT_FALSE(port.empty()) << error;
      connection = "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + port +
                   ";Username=postgres;Database=postgres";
    }
    ConnectFailure failure;
    ASSERT_TRUE(db_.Connect(connection, &failure)) << DiagnosticText(failure.records);
    // A temporary table: the connection's own, gone with it.
    Run(std::string("CREATE TEMP TABLE Items (Id BIGINT, Name TEXT, Data ") + (kPostgres ? "BYTEA" : "BLOB") +
        ")");
  }

  Statement NewStatement() {
    Statement s;
    std::vector<DiagnosticRecord> failure;
    EXPECT_TRUE(s.Allocate(db_.get(), &failure)) << DiagnosticText(failure);
    return s;
  }

  std::string Why(const Statement& s) {
    return DiagnosticText(ReadDiagnostics(HandleKind::kStatement, s.get()));
  }

  void Run(const std::string& sql) {
    Statement s = NewStatement();
    const short r = ExecDirect(s.get(), sql);
    ASSERT_TRUE(Succeeded(r) || r == kNoData) << sql << ": " << Why(s);
  }

  // Inserts (id, name, data) through bound markers.
  void Insert(std::int64_t id, const std::string& name, const std::string& data) {
    Statement s = NewStatement();
    ASSERT_EQ(Prepare(s.get(), "INSERT INTO Items (Id, Name, Data) VALUES (?, ?, ?)"), kSuccess) << Why(s);
    Parameters p;
    p.AddInteger(id);
    p.AddText(name);
    p.AddBytes(data.data(), data.size());
    ASSERT_EQ(p.Bind(s.get()), kSuccess) << Why(s);
    ASSERT_TRUE(Succeeded(Execute(s.get()))) << Why(s);
  }

  // The first column of each row of sql, read in form (NULL as "<NULL>").
  std::vector<std::string> Column(const std::string& sql, TextForm form) {
    std::vector<std::string> values;
    Statement s = NewStatement();
    EXPECT_TRUE(Succeeded(ExecDirect(s.get(), sql))) << sql << ": " << Why(s);
    short r;
    while ((r = Fetch(s.get())) == kSuccess) {
      std::string value;
      bool null = true;
      EXPECT_EQ(ReadText(s.get(), 1, form, &value, &null), kSuccess) << Why(s);
      values.push_back(null ? "<NULL>" : value);
    }
    EXPECT_EQ(r, kNoData) << Why(s);
    return values;
  }

  Connection db_;
};

// Bound values arrive as they were: 64-bit integers at both ends, texts of any length and
// character, bytes of every value (NUL among them).
TEST_F(StatementTest, BoundValuesArriveUnchanged) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  struct Case {
    std::int64_t id;
    std::string name;
    std::string data;
  };
  const std::vector<Case> cases = {
      {INT64_MIN, "", std::string(1, '\0')},
      {INT64_MAX, "M\xC3\xBCller \xE2\x82\xAC", all_bytes},
      {0, "it's \"quoted\"; DROP TABLE Items; --", "x"},
      {-1, std::string(20000, 'n') + "\xC3\xA4", std::string(300000, '\xFF')},
  };
  for (const Case& k : cases) Insert(k.id, k.name, k.data);

  const std::string hex = kPostgres ? "encode(Data, 'hex')" : "lower(hex(Data))";
  const std::string sql = "SELECT Id, Name, length(Data), " + hex + " FROM Items ORDER BY length(Name), Id";
  Statement s = NewStatement();
  ASSERT_TRUE(Succeeded(ExecDirect(s.get(), sql))) << Why(s);
  for (const Case& k : cases) {
    ASSERT_EQ(Fetch(s.get()), kSuccess) << Why(s);
    std::string id, name, length, data;
    bool null = true;
    ASSERT_EQ(ReadText(s.get(), 1, TextForm::kUtf8, &id, &null), kSuccess) << Why(s);
    ASSERT_EQ(ReadText(s.get(), 2, TextForm::kUtf8, &name, &null), kSuccess) << Why(s);
    EXPECT_FALSE(null) << "an empty text is not NULL";
    ASSERT_EQ(ReadText(s.get(), 3, TextForm::kUtf8, &length, &null), kSuccess) << Why(s);
    ASSERT_EQ(ReadText(s.get(), 4, TextForm::kUtf8, &data, &null), kSuccess) << Why(s);
    EXPECT_EQ(id, std::to_string(k.id));
    EXPECT_EQ(name, k.name) << k.id;
    EXPECT_EQ(length, std::to_string(k.data.size())) << k.id;
    std::string expected;
    for (unsigned char b : k.data)
      expected += "0123456789abcdef"[b >> 4], expected += "0123456789abcdef"[b & 15];
    EXPECT_EQ(data, expected) << k.id;
  }
  EXPECT_EQ(Fetch(s.get()), kNoData);
}

// A prepared statement runs again with new values bound in place of the old ones, the same
// marker a longer or a shorter text than before.
TEST_F(StatementTest, APreparedStatementRunsAgainWithNewValues) {
  Statement s = NewStatement();
  ASSERT_EQ(Prepare(s.get(), "INSERT INTO Items (Id, Name) VALUES (?, ?)"), kSuccess) << Why(s);
  const std::vector<std::string> names = {"a much longer first text", "b", "", "d"};
  Parameters p;
  for (size_t i = 0; i < names.size(); ++i) {
    p.clear();
    p.AddInteger(static_cast<std::int64_t>(i));
    p.AddText(names[i]);
    ASSERT_EQ(p.Bind(s.get()), kSuccess) << Why(s);
    ASSERT_TRUE(Succeeded(Execute(s.get()))) << Why(s);
    s.Close();
  }
  EXPECT_EQ(Column("SELECT Name FROM Items ORDER BY Id", TextForm::kUtf8), names);
}

// The text read: every value whole, in either form, appended to what the caller holds.
TEST_F(StatementTest, ATextComesWholeInEitherForm) {
  struct Case {
    std::string what;
    std::string stored;       // UTF-8, bound as a text
    std::string windows1252;  // as the Windows-1252 read gives it
  };
  // A two- and a three-byte character at every place where one read of the driver ends.
  std::string straddling, straddling_1252;
  for (int k = 0; k < 6; ++k) {
    straddling += std::string(kTextPart - 2 - static_cast<size_t>(k), 'a') + "\xC3\xA4\xE2\x82\xAC";
    straddling_1252 += std::string(kTextPart - 2 - static_cast<size_t>(k), 'a') + "\xE4\x80";
  }
  std::string huge, huge_1252;
  for (int k = 0; k < 200000; ++k) huge += "x\xC3\xBC\xE2\x80\x93", huge_1252 += "x\xFC\x96";
  // clang-format off
  std::vector<Case> cases = {
      {"ascii", "plain", "plain"},
      {"empty", "", ""},
      {"letters of Windows-1252", "Br\xC3\xA4uning \xE2\x82\xAC", "Br\xE4uning \x80"},
      {"letters it lacks", "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE4\xB8\xAD", "?\xF3" "d? ?"},
      {"control characters", "tab\there\r\nesc\x1b[2J\x7f", "tab\there\r\nesc\x1b[2J\x7f"},
      {"ascii over several reads", std::string(3 * kTextPart, 'a'), std::string(3 * kTextPart, 'a')},
      {"ascii reads, then a letter", std::string(2 * kTextPart, 'a') + "\xC3\xA4", std::string(2 * kTextPart, 'a') + "\xE4"},
      {"characters cut by the reads", straddling, straddling_1252},
      {"a huge value", huge, huge_1252},
  };
  // clang-format on
  // SQLite stores a NUL inside a text (its driver hands the text on up to it) and bytes that
  // are no UTF-8; PostgreSQL refuses both.
  if (!kPostgres) {
    cases.push_back({"a NUL inside", std::string("before\0after", 12), "before"});
    cases.push_back({"malformed UTF-8",
                     "A\xFF"
                     "B\xC3",
                     "A?B?"});
  }
  for (size_t i = 0; i < cases.size(); ++i) Insert(static_cast<std::int64_t>(i), cases[i].stored, "");
  Insert(static_cast<std::int64_t>(cases.size()), "", "");
  Run("UPDATE Items SET Name = NULL WHERE Id = " + std::to_string(cases.size()));

  for (const TextForm form : {TextForm::kUtf8, TextForm::kWindows1252}) {
    Statement s = NewStatement();
    ASSERT_TRUE(Succeeded(ExecDirect(s.get(), "SELECT Name FROM Items ORDER BY Id"))) << Why(s);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what + (form == TextForm::kUtf8 ? " (UTF-8)" : " (Windows-1252)"));
      ASSERT_EQ(Fetch(s.get()), kSuccess) << Why(s);
      std::string out = "held|";
      bool null = true;
      ASSERT_EQ(ReadText(s.get(), 1, form, &out, &null), kSuccess) << Why(s);
      EXPECT_FALSE(null);
      const std::string expected =
          form == TextForm::kUtf8 ? k.stored.substr(0, k.stored.find('\0')) : k.windows1252;
      EXPECT_EQ(out.size(), expected.size() + 5);
      EXPECT_TRUE(out == "held|" + expected)
          << "first difference at "
          << std::mismatch(out.begin() + 5, out.end(), expected.begin(), expected.end()).first - out.begin() -
                 5;
    }
    ASSERT_EQ(Fetch(s.get()), kSuccess) << Why(s);
    std::string out = "held|";
    bool null = false;
    ASSERT_EQ(ReadText(s.get(), 1, form, &out, &null), kSuccess) << Why(s);
    EXPECT_TRUE(null) << "NULL";
    EXPECT_EQ(out, "held|");
    EXPECT_EQ(Fetch(s.get()), kNoData);
  }
}

// A reader that asks for a head gets that many bytes and no more, the rest unread; the next
// column and the next row read as usual.
TEST_F(StatementTest, AHeadIsReadOnlyAsFarAsAsked) {
  std::string value;
  for (int k = 0; value.size() < 3 * kTextPart; ++k) value += std::to_string(k) + ",";
  Insert(1, value, "");
  Insert(2, "next", "");
  const size_t cases[] = {
      0, 1, 5, kTextPart - 1, kTextPart, 2 * kTextPart + 7, value.size(), value.size() + 1};
  for (const size_t max : cases) {
    SCOPED_TRACE(max);
    Statement s = NewStatement();
    ASSERT_TRUE(Succeeded(ExecDirect(s.get(), "SELECT Name, Id FROM Items ORDER BY Id"))) << Why(s);
    ASSERT_EQ(Fetch(s.get()), kSuccess) << Why(s);
    std::string head, id;
    bool null = true;
    ASSERT_EQ(ReadText(s.get(), 1, TextForm::kUtf8, &head, &null, max), kSuccess) << Why(s);
    EXPECT_EQ(head, value.substr(0, max));
    ASSERT_EQ(ReadText(s.get(), 2, TextForm::kUtf8, &id, &null), kSuccess) << Why(s);
    EXPECT_EQ(id, "1");
    ASSERT_EQ(Fetch(s.get()), kSuccess) << Why(s);
    head.clear();
    ASSERT_EQ(ReadText(s.get(), 1, TextForm::kUtf8, &head, &null, max), kSuccess) << Why(s);
    EXPECT_EQ(head, std::string("next").substr(0, max));
  }
}

// Failures give the driver's code, its diagnostics on the statement, and leave what the
// caller held as it was.
TEST_F(StatementTest, FailuresGiveTheDriversCodeAndChangeNothing) {
  Statement bad = NewStatement();
  // SQLite refuses the text when it is prepared, PostgreSQL when it is executed.
  short r = Prepare(bad.get(), "SELECT Missing FROM NoSuchTable");
  if (Succeeded(r)) r = Execute(bad.get());
  EXPECT_FALSE(Succeeded(r));
  EXPECT_NE(Why(bad).find(kPostgres ? "nosuchtable" : "no such table"), std::string::npos) << Why(bad);

  Insert(1, "one", "1");
  Statement s = NewStatement();
  ASSERT_TRUE(Succeeded(ExecDirect(s.get(), "SELECT Name FROM Items"))) << Why(s);
  std::string out = "held";
  bool null = true;
  // Before the first fetch, and a column the row does not have.
  EXPECT_FALSE(Succeeded(ReadText(s.get(), 1, TextForm::kUtf8, &out, &null)));
  ASSERT_EQ(Fetch(s.get()), kSuccess);
  r = ReadText(s.get(), 9, TextForm::kWindows1252, &out, &null);
  EXPECT_FALSE(Succeeded(r));
  EXPECT_NE(r, kNoData);
  EXPECT_EQ(out, "held");
  EXPECT_FALSE(ReadDiagnostics(HandleKind::kStatement, s.get()).empty());
  EXPECT_EQ(Fetch(s.get()), kNoData);

  // No statement at all.
  Parameters p;
  p.AddText("x");
  EXPECT_FALSE(Succeeded(p.Bind(nullptr)));
  EXPECT_FALSE(Succeeded(Execute(nullptr)));
  EXPECT_FALSE(Succeeded(Fetch(nullptr)));
}

}  // namespace
}  // namespace corvane::odbc

// TDatabase and TQuery against a real database through the user data source "CorvaneDB";
// the same cases run with the SQLite driver and with the PostgreSQL driver
// (CORVANE_TEST_POSTGRES picks the engine of this binary).
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/odbc/connection_string.h"
#include "platform/odbc/testing/direct_sql.h"
#include "platform/odbc/testing/odbc_test_env.h"
#include "platform/testmain/test_env.h"
#include "platform/vcl/db/database.h"
#include "platform/vcl/db/query.h"

namespace {

using corvane::vcl::EDatabaseError;
using corvane::vcl::EDBEngineError;
using corvane::vcl::TDatabase;
using corvane::vcl::TQuery;

constexpr bool kPostgres = CORVANE_TEST_POSTGRES != 0;
#if CORVANE_TEST_POSTGRES
#define DatabaseTest PostgresDatabaseTest
#else
#define DatabaseTest SqliteDatabaseTest
#endif

// Runs sql on a plain driver connection; "" or the failure.
std::string RunSql(const std::string& connection, const std::string& sql) {
  std::string error;
  return corvane::odbc::testing::RunDirectSql(connection, sql, nullptr, &error) ? "" : sql + ": " + error;
}

// One database per test process, reached through the user data source "CorvaneDB" of a
// private odbc.ini (the driver manager reads that file once per process).
struct TestDatabase {
  std::string direct;  // plain driver connection string
  std::string error;
};

const TestDatabase& Db() {
  static const TestDatabase db = [] {
    TestDatabase d;
    const std::string& tmp = corvane::testing::TestTempDir();
    const std::string ini = tmp + "/odbc.ini";
    ::setenv("ODBCINI", ini.c_str(), 1);
    corvane::odbc::testing::UseTestOdbcEnvironment();
    std::string dsn;
    if (kPostgres) {
      const std::string port = corvane::odbc::testing::PostgresTestPort(&d.error);
      if (port.empty()) return d;
      const std::string name = "corvane_vcl_" + std::to_string(::getpid());
      const std::string server =
          "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + port + ";Username=postgres;Database=";
      d.error =
          RunSql(server + "postgres", "CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0");
      d.direct = server + name;
      const std::string keys = "Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" + port +
                               "\nUsername=postgres\nCommLog=0\nDebug=0\n";
      dsn = "[CorvaneDB]\n" + keys + "Database=" + name + "\n[CorvaneDBBroken]\n" + keys +
            "Database=" + name + "_missing\n";
    } else {
      const std::string file = tmp + "/central.db";
      d.direct = "Driver=SQLite3;Database=" + file;
      // A file that does not exist, and one that is not a database.
      dsn = "[CorvaneDB]\nDriver=SQLite3\nDatabase=" + file +
            "\n[CorvaneDBBroken]\nDriver=SQLite3\nDatabase=" + tmp + "/no-such-folder/x.db\n" +
            "[CorvaneDBMissing]\nDriver=SQLite3\nDatabase=" + tmp + "/missing.db\n" +
            "[CorvaneDBNoise]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\nDatabase=" + tmp +
            "/noise.db\n";
      std::string noise;
      for (int i = 0; i < 8192; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
      if (auto r = corvane::base::WriteFileAtomic(tmp + "/noise.db", noise); !r) d.error = r.message;
    }
    if (auto r = corvane::base::WriteFileAtomic(ini, dsn); !r) d.error = r.message;
    return d;
  }();
  return db;
}

struct Name {
  std::string sql_value;  // as written into the INSERT (UTF-8 or an expression)
  std::string expected;   // AsString, Windows-1252
  bool null = false;
};

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Db().error, "");
    Sql("DROP TABLE IF EXISTS Names");
    Sql("CREATE TABLE Names (Id INTEGER NOT NULL, Name TEXT)");
    database_.SetAliasName("CorvaneDB");
    database_.SetDatabaseName("CorvaneDB");
    database_.SetLoginPrompt(false);
    query_.SetDatabaseName("CorvaneDB");
  }
  void Sql(const std::string& sql) { ASSERT_EQ(RunSql(Db().direct, sql), "") << sql; }
  void Insert(int id, const std::string& value) {
    Sql("INSERT INTO Names (Id, Name) VALUES (" + std::to_string(id) + ", " + value + ")");
  }
  // Replaces the query's text as the desktop does: close, clear, one line, open.
  void OpenWith(TQuery& q, const std::string& sql) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.Open();
  }
  std::vector<std::string> Walk(TQuery& q, const std::string& field = "Name") {
    std::vector<std::string> names;
    for (q.First(); !q.Eof(); q.Next()) names.push_back(q.FieldByName(field)->AsString());
    return names;
  }

  TDatabase database_;
  TQuery query_;
};

TEST_F(DatabaseTest, ConnectsTheAliasAndClosesAgain) {
  EXPECT_EQ(database_.SessionName(), "Default");
  EXPECT_FALSE(database_.Connected());
  database_.SetConnected(true);
  ASSERT_TRUE(database_.Connected());
  EXPECT_NE(database_.Handle(), nullptr);
  EXPECT_EQ(TDatabase::Find("Default", "corvanedb"), &database_);
  EXPECT_THROW(database_.SetAliasName("Other"), EDatabaseError) << "connected";
  database_.Close();
  EXPECT_FALSE(database_.Connected());
  EXPECT_EQ(database_.Handle(), nullptr);
  database_.Open();
  EXPECT_TRUE(database_.Connected());
}

TEST_F(DatabaseTest, FailedConnectRaisesTheDriversMessageAndStaysUnconnected) {
  struct Case {
    std::string alias;
    bool from_driver;     // EDBEngineError with the driver's message
    std::string message;  // part of the message
  };
  const std::vector<Case> cases = {
      {"NoSuchAlias", true, "Data source name not found"},
      {"CorvaneDBBroken", true, kPostgres ? "does not exist" : "connect failed"},
      // SQLite: a missing file is never made; a file that is no database fails here, not at
      // the first query.
      {kPostgres ? "" : "CorvaneDBMissing", true, "connect failed"},
      {kPostgres ? "" : "CorvaneDBNoise", true, "file is not a database"},
      // Would add a key of its own to the connection string.
      {"CorvaneDB;Database=/tmp/elsewhere.db", false, "not a usable data source name"},
      {"CorvaneDB\n", false, "not a usable data source name"},
      {"", false, "not a usable data source name"},
  };
  for (const Case& c : cases) {
    if (c.alias.empty() && c.from_driver) continue;  // SQLite only
    TDatabase db;
    db.SetAliasName(c.alias);
    db.SetDatabaseName("Probe");
    try {
      db.SetConnected(true);
      ADD_FAILURE() << c.alias << ": connected";
    } catch (const EDBEngineError& e) {
      EXPECT_TRUE(c.from_driver) << c.alias << ": " << e.Message();
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.alias << ": " << e.Message();
      EXPECT_EQ(e.SqlState().size(), 5u) << c.alias;
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(c.from_driver) << c.alias << ": " << e.Message();
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.alias << ": " << e.Message();
    }
    EXPECT_FALSE(db.Connected()) << c.alias;
    EXPECT_EQ(db.Handle(), nullptr) << c.alias;
  }
  if (!kPostgres) {
    struct stat st {};
    EXPECT_NE(::stat((corvane::testing::TestTempDir() + "/missing.db").c_str(), &st), 0)
        << "the file was made";
  }
  // Only an SQLite data source gets the key (a driver by name or by library path).
  EXPECT_EQ(corvane::odbc::DataSourceConnectionString("CorvaneDB"),
            kPostgres ? "DSN=CorvaneDB" : "DSN=CorvaneDB;NoCreat=1");
  if (!kPostgres) {
    EXPECT_EQ(corvane::odbc::DataSourceConnectionString("corvanedbnoise"), "DSN=corvanedbnoise;NoCreat=1");
  }
  EXPECT_EQ(corvane::odbc::DataSourceConnectionString("NoSuchAlias"), "DSN=NoSuchAlias");
}

TEST_F(DatabaseTest, WalksTheRowsAsWindows1252Texts) {
  // clang-format off
  std::vector<Name> names = {
      {"'Br\xC3\xA4uning'", "Br\xE4uning"},
      {"'\xE2\x82\xAC" "uro'", "\x80uro"},
      {"'\xC5\x81\xC3\xB3" "d\xC5\xBA'", "?\xF3" "d?"},  // two letters Windows-1252 lacks
      {"'Tab\there'", "Tab\there"},                        // control characters are kept
      {"NULL", "", true},
      {"''", ""},
  };
  // clang-format on
  // A long value whose two-byte letters straddle the driver's parts.
  std::string long_utf8, long_text;
  for (int i = 0; i < 5000; ++i) long_utf8 += "\xC3\xA4", long_text += "\xE4";
  names.push_back({"'" + long_utf8 + "'", long_text});
  // Plain ASCII over several parts, a letter Windows-1252 holds only after them.
  const std::string ascii_run(9000, 'a');
  names.push_back({"'" + ascii_run + "\xC3\xA4'", ascii_run + "\xE4"});
  if (!kPostgres) names.push_back({"CAST(X'41FF42' AS TEXT)", "A?B"});  // malformed UTF-8

  for (size_t i = 0; i < names.size(); ++i) Insert(static_cast<int>(i), names[i].sql_value);
  OpenWith(query_, "SELECT Name, Id FROM Names ORDER BY Id");
  ASSERT_TRUE(database_.Connected()) << "opening the query connects its database";
  ASSERT_EQ(query_.FieldCount(), 2);
  size_t row = 0;
  for (query_.First(); !query_.Eof(); query_.Next(), ++row) {
    ASSERT_LT(row, names.size());
    EXPECT_EQ(query_.FieldByName("NAME")->AsString(), names[row].expected) << "row " << row;
    EXPECT_EQ(query_.FieldByName("name")->IsNull(), names[row].null) << "row " << row;
    EXPECT_EQ(query_.Fields(1)->AsString(), std::to_string(row)) << "row " << row;
  }
  EXPECT_EQ(row, names.size());
  // Past the end: Eof stays, the last row stays current.
  query_.Next();
  EXPECT_TRUE(query_.Eof());
  EXPECT_EQ(query_.FieldByName("Name")->AsString(), names.back().expected);
  // The kept rows again, each value in its own row and column.
  query_.First();
  EXPECT_EQ(query_.Fields(0)->AsString(), names[0].expected);
  EXPECT_EQ(query_.Fields(1)->AsString(), "0");
}

TEST_F(DatabaseTest, TheDesktopsListQueryInNameOrderAndFirstReturnsToTheSameRows) {
  for (const char* name : {"'Swing Ride'", "'Carousel'", "'Bumper Cars'"}) Insert(1, name);
  // The SQL text itself is Windows-1252 too.
  Insert(2, "'M\xC3\xBCller'");
  OpenWith(query_, "SELECT Name FROM Names WHERE Id = 1 OR Name = 'M\xFCller' Order By Name Asc");
  const std::vector<std::string> expected = {"Bumper Cars", "Carousel", "M\xFCller", "Swing Ride"};
  EXPECT_EQ(Walk(query_), expected);

  Insert(1, "'Alder'");  // the open query keeps the rows it has
  EXPECT_EQ(Walk(query_), expected);
  OpenWith(query_, "SELECT Name FROM Names WHERE Id = 1 Order By Name Asc");
  EXPECT_EQ(Walk(query_), (std::vector<std::string>{"Alder", "Bumper Cars", "Carousel", "Swing Ride"}));
}

TEST_F(DatabaseTest, AnEmptyResultIsEofAtOnce) {
  OpenWith(query_, "SELECT Name FROM Names");
  EXPECT_TRUE(query_.Active());
  EXPECT_TRUE(query_.Eof());
  query_.First();
  EXPECT_TRUE(query_.Eof());
  query_.Next();
  EXPECT_TRUE(query_.Eof());
  EXPECT_EQ(query_.FieldByName("Name")->AsString(), "");
  EXPECT_TRUE(query_.FieldByName("Name")->IsNull());
}

TEST_F(DatabaseTest, FailuresRaiseAndLeaveTheQueryClosedAndTheRowsAlone) {
  Insert(1, "'Carousel'");
  struct Case {
    std::string what;
    std::string database_name;
    std::string sql;
    bool from_driver;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing table", "CorvaneDB", "SELECT Name FROM DeviceNames", true,
       kPostgres ? "does not exist" : "no such table"},
      {"syntax", "CorvaneDB", "SELECT Name FROM WHERE", true, "syntax error"},
      // Statements without rows are refused before anything runs.
      {"delete", "CorvaneDB", "DELETE FROM Names", false, "returns no rows"},
      {"insert", "CorvaneDB", "INSERT INTO Names (Id, Name) VALUES (9, 'x')", false, "returns no rows"},
      {"update", "CorvaneDB", "UPDATE Names SET Name = 'x'", false, "returns no rows"},
      // The PostgreSQL driver would run the second statement too.
      {"two statements", "CorvaneDB", "SELECT Name FROM Names; DELETE FROM Names", false,
       "more than one statement"},
      {"two statements after a comment", "CorvaneDB", "SELECT Name FROM Names -- list\n;DELETE FROM Names",
       false, "more than one statement"},
      {"no text", "CorvaneDB", " ", false, "No SQL statement"},
      {"unknown database", "Elsewhere", "SELECT Name FROM Names", false, "not found"},
  };
  for (const Case& c : cases) {
    query_.SetDatabaseName(c.database_name);
    try {
      OpenWith(query_, c.sql);
      ADD_FAILURE() << c.what << ": opened";
    } catch (const EDBEngineError& e) {
      EXPECT_TRUE(c.from_driver) << c.what << ": " << e.Message();
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.what << ": " << e.Message();
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(c.from_driver) << c.what << ": " << e.Message();
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.what << ": " << e.Message();
    }
    EXPECT_FALSE(query_.Active()) << c.what;
  }
  // A ';' in a text or at the end is no second statement.
  query_.SetDatabaseName("CorvaneDB");
  OpenWith(query_, "SELECT Name FROM Names WHERE Name <> 'a;b';");
  EXPECT_EQ(Walk(query_), std::vector<std::string>{"Carousel"});
  // The table is as it was, and the query works again.
  OpenWith(query_, "SELECT Name FROM Names");
  EXPECT_EQ(Walk(query_), std::vector<std::string>{"Carousel"});
  EXPECT_THROW(query_.FieldByName("Nope"), EDatabaseError);
  EXPECT_EQ(query_.FindField("Nope"), nullptr);
  query_.Close();
  EXPECT_THROW(query_.First(), EDatabaseError);
  EXPECT_THROW(query_.Next(), EDatabaseError);
  EXPECT_THROW(query_.FieldByName("Name"), EDatabaseError);
}

TEST_F(DatabaseTest, ClosingOrFreeingTheDatabaseClosesItsQueries) {
  Insert(1, "'Carousel'");
  OpenWith(query_, "SELECT Name FROM Names");
  query_.SQL().Add("WHERE Id = 1");  // a changed text closes the query
  EXPECT_FALSE(query_.Active());
  query_.Open();
  EXPECT_EQ(Walk(query_), std::vector<std::string>{"Carousel"});

  database_.Close();
  EXPECT_FALSE(query_.Active());
  {
    auto db = std::make_unique<TDatabase>();
    db->SetAliasName("CorvaneDB");
    db->SetDatabaseName("Second");
    TQuery q;
    q.SetDatabaseName("Second");
    OpenWith(q, "SELECT Name FROM Names");
    db.reset();  // the statement goes with its connection
    EXPECT_FALSE(q.Active());
    EXPECT_THROW(q.Open(), EDatabaseError) << "its database is gone";
  }
  // Owned by a component: freed with it, the query first.
  {
    corvane::vcl::TComponent form;
    auto* db = new TDatabase(&form);
    db->SetAliasName("CorvaneDB");
    db->SetDatabaseName("Owned");
    auto* q = new TQuery(&form);
    q->SetDatabaseName("Owned");
    OpenWith(*q, "SELECT Name FROM Names");
    EXPECT_TRUE(q->Active());
  }
  EXPECT_EQ(TDatabase::Find("Default", "Owned"), nullptr);
}

TEST_F(DatabaseTest, ALostConnectionRaisesAtTheNextOpen) {
  if (!kPostgres) GTEST_SKIP() << "an embedded SQLite file cannot be taken away from its user";
  OpenWith(query_, "SELECT pg_backend_pid()");
  const std::string pid = query_.Fields(0)->AsString();
  ASSERT_FALSE(pid.empty());
  Sql("SELECT pg_terminate_backend(" + pid + ")");
  try {
    OpenWith(query_, "SELECT Name FROM Names");
    ADD_FAILURE() << "opened on a lost connection";
  } catch (const EDBEngineError& e) {
    EXPECT_FALSE(e.Message().empty());
  }
  EXPECT_FALSE(query_.Active());
}

}  // namespace

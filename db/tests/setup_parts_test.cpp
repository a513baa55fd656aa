// The pieces of corvane-db that need no database: statements of a script, one section of
// odbc.ini, the checks of the database options, and the password file behind a hint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "db/setup/odbc_ini.h"
#include "db/setup/target.h"
#include "platform/base/files.h"
#include "platform/odbc/connect_hint.h"
#include "platform/testmain/test_env.h"
#include "schema/sql_script.h"

namespace {

using corvane::db::Target;

// Each case pairs a script with what SplitStatements must return. Statements lose their closing
// ';' and any trailing comment or blank text. A ';' inside single or double quotes or inside a
// "--" comment does not split, and a doubled '' stays inside the string. Pieces that are empty or
// hold only a comment give no statement. An unclosed quote keeps the rest of the script as one
// statement.
TEST(SqlScript, SplitsAtSemicolonsOutsideQuotesAndComments) {
  struct Case {
    std::string script;
    std::vector<std::string> statements;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);", {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"}},
      {"-- a comment; with a semicolon\nSELECT 1;", {"SELECT 1"}},
      {"INSERT INTO N VALUES ('a;b');", {"INSERT INTO N VALUES ('a;b')"}},
      {"INSERT INTO N VALUES ('it''s; here');", {"INSERT INTO N VALUES ('it''s; here')"}},
      {"INSERT INTO N VALUES ('-- not a comment');", {"INSERT INTO N VALUES ('-- not a comment')"}},
      {"SELECT \"a;b\" FROM T;", {"SELECT \"a;b\" FROM T"}},
      {"SELECT 1 -- trailing\n;\n\n;  \n", {"SELECT 1"}},
      {"SELECT 1", {"SELECT 1"}},              // no closing ';'
      {"SELECT 'open; end", {"SELECT 'open; end"}},  // the driver refuses it whole
      {"-- only a comment", {}},
      {"", {}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(corvane::db::SplitStatements(c.script), c.statements) << c.script;
}

// The cases show the rules. An empty text becomes the section alone. Text without the section gets
// a newline on its last line if it lacks one, then a blank line, then the section. The name
// matches whatever the case and the spaces inside the brackets. The old section, up to the next
// header, becomes the new one, followed by a blank line. Every byte outside it is kept, including
// CRLF endings, comments, control bytes and a NUL.
TEST(OdbcIni, ReplacesOnlyItsSectionAndKeepsEveryOtherByte) {
  const std::string section = "[CorvaneDB]\nDriver=SQLite3\nDatabase=/new.db\n";
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"", section},
      {"[Other]\nDriver=x", "[Other]\nDriver=x\n\n" + section},
      {"[Other]\nDriver=x\n", "[Other]\nDriver=x\n\n" + section},
      {"[corvanedb]\nDriver=Old\n\n[Other]\r\n; kept\r\nA = b\r\n",
       section + "\n[Other]\r\n; kept\r\nA = b\r\n"},
      {"; head\n[A]\nk=v\n  [ CorvaneDB ]  \nDatabase=/old.db\n[B]\nk=\x01" + std::string(1, '\0') + "z\n",
       "; head\n[A]\nk=v\n" + section + "\n[B]\nk=\x01" + std::string(1, '\0') + "z\n"},
  };
  // Each result is also read back, so the written section must be the one SectionKeys finds, under
  // lowercased key names.
  for (const Case& c : cases) {
    std::string out, error;
    ASSERT_TRUE(corvane::db::ReplaceSection(c.text, "CorvaneDB", section, &out, &error)) << error;
    EXPECT_EQ(out, c.expected) << c.text;
    auto keys = corvane::db::SectionKeys(out, "CorvaneDB", &error);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->at("database"), "/new.db");
  }
  // Which of two sections would the driver read? Neither is touched.
  std::string out, error;
  // Two headers that differ only in case name the same section.
  const std::string twice = "[CorvaneDB]\nDatabase=/a\n[CORVANEDB]\nDatabase=/b\n";
  // ReplaceSection refuses such a text rather than pick one, and it leaves out untouched.
  EXPECT_FALSE(corvane::db::ReplaceSection(twice, "CorvaneDB", section, &out, &error));
  EXPECT_NE(error.find("more than once"), std::string::npos);
  error.clear();
  // SectionKeys still returns keys for such a text, but it reports the duplicate through error.
  EXPECT_TRUE(corvane::db::SectionKeys(twice, "CorvaneDB", &error));
  EXPECT_FALSE(error.empty());
  // A text without the section gives an empty result.
  EXPECT_FALSE(corvane::db::SectionKeys("[Other]\nk=v\n", "CorvaneDB", &error));
}

// A value that reaches a connection string or a data source line is refused when it holds ';' or
// '}' or a control character. The port must be digits from 1 to 65535. The database name must
// start with a letter and have at most 63 characters.
TEST(Target, RefusesValuesThatCouldChangeAConnectionOrAFile) {
  struct Case {
    Target target;
    std::string refusal;  // "" accepted
  };
  // The defaults equal Target's own, so each case changes only the value under test.
  auto server = [](std::string host, std::string port = "5432", std::string user = "corvane",
                   std::string name = "corvane") {
    Target t;
    t.kind = Target::Kind::kPostgres;
    t.server = host, t.port = port, t.user = user, t.dbname = name;
    return t;
  };
  auto sqlite = [](std::string file) {
    Target t;
    t.kind = Target::Kind::kSqlite;
    t.sqlite_file = file;
    return t;
  };
  // A refusal is a part of the message CheckTarget returns; an empty refusal means the message
  // must be empty. Target{} keeps kind kNone and is refused for naming no database.
  const std::vector<Case> cases = {
      {server("db.example.org"), ""},
      {server("10.0.0.5", "6543", "inspect_1", "Corvane_2"), ""},
      {server("h;Database=other"), "holds ';'"},
      {server("h\nDriver=x"), "control character"},
      {server(""), "--server is empty"},
      {server("h", "0"), "not a number from 1 to 65535"},
      {server("h", "65536"), "not a number from 1 to 65535"},
      {server("h", "54a"), "not a number from 1 to 65535"},
      {server("h", "5432", "u}x"), "holds '}'"},
      {server("h", "5432", ""), "is empty"},
      {server("h", "5432", "u", "x\"; DROP DATABASE y; --"), "must start with a letter"},
      {server("h", "5432", "u", "9lives"), "must start with a letter"},
      {server("h", "5432", "u", std::string(64, 'a')), "at most 63"},
      {sqlite("/srv/corvane/central.sqlite"), ""},
      {sqlite("/srv/a;Database=b"), "holds ';'"},
      {sqlite("/srv/a\x7f"), "control character"},
      {sqlite(""), "is empty"},
      {Target{}, "no database named"},
  };
  // c is a copy because CheckTarget may rewrite the target it is given.
  for (Case c : cases) {
    const std::string why = corvane::db::CheckTarget(&c.target);
    if (c.refusal.empty()) EXPECT_EQ(why, "") << c.target.server << c.target.sqlite_file;
    else EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
  }
  // A relative path with ".." is accepted and rewritten in place: the result starts with '/' and
  // holds no "..".
  Target relative = sqlite("data/../central.sqlite");
  ASSERT_EQ(corvane::db::CheckTarget(&relative), "");
  EXPECT_EQ(relative.sqlite_file[0], '/');
  EXPECT_EQ(relative.sqlite_file.find(".."), std::string::npos);
}

// The password hint reads the password file as the driver does, and never quotes a
// password from it.
TEST(ConnectHint, FindsThePasswordFileLineForTheExactHostText) {
  // PGPASSFILE points the hint at a file under the test's temporary directory. PGPASSWORD is
  // cleared because, when set, the PostgreSQL client uses it instead of the file.
  const std::string file = corvane::testing::TestTempDir() + "/pgpass";
  ::setenv("PGPASSFILE", file.c_str(), 1);
  ::unsetenv("PGPASSWORD");
  // The facts of the failed connection. The hint matches file lines against them as text, so
  // "localhost" does not match this host.
  corvane::odbc::ConnectFacts f;
  f.driver = "PostgreSQL Unicode";
  f.server = "db.example.org";
  f.server_from = "the setting db_server";
  f.port = "5432";
  f.database = "corvane";
  f.user = "inspect";
  const std::string no_password = "fe_sendauth: no password supplied";
  const std::string refused = "FATAL:  password authentication failed for user \"inspect\"";
  struct Case {
    std::string lines;
    mode_t mode;
    std::string message;
    std::string hint;  // a part of it; "" no hint
  };
  // The first two cases share an input and check two parts of one hint. A commented line or a line
  // of four fields counts as no line. An empty last field is no password. Mode 0644 asks for chmod
  // 600. A matching line ends the search with no hint, a wildcard line included. For the refused
  // message, a matching line (a CRLF ending is accepted) means the password was refused, and a
  // line for another database is no line.
  const std::vector<Case> cases = {
      {"localhost:5432:corvane:inspect:s3cret\n", 0600, no_password,
       "holds no line for host \"db.example.org\""},
      {"localhost:5432:corvane:inspect:s3cret\n", 0600, no_password,
       "Its line for host \"localhost\" does not serve"},
      {"db.example.org:5432:corvane:inspect:s3cret\n", 0644, no_password, "chmod 600"},
      {"# db.example.org:5432:corvane:inspect:s3cret\n", 0600, no_password, "holds no line"},
      {"db.example.org:5432:corvane:inspect\n", 0600, no_password, "holds no line"},  // four fields
      {"db.example.org:5432:corvane:inspect:\n", 0600, no_password, "holds no password"},
      {"*:*:*:inspect:s3cret\n", 0600, no_password, ""},  // found: no hint to give
      {"db.example.org:5432:corvane:inspect:s3cret\r\n", 0600, refused, "refused the password"},
      {"db.example.org:5432:other:inspect:s3cret\n", 0600, refused, "holds no line"},
  };
  // Each case rewrites the file and its mode before asking for the hint, and no hint may quote the
  // password.
  for (const Case& c : cases) {
    ASSERT_TRUE(corvane::base::WriteFileAtomic(file, c.lines));
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const std::string hint = corvane::odbc::ConnectFailureHint(f, c.message);
    if (c.hint.empty()) EXPECT_EQ(hint, "") << c.lines;
    else EXPECT_NE(hint.find(c.hint), std::string::npos) << c.lines << " -> " << hint;
    EXPECT_EQ(hint.find("s3cret"), std::string::npos) << hint;
  }
  // An address with ':' is written escaped in the line to add.
  f.server = "::1";
  ASSERT_TRUE(corvane::base::WriteFileAtomic(file, "\\:\\:1:5432:corvane:inspect:s3cret\n"));
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(corvane::odbc::ConnectFailureHint(f, no_password), "");
  // Without the file, the hint says it does not exist and proposes the line to add, escaped, with
  // a placeholder password.
  ASSERT_EQ(::remove(file.c_str()), 0);
  const std::string missing = corvane::odbc::ConnectFailureHint(f, no_password);
  EXPECT_NE(missing.find("does not exist"), std::string::npos) << missing;
  EXPECT_NE(missing.find("\\:\\:1:5432:corvane:inspect:<password>"), std::string::npos) << missing;
  ::unsetenv("PGPASSFILE");
}

// Three fact sets: a PostgreSQL connection with each value's source named, the same with an empty
// server, and an SQLite file. A driver message the hint recognizes must give a cause and a fix
// that cites those sources; any other message gives no hint.
TEST(ConnectHint, NamesTheFixOfTheDriversOtherFailures) {
  corvane::odbc::ConnectFacts server;
  server.driver = "PostgreSQL Unicode";
  server.server = "db.example.org", server.server_from = "the setting db_server";
  server.port = "5433", server.port_from = "Port= in /r/Corvane/CorvaneDB.dsn";
  server.database = "corvane", server.database_from = "Database= in /r/Corvane/CorvaneDB.dsn";
  server.user = "inspect", server.user_from = "Username= in /r/Corvane/CorvaneDB.dsn";
  server.server_fix = "set db_server=<server address> in /c/settings.conf";
  corvane::odbc::ConnectFacts no_server = server;
  no_server.server.clear();
  corvane::odbc::ConnectFacts file = server;
  file.driver = "SQLite3";
  file.database = "/srv/central.sqlite", file.database_from = "Database= in /r/Corvane/CorvaneDB.dsn";
  struct Case {
    const corvane::odbc::ConnectFacts* facts;
    std::string message;
    std::string hint;  // a part of it; "" no hint
  };
  // A socket failure with no server is blamed on the empty setting and server_fix. A missing
  // database gets a corvane-db create with the same server, port, user and database. A refused
  // connection and an unknown host both read as no server answering.
  const std::vector<Case> cases = {
      {&no_server, "connection to server on socket \"/var/run/postgresql/.s.PGSQL.5433\" failed",
       "but the setting db_server is empty. Fix: set db_server=<server address> in /c/settings.conf."},
      {&server, "FATAL:  role \"inspect\" does not exist",
       "The role inspect does not exist on the server db.example.org. Fix: create it there (CREATE ROLE "
       "inspect LOGIN), or name another role in Username= in /r/Corvane/CorvaneDB.dsn."},
      {&server, "FATAL:  database \"corvane\" does not exist",
       "Fix: create it with: corvane-db create --server db.example.org --port 5433 --user inspect --dbname "
       "corvane, or correct "
       "Database= in /r/Corvane/CorvaneDB.dsn."},
      {&server, "connection to server at \"db.example.org\", port 5433 failed: Connection refused",
       "No database server answers at \"db.example.org\", port 5433. Fix: check the setting db_server "
       "and Port= in /r/Corvane/CorvaneDB.dsn"},
      {&server, "could not translate host name \"db.example.org\" to address", "No database server answers"},
      {&server, "[unixODBC][Driver Manager]Can't open lib 'PostgreSQL Unicode' : file not found",
       "The ODBC driver \"PostgreSQL Unicode\" is not installed"},
      {&file, "[SQLite]connect failed", "The SQLite database file /srv/central.sqlite cannot be opened"},
      {&server, "ERROR: something else", ""},
      {&file, "[SQLite]no such table: X", ""},
  };
  for (const Case& c : cases) {
    const std::string hint = corvane::odbc::ConnectFailureHint(*c.facts, c.message);
    if (c.hint.empty()) EXPECT_EQ(hint, "") << c.message;
    else EXPECT_NE(hint.find(c.hint), std::string::npos) << c.message << " -> " << hint;
  }
}

}  // namespace

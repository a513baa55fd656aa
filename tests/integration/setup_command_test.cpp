// corvane-db run as a user runs it (a process with its arguments and environment) against
// a real database, and the handheld's upload on what it set up; the same cases run with the
// SQLite driver and with the PostgreSQL driver (CORVANE_TEST_POSTGRES picks the engine).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "db/setup/embedded_sql.h"
#include "db/setup/odbc_session.h"
#include "db/setup/schema_gaps.h"
#include "db/setup/setup.h"
#include "handheld/download/device_lists.h"
#include "handheld/odbc/message_sink.h"
#include "handheld/odbc/odbc_connection.h"
#include "handheld/queues/record_lines.h"
#include "handheld/testing/sample_line.h"
#include "handheld/upload/upload_reports.h"
#include "handheld/upload/upload_statements.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/odbc/testing/odbc_test_env.h"
#include "platform/testmain/test_env.h"
#include "platform/text/cp1252.h"
#include "records/record_fields.h"
#include "records/tag_record.h"
#include "schema/central_tables.h"
#include "schema/schema_version.h"
#include "schema/sql_script.h"
#include "schema/testing/test_database.h"

namespace {

// Runs the corvane-db command as a child process, with the environment set per call, and then
// checks what it did in three ways: by querying the database directly through a driver connection,
// by running the handheld's upload and download in this process, and by reading the files it
// wrote. The SetupCommandTest fixture gives each case its own folder, odbc.ini, password file,
// device root and database name. Command joins the fixed variables of BaseEnv with per-call ones
// and appends a database's options. kPostgres and the macro below pick one engine at compile time,
// so the same test bodies build as either the SQLite suite or the PostgreSQL suite.
constexpr bool kPostgres = CORVANE_TEST_POSTGRES != 0;
#if CORVANE_TEST_POSTGRES
// The fixture gets a different class name in each build, so every TEST_F below is named after the
// engine it ran on.
#define SetupCommandTest PostgresSetupCommandTest
#else
#define SetupCommandTest SqliteSetupCommandTest
#endif

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Outcome of one child process. status holds the exit code, or -1 when the child did not exit
// normally. It is also -1, with empty output, when the pipe could not be made and no child was
// started.
struct Result {
  int status = -1;
  std::string output;  // stdout and stderr as they came
};

// Runs program with args (no shell) and env changed (nullopt removes a variable).
Result RunProgram(const std::string& program, const std::vector<std::string>& args, const Env& env) {
  // One pipe carries both output streams of the child. If it cannot be made, the default Result is
  // returned and nothing runs.
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  // Only the child takes this branch. It points both stdout and stderr at the pipe's write end
  // before exec, so output holds both streams in the order the program flushed them.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(pipe_fds[1], 2);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    // The environment is changed only in the child, after fork, so the test process keeps its own
    // variables. Entries are applied in order and setenv overwrites, so a later entry for the same
    // key wins. Command relies on this to let its extra variables override BaseEnv.
    for (const auto& [key, value] : env) {
      if (value) ::setenv(key.c_str(), value->c_str(), 1);
      else ::unsetenv(key.c_str());
    }
    // argv[0] is the program path itself. execv does not search PATH, so program must be a full
    // path, such as /bin/sh or the configured command.
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers into the strings held by all stay valid until execv replaces the process image,
    // because all is not changed after this point.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  // The parent reads until end of file. That comes only once every copy of the write end is
  // closed: its own copy was closed just above, and the child's copies close when the child, or
  // any process it started that still holds them, exits.
  Result r;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    r.output.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  // waitpid is called only after the pipe is drained, so a child that writes more than the pipe
  // can buffer cannot block the test.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal is reported as -1, so a crash can never match an expected exit code
  // such as 0, 1 or 2.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

using corvane::testing::SampleInspectionLine;

// Substring test used by every output check. An empty part always matches.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counter shared by all cases in the process. Each SetUp increments it, giving the case its own
// folder and, on PostgreSQL, a component of its database names, so no case sees another case's
// files or databases.
int next_case = 0;

class SetupCommandTest : public ::testing::Test {
 protected:
  // UseTestOdbcEnvironment is called before anything in the case connects. The port has to be
  // known before Database("central") runs, because the options and connection string of that
  // database contain it.
  void SetUp() override {
    corvane::odbc::testing::UseTestOdbcEnvironment();
    // Example: the third case gets <temp>/case-3. The ini, password file and device root paths
    // below all lie inside that folder, and BaseEnv passes them to the command.
    dir_ = corvane::testing::TestTempDir() + "/case-" + std::to_string(++next_case);
    ASSERT_TRUE(corvane::base::MakeDirs(dir_));
    ini_ = dir_ + "/odbc.ini";
    pgpass_ = dir_ + "/pgpass";
    handheld_root_ = dir_ + "/handheld";
    // On PostgreSQL a case with no reachable test server fails here, with the reason the lookup
    // gave.
    if (kPostgres) {
      std::string error;
      port_ = corvane::odbc::testing::PostgresTestPort(&error);
      ASSERT_FALSE(port_.empty()) << error;
    }
    // db_ is only named here, not created. Most cases create it through the command's create verb.
    db_ = Database("central");
    // Boxes the handheld code shows through its message sink are collected in boxes_ as UTF-8,
    // converted from wide text by FromWide and then ToUtf8.
    corvane::handheld::SetMessageSink([this](const std::wstring& text, const std::wstring&, unsigned) {
      boxes_.push_back(corvane::text::ToUtf8(corvane::text::FromWide(text)));
    });
  }
  // The sink captures this, so TearDown removes it before the fixture goes away. Setting overrides
  // such as db_server are cleared so the next case starts without them.
  void TearDown() override {
    corvane::handheld::SetMessageSink(nullptr);
    corvane::base::ClearSettingOverrides();
  }

  // Three views of one database. args are appended to a command line, direct is a driver
  // connection string the test uses for its own queries and damage without going through the
  // command, and name is the file path (SQLite) or the database name (PostgreSQL).
  struct Db {
    std::vector<std::string> args;  // the options that name it
    std::string direct;             // a plain driver connection, for the checks
    std::string name;               // the file or the database name
  };
  // A database of this test (not created yet).
  Db Database(const std::string& base) {
    Db d;
    if (kPostgres) {
      // Example: pid 4321, case 3 and base "central" give corvane_c4321_3_central. The pid keeps
      // separate test processes on one server apart, and the case number keeps the cases of one
      // process apart. The command connects as the postgres role.
      d.name = "corvane_c" + std::to_string(::getpid()) + "_" + std::to_string(next_case) + "_" + base;
      d.args = {"--server", "127.0.0.1", "--port", port_, "--user", "postgres", "--dbname", d.name};
      d.direct = Server("postgres") + ";Database=" + d.name;
    } else {
      // Below the handheld's device root: the only place where it opens a database file.
      corvane::base::MakeDirs(handheld_root_);
      // The file lies below handheld_root_, so the handheld of this machine can open it once it is
      // attached.
      d.name = handheld_root_ + "/" + base + ".sqlite";
      d.args = {"--sqlite", d.name};
      d.direct = "Driver=SQLite3;Database=" + d.name;
    }
    return d;
  }
  // Connection string for the test server with no database in it. Callers append ";Database=...".
  // With Database=postgres it is used for CREATE DATABASE and for role statements.
  std::string Server(const std::string& user) {
    return "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=" + port_ + ";Username=" + user;
  }
  // Variables every command run gets: the case's own odbc.ini and password file, and the case's
  // device root. PGPASSWORD is removed, so a password can only come from the file.
  // CORVANE_DB_SERVER is set to the test server on PostgreSQL and removed on SQLite.
  Env BaseEnv() {
    // clang-format off
    Env env = {{"ODBCINI", ini_}, {"PGPASSFILE", pgpass_}, {"PGPASSWORD", std::nullopt},
               {"CORVANE_DEVICE_ROOT", handheld_root_}};
    // clang-format on
    env.push_back({"CORVANE_DB_SERVER", kPostgres ? std::optional<std::string>("127.0.0.1") : std::nullopt});
    return env;
  }
  // The database's options go after the verb's arguments. extra is appended after BaseEnv, so
  // RunProgram applies it last and it overrides. Example: Command({"check"}, nullptr,
  // {{"CORVANE_DEVICE_ROOT", root}}) runs check with the device root replaced and no database
  // options, so check has to find the database through root's data source file.
  Result Command(std::vector<std::string> args, const Db* db = nullptr, Env extra = {}) {
    if (db) args.insert(args.end(), db->args.begin(), db->args.end());
    Env env = BaseEnv();
    env.insert(env.end(), extra.begin(), extra.end());
    return RunProgram(CORVANE_DB_COMMAND, args, env);
  }
  // A failed query is recorded as a test failure, but the empty string is still returned, so the
  // caller's comparison fails as well and nothing crashes.
  std::string Value(const Db& db, const std::string& sql) {
    std::string value, error;
    EXPECT_TRUE(corvane::testing::QueryValue(db.direct, sql, &value, &error)) << error << "\n" << sql;
    return value;
  }
  // The ASSERT returns only from this helper. The calling test keeps running, with the failure
  // recorded.
  void Sql(const std::string& connection, const std::string& sql) {
    std::string error;
    ASSERT_TRUE(corvane::testing::RunSql(connection, sql, &error)) << error << "\n" << sql;
  }
  // Takes a lower-case name because pg_tables stores unquoted names folded to lower case. On
  // SQLite the stored name is lowered for the comparison instead. The name is pasted into the SQL,
  // so it must be a plain identifier.
  bool TableExists(const Db& db, const std::string& lower_name) {
    return Value(db, kPostgres ? "SELECT COUNT(*) FROM pg_tables WHERE tablename = '" + lower_name + "'"
                               : "SELECT COUNT(*) FROM sqlite_master WHERE lower(name) = '" + lower_name +
                                     "'") != "0";
  }
  // Every table's columns, as one text, to compare two databases.
  std::string Columns(const Db& db) {
    // Each column becomes table.column:type:nullability on PostgreSQL, or
    // table.column:TYPE:notnull:pk on SQLite, ordered by table and then by column position. Two
    // databases give equal strings only when they have the same tables with the same columns in
    // the same order.
    return Value(db, kPostgres
                         ? "SELECT string_agg(lower(table_name) || '.' || lower(column_name) || ':' || "
                           "data_type || ':' || is_nullable, ' ' ORDER BY table_name, ordinal_position) "
                           "FROM information_schema.columns WHERE table_schema = 'public'"
                         : "SELECT group_concat(c, ' ') FROM (SELECT lower(m.name) || '.' || "
                           "lower(p.name) || ':' || upper(p.type) || ':' || p.\"notnull\" || ':' || p.pk "
                           "AS c FROM sqlite_master m, pragma_table_info(m.name) p "
                           "WHERE m.type = 'table' ORDER BY m.name, p.cid)");
  }
  // A database at schema version 1, the schema before SCHEMAVERSION, with rows in it.
  void CreateVersion1(const Db& db) {
    // Builds the old schema from the engine's script in CORVANE_SCHEMA_1_DIR, one statement at a
    // time over the direct connection and never through the command. On PostgreSQL the database is
    // created first, over the server's postgres database.
    std::string schema;
    const std::string file =
        std::string(CORVANE_SCHEMA_1_DIR) + (kPostgres ? "/schema-1-postgresql.sql" : "/schema-1-sqlite.sql");
    ASSERT_TRUE(corvane::base::ReadFile(file, &schema)) << file;
    if (kPostgres) Sql(Server("postgres") + ";Database=postgres", "CREATE DATABASE " + db.name);
    for (const std::string& statement : corvane::db::SplitStatements(schema)) Sql(db.direct, statement);
    // Three INSPECTIONS rows marked 'old' and one DeviceNames row let the upgrade tests show that
    // rows survive, and that a failed step loses none.
    for (int id : {11, 12, 13})
      Sql(db.direct, "INSERT INTO INSPECTIONS (TagID, Comments) VALUES (" + std::to_string(id) + ", 'old')");
    Sql(db.direct, "INSERT INTO DeviceNames (Name) VALUES ('Carousel')");
  }
  // Runs the handheld's upload below root with lines queued; the boxes it shows.
  std::vector<std::string> Upload(const std::string& root, const std::vector<std::string>& lines) {
    corvane::base::SetDeviceRoot(root);
    if (kPostgres) corvane::base::SetSettingOverride("db_server", "127.0.0.1");
    std::string queue;
    for (const std::string& line : lines) queue += line;
    if (!lines.empty()) {
      EXPECT_TRUE(
          corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\Corvane\\TagDatabase.csv"), queue));
    }
    // Cleared so that only this upload's boxes are returned.
    boxes_.clear();
    corvane::upload::UploadUi ui;
    // The status, sound and wait hooks do nothing. Only the message boxes are kept, through the
    // same conversion the sink in SetUp uses.
    ui.status = [](char, const std::string&) {};
    ui.message = [this](const std::wstring& text, const std::wstring&) {
      boxes_.push_back(corvane::text::ToUtf8(corvane::text::FromWide(text)));
    };
    ui.error_sound = [] {};
    ui.wait = [](unsigned) {};
    corvane::upload::RunUpload(nullptr, ui);
    return boxes_;
  }
  // Text of the handheld's data source file under root, or an empty string if it cannot be read.
  // Comparing two of these shows whether an attach wrote anything.
  std::string Dsn(const std::string& root) {
    std::string text;
    corvane::base::ReadFile(root + "/Corvane/CorvaneDB.dsn", &text);
    return text;
  }
  // The PostgreSQL role name, made once for the whole cluster.
  void EnsureRole(const std::string& name, const std::string& options) {
    Sql(Server("postgres") + ";Database=postgres",
        "DO $$BEGIN CREATE ROLE " + name + " " + options +
            "; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END$$");
  }

  // Runs every command of the fixes and mends in output as printed, as this account (whose
  // name is no role of the test server), with no PGUSER to fall back on: each "run (COMMAND):"
  // with the statements below it on its input, each command line of a move ("  createdb",
  // "  pg_dump", "... corvane-db ..."). Each must succeed and no statement may fail. Returns
  // how many ran.
  int RunPrintedFixes(const std::string& output) {
    // Removing these variables means psql, createdb and pg_dump must take host, port, role and
    // database from the printed command line itself, or fail.
    Env env = BaseEnv();
    for (const char* name : {"PGUSER", "PGDATABASE", "PGHOST", "PGPORT"}) env.push_back({name, std::nullopt});
    // The statements of each block are written to this file and fed to the client's standard
    // input. Each block overwrites the previous one.
    const std::string input = dir_ + "/statements.sql";
    std::istringstream lines(output);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    int ran = 0;
    // Lines that match none of the three shapes below are skipped. Only lines that ran are
    // counted.
    for (size_t i = 0; i < all.size(); ++i) {
      const std::string& line = all[i];
      const size_t run = line.find("run (");
      Result r;
      std::string what;
      // A line that contains "run (" and ends in "):" opens a block. what is the text between
      // them. Example: "Fix: as the owner of the tables, run (sqlite3 /d/x.sqlite):" gives
      // "sqlite3 /d/x.sqlite".
      if (run != std::string::npos && line.size() > 2 && line.compare(line.size() - 2, 2, "):") == 0) {
        what = line.substr(run + 5, line.size() - run - 7);
        // The lines after the header that begin with two spaces are the statements, with those
        // spaces removed. The loop advances i past them, so they are not seen again as lines of
        // their own.
        std::string statements;
        while (i + 1 < all.size() && all[i + 1].rfind("  ", 0) == 0) statements += all[++i].substr(2) + "\n";
        // The shell makes the statements file its standard input with exec < and then runs the
        // client as printed, so the printed quoting is tested along with the rest.
        EXPECT_TRUE(corvane::base::WriteFileAtomic(input, statements));
        r = RunProgram("/bin/sh", {"-c", "exec <" + input + "; " + what}, env);
        // The statements are added to what only so that a failure message shows them.
        what += "\n" + statements;
      } else if (line.rfind("  createdb ", 0) == 0 || line.rfind("  pg_dump ", 0) == 0) {
        // A createdb or pg_dump line runs with /dev/null as input, so nothing can wait for typed
        // input.
        what = line.substr(2);
        r = RunProgram("/bin/sh", {"-c", "exec </dev/null; " + what}, env);
      } else if (const size_t at = line.find(": corvane-db ");
                 at != std::string::npos &&
                 (line.rfind("then each handheld", 0) == 0 || line.rfind("and each desktop", 0) == 0)) {
        // A "then each handheld ..." or "and each desktop ...: corvane-db ..." line runs the real
        // command. at + 2 starts the shown text at "corvane-db", and at + 13 skips the 13
        // characters of ": corvane-db ". The words after that are split on whitespace with no
        // shell quoting.
        what = line.substr(at + 2);
        std::istringstream words(line.substr(at + 13));
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        r = RunProgram(CORVANE_DB_COMMAND, args, env);
      } else {
        continue;
      }
      // Each fix that ran must exit 0 and must print no "ERROR". psql reading a script goes on
      // after a failed statement and can still exit 0, so the exit status alone would not show a
      // failed statement.
      ++ran;
      EXPECT_EQ(r.status, 0) << what << "\n" << r.output;
      EXPECT_FALSE(Has(r.output, "ERROR")) << what << "\n" << r.output;
    }
    return ran;
  }

  // Paths and the port are set once in SetUp and stay fixed for the whole case.
  std::string dir_, ini_, pgpass_, handheld_root_, port_;
  Db db_;
  std::vector<std::string> boxes_;
};

// create works once. Every later create, with or without --demo, is refused with exit code 1,
// names what it found, suggests the attach commands with the same options, and leaves the rows as
// they were.
TEST_F(SetupCommandTest, CreatesOnceThenRefusesAndTheDataStays) {
  // The demo create has to report schema version 2, store 2 in SCHEMAVERSION and leave five
  // DeviceOwners rows.
  Result r = Command({"create", "--demo"}, &db_);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "with schema version 2 and the demo lists")) << r.output;
  EXPECT_EQ(Value(db_, "SELECT Version FROM SCHEMAVERSION"), "2");
  EXPECT_EQ(Value(db_, "SELECT COUNT(*) FROM DeviceOwners"), "5");
  // A row added by hand, so the refusals below can be shown to keep data.
  Sql(db_.direct, "INSERT INTO INSPECTIONS (TagID, Comments) VALUES (7, 'kept')");

  // Both forms of create must be refused in the same way. The refusal counts 7 tables at version
  // 2.
  for (const std::vector<std::string>& again : {std::vector<std::string>{"create"}, {"create", "--demo"}}) {
    r = Command(again, &db_);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Has(r.output, "exists already and holds 7 tables (schema version 2). Nothing was changed."))
        << r.output;
    // Rebuilds the database options as a pasted command line shows them. Example on SQLite: "
    // --sqlite <root>/central.sqlite".
    std::string options;
    for (const std::string& a : db_.args) options += " " + a;
    // clang-format off
    EXPECT_TRUE(Has(r.output, "Fix: to use it, attach to it instead:\n  corvane-db attach-handheld --root "
                              "<device root>" + options))
        << r.output;
    // clang-format on
    EXPECT_TRUE(Has(r.output, "corvane-db attach-desktop" + options)) << r.output;
  }
  // The row added before the refusals is still there, and the demo owners were not written twice.
  EXPECT_EQ(Value(db_, "SELECT Comments FROM INSPECTIONS WHERE TagID = 7"), "kept");
  EXPECT_EQ(Value(db_, "SELECT COUNT(*) FROM DeviceOwners"), "5");

  // A database that exists but holds no table (made for the role by an administrator) is
  // filled; something that is not a database is left alone.
  const Db empty = Database("empty");
  // The empty database: on PostgreSQL a freshly created database, on SQLite a file of zero bytes.
  // create without --demo fills it with empty lists and exactly the columns of db_.
  if (kPostgres) Sql(Server("postgres") + ";Database=postgres", "CREATE DATABASE " + empty.name);
  else ASSERT_TRUE(corvane::base::WriteFileAtomic(empty.name, ""));
  r = Command({"create"}, &empty);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Value(empty, "SELECT COUNT(*) FROM DeviceOwners"), "0");
  EXPECT_EQ(Columns(empty), Columns(db_));
  // SQLite only: a 4096-byte file of 'x' is not a database. create refuses it with exit code 1,
  // and the file keeps every byte.
  if (!kPostgres) {
    const Db text = Database("notes");
    ASSERT_TRUE(corvane::base::WriteFileAtomic(text.name, std::string(4096, 'x')));
    r = Command({"create"}, &text);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Has(r.output, "exists and is not an SQLite database")) << r.output;
    std::string data;
    ASSERT_TRUE(corvane::base::ReadFile(text.name, &data));
    EXPECT_EQ(data, std::string(4096, 'x'));
  }
}

// A server database is attached to two handheld roots, a and b, and takes uploads from both. An
// SQLite file can be attached only to the root it lies below, so on SQLite the second upload goes
// through a again. Five reports in total must give five rows with distinct tags.
TEST_F(SetupCommandTest, TwoHandheldsAttachAndUploadIntoOneDatabaseWithNoRowTwice) {
  ASSERT_EQ(Command({"create", "--demo"}, &db_).status, 0);
  // A server's database serves any number of handhelds; an SQLite file lies below the
  // device root of one, the only place where that handheld opens it: a second is refused.
  const std::string a = kPostgres ? dir_ + "/handheld-a" : handheld_root_, b = dir_ + "/handheld-b";
  // On SQLite, a lies at handheld_root_ because db_'s file lies below it. Every attempt to attach
  // that file to b, directly or through a link made inside b, must be refused, and none of them
  // may write a data source file into b.
  if (!kPostgres) {
    Result r = Command({"attach-handheld", "--root", b}, &db_);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Has(r.output, "does not lie below the device root " + b)) << r.output;
    EXPECT_TRUE(Has(r.output, "Fix: create the database below the device root")) << r.output;
    // Nor through a link in b to a's file: a symbolic one is named, a hard one refused.
    ASSERT_TRUE(corvane::base::MakeDirs(b));
    // The symbolic link stays inside b but points at a's file. The refusal has to name the link's
    // target.
    ASSERT_EQ(::symlink(db_.name.c_str(), (b + "/soft.sqlite").c_str()), 0);
    // The hard link gives the file a second name, and that is what the second refusal is about.
    ASSERT_EQ(::link(db_.name.c_str(), (b + "/hard.sqlite").c_str()), 0);
    for (const auto& [file, why] :
         {std::pair<std::string, std::string>{
              b + "/soft.sqlite", "\"" + b + "/soft.sqlite\" is a symbolic link to \"" + db_.name +
                                      "\", which does not lie below the device root " + b},
          {b + "/hard.sqlite",
           "\"" + b +
               "/hard.sqlite\" has 2 names (hard links), so another device root may hold the same file"}}) {
      // No Db is passed, so --sqlite names the link file itself and not db_'s file.
      r = Command({"attach-handheld", "--root", b, "--sqlite", file});
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_TRUE(Has(r.output, why)) << r.output;
      EXPECT_TRUE(Has(r.output, "Fix: create the database below the device root")) << r.output;
    }
    EXPECT_FALSE(corvane::base::FileExists(b + "/Corvane/CorvaneDB.dsn"));
    // Removing the hard link gives db_'s file a single name again before it is attached below. The
    // symbolic link is kept.
    ASSERT_EQ(::unlink((b + "/hard.sqlite").c_str()), 0);
  }
  // On PostgreSQL both a and b are attached. On SQLite only a is.
  const std::vector<std::string> roots =
      kPostgres ? std::vector<std::string>{a, b} : std::vector<std::string>{a};
  for (const std::string& root : roots) {
    // Each attach has to say where it wrote the data source file. A root other than this machine's
    // handheld root gets a note naming the device_root setting, and a check command that carries
    // that root.
    Result r = Command({"attach-handheld", "--root", root}, &db_);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "wrote " + root + "/Corvane/CorvaneDB.dsn")) << r.output;
    // Not the root of the handheld on this machine: said, with what the handheld needs.
    if (root != handheld_root_) {
      EXPECT_TRUE(Has(r.output, "note: the handheld on this machine uses the device root " + handheld_root_))
          << r.output;
      EXPECT_TRUE(Has(r.output, "device_root=" + root)) << r.output;
      EXPECT_TRUE(Has(r.output, "check it with the handheld's settings: CORVANE_DEVICE_ROOT=" + root +
                                    " corvane-db check"))
          << r.output;
    }
    // On PostgreSQL the attach reports that db_server already holds the address the database was
    // given.
    if (kPostgres) {
      EXPECT_TRUE(Has(r.output, "db_server is 127.0.0.1 already")) << r.output;
    }
    // check is given the root only, with no database options, so it must find the database through
    // the data source file the attach wrote. The demo lists give the counts 7, 5 and 5.
    r = Command({"check"}, nullptr, {{"CORVANE_DEVICE_ROOT", root}});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "connected.")) << r.output;
    EXPECT_TRUE(Has(r.output, "rows: 7 in DeviceNames, 5 in DeviceManufacturers, 5 in DeviceOwners."))
        << r.output;
    EXPECT_TRUE(Has(r.output, "OK: this handheld can upload and download.")) << r.output;
  }
  // On PostgreSQL the two data source files must be identical and must not contain the server
  // address, which the handheld takes from db_server.
  if (kPostgres) {
    EXPECT_EQ(Dsn(a), Dsn(b));
    EXPECT_FALSE(Has(Dsn(a), "127.0.0.1")) << "the server comes from db_server";
  }

  // Attaching again changes nothing; another database is not written over unless asked.
  const std::string before = Dsn(a);
  // Attaching again to the same database writes nothing.
  Result r = Command({"attach-handheld", "--root", a}, &db_);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "already; nothing was written")) << r.output;
  // A different database may replace a's data source only with --replace. Replacing it back with
  // db_ must give the original text again, byte for byte.
  const Db other = Database("other");
  ASSERT_EQ(Command({"create"}, &other).status, 0);
  r = Command({"attach-handheld", "--root", a}, &other);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "names another database")) << r.output;
  EXPECT_TRUE(Has(r.output, "Fix: --replace replaces the file")) << r.output;
  EXPECT_EQ(Dsn(a), before);
  r = Command({"attach-handheld", "--root", a, "--replace"}, &other);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(Dsn(a), before);
  ASSERT_EQ(Command({"attach-handheld", "--root", a, "--replace"}, &db_).status, 0);
  EXPECT_EQ(Dsn(a), before);

  // The demo lists as the handheld's download reads them: Windows-1252 texts, in order.
  corvane::base::SetDeviceRoot(a);
  // The download is run in this process against a's data source. Connect and ExecDirect report
  // success as 1, and Fetch returns 0 for each row it fetched.
  if (kPostgres) corvane::base::SetSettingOverride("db_server", "127.0.0.1");
  {
    OdbcConnection c;
    ASSERT_EQ(c.Connect(), 1) << c.ErrorMessage;
    ASSERT_EQ(c.ExecDirect("SELECT Name FROM DeviceOwners ORDER BY Name ASC"), 1) << c.ErrorMessage;
    std::vector<std::string> owners;
    // The loop stops at the first fetch or read that fails, so a row that cannot be read ends the
    // list early.
    for (std::string name; c.Fetch() == 0 && c.GetData(1, &name) == 1;) owners.push_back(name);
    // The expected owners are the Windows-1252 bytes the handheld reads, in ascending name order.
    EXPECT_EQ(owners, (std::vector<std::string>{"COUNTY FAIR", "FUN FAIR INC", "MIDWAY",
                                                "M\xDCLLER & S\xD6HNE SCHAUSTELLER", "STARLIGHT SHOWS"}));
  }

  // Example: done(2) is the closing box of an upload that sent two reports.
  auto done = [](int n) {
    return "All Data Has Been Processed:\n\nTotal Reports Uploaded: " + std::to_string(n);
  };
  EXPECT_EQ(Upload(a, {SampleInspectionLine(101), SampleInspectionLine(102)}),
            std::vector<std::string>{done(2)});
  // The SQLite file is attached only below a, so the second handheld's upload goes through a
  // again.
  const std::string second = kPostgres ? b : a;  // the SQLite file takes the same handheld again
  EXPECT_EQ(Upload(second, {SampleInspectionLine(201), SampleInspectionLine(202), SampleInspectionLine(203)}),
            std::vector<std::string>{done(3)});
  // An upload with an empty queue shows only the nothing-to-process box.
  EXPECT_EQ(Upload(a, {}), std::vector<std::string>{"There Are No Reports To Process At This Time."});
  // Five rows with five distinct tags, and the tags sum to 101 + 102 + 201 + 202 + 203 = 809, so
  // no line was stored twice or lost. The other database received none of them.
  EXPECT_EQ(Value(db_, "SELECT COUNT(*) FROM INSPECTIONS"), "5");
  EXPECT_EQ(Value(db_, "SELECT COUNT(DISTINCT TagID) FROM INSPECTIONS"), "5");
  EXPECT_EQ(Value(db_, "SELECT SUM(TagID) FROM INSPECTIONS"), std::to_string(101 + 102 + 201 + 202 + 203));
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM INSPECTIONS"), "0");
}

// One set of demo lists: the demo database's lists come down to the handheld as the demo
// device wrote its own, and the demo tag's names stand in them.
TEST_F(SetupCommandTest, TheDemoTagsNamesComeDownWithTheDemoLists) {
  // The demo database is created and attached to this machine's handheld root. The demo device
  // program then writes its own list files and a tag image, and the lists the handheld downloads
  // must match those files byte for byte.
  ASSERT_EQ(Command({"create", "--demo"}, &db_).status, 0);
  ASSERT_EQ(Command({"attach-handheld", "--root", handheld_root_}, &db_).status, 0);
  const std::string demo = dir_ + "/demo-device";
  // CORVANE_DEMO_DEVICE gets the device folder and the path of the tag image, with no changes to
  // the environment.
  const Result made = RunProgram(CORVANE_DEMO_DEVICE, {demo, dir_ + "/demo-tag.bin"}, {});
  ASSERT_EQ(made.status, 0) << made.output;

  // The download runs in this process through the handheld's root, like the upload.
  corvane::base::SetDeviceRoot(handheld_root_);
  if (kPostgres) corvane::base::SetSettingOverride("db_server", "127.0.0.1");
  OdbcConnection c;
  ASSERT_EQ(c.Connect(), 1) << c.ErrorMessage;
  // Every list the handheld downloads must replace its file.
  for (const corvane::download::DeviceList& list : corvane::download::kDeviceLists)
    ASSERT_EQ(corvane::download::DownloadList(c, list, [](const std::string&) {}).outcome,
              corvane::download::ListOutcome::kReplaced)
        << list.file_name;

  std::string image;
  ASSERT_TRUE(corvane::base::ReadFile(dir_ + "/demo-tag.bin", &image));
  // The tag image is 256 bytes. The tag record is unpacked from kTagUserAreaSize bytes starting at
  // offset 32.
  ASSERT_EQ(image.size(), 256u);
  const auto tag = corvane::records::TTagRecord::Unpack(
      std::span(reinterpret_cast<const uint8_t*>(image.data()) + 32, corvane::records::kTagUserAreaSize));
  struct Case {
    const char* file;
    uint16_t crc;
    const char* name;
  };
  // Each list file is paired with the checksum field the tag record holds for it and with the name
  // the demo tag expects to find there.
  const Case cases[] = {{"DeviceNames.csv", tag.DeviceNameCRC, "TILT-A-WHIRL"},
                        {"DeviceManufacturers.csv", tag.DeviceMfrCRC, "SELLNER"},
                        {"DeviceOwners.csv", tag.OwnerCRC, "MIDWAY"}};
  for (const Case& k : cases) {
    std::string downloaded, written;
    ASSERT_TRUE(corvane::base::ReadFile(handheld_root_ + "/Corvane/" + k.file, &downloaded)) << k.file;
    ASSERT_TRUE(corvane::base::ReadFile(demo + "/Corvane/" + k.file, &written)) << k.file;
    std::string found;
    // If several entries carry the checksum, the last one wins.
    for (const auto& entry : corvane::records::ParseListFile(downloaded))
      if (entry.id == k.crc) found = entry.name;
    EXPECT_EQ(found, k.name) << k.file << ": the demo tag's entry after a Download";
    // The same lines in the same order: the database's list is ordered by name.
    EXPECT_EQ(downloaded, written) << k.file;
  }
}

// attach-handheld refuses a relative root and a database that does not exist. On a symbolic link
// in the data source file's place, it refuses without --replace and, with it, replaces the link
// without writing through it.
TEST_F(SetupCommandTest, AttachRefusesWhatTheHandheldCouldNotUse) {
  ASSERT_EQ(Command({"create"}, &db_).status, 0);
  Result r = Command({"attach-handheld", "--root", "relative/root"}, &db_);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "the device root \"relative/root\" is a relative path. Nothing was written."))
      << r.output;
  // The child inherits the test's working directory, so getcwd here gives the same prefix the
  // command uses for its absolute-path suggestion. Example: cwd /w gives "--root
  // /w/relative/root".
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_TRUE(
      Has(r.output, "Fix: give it as an absolute path, as the handheld's device_root must be: --root " +
                        std::string(cwd) + "/relative/root"))
      << r.output;

  if (!kPostgres) {
    // SQLite only: attaching to a file that was never created is refused, with the create command
    // to run, and the attach must not create the file.
    const Db missing = Database("not-created");
    r = Command({"attach-handheld", "--root", handheld_root_}, &missing);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Has(r.output, "Fix: create the database first: corvane-db create --sqlite " + missing.name))
        << r.output;
    EXPECT_FALSE(corvane::base::FileExists(missing.name)) << "nothing created it";
  }

  // A symbolic link in the data source file's place: kept unless asked, and its target is
  // never written through.
  const std::string target = dir_ + "/elsewhere.dsn";
  // The link target is an unrelated file whose content has to survive unchanged.
  ASSERT_TRUE(corvane::base::WriteFileAtomic(target, "[ODBC]\nDriver=SQLite3\nDatabase=/x\n"));
  ASSERT_TRUE(corvane::base::MakeDirs(handheld_root_ + "/Corvane"));
  // The link takes the data source file's place, so the plain attach below meets it.
  ASSERT_EQ(::symlink(target.c_str(), (handheld_root_ + "/Corvane/CorvaneDB.dsn").c_str()), 0);
  r = Command({"attach-handheld", "--root", handheld_root_}, &db_);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "is not a plain file")) << r.output;
  // With --replace the link itself is replaced by a plain file and the target is not written.
  r = Command({"attach-handheld", "--root", handheld_root_, "--replace"}, &db_);
  EXPECT_EQ(r.status, 0) << r.output;
  // lstat examines the link itself rather than what it points to, so S_ISREG shows that a regular
  // file now stands in the link's place.
  struct stat st {};
  ASSERT_EQ(::lstat((handheld_root_ + "/Corvane/CorvaneDB.dsn").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  std::string kept;
  ASSERT_TRUE(corvane::base::ReadFile(target, &kept));
  EXPECT_EQ(kept, "[ODBC]\nDriver=SQLite3\nDatabase=/x\n");
  // The root is this machine's own device root, so the suggested check needs no
  // CORVANE_DEVICE_ROOT prefix.
  EXPECT_TRUE(Has(r.output, "check it with: corvane-db check\n")) << "this machine's own root: " << r.output;
}

// Two device roots, one inside the other, would share the inner one's SQLite file: whichever
// is attached first, the second is refused, and so is a root around an attached one.
TEST_F(SetupCommandTest, NestedDeviceRootsAreRefusedWhicheverWayTheyNest) {
  // Every case uses SQLite files, so the case is skipped on PostgreSQL.
  if (kPostgres) GTEST_SKIP() << "a server's database has no file below a device root";
  // Paths are relative to the case's own nest folder. In why, '@' stands for that folder.
  struct Case {
    std::string what;
    std::string first_root, first_file;  // attached first (relative to the case's folder)
    std::string root, file;              // then refused
    std::string why;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"the file inside an attached root", "sqn/inner", "sqn/inner/db.sqlite", "sqn", "sqn/inner/db.sqlite",
       "the file @/sqn/inner/db.sqlite lies inside @/sqn/inner, another device root"},
      {"a root inside an attached one", "sqn", "sqn/inner/db.sqlite", "sqn/inner", "sqn/inner/db.sqlite",
       "@/sqn/inner lies inside @/sqn, another device root"},
      {"a root around an attached one", "sqn/inner", "sqn/inner/db.sqlite", "sqn", "sqn/own.sqlite",
       "@/sqn holds @/sqn/inner, another device root"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The position of c in cases (0, 1 or 2) names the folder, so the three cases never share
    // files. Example: the second case uses <dir>/nest1.
    const std::string base = dir_ + "/nest" + std::to_string(&c - cases.data());
    // Replaces every '@' in text with base. Example: "@/sqn" becomes "<dir>/nest1/sqn".
    auto at = [&base](std::string text) {
      for (size_t p; (p = text.find('@')) != std::string::npos;) text.replace(p, 1, base);
      return text;
    };
    // Both database files are created if they are not there. In the first two cases the two paths
    // are the same, so only one file is made.
    for (const std::string& file : {c.first_file, c.file}) {
      ASSERT_TRUE(corvane::base::MakeDirs(base + "/" + file.substr(0, file.rfind('/'))));
      if (!corvane::base::FileExists(base + "/" + file)) {
        ASSERT_EQ(Command({"create", "--sqlite", base + "/" + file}).status, 0);
      }
    }
    // The first attach must succeed, so that the refusal below can only come from the nesting.
    Result r = Command(
        {"attach-handheld", "--root", base + "/" + c.first_root, "--sqlite", base + "/" + c.first_file});
    ASSERT_EQ(r.status, 0) << r.output;
    // The second attach is refused both with and without --replace: --replace does not override
    // the nesting rule.
    for (const bool replace : {false, true}) {
      std::vector<std::string> args = {"attach-handheld", "--root", base + "/" + c.root, "--sqlite",
                                       base + "/" + c.file};
      if (replace) args.push_back("--replace");
      r = Command(args);
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_TRUE(Has(r.output, at(c.why))) << r.output;
      EXPECT_TRUE(Has(r.output,
                      "Nothing was written.\nFix: give each handheld a device root that lies neither "
                      "inside nor around another"))
          << r.output;
      // The refused root must get no data source file.
      EXPECT_FALSE(corvane::base::FileExists(base + "/" + c.root + "/Corvane/CorvaneDB.dsn"));
    }
  }
}

// A version 1 database is attached, and the command's check and the handheld's upload refuse it.
// The upload keeps its queue. After the upgrade, the old rows remain and the columns match a fresh
// version 2 database. A second upgrade does nothing, and the kept line then uploads.
TEST_F(SetupCommandTest, UpgradeFromVersion1KeepsTheRowsRunsOnceAndLetsTheUploadIn) {
  CreateVersion1(db_);
  // Attaching is allowed on the old version. The refusal comes later, from check and from the
  // upload.
  ASSERT_EQ(Command({"attach-handheld", "--root", handheld_root_}, &db_).status, 0);
  // The database options, as they must appear in the suggested upgrade command.
  std::string options;
  for (const std::string& a : db_.args) options += " " + a;

  // The programs refuse the old database before anything is sent, naming the upgrade.
  Result r = Command({"check"});
  // check is given no options. It finds the database through the attached root and must name the
  // upgrade with the database's options.
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "schema version 1 (the upload needs 2")) << r.output;
  EXPECT_TRUE(Has(r.output, "Fix: upgrade it: corvane-db upgrade" + options)) << r.output;
  const std::string queued = SampleInspectionLine(301);
  // The refused upload must show exactly one box, and nothing may be sent.
  EXPECT_EQ(Upload(handheld_root_, {queued}),
            std::vector<std::string>{"The central database has schema version 1, but this program needs "
                                     "version 2. Nothing was changed.\n\nUpgrade the database with: "
                                     "corvane-db upgrade"});
  // The queue still holds the line byte for byte, and the database still has only its three old
  // rows.
  std::string queue;
  ASSERT_TRUE(corvane::base::ReadFile(corvane::base::MapDevicePath("\\Corvane\\TagDatabase.csv"), &queue));
  EXPECT_EQ(queue, queued);
  EXPECT_EQ(Value(db_, "SELECT COUNT(*) FROM INSPECTIONS"), "3");

  // The upgrade must report both the old version and the new one.
  r = Command({"upgrade"}, &db_);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "has schema version 1.\ncorvane-db upgrade: upgraded to schema version 2.\n"))
      << r.output;
  EXPECT_EQ(Value(db_, "SELECT Version FROM SCHEMAVERSION"), "2");
  // The three old rows and the one DeviceNames row survive the upgrade.
  EXPECT_EQ(Value(db_, "SELECT COUNT(*) FROM INSPECTIONS WHERE Comments = 'old'"), "3");
  EXPECT_EQ(Value(db_, "SELECT COUNT(*) FROM DeviceNames"), "1");
  // The same tables and columns as a database created at version 2.
  const Db fresh = Database("fresh");
  // A database created at version 2 is the reference for the upgraded columns.
  ASSERT_EQ(Command({"create"}, &fresh).status, 0);
  EXPECT_EQ(Columns(db_), Columns(fresh));

  // Running upgrade again at version 2 succeeds and changes nothing.
  r = Command({"upgrade"}, &db_);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "has schema version 2 already; nothing to do.")) << r.output;
  // Uploading with no new lines sends the line kept from the refused attempt, giving four rows.
  EXPECT_EQ(Upload(handheld_root_, {}),
            std::vector<std::string>{"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1"});
  EXPECT_EQ(Value(db_, "SELECT COUNT(*) FROM INSPECTIONS"), "4");
  EXPECT_EQ(Command({"check"}).status, 0);
}

// A failing upgrade step is rolled back in full, including the tables it created before the
// failure. With steps run one at a time through ApplyUpgradeSteps, the returned version is the
// last step that was kept.
TEST_F(SetupCommandTest, AStepThatFailsIsRolledBackWhole) {
  // Someone gave an index the name of the step's table: the step cannot create the table.
  CreateVersion1(db_);
  // An index named UPLOADLOG takes the name the version 2 step needs for its table. Indexes and
  // tables share one name space on both engines, so that CREATE TABLE fails.
  Sql(db_.direct, "CREATE INDEX UPLOADLOG ON INSPECTIONS (TagID)");
  Result r = Command({"upgrade"}, &db_);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "the step to schema version 2 failed at \"CREATE TABLE UPLOADLOG (\""))
      << r.output;
  EXPECT_TRUE(Has(r.output, "Nothing of this step was applied; the database stays at version 1."))
      << r.output;
  // SCHEMAVERSION was created earlier in the same step, so its absence shows the whole step was
  // rolled back.
  EXPECT_FALSE(TableExists(db_, "schemaversion")) << "created before the failure, rolled back with it";
  EXPECT_EQ(Value(db_, "SELECT COUNT(*) FROM INSPECTIONS"), "3");

  // Later steps claim the version row first, and each step is one transaction.
  const Db current = Database("current");
  // current starts at version 2. The steps below are applied to it directly through a session, not
  // through the command.
  ASSERT_EQ(Command({"create"}, &current).status, 0);
  corvane::db::OdbcSession s;
  ASSERT_TRUE(s.Connect(current.direct)) << s.error();
  // Each added step gives its version and two SQL texts, and the tests give the same text for
  // both.
  std::vector<corvane::db::UpgradeStep> steps = corvane::db::UpgradeSteps();
  std::ostringstream out;
  std::string error;
  // A step that leaves another version than its own is not kept.
  steps.push_back({3, "CREATE TABLE STEP3 (A INTEGER); UPDATE SCHEMAVERSION SET Version = 7",
                   "CREATE TABLE STEP3 (A INTEGER); UPDATE SCHEMAVERSION SET Version = 7"});
  // ApplyUpgradeSteps starts from version 2 and returns the version reached. A step 3 that leaves
  // 7 in SCHEMAVERSION is refused, so 2 comes back and STEP3 is rolled back with it.
  EXPECT_EQ(corvane::db::ApplyUpgradeSteps(s, kPostgres, 2, steps, out, &error), 2);
  EXPECT_TRUE(Has(error, "did not leave that version in SCHEMAVERSION")) << error;
  EXPECT_FALSE(TableExists(current, "step3"));
  EXPECT_EQ(Value(current, "SELECT Version FROM SCHEMAVERSION"), "2");
  steps.pop_back();
  error.clear();
  // Step 3 succeeds and step 4 fails at its INSERT. The return value of 3, STEP3 existing and
  // STEP4 missing show that each step is its own transaction.
  steps.push_back({3, "CREATE TABLE STEP3 (A INTEGER)", "CREATE TABLE STEP3 (A INTEGER)"});
  steps.push_back({4, "CREATE TABLE STEP4 (A INTEGER); INSERT INTO NoSuchTable VALUES (1)",
                   "CREATE TABLE STEP4 (A INTEGER); INSERT INTO NoSuchTable VALUES (1)"});
  EXPECT_EQ(corvane::db::ApplyUpgradeSteps(s, kPostgres, 2, steps, out, &error), 3);
  // out receives a line only for each step that was kept.
  EXPECT_EQ(out.str(), "upgraded to schema version 3.\n");
  EXPECT_TRUE(Has(error, "the step to schema version 4 failed at \"INSERT INTO NoSuchTable")) << error;
  EXPECT_TRUE(Has(error, "stays at version 3")) << error;
  EXPECT_EQ(Value(current, "SELECT Version FROM SCHEMAVERSION"), "3");
  EXPECT_TRUE(TableExists(current, "step3"));
  EXPECT_FALSE(TableExists(current, "step4"));

  // Once: an upgrade that believes the database older finds the row changed and applies
  // nothing; steps with a gap stop at the gap.
  steps.pop_back();
  // Steps 3 and 5 with no step 4 between them.
  steps.push_back({5, "CREATE TABLE STEP5 (A INTEGER)", "CREATE TABLE STEP5 (A INTEGER)"});
  error.clear();
  // Told that the database is at version 2 while it is at 3, the call applies nothing and returns
  // 2, so a step never runs twice.
  EXPECT_EQ(corvane::db::ApplyUpgradeSteps(s, kPostgres, 2, steps, out, &error), 2);
  EXPECT_TRUE(Has(error, "its version changed meanwhile")) << error;
  error.clear();
  // From the true version 3, the call stops at the gap and returns 3. STEP5 is never created.
  EXPECT_EQ(corvane::db::ApplyUpgradeSteps(s, kPostgres, 3, steps, out, &error), 3);
  EXPECT_TRUE(Has(error, "there is no step from schema version 3 to 4")) << error;
  EXPECT_FALSE(TableExists(current, "step5"));
  EXPECT_EQ(Value(current, "SELECT Version FROM SCHEMAVERSION"), "3");

  // A version newer than the command knows is left alone.
  r = Command({"upgrade"}, &current);
  // The real command knows only up to version 2, so it refuses a database at version 3.
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "has schema version 3, newer than this command knows (2)")) << r.output;
}

// The cases run in order against one database, and each case's damage builds on what the earlier
// ones left. For example, the row deleted in one case is inserted again by the next. For each
// state the case checks the message of CheckSchemaVersion, and checks that RefuseOlderSchema
// repeats that message only when the version read is older than needed.
TEST_F(SetupCommandTest, TheSchemaCheckOfTheProgramsReadsTheVersionOrSaysWhyNot) {
  ASSERT_EQ(Command({"create"}, &db_).status, 0);
  struct Case {
    std::vector<std::string> damage;  // statements run first
    int needed;
    std::string message;  // "" accepted
    bool refused;         // by the check of a program that uses the tables it finds
  };
  // clang-format off
  std::vector<Case> cases = {
      {{}, 2, "", false},
      {{}, 3, "has schema version 2, but this program needs version 3", true},
      {{"DELETE FROM SCHEMAVERSION"}, 1,
       "the table SCHEMAVERSION holds no row; it must hold exactly one.\n\nFix: as the owner of the tables, "
       "run: INSERT INTO SCHEMAVERSION (OneRow, Version) VALUES (1, 2);", false},
      // The statement it names mends it.
      {{"INSERT INTO SCHEMAVERSION (OneRow, Version) VALUES (1, 2)"}, 2, "", false},
      {{"DELETE FROM SCHEMAVERSION"}, 1, "holds no row", false},
      // Tables gone from a schema of version 2: not mistaken for version 1, whose upgrade
      // would fail, nor for no schema, which create would refuse.
      {{"DROP TABLE SCHEMAVERSION"}, 1,
       "holds some tables of the inspection system (UPLOADLOG, INSPECTIONS, INSPECTIONPICTURES, DeviceNames, "
       "DeviceManufacturers, DeviceOwners), but not SCHEMAVERSION, so its schema version cannot be read. "
       "Nothing was changed.\n\nSee what is missing and the statements that create it with: corvane-db check",
       false},
      {{"DROP TABLE UPLOADLOG"}, 1, "", false},  // the schema before both tables: version 1
      {{"DROP TABLE INSPECTIONS"}, 1, "but not SCHEMAVERSION, UPLOADLOG, INSPECTIONS, so", false},
      {{"DROP TABLE INSPECTIONPICTURES", "DROP TABLE DeviceNames", "DROP TABLE DeviceManufacturers",
        "DROP TABLE DeviceOwners"}, 1, "holds no tables of the inspection system", false},
  };
  // clang-format on
  if (!kPostgres) {  // SQLite keeps any value in an INTEGER column
    // SQLite only. Both cases are placed after the needed-3 case, in order. The 20000-byte value
    // replaces "two", and the message may show only its first 8191 bytes. The DELETE case that
    // follows removes that row.
    cases.insert(
        cases.begin() + 2,
        {{"UPDATE SCHEMAVERSION SET Version = 'two'"}, 1, "holds \"two\", not a version number", false});
    // A huge value is read no further than its first 8191 bytes.
    cases.insert(cases.begin() + 3, {{"UPDATE SCHEMAVERSION SET Version = '" + std::string(20000, 'x') + "'"},
                                     1,
                                     "holds \"" + std::string(8191, 'x') + "\", not a version number",
                                     false});
  }
  // A new session for each case, so each check reads the database as the damage left it.
  for (const Case& c : cases) {
    for (const std::string& statement : c.damage) Sql(db_.direct, statement);
    corvane::db::OdbcSession s;
    ASSERT_TRUE(s.Connect(db_.direct)) << s.error();
    const std::string message = corvane::db::CheckSchemaVersion(s.handle(), c.needed);
    // The last damage statement is shown to tell the cases apart in a failure.
    const std::string damage = c.damage.empty() ? "" : c.damage.back();
    // An empty expected message means the check must accept. Otherwise only the given part has to
    // appear.
    if (c.message.empty()) EXPECT_EQ(message, "") << damage;
    else EXPECT_TRUE(Has(message, c.message)) << damage << ": " << message;
    const std::string refusal = corvane::db::RefuseOlderSchema(s.handle(), c.needed);
    // Only an older version is refused, and then with the check's own message, which must name the
    // upgrade. Missing rows or tables are reported by the check but not refused here.
    if (c.refused) {
      EXPECT_EQ(refusal, message) << damage;
      EXPECT_TRUE(Has(refusal, "corvane-db upgrade")) << refusal;
    } else {
      EXPECT_EQ(refusal, "") << damage;
    }
  }
  // With no connection the check says so, rather than reading anything.
  EXPECT_TRUE(Has(corvane::db::CheckSchemaVersion(nullptr, 1), "not connected"));
}

// The statements of a "Fix: as the owner of the tables, run (...):" block, without their ';'.
std::vector<std::string> MendStatements(const std::string& output) {
  // Returns the statements under the first "Fix: as the owner of the tables, run (" header, or
  // none if there is no such header.
  std::vector<std::string> statements;
  const size_t at = output.find("Fix: as the owner of the tables, run (");
  if (at == std::string::npos) return statements;
  // The block begins on the line after the header. It ends at the first line that does not start
  // with two spaces.
  std::istringstream lines(output.substr(output.find('\n', at) + 1));
  for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
    statements.push_back(line.substr(2, line.size() - 3));
  // Each statement loses its two leading spaces and its last character, the ';'. Example: "  GRANT
  // SELECT ON X TO r;" becomes "GRANT SELECT ON X TO r".
  return statements;
}

// What check tests is what the upload's statements name: every table and column they
// write or read is in the schema and in the upload's list, with the right it needs.
TEST(SchemaUseTest, TheUploadsStatementsUseOnlyWhatCheckTests) {
  namespace db = corvane::db;
  // A comment line of the queue format, so that the INSERT of the note is tested along with the
  // inspection's INSERTs.
  const std::string comment = "<COMMENTTAG>|4242|Brakes\r\n";
  const auto inspection = corvane::upload::BuildLineInserts(SampleInspectionLine(4242));
  const auto note = corvane::upload::BuildLineInserts(comment);
  struct Statement {
    std::string sql, right;
  };
  // Each statement is paired with the right it needs on its table. Rights come as INSERT or SELECT
  // only.
  const std::vector<Statement> statements = {
      {inspection.main.sql, "INSERT"},
      {inspection.picture.sql, "INSERT"},
      {note.main.sql, "INSERT"},
      {corvane::upload::UploadLogInsert({"k"}, "2026-12-15 10:00:00").sql, "INSERT"},
      {corvane::upload::UploadLogQuery({"k"}).sql, "SELECT"},
  };
  // The largest column count among the INSERTs into INSPECTIONS. It must equal the schema's column
  // count at the end.
  size_t inspection_columns = 0;
  for (const Statement& st : statements) {
    SCOPED_TRACE(st.sql);
    std::string table, columns;
    // The INSERT parse assumes "INSERT INTO " (12 characters), then the table, then " (", then a
    // comma-separated column list ending at the first ')'. Example: "INSERT INTO T (A,B) VALUES
    // (?,?)" gives table T and columns "A,B".
    if (st.right == "INSERT") {
      const size_t open = st.sql.find(" (");
      table = st.sql.substr(12, open - 12);
      columns = st.sql.substr(open + 2, st.sql.find(')') - open - 2);
    } else {
      // The SELECT parse takes the columns between "SELECT " (7 characters) and " FROM ", and the
      // table as the word after " FROM ".
      const size_t from = st.sql.find(" FROM ");
      columns = st.sql.substr(7, from - 7);
      table = st.sql.substr(from + 6, st.sql.find(' ', from + 6) - from - 6);
    }
    bool used = false;
    // The upload's list of tables must hold this table with exactly this right.
    for (const db::TableUse& use : db::TablesUsedBy(db::Program::kUpload))
      used = used || (table == use.table && st.right == use.right);
    EXPECT_TRUE(used) << st.right << " ON " << table << " is not in the upload's list";
    const db::SchemaTable* schema = nullptr;
    // The table must be in the current schema of the engine under test.
    for (const db::SchemaTable& t : db::CurrentSchema(kPostgres))
      if (t.name == table) schema = &t;
    ASSERT_NE(schema, nullptr) << table;
    std::istringstream names(columns);
    size_t count = 0;
    // Column names are split on ',' with no trimming, so a name with a space after its comma would
    // be reported as unknown.
    for (std::string column; std::getline(names, column, ',');) {
      ++count;
      bool known = false;
      for (const db::SchemaColumn& c : schema->columns) known = known || c.name == column;
      EXPECT_TRUE(known) << table << "." << column;
    }
    // INSPECTIONS can be written by more than one INSERT. The widest of them is the one that has
    // to cover every column.
    if (table == "INSPECTIONS") inspection_columns = std::max(inspection_columns, count);
  }
  // And the other way: the upload writes every column of INSPECTIONS that check tests.
  for (const db::SchemaTable& t : db::CurrentSchema(kPostgres))
    if (t.name == "INSPECTIONS") {
      // Every column of INSPECTIONS in the schema is written by the upload.
      EXPECT_EQ(inspection_columns, t.columns.size());
    }
}

// A database that lost tables or columns: check and check --desktop name what the program
// they check reads or writes and lacks, and the statements they give make it whole: the
// upload then goes in. No message sends the administrator to a command that refuses.
TEST_F(SetupCommandTest, CheckNamesEveryTableAndColumnItsProgramUsesAndTheMendWorks) {
  // For each damage, check and check --desktop must name what their program lacks. The handheld
  // check's mend statements are then applied directly, after which both checks pass and an upload
  // goes in.
  struct Case {
    std::string what;
    std::vector<std::string> damage;
    std::vector<std::string> handheld;  // parts of check's output ({} it says OK)
    std::vector<std::string> desktop;   // parts of check --desktop's output ({} OK)
    bool desktop_warns = false;         // the desktop uses the database: those parts are a warning
  };
  // Renaming the column makes the owners list unreadable to both the handheld and the desktop.
  const std::string rename = "ALTER TABLE DeviceOwners RENAME COLUMN Name TO OwnerName";
  // clang-format off
  const std::vector<Case> cases = {
      {"the upload's tables gone",
       {"DROP TABLE INSPECTIONPICTURES", "DROP TABLE UPLOADLOG", "DROP TABLE INSPECTIONS"},
       {"the table UPLOADLOG (the upload looks up the lines it has sent; the upload logs the lines it has sent)",
        "the table INSPECTIONS (the upload writes the reports)",
        "the table INSPECTIONPICTURES (the upload writes the photographs)",
        "Fix: as the owner of the tables, run (" + std::string(kPostgres ? "psql -h 127.0.0.1 -p " + port_ + " -U postgres -d "
                                                                         : "sqlite3 ")},
       {}},
      {"columns gone",
       {"ALTER TABLE INSPECTIONS DROP COLUMN VKZ685", "ALTER TABLE INSPECTIONS DROP COLUMN HandDeliveredTo",
        "ALTER TABLE INSPECTIONPICTURES DROP COLUMN Picture"},
       {"the columns VKZ685, HandDeliveredTo of INSPECTIONS (the upload writes the reports)",
        "the column Picture of INSPECTIONPICTURES (the upload writes the photographs)",
        "ALTER TABLE INSPECTIONS ADD COLUMN VKZ685 SMALLINT;"},
       {}},
      {"a list's column renamed", {rename},
       {"the column Name of DeviceOwners (the owners are read)"},
       {"the column Name of DeviceOwners (the owners are read)", "ALTER TABLE DeviceOwners ADD COLUMN Name TEXT;"}},
      {"the version table and the reports gone", {"DROP TABLE SCHEMAVERSION", "DROP TABLE INSPECTIONS"},
       {"the table SCHEMAVERSION", "the table INSPECTIONS", "VALUES (1, 2);"},
       {"warning: the desktop uses the lists, but the handhelds' upload refuses this database: The central "  // NOLINT(bugprone-suspicious-missing-comma): one text in two lines
        "database holds some tables", "Mend: as the owner of the tables, run (", "the table SCHEMAVERSION",
        "the table INSPECTIONS", "VALUES (1, 2);"}, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case gets a new database named gaps0, gaps1 and so on, created with the demo lists.
    // --replace is needed because the previous case attached the same root and desktop to its own
    // database.
    SCOPED_TRACE(c.what);
    const Db db = Database("gaps" + std::to_string(&c - cases.data()));
    ASSERT_EQ(Command({"create", "--demo"}, &db).status, 0);
    ASSERT_EQ(Command({"attach-handheld", "--root", handheld_root_, "--replace"}, &db).status, 0);
    ASSERT_EQ(Command({"attach-desktop", "--replace"}, &db).status, 0);
    for (const std::string& statement : c.damage) Sql(db.direct, statement);

    std::vector<std::string> mend;
    for (const bool desktop : {false, true}) {
      const std::vector<std::string>& parts = desktop ? c.desktop : c.handheld;
      // A check is expected to pass when it names nothing, or when it is the desktop check of a
      // case where the desktop only warns. Its exit code, its "OK:" line and its "warning:" line
      // all follow from that.
      const bool ok = parts.empty() || (desktop && c.desktop_warns);
      const Result r = Command(desktop ? std::vector<std::string>{"check", "--desktop"}
                                       : std::vector<std::string>{"check"});
      EXPECT_EQ(r.status, ok ? 0 : 1) << r.output;
      for (const std::string& part : parts) EXPECT_TRUE(Has(r.output, part)) << part << "\n" << r.output;
      EXPECT_EQ(Has(r.output, "OK:"), ok) << r.output;
      EXPECT_EQ(Has(r.output, "warning:"), desktop && c.desktop_warns) << r.output;
      // Only the handheld check's statements are kept as the mend.
      if (!desktop) mend = MendStatements(r.output);
    }
    // Every case has to print at least one statement to run.
    ASSERT_FALSE(mend.empty());
    // With SCHEMAVERSION and INSPECTIONS gone, the upload box must point to check, not to create.
    // create and upgrade both refuse with exit code 1, but must print the same mend statements as
    // check.
    if (c.what == "the version table and the reports gone") {
      // The handheld names the check, not create; create refuses but names the same mend.
      const std::vector<std::string> boxes = Upload(handheld_root_, {SampleInspectionLine(501)});
      ASSERT_FALSE(boxes.empty());
      EXPECT_TRUE(Has(boxes.back(), "corvane-db check")) << boxes.back();
      EXPECT_FALSE(Has(boxes.back(), "corvane-db create")) << boxes.back();
      const Result created = Command({"create"}, &db);
      EXPECT_EQ(created.status, 1) << created.output;
      EXPECT_FALSE(Has(created.output, "something else")) << created.output;
      EXPECT_EQ(MendStatements(created.output), mend) << created.output;
      const Result upgraded = Command({"upgrade"}, &db);
      EXPECT_EQ(upgraded.status, 1) << upgraded.output;
      EXPECT_EQ(MendStatements(upgraded.output), mend) << upgraded.output;
    }
    // The mend is run by the test over the direct connection. It must be enough for both checks
    // and for one upload.
    for (const std::string& statement : mend) Sql(db.direct, statement);
    for (const bool desktop : {false, true}) {
      const Result r = Command(desktop ? std::vector<std::string>{"check", "--desktop"}
                                       : std::vector<std::string>{"check"});
      EXPECT_EQ(r.status, 0) << r.output;
    }
    EXPECT_EQ(Upload(handheld_root_, {SampleInspectionLine(502)}),
              std::vector<std::string>{"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1"});
  }
}

// Every fix that check, check --desktop and upgrade print runs as printed by an account that
// is not the owner of the tables (nor any role of the server): the command names the owner's
// role, and the statements below it mend what was named, until the check passes. The lists
// left empty are named (a warning, not a failure).
TEST_F(SetupCommandTest, EveryPrintedFixRunsAsPrintedByAnotherAccount) {
  // On PostgreSQL the tables are owned by a role of their own, and the devices connect as a second
  // role that has only the rights granted here. Every fix is run through RunPrintedFixes, by an
  // account that is neither role.
  Db db = Database("printed");
  const std::string owner = "corvane_site_owner", devices = "corvane_devices";
  if (kPostgres) {
    // The owner role needs CREATEDB for create to make the database itself.
    EnsureRole(owner, "LOGIN CREATEDB");
    EnsureRole(devices, "LOGIN");
    db.args = {"--server", "127.0.0.1", "--port", port_, "--user", owner, "--dbname", db.name};
  }
  ASSERT_EQ(Command({"create"}, &db).status, 0);
  std::vector<std::string> as_devices = db.args;
  if (kPostgres) {
    // Index 5 holds the value of --user: the options are --server 0, address 1, --port 2, port 3,
    // --user 4, role 5.
    as_devices[5] = devices;
    // The tables belong to the owner role, so only that role can grant the rights the fixes name.
    EXPECT_EQ(Value(db, "SELECT tableowner FROM pg_tables WHERE tablename = 'inspections'"), owner);
    // DeviceOwners is left out of the grant, so the first round has a right for the desktop check
    // to name.
    Sql(db.direct, "GRANT SELECT ON SCHEMAVERSION, DeviceNames, DeviceManufacturers TO " + devices);
    // psql takes the account's name for the role when none is given: that fails here.
    const Result plain = RunProgram(
        "/bin/sh", {"-c", "psql -h 127.0.0.1 -p " + port_ + " -d " + db.name + " -c 'SELECT 1' </dev/null"},
        {{"PGUSER", std::nullopt}});
    // psql without -U or PGUSER takes the account's own name as the role, and the server has no
    // such role. So a printed command works only if it carries -U itself.
    EXPECT_NE(plain.status, 0) << plain.output;
  }
  std::vector<std::string> attach = {"attach-handheld", "--root", handheld_root_};
  attach.insert(attach.end(), as_devices.begin(), as_devices.end());
  // Both data sources are written for the devices role, so check and the upload connect as that
  // role.
  ASSERT_EQ(RunProgram(CORVANE_DB_COMMAND, attach, BaseEnv()).status, 0);
  attach = {"attach-desktop"};
  attach.insert(attach.end(), as_devices.begin(), as_devices.end());
  ASSERT_EQ(RunProgram(CORVANE_DB_COMMAND, attach, BaseEnv()).status, 0);
  // The client every fix header must name. On PostgreSQL it connects as the owner.
  const std::string client =
      kPostgres ? "psql -h 127.0.0.1 -p " + port_ + " -U " + owner + " -d " + db.name : "sqlite3 " + db.name;

  // Rounds run in order, each on the state the fixes of the earlier rounds left. A round with no
  // damage tests what an earlier round's fix left missing, such as the rights on tables that a fix
  // had recreated.
  struct Round {
    std::string what;
    std::vector<std::string> damage;  // run first, as the server's superuser
    std::vector<std::string> verb;    // the command whose fixes are run
    std::vector<std::string> parts;   // of its output
    bool postgres_only = false;
  };
  // clang-format off
  const std::vector<Round> rounds = {
      {"the desktop may not read a list", {}, {"check", "--desktop"},
       {"the role " + devices + " may not read the lists the desktop shows.",
        "Fix: as the owner of the tables, run (" + client + "):\n  GRANT SELECT ON DeviceOwners TO " + devices + ";"},
       true},
      {"a list's column renamed", {"ALTER TABLE DeviceOwners RENAME COLUMN Name TO OwnerName"}, {"check", "--desktop"},
       {"the column Name of DeviceOwners", "Fix: as the owner of the tables, run (" + client + "):"}},
      {"the devices may not read the version", {"REVOKE SELECT ON SCHEMAVERSION FROM " + devices},
       {"check", "--desktop"},
       {"warning: the desktop uses the lists, but the handhelds' upload refuses this database",
        "Mend: as the owner of the tables, run (" + client + "):\n  GRANT SELECT ON SCHEMAVERSION TO " + devices + ";",
        "OK: this desktop can connect"},
       true},
      {"the upload's rights", {}, {"check"},
       {"the role " + devices + " lacks rights", "Fix: as the owner of the tables, run (" + client + "):"}, true},
      {"a table and a column gone", {"DROP TABLE INSPECTIONPICTURES", "ALTER TABLE INSPECTIONS DROP COLUMN VKZ685"},
       {"check"},
       {"the table INSPECTIONPICTURES", "the column VKZ685 of INSPECTIONS",
        "Fix: as the owner of the tables, run (" + client + "):"}},
      {"the new table's right", {}, {"check"},
       {"GRANT INSERT ON INSPECTIONPICTURES TO " + devices + ";"}, true},
      {"an empty version table", {"DELETE FROM SCHEMAVERSION"}, {"check"},
       {"the table SCHEMAVERSION holds no row; it must hold exactly one.",
        "Fix: as the owner of the tables, run (" + client + "):\n  INSERT INTO SCHEMAVERSION (OneRow, Version) VALUES (1, 2);"}},
      {"the version table and the reports gone", {"DROP TABLE SCHEMAVERSION", "DROP TABLE INSPECTIONS"},
       {"upgrade"},
       {"Nothing was changed.", "Fix: as the owner of the tables, run (" + client + "):"}},
      {"the rights on the new tables", {}, {"check"},
       {"GRANT INSERT ON INSPECTIONS TO " + devices + ";"}, true},
  };
  // clang-format on
  for (const Round& round : rounds) {
    // Rounds about rights need roles, which SQLite lacks, so they are skipped there.
    if (round.postgres_only && !kPostgres) continue;
    SCOPED_TRACE(round.what);
    for (const std::string& statement : round.damage) Sql(db.direct, statement);
    // Before its fix runs, the upload must name the missing SELECT on SCHEMAVERSION as a GRANT for
    // the devices role.
    if (round.what == "the devices may not read the version") {
      // The upload names the same right, for its role.
      const std::vector<std::string> boxes = Upload(handheld_root_, {SampleInspectionLine(701)});
      ASSERT_FALSE(boxes.empty());
      EXPECT_TRUE(
          Has(boxes.back(),
              "Fix: as the owner of the tables, run: GRANT SELECT ON SCHEMAVERSION TO " + devices + ";"))
          << boxes.back();
    }
    std::vector<std::string> args = round.verb;
    // upgrade is given the database options. check and check --desktop find the database through
    // the attached data sources.
    if (round.verb[0] == "upgrade") args.insert(args.end(), db.args.begin(), db.args.end());
    const Result r = RunProgram(CORVANE_DB_COMMAND, args, BaseEnv());
    // The exit code has to be 0 exactly when the output says OK, which covers rounds that end only
    // in a warning.
    EXPECT_EQ(r.status, Has(r.output, "OK:") ? 0 : 1) << r.output;
    for (const std::string& part : round.parts) EXPECT_TRUE(Has(r.output, part)) << part << "\n" << r.output;
    // Each round must print at least one fix that runs, and every fix must run without error.
    EXPECT_GE(RunPrintedFixes(r.output), 1) << r.output;
  }
  // The database was created without --demo, so after all the rounds both checks pass but warn
  // that the three lists are empty, naming the owner's client.
  for (const std::vector<std::string>& check : {std::vector<std::string>{"check"}, {"check", "--desktop"}}) {
    const Result r = Command(check);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output,
                    "rows: 0 in DeviceNames, 0 in DeviceManufacturers, 0 in DeviceOwners.\n"
                    "corvane-db check: warning: the lists DeviceNames, DeviceManufacturers, "
                    "DeviceOwners are empty: the handhelds' Download and the desktop get no names "
                    "from them.\nMend: fill each as the owner of the tables (" +
                        client + ")"))
        << r.output;
    EXPECT_TRUE(Has(r.output, "OK: this ")) << r.output;
  }
  // With every fix applied, an upload goes in.
  EXPECT_EQ(Upload(handheld_root_, {SampleInspectionLine(702)}),
            std::vector<std::string>{"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1"});
  // One list filled: only the others are named.
  Sql(db.direct, "INSERT INTO DeviceNames (Name) VALUES ('Carousel')");
  // With one list filled, only the other two are named.
  const Result r = Command({"check"});
  EXPECT_TRUE(Has(r.output, "warning: the lists DeviceManufacturers, DeviceOwners are empty")) << r.output;
  Sql(db.direct, "INSERT INTO DeviceManufacturers (Name) VALUES ('Alder Rides')");
  Sql(db.direct, "INSERT INTO DeviceOwners (OwnerName, Name) VALUES ('-', 'County Fair')");  // renamed above
  // With all three lists holding a row, no warning remains.
  EXPECT_FALSE(Has(Command({"check"}).output, "warning:"));
}

// Each failure of check's connection is named with its fix, and the last PostgreSQL case shows
// that the right password passes. No case may print the password or create the missing SQLite
// file.
TEST_F(SetupCommandTest, CheckNamesTheFixOfEachFailure) {
  if (kPostgres) {
    EnsureRole("corvane_password", "LOGIN");
    Sql(Server("postgres") + ";Database=postgres", "ALTER ROLE corvane_password LOGIN PASSWORD 'Pw-4-tests'");
  }
  ASSERT_EQ(Command({"create", "--demo"}, &db_).status, 0);
  ASSERT_EQ(Command({"attach-handheld", "--root", handheld_root_}, &db_).status, 0);
  // The command runs in the test's working directory, so relative paths in the expected fixes are
  // resolved against cwd.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const std::string settings = std::getenv("CORVANE_SETTINGS");
  struct Case {
    std::string what;
    std::vector<std::string> args;
    Env env;
    std::vector<std::string> parts;  // of the output; the first ones name the fault, the last its fix
    // A leading '!' makes the file readable by others (mode 0644). Without it the file is written
    // with mode 0600.
    std::string pgpass = "";         // written (mode 0600, or 0644 with a leading '!') when not empty
  };
  // clang-format off
  std::vector<Case> cases = {
      {"relative --root", {"check", "--root", "rel/dir"}, {},
       {"the device root \"rel/dir\" is a relative path.", "Fix: give it as an absolute path",
        "--root " + std::string(cwd) + "/rel/dir"}},
      {"relative device_root", {"check"}, {{"CORVANE_DEVICE_ROOT", "rel/dir"}},
       {"the handheld's device root \"rel/dir\" (CORVANE_DEVICE_ROOT) is a relative path",
        "Fix: set device_root to an absolute path, e.g. device_root=" + std::string(cwd) + "/rel/dir in " + settings}},
      {"not the handheld's root", {"check", "--root", dir_ + "/other"}, {},
       {dir_ + "/other is not the handheld's device root: the handheld uses " + handheld_root_ +
            " (CORVANE_DEVICE_ROOT)",
        "Fix: set device_root=" + dir_ + "/other in " + settings}},
      {"no data source file", {"check"}, {{"CORVANE_DEVICE_ROOT", dir_ + "/empty-root"}},
       {"there is no data source file " + dir_ + "/empty-root/Corvane/CorvaneDB.dsn.",
        "Fix: attach this device root: corvane-db attach-handheld --root " + dir_ + "/empty-root"}},
  };
  // clang-format on
  if (kPostgres) {
    const std::string line_host = "127.0.0.1:" + port_ + ":" + db_.name + ":corvane_password:";
    // clang-format off
    cases.push_back({"db_server empty", {"check"}, {{"CORVANE_DB_SERVER", ""}},
                     {"the setting db_server is empty.", "socket",
                      "the setting db_server is empty. Fix: set db_server=<server address> in " + settings}});
    // clang-format on
    const Env password_root = {{"CORVANE_DEVICE_ROOT", dir_ + "/password-root"}};
    // These cases use password_root, which is attached below as corvane_password. Only the content
    // of the password file changes between them.
    cases.push_back({"no password file",
                     {"check"},
                     password_root,
                     {"no password supplied", "the password file " + pgpass_ + " does not exist",
                      "Fix: write the line " + line_host + "<password> into " + pgpass_}});
    // A line for "localhost" does not serve a db_server of 127.0.0.1. The check must say that the
    // host has to be written exactly as db_server gives it.
    cases.push_back({"a line for another host text",
                     {"check"},
                     password_root,
                     {"holds no line for host \"127.0.0.1\", port " + port_,
                      "Its line for host \"localhost\" does not serve: the host must be written exactly as "
                      "the setting db_server gives it.",
                      "Fix: add the line " + line_host + "<password>"},
                     "localhost:" + port_ + ":" + db_.name + ":corvane_password:Pw-4-tests\n"});
    // The line is correct, but with mode 0644 the driver ignores the file, so the check must ask
    // for chmod 600.
    cases.push_back({"a file others may read",
                     {"check"},
                     password_root,
                     {"may be read by other users, so the driver ignores it.", "Fix: chmod 600 " + pgpass_},
                     "!" + line_host + "Pw-4-tests\n"});
    // clang-format off
    cases.push_back({"a wrong password", {"check"}, password_root,
                     {"password authentication failed", "Fix: correct that line"}, line_host + "wrong\n"});
    // The only case expected to pass. ok below is chosen by this name.
    cases.push_back({"the right password", {"check"}, password_root,
                     {"connected.", "OK: this handheld can upload and download."}, line_host + "Pw-4-tests\n"});
    // clang-format on
    Sql(db_.direct, "GRANT SELECT ON ALL TABLES IN SCHEMA public TO corvane_password");
    // corvane_password gets every right the upload and the download need, so the connection is the
    // only thing that can fail.
    Sql(db_.direct, "GRANT INSERT ON INSPECTIONS, INSPECTIONPICTURES, UPLOADLOG TO corvane_password");
    const std::vector<std::string> as_password = {"--server", "127.0.0.1",        "--port",   port_,
                                                  "--user",   "corvane_password", "--dbname", db_.name};
    std::vector<std::string> attach = {"attach-handheld", "--root", dir_ + "/password-root"};
    attach.insert(attach.end(), as_password.begin(), as_password.end());
    // The data source file is written through BaseEnv, so it names corvane_password and no
    // password.
    ASSERT_EQ(RunProgram(CORVANE_DB_COMMAND, attach, BaseEnv()).status, 0);
  } else {
    // SQLite only: a root whose data source file names a database file that does not exist.
    const std::string root = dir_ + "/lost-root";
    // clang-format off
    ASSERT_TRUE(corvane::base::WriteFileAtomic(root + "/Corvane/CorvaneDB.dsn",
                                               "[ODBC]\nDriver=SQLite3\nDatabase=" + dir_ + "/gone/central.sqlite\n"));
    // After the folder is created below, the driver could open the missing file by creating it
    // empty. The loop checks after every case that the check never creates it.
    cases.push_back({"database file missing", {"check"}, {{"CORVANE_DEVICE_ROOT", root}},
                     {"the SQLite database file " + dir_ + "/gone/central.sqlite (Database= in " + root +
                          "/Corvane/CorvaneDB.dsn) does not exist.",
                      "Fix: create it: corvane-db create --sqlite " + dir_ + "/gone/central.sqlite"}});
    // clang-format on
    // Its folder there: the driver would have made an empty file, the check does not.
    ASSERT_TRUE(corvane::base::MakeDirs(dir_ + "/gone"));
  }
  for (const Case& c : cases) {
    ::remove(pgpass_.c_str());
    // Each case starts with no password file and writes only its own.
    if (!c.pgpass.empty()) {
      const bool open = c.pgpass[0] == '!';
      ASSERT_TRUE(corvane::base::WriteFileAtomic(pgpass_, c.pgpass.substr(open ? 1 : 0)));
      ASSERT_EQ(::chmod(pgpass_.c_str(), open ? 0644 : 0600), 0);
    }
    // Every case runs with no database options, so each result depends only on the environment and
    // the password file.
    const Result r = Command(c.args, nullptr, c.env);
    const bool ok = c.what == "the right password";
    EXPECT_EQ(r.status, ok ? 0 : 1) << c.what << "\n" << r.output;
    for (const std::string& part : c.parts)
      EXPECT_TRUE(Has(r.output, part)) << c.what << ": " << part << "\n" << r.output;
    EXPECT_FALSE(corvane::base::FileExists(dir_ + "/gone/central.sqlite")) << c.what;
    // No output may contain the test password, even from the case that connects with it.
    EXPECT_FALSE(Has(r.output, "Pw-4-tests")) << "a password is never shown: " << r.output;
  }
}

// What a verb cannot use is named with what was found, and the command it suggests carries
// every option of the one that failed: pasted as it stands, it works.
TEST_F(SetupCommandTest, ARefusalSaysWhatWasFoundAndItsSuggestedCommandWorksAsPasted) {
  // Takes the words after the marker, up to the first ',', newline or '(' found from the marker's
  // start, so the marker itself must contain none of them. Example: "Fix: create it with:
  // corvane-db create --server h\n" gives {"create", "--server", "h"}.
  auto suggested = [](const std::string& output, const std::string& after) {
    const size_t at = output.find(after);
    if (at == std::string::npos) return std::vector<std::string>{};
    std::istringstream words(
        output.substr(at + after.size(), output.find_first_of(",\n(", at) - at - after.size()));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    return args;
  };
  // A database of another program: create and upgrade both say so and point elsewhere.
  const Db foreign = Database("foreign");
  // A database that holds one table of something else, with one row in it.
  if (kPostgres) Sql(Server("postgres") + ";Database=postgres", "CREATE DATABASE " + foreign.name);
  Sql(foreign.direct, "CREATE TABLE Customers (Id INTEGER)");
  Sql(foreign.direct, "INSERT INTO Customers (Id) VALUES (1)");
  std::vector<std::string> way_out;
  // create and upgrade must both refuse, name the table they found, and suggest a create
  // elsewhere. way_out keeps the suggestion from the last verb.
  for (const std::string verb : {"create", "upgrade"}) {
    const Result r = Command({verb}, &foreign);
    EXPECT_EQ(r.status, 1) << r.output;
    // PostgreSQL reports the table with its schema and a lower-cased name, SQLite by its stored
    // name.
    EXPECT_TRUE(Has(r.output, "holds 1 tables of something else (" +
                                  std::string(kPostgres ? "public.customers" : "Customers") +
                                  "), and no schema version of the inspection system. Nothing was changed."))
        << r.output;
    way_out = suggested(r.output, "Fix: give the inspection system a database of its own: corvane-db ");
    ASSERT_FALSE(way_out.empty()) << r.output;
  }
  EXPECT_EQ(Value(foreign, "SELECT COUNT(*) FROM Customers"), "1");
  // The suggested command, run as printed, creates a new database at version 2, and the foreign
  // table keeps its row.
  Result r = RunProgram(CORVANE_DB_COMMAND, way_out, BaseEnv());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "with schema version 2")) << r.output;
  EXPECT_EQ(Value(foreign, "SELECT COUNT(*) FROM Customers"), "1");

  // The remaining cases need a server.
  if (!kPostgres) return;
  // A missing database: upgrade's fix is a create with the port and role it was given.
  const Db missing = Database("missing");
  r = Command({"upgrade"}, &missing);
  EXPECT_EQ(r.status, 1) << r.output;
  // upgrade on a missing database suggests a create that carries the server, port, role and
  // database it was given. That create succeeds.
  const std::vector<std::string> create = suggested(r.output, "Fix: create it with: corvane-db ");
  EXPECT_EQ(create, (std::vector<std::string>{"create", "--server", "127.0.0.1", "--port", port_, "--user",
                                              "postgres", "--dbname", missing.name}))
      << r.output;
  r = RunProgram(CORVANE_DB_COMMAND, create, BaseEnv());
  EXPECT_EQ(r.status, 0) << r.output;

  // An empty database of another encoding is not filled.
  const Db latin = Database("latin");
  // An empty LATIN1 database. create must refuse it, leave it without tables, and suggest a UTF8
  // database named after it with "_utf8" appended, keeping --demo.
  Sql(Server("postgres") + ";Database=postgres",
      "CREATE DATABASE " + latin.name + " ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
  r = Command({"create", "--demo"}, &latin);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "stores texts in the encoding LATIN1, not UTF8")) << r.output;
  // The refusal must not suggest CREATE DATABASE under the existing name.
  EXPECT_FALSE(Has(r.output, "CREATE DATABASE " + latin.name + " ")) << "that name exists: " << r.output;
  EXPECT_FALSE(TableExists(latin, "inspections"));
  const std::vector<std::string> utf8 =
      suggested(r.output, "Fix: create the database in UTF8 under a name of its own: corvane-db ");
  EXPECT_EQ(utf8, (std::vector<std::string>{"create", "--server", "127.0.0.1", "--port", port_, "--user",
                                            "postgres", "--dbname", latin.name + "_utf8", "--demo"}))
      << r.output;
  r = RunProgram(CORVANE_DB_COMMAND, utf8, BaseEnv());
  EXPECT_EQ(r.status, 0) << r.output;
  Db created = latin;
  // created keeps latin's fields but connects to the _utf8 database, whose encoding must read back
  // as UTF8.
  created.direct = Server("postgres") + ";Database=" + latin.name + "_utf8";
  EXPECT_EQ(Value(created,
                  "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = current_database()"),
            "UTF8");
}

// A database that does not store UTF-8 but holds the schema: check and the upload refuse it,
// the upload before a line is touched; check --desktop warns, as the desktop reads its lists
// right. The steps check prints move the rows into a new database in UTF8 while the old one
// stays, and switch the devices to it: run as printed, the check then passes there.
TEST_F(SetupCommandTest, ADatabaseOfAnotherEncodingIsRefusedBeforeALineIsTouchedAndItsMoveWorks) {
  // Encodings are a server matter, so the case is skipped on SQLite.
  if (!kPostgres) GTEST_SKIP() << "an SQLite file stores UTF-8";
  const Db latin = Database("latin");
  Sql(Server("postgres") + ";Database=postgres",
      "CREATE DATABASE " + latin.name + " ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
  // The schema is created in the LATIN1 database directly, bypassing create, which would refuse
  // it.
  for (const std::string& statement : corvane::db::SplitStatements(corvane::db::kSchemaPostgresqlSql))
    Sql(latin.direct, statement);
  // Three owners written as UTF-8 bytes. The literal is split after \x91 because a hex escape
  // takes every hex digit that follows it, and "a" is one.
  Sql(latin.direct,
      "INSERT INTO DeviceOwners (Name) VALUES ('Caf\xC3\xA9'), ('M\xC3\xBCller'), ('\xC3\x91"
      "and\xC3\xBA')");
  Sql(latin.direct, "INSERT INTO DeviceManufacturers (Name) VALUES ('Alder Rides')");
  Sql(latin.direct, "INSERT INTO DeviceNames (Name) VALUES ('Carousel')");
  // The CREATE DATABASE statement the upload's box must name, for a new UTF8 database.
  const std::string remake =
      "CREATE DATABASE " + latin.name + "_utf8 OWNER postgres ENCODING 'UTF8' TEMPLATE template0";
  ASSERT_EQ(Command({"attach-handheld", "--root", handheld_root_}, &latin).status, 0);
  ASSERT_EQ(Command({"attach-desktop"}, &latin).status, 0);
  // The desktop check passes with a warning, and the desktop probe reads the owners correctly.
  Result r = Command({"check", "--desktop"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output,
                  "warning: the desktop reads the lists right, but the handhelds' upload refuses this "
                  "database: The central database " +
                      latin.name + " stores texts in the encoding LATIN1"))
      << r.output;
  EXPECT_TRUE(Has(r.output, "OK: this desktop can connect and read its lists.")) << r.output;
  EXPECT_TRUE(Has(RunProgram(CORVANE_DESKTOP_PROBE, {}, BaseEnv()).output, "Caf\xC3\xA9\n"));
  // The handheld check refuses with exit code 1. It must not suggest reusing the existing name,
  // and must not print OK.
  const Result check = Command({"check"});
  EXPECT_EQ(check.status, 1) << check.output;
  EXPECT_TRUE(Has(check.output, "stores texts in the encoding LATIN1, not UTF8")) << check.output;
  EXPECT_FALSE(Has(check.output, "CREATE DATABASE " + latin.name + " "))
      << "that name exists: " << check.output;
  EXPECT_FALSE(Has(check.output, "OK:")) << check.output;
  // A report holding the euro sign (0x80 in Windows-1252), which LATIN1 lacks.
  const std::string line = SampleInspectionLine(601, "Euro \x80 Wheel");
  // A line the LATIN1 encoding cannot store, and a plain one, are queued together. The upload must
  // show one box, store no row, write no rejects file, and leave the queue exactly as written.
  const std::vector<std::string> boxes = Upload(handheld_root_, {line, SampleInspectionLine(602)});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Has(boxes[0], "stores texts in the encoding LATIN1")) << boxes[0];
  EXPECT_TRUE(Has(boxes[0], remake)) << boxes[0];
  std::string queue;
  ASSERT_TRUE(corvane::base::ReadFile(handheld_root_ + "/Corvane/TagDatabase.csv", &queue));
  EXPECT_EQ(queue, line + SampleInspectionLine(602)) << "not even stamped";
  EXPECT_FALSE(corvane::base::FileExists(handheld_root_ + "/Corvane/UploadRejects.csv"));
  EXPECT_EQ(Value(latin, "SELECT COUNT(*) FROM INSPECTIONS"), "0");

  // The move, as printed, by an account whose name is no role of the server.
  EXPECT_EQ(RunPrintedFixes(check.output), 4) << check.output;
  // RunPrintedFixes must have run the four commands of the move. After the move, check finds the
  // new database with 1, 1 and 3 rows.
  Result again = Command({"check"});
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_TRUE(Has(again.output, "rows: 1 in DeviceNames, 1 in DeviceManufacturers, 3 in DeviceOwners."))
      << again.output;
  // After the move the desktop check no longer warns, and the probe reads all three owners. This
  // literal is split after \x91 for the same reason as above.
  again = Command({"check", "--desktop"});
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_FALSE(Has(again.output, "warning:")) << again.output;
  EXPECT_TRUE(Has(RunProgram(CORVANE_DESKTOP_PROBE, {}, BaseEnv()).output,
                  "Caf\xC3\xA9\nM\xC3\xBCller\n\xC3\x91"
                  "and\xC3\xBA\n"));
  // The two lines kept from the refused upload go into the new database. The old database keeps
  // its 3 owners and receives no report.
  EXPECT_EQ(Upload(handheld_root_, {}),
            std::vector<std::string>{"All Data Has Been Processed:\n\nTotal Reports Uploaded: 2"});
  EXPECT_EQ(Value(latin, "SELECT COUNT(*) FROM DeviceOwners"), "3") << "the old database stays as it was";
  EXPECT_EQ(Value(latin, "SELECT COUNT(*) FROM INSPECTIONS"), "0");
}

// The server answers a role it does not know as a wrong password, so the hint names the role;
// create's first connect is to the database postgres, whose password line is named too.
TEST_F(SetupCommandTest, PasswordFailuresNameTheRoleAndTheLineCreateNeeds) {
  // Roles exist only on a server, so the case is skipped on SQLite.
  if (!kPostgres) GTEST_SKIP() << "an SQLite file has no roles";
  EnsureRole("corvane_password", "LOGIN");
  Sql(Server("postgres") + ";Database=postgres", "ALTER ROLE corvane_password LOGIN PASSWORD 'Pw-4-tests'");
  // The password file has lines for db_'s database only, one for a role that does not exist and
  // one for corvane_password.
  ASSERT_TRUE(corvane::base::WriteFileAtomic(
      pgpass_, "127.0.0.1:" + port_ + ":" + db_.name + ":corvane_nosuchrole:Pw-4-tests\n127.0.0.1:" + port_ +
                   ":" + db_.name + ":corvane_password:Pw-4-tests\n"));
  ASSERT_EQ(::chmod(pgpass_.c_str(), 0600), 0);
  // create for each role must fail without showing the password. For the unknown role, the hint
  // says the server answers an unknown role just like a wrong password. For corvane_password, the
  // hint asks for a line covering the postgres database, or one with * as its database.
  for (const std::string role : {"corvane_nosuchrole", "corvane_password"}) {
    const Result r =
        RunProgram(CORVANE_DB_COMMAND,
                   {"create", "--server", "127.0.0.1", "--port", port_, "--user", role, "--dbname", db_.name},
                   BaseEnv());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_FALSE(Has(r.output, "Pw-4-tests")) << r.output;
    if (role == "corvane_nosuchrole") {
      EXPECT_TRUE(Has(r.output,
                      "Fix: correct that line, or the role's password on the server. (Or the role "
                      "corvane_nosuchrole does not exist there: the server answers alike. Create "
                      "it: CREATE ROLE corvane_nosuchrole LOGIN.)"))
          << r.output;
    } else {
      EXPECT_TRUE(Has(r.output, "Fix: add the line 127.0.0.1:" + port_ + ":*:corvane_password:<password>"))
          << r.output;
      EXPECT_TRUE(Has(r.output,
                      "the password file needs a line for the database postgres too, or one with * as "
                      "its database: 127.0.0.1:" +
                          port_ + ":*:corvane_password:<password>."))
          << r.output;
    }
  }

  // No password file: the first hint names the one line that serves every connection of
  // create, and that line, written as it says, lets create through.
  Sql(Server("postgres") + ";Database=postgres", "ALTER ROLE corvane_password CREATEDB");
  // With no password file, the first hint names one line with * as its database, which covers
  // every connection create makes.
  ASSERT_EQ(::unlink(pgpass_.c_str()), 0);
  const std::vector<std::string> create = {"create", "--server",         "127.0.0.1", "--port", port_,
                                           "--user", "corvane_password", "--dbname",  db_.name};
  Result r = RunProgram(CORVANE_DB_COMMAND, create, BaseEnv());
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string line = "127.0.0.1:" + port_ + ":*:corvane_password:<password>";
  ASSERT_TRUE(Has(r.output, "Fix: write the line " + line + " into " + pgpass_)) << r.output;
  // "<password>" is the last 10 characters of line. Cutting them off and appending the password
  // gives the line as the hint says to write it, and create then succeeds.
  ASSERT_TRUE(corvane::base::WriteFileAtomic(pgpass_, line.substr(0, line.size() - 10) + "Pw-4-tests\n"));
  ASSERT_EQ(::chmod(pgpass_.c_str(), 0600), 0);
  r = RunProgram(CORVANE_DB_COMMAND, create, BaseEnv());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(Has(r.output, "Pw-4-tests")) << r.output;
}

// A role that may read the lists but not upload: check names each missing GRANT, the upload
// names the one it met and keeps its line; the README's two GRANT lines let both through.
TEST_F(SetupCommandTest, CheckNamesEachMissingRightAndTheUploadTheOneItMet) {
  // Rights exist only on a server, so the case is skipped on SQLite.
  if (!kPostgres) GTEST_SKIP() << "an SQLite file has no rights";
  ASSERT_EQ(Command({"create", "--demo"}, &db_).status, 0);
  EnsureRole("corvane_reader", "LOGIN");
  // corvane_reader can read the schema version and the three lists, and nothing else.
  Sql(db_.direct,
      "GRANT SELECT ON SCHEMAVERSION, DeviceNames, DeviceManufacturers, DeviceOwners TO corvane_reader");
  const std::string root = dir_ + "/reader-root";
  // The attach uses the reader role, so check and the upload through root connect as that role.
  ASSERT_EQ(RunProgram(CORVANE_DB_COMMAND,
                       {"attach-handheld", "--root", root, "--server", "127.0.0.1", "--port", port_, "--user",
                        "corvane_reader", "--dbname", db_.name},
                       BaseEnv())
                .status,
            0);
  Result r = Command({"check"}, nullptr, {{"CORVANE_DEVICE_ROOT", root}});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_FALSE(Has(r.output, "OK: this handheld can upload")) << r.output;
  // check must list the four missing GRANT statements, in this order, after a header that names
  // the owner's client.
  EXPECT_TRUE(Has(r.output,
                  "the role corvane_reader lacks rights the upload or the download needs.\n"
                  "Fix: as the owner of the tables, run (psql -h 127.0.0.1 -p " +
                      port_ + " -U postgres -d " + db_.name +
                      "):\n"
                      "  GRANT SELECT ON UPLOADLOG TO corvane_reader;\n"
                      "  GRANT INSERT ON INSPECTIONS TO corvane_reader;\n"
                      "  GRANT INSERT ON INSPECTIONPICTURES TO corvane_reader;\n"
                      "  GRANT INSERT ON UPLOADLOG TO corvane_reader;\n"))
      << r.output;

  const std::string line = SampleInspectionLine(401);
  // The upload stops at the first right it lacks, SELECT on UPLOADLOG, and names its GRANT.
  const std::vector<std::string> boxes = Upload(root, {line});
  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(Has(boxes.back(),
                  "The Database Role Lacks A Right: SELECT ON UPLOADLOG Is Not Granted. Fix: GRANT "
                  "SELECT ON UPLOADLOG TO corvane_reader;"))
      << boxes.back();
  std::string queue;
  ASSERT_TRUE(corvane::base::ReadFile(root + "/Corvane/TagDatabase.csv", &queue));
  // The line, without its last two characters, must still be in the queue.
  EXPECT_TRUE(Has(queue, line.substr(0, line.size() - 2))) << "the line stays queued";

  // After the two GRANT statements, check reports the rights as present and the kept line uploads.
  Sql(db_.direct,
      "GRANT SELECT ON SCHEMAVERSION, UPLOADLOG, DeviceNames, DeviceManufacturers, DeviceOwners TO corvane_reader");
  Sql(db_.direct, "GRANT INSERT ON INSPECTIONS, INSPECTIONPICTURES, UPLOADLOG TO corvane_reader");
  r = Command({"check"}, nullptr, {{"CORVANE_DEVICE_ROOT", root}});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "the role corvane_reader has the rights of the upload and the download."))
      << r.output;
  EXPECT_EQ(Upload(root, {}),
            std::vector<std::string>{"All Data Has Been Processed:\n\nTotal Reports Uploaded: 1"});
}

TEST_F(SetupCommandTest, CreateNamesWhatARoleWithoutCreatedbNeeds) {
  if (!kPostgres) GTEST_SKIP() << "an SQLite file has no roles";
  // NOCREATEDB makes create's own CREATE DATABASE fail.
  EnsureRole("corvane_nocreate", "LOGIN NOCREATEDB");
  const std::vector<std::string> args = {"create", "--server",         "127.0.0.1", "--port", port_,
                                         "--user", "corvane_nocreate", "--dbname",  db_.name};
  Result r = RunProgram(CORVANE_DB_COMMAND, args, BaseEnv());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "the role corvane_nocreate may not create databases")) << r.output;
  // The refusal must name both ways out: ALTER ROLE ... CREATEDB, or an empty database owned by
  // the role.
  EXPECT_TRUE(Has(r.output,
                  "Fix: ask the server's administrator either to allow it (ALTER ROLE "
                  "corvane_nocreate CREATEDB) or to create the empty database for it "
                  "(CREATE DATABASE " +
                      db_.name + " OWNER corvane_nocreate"))
      << r.output;
  // The administrator makes the empty database for the role: create fills it.
  Sql(Server("postgres") + ";Database=postgres",
      "CREATE DATABASE " + db_.name + " OWNER corvane_nocreate ENCODING 'UTF8' TEMPLATE template0");
  // Once the administrator has made the empty UTF8 database for the role, create fills it, and its
  // tables belong to that role.
  r = RunProgram(CORVANE_DB_COMMAND, args, BaseEnv());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Value(db_, "SELECT tableowner FROM pg_tables WHERE tablename = 'inspections'"),
            "corvane_nocreate");
}

TEST_F(SetupCommandTest, AttachDesktopWritesItsDataSourceAndTheDesktopConnects) {
  ASSERT_EQ(Command({"create", "--demo"}, &db_).status, 0);
  // Other content of the user's odbc.ini, including a line ending in "\r\n", must come through
  // attach byte for byte.
  const std::string others = "; the user's own\n[Other]\nDriver=x\r\n\n[Second]\nK = V\n";
  // The user's odbc.ini is a link to a file kept elsewhere: the file is updated, the link stays.
  const std::string kept = dir_ + "/dotfiles/odbc.ini";
  ASSERT_TRUE(corvane::base::WriteFileAtomic(kept, others));
  // The case's odbc.ini path is a symbolic link to the real file.
  ASSERT_EQ(::symlink(kept.c_str(), ini_.c_str()), 0);
  Result r = Command({"attach-desktop"}, &db_);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "wrote the data source CorvaneDB into " + ini_)) << r.output;
  struct stat st {};
  // lstat shows that the link itself is still there, and the real file starts with the old content
  // followed by the new section.
  ASSERT_EQ(::lstat(ini_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::string text;
  ASSERT_TRUE(corvane::base::ReadFile(kept, &text));
  EXPECT_EQ(text.rfind(others + "\n[CorvaneDB]\n", 0), 0u) << text;

  // The data source the command wrote is what check --desktop and the desktop probe read. The
  // probe prints the schema state and then the owners in UTF-8.
  EXPECT_TRUE(Has(r.output, "check it with: corvane-db check --desktop")) << r.output;
  r = Command({"check", "--desktop"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "the desktop's data sources: " + ini_ + " (ODBCINI).")) << r.output;
  EXPECT_TRUE(Has(r.output,
                  "rows: 7 in DeviceNames, 5 in DeviceManufacturers, 5 in DeviceOwners.\n"
                  "corvane-db check: OK: this desktop can connect and read its lists."))
      << r.output;

  r = RunProgram(CORVANE_DESKTOP_PROBE, {}, BaseEnv());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "schema: ok\nCOUNTY FAIR\nFUN FAIR INC\nMIDWAY\nM\xC3\x9CLLER & S\xC3\x96HNE SCHAUSTELLER\n"
            "STARLIGHT SHOWS\n");

  // attach-desktop behaves like attach-handheld: writing it again is a no-op, another database is
  // refused without changing the file, and --replace switches it.
  r = Command({"attach-desktop"}, &db_);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "already; nothing was written")) << r.output;
  const Db other = Database("other");
  ASSERT_EQ(Command({"create"}, &other).status, 0);
  r = Command({"attach-desktop"}, &other);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "names another database")) << r.output;
  std::string unchanged;
  ASSERT_TRUE(corvane::base::ReadFile(kept, &unchanged));
  EXPECT_EQ(unchanged, text);
  r = Command({"attach-desktop", "--replace"}, &other);
  EXPECT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(corvane::base::ReadFile(kept, &text));
  EXPECT_EQ(text.rfind(others + "\n[CorvaneDB]\n", 0), 0u) << text;
  r = RunProgram(CORVANE_DESKTOP_PROBE, {}, BaseEnv());
  EXPECT_EQ(r.status, 0) << r.output;
  // The other database was created without --demo, so the probe finds no owners.
  EXPECT_EQ(r.output, "schema: ok\n") << "the other database has no owners";

  // Two sections of the name: which one the driver reads is unclear, so nothing is written.
  ASSERT_TRUE(corvane::base::WriteFileAtomic(kept, text + "[corvanedb]\nDriver=x\n"));
  // A second section whose name differs only in case makes the target ambiguous, so attach refuses
  // even with --replace.
  r = Command({"attach-desktop", "--replace"}, &db_);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Has(r.output, "more than once")) << r.output;
}

// The desktop's data source file is the one the driver manager reads (as odbcinst -j tells
// it), whatever HOME says; check --desktop names it and what to fix in it.
TEST_F(SetupCommandTest, CheckDesktopNamesTheFileTheDriverManagerReadsAndWhatToFix) {
  // Runs odbcinst -j under env and returns the path after "USER DATA SOURCES..: ", or an empty
  // string if that line is missing.
  auto user_file = [](const Env& env) {
    const Result r = RunProgram("/usr/bin/odbcinst", {"-j"}, env);
    const std::string mark = "USER DATA SOURCES..: ";
    const size_t at = r.output.find(mark);
    return at == std::string::npos
               ? std::string()
               : r.output.substr(at + mark.size(), r.output.find('\n', at) - at - mark.size());
  };
  const std::string home = dir_ + "/other-home";
  ASSERT_TRUE(
      corvane::base::WriteFileAtomic(home + "/.odbc.ini", "[CorvaneDB]\nDriver=SQLite3\nDatabase=/x\n"));
  // ODBCINI is removed and HOME points elsewhere, so the driver manager picks the user file by its
  // own rule.
  const Env other_home = {{"ODBCINI", std::nullopt}, {"HOME", home}};
  const std::string read = user_file(other_home);
  ASSERT_FALSE(read.empty());
  // The driver manager's file is not the one under HOME. check --desktop must name the file the
  // driver manager actually reads, and add a note about the one under HOME.
  ASSERT_NE(read, home + "/.odbc.ini") << "the driver manager takes the account's home, not HOME";
  Result r = Command({"check", "--desktop"}, nullptr, other_home);
  EXPECT_TRUE(
      Has(r.output, "the desktop's data sources: " + read + " (.odbc.ini in this account's home folder"))
      << r.output;
  EXPECT_TRUE(Has(r.output, "note: HOME is " + home + ", but the driver manager reads " + read + ", not " +
                                home + "/.odbc.ini, which it never reads."))
      << r.output;
  // With ODBCINI set, the driver manager reads the case's own file.
  EXPECT_EQ(user_file({{"ODBCINI", ini_}}), ini_);

  ASSERT_EQ(Command({"create"}, &db_).status, 0);
  struct Case {
    std::string ini;  // the user's odbc.ini
    std::vector<std::string> parts;
  };
  // A database that does not exist: a database name on PostgreSQL, a file below the device root on
  // SQLite.
  const std::string missing_db = kPostgres ? "corvane_nowhere" : handheld_root_ + "/nowhere.sqlite";
  const std::string source =
      kPostgres ? "[CorvaneDB]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" + port_ +
                      "\nUsername=postgres\nDatabase=" + missing_db + "\n"
                : "[CorvaneDB]\nDriver=SQLite3\nDatabase=" + missing_db + "\n";
  // Each odbc.ini content must make check --desktop fail with exit code 1 and name its fix: first
  // a file without the section, then a section naming a missing database.
  const std::vector<Case> cases = {
      {"[Other]\nDriver=SQLite3\n",
       {ini_ + " holds no data source CorvaneDB.", "Fix: attach this desktop: corvane-db attach-desktop"}},
      {source,
       kPostgres
           ? std::vector<std::string>{"the desktop cannot connect: ", "does not exist",
                                      "Fix: create it with: corvane-db create --server 127.0.0.1 --port " +
                                          port_ + " --user postgres --dbname " + missing_db}
           : std::vector<std::string>{"the SQLite database file " + missing_db +
                                          " (Database= of [CorvaneDB] in " + ini_ + ") does not exist.",
                                      "Fix: create it: corvane-db create --sqlite " + missing_db}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(corvane::base::WriteFileAtomic(ini_, c.ini));
    r = Command({"check", "--desktop"});
    EXPECT_EQ(r.status, 1) << r.output;
    for (const std::string& part : c.parts) EXPECT_TRUE(Has(r.output, part)) << part << "\n" << r.output;
  }
  // The SQLite check must not create the missing file while it looks for it.
  EXPECT_FALSE(corvane::base::FileExists(handheld_root_ + "/nowhere.sqlite")) << "the check creates nothing";
}

#if !CORVANE_TEST_POSTGRES  // no database involved: once is enough
// Argument errors exit with code 2 and rejected values with code 1, before anything is created.
// --help exits with code 0.
TEST_F(SetupCommandTest, UsageAndUnsafeOptionsAreRefusedBeforeAnythingHappens) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // A file name with ';' that no connection string can carry. The test asserts that it is never
  // created.
  const std::string file = dir_ + "/a;b.sqlite";
  // clang-format off
  const std::vector<Case> cases = {
      {{}, 2, "corvane-db: no verb given"},
      {{"drop", "--sqlite", "x"}, 2, "unknown verb \"drop\""},
      {{"upgrade", "--demo", "--sqlite", "x"}, 2, "\"--demo\" is not an option of upgrade"},
      {{"check", "--sqlite", "x"}, 2, "\"--sqlite\" is not an option of check"},
      {{"create", "--sqlite", "a", "--server", "b"}, 2, "either --sqlite or --server"},
      {{"create", "--sqlite", "a", "--dbname", "b"}, 2, "belong to --server"},
      {{"create"}, 2, "create needs the database"},
      {{"create", "--sqlite"}, 2, "--sqlite needs a value"},
      {{"attach-handheld", "--sqlite", "x"}, 2, "attach-handheld needs --root DIR"},
      {{"check", "--desktop", "--root", "/x"}, 2, "check --desktop takes no --root"},
      {{"create", "--server", "h;Database=x"}, 1, "holds ';'"},
      {{"create", "--server", "h", "--dbname", "x\"; DROP DATABASE corvane; --"}, 1, "must start with a letter"},
      {{"create", "--server", "h", "--port", "99999"}, 1, "not a number from 1 to 65535"},
      {{"create", "--server", "h", "--user", "u;Database=x"}, 1, "holds ';'"},
      {{"create", "--sqlite", file}, 1, "which no connection string can carry"},
      {{"attach-handheld", "--root", handheld_root_, "--sqlite", dir_ + "/x\nDriver=evil"}, 1, "control character"},
      {{"--help"}, 0, "corvane-db create DATABASE [--demo]"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case runs with no database options beyond its own arguments.
    const Result r = Command(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_TRUE(Has(r.output, c.message)) << c.message << "\n" << r.output;
  }
  // No case may create the file or write the handheld's data source file.
  EXPECT_FALSE(corvane::base::FileExists(file));
  EXPECT_FALSE(corvane::base::FileExists(handheld_root_ + "/Corvane/CorvaneDB.dsn"));
}
#endif

}  // namespace

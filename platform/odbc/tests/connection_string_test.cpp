/*
 * Tests MapConnectionString, which turns a handheld connection string with RASOrLAN, RemoteHost
 * and CONFIG into a driver connection string built from a data source file below the device root,
 * and the Connection that uses that string. SetUp gives each test a fresh temporary root holding a
 * valid SQLite data source file; tests rewrite it with WriteDsn, then map and, in some cases,
 * connect for real through the test drivers. UseTestOdbcEnvironment therefore runs before any ODBC
 * call of each test.
 */
#include "platform/odbc/connection_string.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/odbc/handles.h"
#include "platform/odbc/testing/odbc_test_env.h"
#include "platform/testmain/test_env.h"

namespace corvane::odbc {
namespace {

// The CONFIG key appended to each handheld string: a device path that MapDevicePath turns into
// dsn_ below the root.
constexpr const char* kConfig = ";CONFIG=\\Corvane\\CorvaneDB.dsn";

// Connects with a driver connection string for real; true when the driver manager and
// the driver accepted it.
bool Connects(const std::string& connection) {
  // A local Connection: a connect that succeeds is disconnected and freed again on return.
  Connection dbc;
  ConnectFailure failure;
  return dbc.Connect(connection, &failure);
}

class ConnectionStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseTestOdbcEnvironment();
    tmp_ = corvane::testing::TestTempDir();
    root_ = tmp_ + "/root";
    // The root is set before MapDevicePath so that dsn_ lies below this test's root.
    base::SetDeviceRoot(root_);
    dsn_ = base::MapDevicePath("\\Corvane\\CorvaneDB.dsn");
    database_ = root_ + "/Database/central.db";
    ASSERT_TRUE(base::MakeDirs(root_ + "/Database"));
    // The database file does not exist yet; tests that expect a connect create it first.
    WriteDsn("[ODBC]\nDriver=SQLite3\nDatabase=" + database_ + "\n");
  }
  void WriteDsn(const std::string& text) { ASSERT_TRUE(base::WriteFileAtomic(dsn_, text)); }

  std::string tmp_, root_, dsn_, database_;
};

TEST_F(ConnectionStringTest, PassesTheDataSourceFilesKeysOnAndRemoteHostAsServer) {
  // The expected string shows RASOrLAN dropped, NoCreat=1 added although the file lacks it, and
  // RemoteHost passed on as Servername.
  auto r = MapConnectionString("RASOrLAN=RAS;RemoteHost=db.example.org" + std::string(kConfig));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.connection_string,
            "DRIVER={SQLite3};Database=" + database_ + ";NoCreat=1;Servername=db.example.org");
  // With NoCreat=1 a missing file cannot connect, so the file is made first.
  ASSERT_TRUE(base::WriteFileAtomic(database_, ""));  // an empty file is an empty database
  EXPECT_TRUE(Connects(r.connection_string));

  // Keys without regard to case; an empty address leaves the server to the file. Comments,
  // blank lines, CR LF and other sections are no keys.
  WriteDsn(
      "; made by hand\r\n[Other]\r\nDatabase=/elsewhere\r\n[odbc]\r\n driver = PostgreSQL Unicode \r\n\r\n"
      "Database=corvane\r\nServername=10.1.1.1\r\n# end\r\n");
  // Keys of any case and an empty RemoteHost: the server comes from the file, and the driver's
  // name loses its surrounding spaces before it is braced.
  r = MapConnectionString("rasorlan=LAN;REMOTEHOST=;config=\\Corvane\\CorvaneDB.dsn");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.connection_string, "DRIVER={PostgreSQL Unicode};Database=corvane;Servername=10.1.1.1");
  // An address replaces the file's server.
  r = MapConnectionString("RemoteHost=127.0.0.1" + std::string(kConfig));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.connection_string, "DRIVER={PostgreSQL Unicode};Database=corvane;Servername=127.0.0.1");
}

// A connection opens a database file that exists and is a database, or fails with the
// driver's words: it never makes the file, whatever the data source file says.
TEST_F(ConnectionStringTest, ADatabaseFileIsOpenedOnlyWhenItExistsAndIsADatabase) {
  // The file's NoCreat=0 is overridden: the expected string still ends in NoCreat=1.
  WriteDsn("[ODBC]\nDriver=SQLite3\nDatabase=" + database_ + "\nNoCreat=0\n");
  const auto r = MapConnectionString("RASOrLAN=RAS;RemoteHost=" + std::string(kConfig));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.connection_string, "DRIVER={SQLite3};Database=" + database_ + ";NoCreat=1");
  ConnectFacts facts = HandheldConnectFacts(dsn_, "");
  std::string noise;
  // Byte i is (i*7919+13) mod 251, e.g. 13 for i=0 and 151 for i=1, so the file's content is fixed
  // from run to run.
  for (int i = 0; i < 8192; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  struct Case {
    const char* name;
    bool file;
    std::string content, text, hint;  // the driver's words and the hint's
  };
  for (const Case& c : {
           // The missing file fails in Connect with the driver's refusal and a hint naming the
           // create command; the two files that exist connect and fail only in CheckDatabase.
           Case{"missing", false, "", "connect failed", "corvane-db create --sqlite " + database_},
           Case{"random bytes", true, noise, "file is not a database",
                "is not an SQLite database. Fix: correct the path, or move the file away"},
           Case{"text", true, std::string(4096, 'x'), "file is not a database", "is not an SQLite database"},
       }) {
    SCOPED_TRACE(c.name);
    ::unlink(database_.c_str());
    if (c.file) {
      ASSERT_TRUE(base::WriteFileAtomic(database_, c.content));
    }
    Connection dbc;
    ConnectFailure failure;
    // The && runs CheckDatabase only after a connect succeeds.
    const bool made =
        dbc.Connect(r.connection_string, &failure, &facts) && dbc.CheckDatabase(&failure, &facts);
    EXPECT_FALSE(made);
    // Failing in either step leaves the connection closed and its handle null.
    EXPECT_FALSE(dbc.connected());
    EXPECT_EQ(dbc.get(), nullptr);
    const std::string text = DiagnosticText(failure.records);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_NE(failure.hint.find(c.hint), std::string::npos) << failure.hint;
    std::string now;
    // Whether the file exists must match c.file, and its content must be unchanged: no case
    // creates or alters the database.
    EXPECT_EQ(static_cast<bool>(base::ReadFile(database_, &now)), c.file) << "the file was made";
    EXPECT_TRUE(now == c.content) << "the file changed";
  }
  // A database, even an empty one, passes the check.
  ::unlink(database_.c_str());
  ASSERT_TRUE(base::WriteFileAtomic(database_, ""));
  Connection dbc;
  ConnectFailure failure;
  // Without facts no hint is made; the empty file must still pass the check and stay connected.
  ASSERT_TRUE(dbc.Connect(r.connection_string, &failure));
  EXPECT_TRUE(dbc.CheckDatabase(&failure)) << DiagnosticText(failure.records);
  EXPECT_TRUE(dbc.connected());
}

TEST_F(ConnectionStringTest, RefusesAddressesAndStringsThatCouldAddKeys) {
  // Each address could end the RemoteHost value or add a key of its own; the error must give the
  // reason and name db_server.
  struct Case {
    std::string address;
    const char* why;
  } cases[] = {
      {"10.0.0.1;Database=/etc/passwd", "\"Database\" is not known"},
      {"10.0.0.1;CONFIG=\\other.dsn", "given twice"},
      {"10.0.0.1;", "key=value"},
      {"a=b", "holds '='"},
      {"{10.0.0.1}", "holds '{'"},
      {"10.0.0.1}", "holds '}'"},
      {"10.0.0.1\nx", "control character"},
      {std::string("10.0.0.1\x01", 9), "control character"},
  };
  for (const auto& c : cases) {
    // The address sits between RemoteHost= and the CONFIG key, so a ';' in it would start a
    // further key.
    auto r = MapConnectionString("RASOrLAN=RAS;RemoteHost=" + c.address + kConfig);
    EXPECT_FALSE(r.ok) << c.address;
    EXPECT_TRUE(r.connection_string.empty());
    EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("db_server"), std::string::npos) << r.error;
  }
  std::string why;
  // An IPv6 address with ':' passes the address check alone; one with ';' does not.
  EXPECT_TRUE(CheckServerAddress("fe80::1", &why));
  EXPECT_FALSE(CheckServerAddress("h;x", &why));
}

TEST_F(ConnectionStringTest, RefusesMissingKeysAndUnusableDataSourceFiles) {
  // The first three lack RemoteHost, lack CONFIG, or give a CONFIG that climbs above the root.
  EXPECT_FALSE(MapConnectionString("RASOrLAN=RAS;CONFIG=\\Corvane\\CorvaneDB.dsn").ok);
  EXPECT_FALSE(MapConnectionString("RASOrLAN=RAS;RemoteHost=h").ok);
  EXPECT_FALSE(MapConnectionString("RemoteHost=h;CONFIG=\\..\\etc\\x.dsn").ok);
  // A file that does not exist is refused, and the error names the file.
  auto r = MapConnectionString("RemoteHost=h;CONFIG=\\Corvane\\Missing.dsn");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("Missing.dsn"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("does not exist"), std::string::npos) << r.error;
}

// Data source files that would make the program load foreign code, write a file or open a
// database outside the device root. Each is refused with its reason; none of them, given
// to the driver manager, may load the marking library or make a file outside.
TEST_F(ConnectionStringTest, DataSourceFilesThatReachOutsideAreRefused) {
  // The file the marking library leaves when anything loads it; it must stay absent through every
  // case.
  const std::string mark = tmp_ + "/loaded";
  ::setenv("CORVANE_LOAD_MARK", mark.c_str(), 1);
  const std::string library = CORVANE_LOAD_MARK_LIBRARY;
  const std::string outside = tmp_ + "/outside";
  ASSERT_TRUE(base::MakeDirs(outside));
  // root_/Link leads to a folder outside the root; Soft.db and Hard.db reach outside/shared.db by
  // a symbolic and a hard link.
  ASSERT_EQ(::symlink(outside.c_str(), (root_ + "/Link").c_str()), 0);
  // Another root's file, reached by a link of either kind.
  ASSERT_TRUE(base::WriteFileAtomic(outside + "/shared.db", ""));
  ASSERT_EQ(::symlink((outside + "/shared.db").c_str(), (root_ + "/Soft.db").c_str()), 0);
  ASSERT_EQ(::link((outside + "/shared.db").c_str(), (root_ + "/Hard.db").c_str()), 0);
  // A pipe as the data source file: the case expects "cannot be read", since a read that waited
  // for a writer would hang the test.
  const std::string fifo = root_ + "/Corvane/Fifo.dsn";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string dsn;
    std::string why;
    // Only the pipe case names a file other than the one WriteDsn writes.
    const char* config = "\\Corvane\\CorvaneDB.dsn";
  } cases[] = {
      {"[ODBC]\nDriver=" + library + "\n", "never by a library path"},
      {"[ODBC]\nDriver=NoSuchDriver\n", "no entry of the list of installed drivers"},
      {"[ODBC]\nDriver=SQLite3\nDatabase=" + database_ + "\nLoadExt=" + library + "\n",
       "would load a library"},
      {"[ODBC]\nDriver=SQLite3\nDatabase=" + outside + "/central.db\n", "does not lie below the device root"},
      {"[ODBC]\nDriver=SQLite3\nDatabase=" + root_ + "/Link/central.db\n",
       "passes through a symbolic link to \"" + outside +
           "/central.db\", which does not lie below the device root"},
      {"[ODBC]\nDriver=SQLite3\nDatabase=" + root_ + "/Soft.db\n",
       "is a symbolic link to \"" + outside + "/shared.db\", which does not lie below the device root"},
      {"[ODBC]\nDriver=SQLite3\nDatabase=" + root_ + "/Hard.db\n", "has 2 names (hard links)"},
      {"[ODBC]\nDriver=SQLite3\nDatabase=" + root_ + "/Database/../../outside/central.db\n",
       "does not lie below the device root"},
      {"[ODBC]\nDriver=SQLite3\nDatabase=central.db\n", "does not lie below the device root"},
      {"[ODBC]\nDriver=SQLite3\nDatabase=" + database_ + "\nSAVEFILE=" + outside + "/saved.dsn\n",
       "may not set"},
      {"[ODBC]\nDriver=SQLite3\nDatabase=" + database_ + ";LoadExt=" + library + "\n", "a value with ';'"},
      {"[ODBC]\nDriver=SQLite3\nDriver=" + library + "\n", "gives Driver twice"},
      {"[ODBC]\nDatabase=" + database_ + "\n", "names no driver"},
      {"Driver=SQLite3\n", "has no [ODBC] section"},
      {"[ODBC]\nDriver=SQLite3\nnonsense\n", "not of the form key=value"},
      {"", "cannot be read", "\\Corvane\\Fifo.dsn"},  // a pipe: refused, never waited on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dsn);
    // The pipe case writes nothing and reads its own CONFIG instead.
    if (!c.dsn.empty()) WriteDsn(c.dsn);
    auto r = MapConnectionString(std::string("RemoteHost=;CONFIG=") + c.config);
    EXPECT_FALSE(r.ok) << r.connection_string;
    EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("No connection was made"), std::string::npos) << r.error;
    // Should mapping succeed after all, the string goes to the driver manager, so the checks below
    // see any library it loads or file it makes.
    if (r.ok) Connects(r.connection_string);
    EXPECT_FALSE(base::FileExists(mark)) << "the library was loaded";
    // The checks run after every case, so a library load or outside file from any case fails
    // there.
    struct stat st {};
    EXPECT_NE(::stat((outside + "/central.db").c_str(), &st), 0) << "a database was made outside";
    EXPECT_NE(::stat((outside + "/saved.dsn").c_str(), &st), 0) << "a file was written outside";
  }
  // The same library given as a driver directly does load: the mark is real.
  EXPECT_FALSE(Connects("DRIVER=" + library));
  EXPECT_TRUE(base::FileExists(mark));
  ::unsetenv("CORVANE_LOAD_MARK");
}

}  // namespace
}  // namespace corvane::odbc

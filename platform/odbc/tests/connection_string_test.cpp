#include "platform/odbc/connection_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace corvane::odbc {
namespace {

class ConnectionStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::string(std::getenv("CORVANE_TEST_TMP")) + "/root";
    base::SetDeviceRoot(root_);
    dsn_ = base::MapDevicePath("\\Corvane\\CorvaneDB.dsn");
    ASSERT_TRUE(base::WriteFileAtomic(dsn_, "[ODBC]\nDriver=SQLite3\n"));
  }
  std::string root_, dsn_;
};

TEST_F(ConnectionStringTest, MapsConfigToFileDsnAndRemoteHostToServer) {
  auto r =
      MapConnectionString("RASOrLAN=RAS;RemoteHost=db.example.org;CONFIG=\\Corvane\\CorvaneDB.dsn");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.connection_string, "FILEDSN=" + dsn_ + ";Servername=db.example.org");

  // Keys without regard to case; an empty address leaves the server to the file.
  r = MapConnectionString("rasorlan=LAN;REMOTEHOST=;config=\\Corvane\\CorvaneDB.dsn");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.connection_string, "FILEDSN=" + dsn_);
}

TEST_F(ConnectionStringTest, RefusesAddressesAndStringsThatCouldAddKeys) {
  const std::string config = ";CONFIG=\\Corvane\\CorvaneDB.dsn";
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
    auto r = MapConnectionString("RASOrLAN=RAS;RemoteHost=" + c.address + config);
    EXPECT_FALSE(r.ok) << c.address;
    EXPECT_TRUE(r.connection_string.empty());
    EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("db_server"), std::string::npos) << r.error;
  }
  std::string why;
  EXPECT_TRUE(CheckServerAddress("fe80::1", &why));
  EXPECT_FALSE(CheckServerAddress("h;x", &why));
}

TEST_F(ConnectionStringTest, RefusesMissingKeysAndUnusableDataSourceFiles) {
  EXPECT_FALSE(MapConnectionString("RASOrLAN=RAS;CONFIG=\\Corvane\\CorvaneDB.dsn").ok);
  EXPECT_FALSE(MapConnectionString("RASOrLAN=RAS;RemoteHost=h").ok);
  EXPECT_FALSE(MapConnectionString("RemoteHost=h;CONFIG=\\..\\etc\\x.dsn").ok);
  auto r = MapConnectionString("RemoteHost=h;CONFIG=\\Corvane\\Missing.dsn");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("Missing.dsn"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("does not exist"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace corvane::odbc

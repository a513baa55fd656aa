// Feeds arbitrary server addresses and connection strings to the mapping: an address is
// either refused or becomes exactly the server key, never another key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/odbc/connection_string.h"
#include "platform/odbc/testing/odbc_test_env.h"

using corvane::odbc::MapConnectionString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const std::string dsn = [] {
    corvane::odbc::testing::UseTestOdbcEnvironment();  // the driver list the file names from
    static std::string root = "/tmp/corvane-fuzz-odbc-" + std::to_string(::getpid());
    std::atexit([] { std::filesystem::remove_all(root); });
    corvane::base::SetDeviceRoot(root);
    std::string path = corvane::base::MapDevicePath("\\Corvane\\CorvaneDB.dsn");
    if (!corvane::base::WriteFileAtomic(path, "[ODBC]\nDriver=SQLite3\n")) std::abort();
    return path;
  }();
  const std::string input(reinterpret_cast<const char*>(data), size);

  (void)MapConnectionString(input);

  const auto r = MapConnectionString("RASOrLAN=RAS;RemoteHost=" + input + ";CONFIG=\\Corvane\\CorvaneDB.dsn");
  bool clean = true;
  for (unsigned char c : input)
    if (c == ';' || c == '{' || c == '}' || c == '=' || c < 0x20 || c == 0x7F) clean = false;
  if (r.ok != clean) std::abort();
  if (r.ok) {
    // A database file is opened only when it exists (the driver's no-create key).
    const std::string expected = "DRIVER={SQLite3};" + std::string(corvane::odbc::kNoCreateKey) +
                                 (input.empty() ? "" : ";Servername=" + input);
    if (r.connection_string != expected) std::abort();
  }
  return 0;
}

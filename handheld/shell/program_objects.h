// The objects the handheld program keeps for its whole run, as the shell reaches them: the
// reader driver (TGemplusS011CE) and the database connection object (OdbcConnection). The
// shell calls them through these interfaces and makes them through replaceable factories,
// so the driver and the connection plug in here, and tests put fakes in their place.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace corvane::handheld {

// What the program asks of its reader driver. The result convention: each call sets Error
// (0 = success) and ErrorMsg.
class ReaderDriver {
 public:
  virtual ~ReaderDriver() = default;
  // Opens (true) or closes (false) the reader's serial port; DTR follows.
  virtual void SetActive(bool active) = 0;
  virtual bool GetActive() const = 0;
  // The coupler's version as "major.minor"; empty when the coupler does not answer.
  virtual std::string GetVersion() = 0;

  int Error = 0;
  std::string ErrorMsg;
};

// The program's database connection object; it connects only for one upload or download.
class DatabaseObject {
 public:
  virtual ~DatabaseObject() = default;
};

// A factory returns null when the object cannot be had.
using ReaderFactory = std::function<std::unique_ptr<ReaderDriver>()>;
using DatabaseFactory = std::function<std::unique_ptr<DatabaseObject>()>;
void SetReaderFactory(ReaderFactory factory);      // empty: the built-in one
void SetDatabaseFactory(DatabaseFactory factory);  // empty: the built-in one
std::unique_ptr<ReaderDriver> MakeReaderDriver();
std::unique_ptr<DatabaseObject> MakeDatabaseObject();

}  // namespace corvane::handheld

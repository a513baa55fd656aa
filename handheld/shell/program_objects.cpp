/*
 * Makes the reader driver and the database object through factories that can be replaced, and uses
 * built-in objects only when no factory is set. A set factory's null result is passed on as it is.
 * The factories live in function-local statics, so a later Set call changes only objects made
 * after it.
 */
#include "handheld/shell/program_objects.h"

namespace corvane::handheld {
namespace {

// Stands in until the driver is linked: its port never opens.
class NoReaderDriver : public ReaderDriver {
 public:
  // Opening reports Error -2 with its message, and closing reports success, so any attempt to open
  // the port fails.
  void SetActive(bool active) override {
    Error = active ? -2 : 0;
    ErrorMsg = active ? "No Reader Driver" : "";
  }
  bool GetActive() const override { return false; }
  std::string GetVersion() override {
    Error = 0;
    ErrorMsg.clear();
    return "";
  }
};

ReaderFactory& Readers() {
  static ReaderFactory f;
  return f;
}
DatabaseFactory& Databases() {
  static DatabaseFactory f;
  return f;
}

}  // namespace

void SetReaderFactory(ReaderFactory factory) { Readers() = std::move(factory); }
void SetDatabaseFactory(DatabaseFactory factory) { Databases() = std::move(factory); }

std::unique_ptr<ReaderDriver> MakeReaderDriver() {
  if (Readers()) return Readers()();
  return std::make_unique<NoReaderDriver>();
}

std::unique_ptr<DatabaseObject> MakeDatabaseObject() {
  if (Databases()) return Databases()();
  return std::make_unique<DatabaseObject>();
}

}  // namespace corvane::handheld

#include "handheld/shell/program_objects.h"

#include "handheld/reader/s011ce_reader.h"

namespace corvane::handheld {
namespace {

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
  return MakeS011CEReader();
}

std::unique_ptr<DatabaseObject> MakeDatabaseObject() {
  if (Databases()) return Databases()();
  return std::make_unique<DatabaseObject>();
}

}  // namespace corvane::handheld

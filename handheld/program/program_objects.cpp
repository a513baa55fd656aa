#include "handheld/program/program_objects.h"

#include <new>

namespace corvane::handheld {
namespace {

ReaderFactory& Readers() {
  static ReaderFactory f;
  return f;
}

}  // namespace

void SetReaderFactory(ReaderFactory factory) { Readers() = std::move(factory); }

std::unique_ptr<corvane::driver::TGemplusS011CE> MakeReaderDriver() {
  if (Readers()) return Readers()();
  return std::unique_ptr<corvane::driver::TGemplusS011CE>(new (std::nothrow) corvane::driver::TGemplusS011CE);
}

}  // namespace corvane::handheld

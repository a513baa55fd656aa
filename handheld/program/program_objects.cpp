/*
 * Makes the reader driver with a non-throwing new, so a failed allocation returns null.
 */
#include "handheld/program/program_objects.h"

#include <new>

namespace corvane::handheld {

std::unique_ptr<corvane::driver::TGemplusS011CE> MakeReaderDriver() {
  return std::unique_ptr<corvane::driver::TGemplusS011CE>(new (std::nothrow) corvane::driver::TGemplusS011CE);
}

}  // namespace corvane::handheld

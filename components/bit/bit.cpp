/*
 * Implements TBit's test, set, flip and reset on a 32-bit value, working on the unsigned form and
 * mapping every bit number into 0..31 first.
 */
#include "components/bit/bit.h"

namespace corvane::components {

namespace {
// Shifts on unsigned values: shifting a 1 into bit 31 of a signed value is not defined.
std::uint32_t Mask(std::int32_t bit) { return std::uint32_t{1} << NormalizeBitNumber(bit); }
std::int32_t AsSigned(std::uint32_t v) { return static_cast<std::int32_t>(v); }
}  // namespace

int NormalizeBitNumber(std::int32_t bit) {
  // Any number above 31 selects bit 0, e.g. 40 tests bit 0.
  if (bit > 31) return 0;
  // Masks to the low five bits in two's complement, e.g. -1 gives 31 and -33 gives 31.
  if (bit < 0) return bit & 31;
  return bit;
}

TBit::TBit(vcl::TComponent* owner) : vcl::TComponent(owner) {}
TBit::~TBit() = default;

std::int32_t TBit::BITTest(std::int32_t value, std::int32_t bit) const {
  return (static_cast<std::uint32_t>(value) >> NormalizeBitNumber(bit)) & 1u;
}

std::int32_t TBit::BITSet(std::int32_t value, std::int32_t bit) const {
  return AsSigned(static_cast<std::uint32_t>(value) | Mask(bit));
}

std::int32_t TBit::BITFlip(std::int32_t value, std::int32_t bit) const {
  return AsSigned(static_cast<std::uint32_t>(value) ^ Mask(bit));
}

std::int32_t TBit::BITReset(std::int32_t value, std::int32_t bit) const {
  // Flips only a set bit, so a clear bit stays clear, e.g. 6 with bit 1 gives 4 and 4 with bit 1
  // stays 4.
  return BITTest(value, bit) ? BITFlip(value, bit) : value;
}

void RegisterBit() { vcl::RegisterComponents("Tessaly", {"TBit"}); }

}  // namespace corvane::components

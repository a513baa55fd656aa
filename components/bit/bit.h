// Operations on single bits of a 32-bit integer. A bit number above 31 selects bit 0; a
// negative one selects (number AND 31).
#pragma once

#include <cstdint>

#include "platform/vcl/component.h"

namespace corvane::components {

class TBit : public vcl::TComponent {
 public:
  explicit TBit(vcl::TComponent* owner = nullptr);
  ~TBit() override;

  std::int32_t BITTest(std::int32_t value, std::int32_t bit) const;
  std::int32_t BITSet(std::int32_t value, std::int32_t bit) const;
  std::int32_t BITFlip(std::int32_t value, std::int32_t bit) const;
  std::int32_t BITReset(std::int32_t value, std::int32_t bit) const;
};

// The bit a bit number selects (0..31).
int NormalizeBitNumber(std::int32_t bit);

// Puts TBit on the palette page "Tessaly".
void RegisterBit();

}  // namespace corvane::components

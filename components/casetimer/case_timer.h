// Deadline timer on the program clock (milliseconds since program start). Set(ms) puts
// the deadline ms ahead; the timer reads as expired once the clock is strictly past it.
// A new timer (deadline 0) counts as expired. The deadline is kept on the 64-bit clock,
// so nothing changes when the 32-bit program clock wraps after 49.7 days.
#pragma once

#include <cstdint>

#include "platform/vcl/component.h"

namespace corvane::components {

class TCaseTimer : public vcl::TComponent {
 public:
  explicit TCaseTimer(vcl::TComponent* owner = nullptr);
  ~TCaseTimer() override;

  void Set(std::uint32_t ms);
  bool HasTimeExpired() const;
  // Published, read only.
  bool Expired() const { return HasTimeExpired(); }

 private:
  std::uint64_t deadline_ = 0;
};

// Puts TCaseTimer on the palette page "Tessaly".
void RegisterCaseTimer();

}  // namespace corvane::components

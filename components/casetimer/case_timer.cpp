/*
 * Set stores an absolute deadline on the 64-bit program clock; HasTimeExpired is true only once
 * the clock is strictly past it.
 */
#include "components/casetimer/case_timer.h"

#include "platform/base/clock.h"

namespace corvane::components {

TCaseTimer::TCaseTimer(vcl::TComponent* owner) : vcl::TComponent(owner) {}
TCaseTimer::~TCaseTimer() = default;

void TCaseTimer::Set(std::uint32_t ms) { deadline_ = base::ProgramClockMs64() + ms; }

bool TCaseTimer::HasTimeExpired() const { return base::ProgramClockMs64() > deadline_; }

void RegisterCaseTimer() { vcl::RegisterComponents("Tessaly", {"TCaseTimer"}); }

}  // namespace corvane::components

#include "platform/vcl/timer.h"

namespace corvane::vcl {

TTimer::TTimer(TComponent* owner) : TComponent(owner) { pending_->timer = this; }

TTimer::~TTimer() {
  Stop();
  pending_->timer = nullptr;
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Restart();
}

void TTimer::SetInterval(unsigned value) {
  if (value == interval_) return;
  interval_ = value;
  Restart();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  on_timer_ = std::move(handler);
  Restart();
}

void TTimer::Restart() {
  Stop();
  if (enabled_ && interval_ > 0 && on_timer_) Arm();
}

void TTimer::Stop() {
  ++pending_->generation;
  // A clock that was replaced since (a test's virtual clock) no longer holds the event.
  if (pending_->event && pending_->clock == &base::SystemClock()) pending_->clock->Cancel(pending_->event);
  pending_->event = 0;
  pending_->clock = nullptr;
}

void TTimer::Arm() {
  base::Clock& clock = base::SystemClock();
  const std::uint64_t generation = ++pending_->generation;
  std::weak_ptr<Pending> weak = pending_;
  pending_->clock = &clock;
  pending_->event = clock.ScheduleIn(interval_, [weak, generation] {
    std::shared_ptr<Pending> p = weak.lock();
    if (!p || !p->timer || p->generation != generation) return;
    p->event = 0;
    p->clock = nullptr;
    p->timer->Fire();
  });
}

void TTimer::Fire() {
  const std::uint64_t generation = pending_->generation;
  // Keep the handler alive while it runs, even if it replaces itself.
  TNotifyEvent handler = on_timer_;
  std::weak_ptr<Pending> weak = pending_;
  handler(this);
  std::shared_ptr<Pending> p = weak.lock();
  if (!p || !p->timer) return;  // freed by its handler
  // Unless the handler stopped or restarted the timer, the next interval starts now.
  if (p->generation == generation && enabled_ && interval_ > 0 && on_timer_) Arm();
}

}  // namespace corvane::vcl

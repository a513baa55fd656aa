#include "platform/vcl/timer.h"

namespace corvane::vcl {
namespace {
TimerService* g_service = nullptr;
}  // namespace

void SetTimerService(TimerService* service) { g_service = service; }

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
  // A clock or service replaced since (a test's virtual clock, an application that has
  // ended) no longer holds the event.
  if (pending_->event && pending_->clock == &base::SystemClock()) pending_->clock->Cancel(pending_->event);
  if (pending_->service_id && pending_->service == g_service) pending_->service->Stop(pending_->service_id);
  pending_->event = 0;
  pending_->clock = nullptr;
  pending_->service = nullptr;
  pending_->service_id = 0;
}

void TTimer::Arm() {
  const std::uint64_t generation = ++pending_->generation;
  std::weak_ptr<Pending> weak = pending_;
  if (g_service) {
    pending_->service = g_service;
    pending_->service_id = g_service->Start(interval_, [weak, generation] {
      std::shared_ptr<Pending> p = weak.lock();
      if (!p || !p->timer || p->generation != generation) return;
      p->timer->Fire(false);  // the window timer is periodic: nothing to re-arm
    });
    return;
  }
  base::Clock& clock = base::SystemClock();
  pending_->clock = &clock;
  pending_->event = clock.ScheduleIn(interval_, [weak, generation] {
    std::shared_ptr<Pending> p = weak.lock();
    if (!p || !p->timer || p->generation != generation) return;
    p->event = 0;
    p->clock = nullptr;
    p->timer->Fire(true);
  });
}

void TTimer::Fire(bool rearm) {
  const std::uint64_t generation = pending_->generation;
  // Keep the handler alive while it runs, even if it replaces itself.
  TNotifyEvent handler = on_timer_;
  std::weak_ptr<Pending> weak = pending_;
  handler(this);
  if (!rearm) return;
  std::shared_ptr<Pending> p = weak.lock();
  if (!p || !p->timer) return;  // freed by its handler
  // Unless the handler stopped or restarted the timer, the next interval starts now.
  if (p->generation == generation && enabled_ && interval_ > 0 && on_timer_) Arm();
}

}  // namespace corvane::vcl

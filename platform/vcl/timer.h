// A minimal non-visual timer component: while Enabled, with an Interval above 0 and an
// OnTimer handler, it calls the handler every Interval ms. It runs on the system clock's
// scheduled events, so it fires inside Idle/Sleep/Advance on the thread that lets time
// pass (the owner's thread), at exact times on a virtual clock. Enabling it, or changing
// its Interval while enabled, starts the interval afresh, as a window timer does. Only
// what the reader components need: no message window, no other properties.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/clock.h"
#include "platform/vcl/component.h"

namespace corvane::vcl {

class TTimer : public TComponent {
 public:
  using TNotifyEvent = std::function<void(TComponent* Sender)>;

  explicit TTimer(TComponent* owner = nullptr);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned value);
  const TNotifyEvent& OnTimer() const { return on_timer_; }
  void SetOnTimer(TNotifyEvent handler);

 private:
  // Shared with the pending clock event, so an event that runs after the timer is gone
  // (or was restarted) does nothing.
  struct Pending {
    TTimer* timer = nullptr;
    std::uint64_t generation = 0;
    base::Clock* clock = nullptr;
    base::Clock::EventId event = 0;
  };

  void Restart();
  void Stop();
  void Arm();
  void Fire();

  bool enabled_ = true;
  unsigned interval_ = 1000;
  TNotifyEvent on_timer_;
  std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace corvane::vcl

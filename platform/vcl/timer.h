// The timer component: while Enabled, with an Interval above 0 and an OnTimer handler, it
// calls the handler every Interval ms. Enabling it, or changing its Interval while enabled,
// starts the interval afresh, as a window timer does; the handler may disable, re-enable,
// reconfigure or free its own timer.
//
// Where it waits depends on the program. Without a timer service (the reader components
// on their own, their tests) it runs on the system clock's scheduled events: it fires
// inside Idle/Sleep/Advance on the thread that lets time pass, the next interval starts
// when the handler returns, and an exception from the handler goes to the caller. Once an
// application object installs its service (platform/vcl/application.h), a timer armed from
// then on is a window timer of the window layer: WM_TIMER through the message queue,
// delivered inside every message loop (modal forms, message boxes), due again every
// Interval ms also while its handler runs a loop of its own, and an exception from the
// handler is shown in the application's error box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/clock.h"
#include "platform/vcl/component.h"

namespace corvane::vcl {

// Periodic timers of a message loop.
class TimerService {
 public:
  virtual ~TimerService() = default;
  // Starts a timer that calls fire every interval_ms; returns its id (never 0).
  virtual std::uintptr_t Start(unsigned interval_ms, std::function<void()> fire) = 0;
  virtual void Stop(std::uintptr_t id) = 0;
};
// Installs the service timers use from their next start on; null: the system clock.
void SetTimerService(TimerService* service);

class TTimer : public TComponent {
 public:
  using TNotifyEvent = vcl::TNotifyEvent;

  explicit TTimer(TComponent* owner = nullptr);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned value);
  const TNotifyEvent& OnTimer() const { return on_timer_; }
  void SetOnTimer(TNotifyEvent handler);

 private:
  // Shared with the pending clock event or window timer, so a tick that comes after the
  // timer is gone (or was restarted) does nothing.
  struct Pending {
    TTimer* timer = nullptr;
    std::uint64_t generation = 0;
    base::Clock* clock = nullptr;
    base::Clock::EventId event = 0;
    TimerService* service = nullptr;
    std::uintptr_t service_id = 0;
  };

  void Restart();
  void Stop();
  void Arm();
  void Fire(bool rearm);

  bool enabled_ = true;
  unsigned interval_ = 1000;
  TNotifyEvent on_timer_;
  std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace corvane::vcl

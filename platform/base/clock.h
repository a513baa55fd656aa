// One clock for the whole system.
//
// Time is a 64-bit count of milliseconds; the 32-bit tick count and the program clock
// are derived from it, so deadlines compared on Now() never wrap. The program runs on
// the monotonic clock; tests install a VirtualClock, on which time moves only when a
// test or a waiting loop moves it.
//
// Events scheduled on the clock (simulated replies, timers) run only inside Idle(),
// Sleep() or an explicit RunDue(), on the calling thread: a waiting loop that has
// nothing to do calls Idle(), and on the virtual clock time jumps to the next event.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace corvane::base {

class Clock {
 public:
  using EventId = std::uint64_t;

  virtual ~Clock() = default;

  // Milliseconds on this clock, never decreasing.
  virtual std::uint64_t Now() = 0;

  // Lets at most max_ms pass, or less when a scheduled event falls due first; runs the
  // events that are due afterwards. The real clock sleeps; the virtual clock jumps.
  virtual void Idle(std::uint64_t max_ms) = 0;

  // True for a virtual clock (waiting loops may then jump instead of pausing).
  virtual bool IsVirtual() const { return false; }

  // Calendar time: milliseconds since 1970-01-01 UTC. The real clock reads the
  // machine's time of day; a virtual clock counts on from a set wall time.
  virtual std::uint64_t WallMs() = 0;

  // Lets ms pass, running due events on the way.
  void Sleep(std::uint64_t ms);

  // Schedules fn to run at the absolute time `at` (Now() based). Thread-safe.
  EventId Schedule(std::uint64_t at, std::function<void()> fn);
  EventId ScheduleIn(std::uint64_t delay_ms, std::function<void()> fn) {
    return Schedule(Now() + delay_ms, std::move(fn));
  }
  void Cancel(EventId id);
  std::optional<std::uint64_t> NextDue();

  // Runs every event due at Now(), in time order. Returns how many ran.
  int RunDue();

  // The clock value the program clock counts from (set at construction).
  std::uint64_t Origin() const { return origin_; }
  void SetOrigin(std::uint64_t origin) { origin_ = origin; }

 protected:
  std::uint64_t origin_ = 0;

 private:
  struct Key {
    std::uint64_t at;
    EventId id;
    bool operator<(const Key& o) const { return at != o.at ? at < o.at : id < o.id; }
  };
  std::mutex events_mutex_;
  std::map<Key, std::function<void()>> events_;
  std::map<EventId, std::uint64_t> event_times_;
  EventId next_id_ = 1;
};

// The monotonic clock of the machine.
class RealClock : public Clock {
 public:
  RealClock();
  std::uint64_t Now() override;
  void Idle(std::uint64_t max_ms) override;
  std::uint64_t WallMs() override;
};

// A clock that moves only when told to, or when a waiting loop idles.
class VirtualClock : public Clock {
 public:
  // start: the initial value of Now(); the program clock counts from `origin`.
  explicit VirtualClock(std::uint64_t start = 1000000, std::optional<std::uint64_t> origin = {});
  std::uint64_t Now() override;
  void Idle(std::uint64_t max_ms) override;
  bool IsVirtual() const override { return true; }
  // The wall time at the clock's start is the machine's time of day when the clock was
  // made, unless a test sets it.
  std::uint64_t WallMs() override;
  void SetWallTime(std::uint64_t wall_ms_now);

  // Moves time forward by ms (or to t), running every event that falls due on the way
  // at its own time.
  void Advance(std::uint64_t ms);
  void AdvanceTo(std::uint64_t t);

 private:
  std::mutex now_mutex_;
  std::uint64_t now_;
  std::int64_t wall_offset_;  // wall time = now_ + wall_offset_
};

// The clock everything uses. Defaults to a process-wide RealClock.
Clock& SystemClock();
// Installs a clock (tests); nullptr restores the real clock. Not owned.
void SetSystemClock(Clock* clock);

// Installs a VirtualClock for the lifetime of the object.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(std::uint64_t start = 1000000, std::optional<std::uint64_t> origin = {});
  ~ScopedVirtualClock();
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
  VirtualClock& clock() { return clock_; }
  VirtualClock* operator->() { return &clock_; }

 private:
  VirtualClock clock_;
  Clock* previous_;
};

// Convenience on the system clock.
inline std::uint64_t NowMs() { return SystemClock().Now(); }
// The system tick count: low 32 bits of the clock (wraps after 49.7 days).
inline std::uint32_t TickCount32() { return static_cast<std::uint32_t>(SystemClock().Now()); }
// Milliseconds since program start, unsigned 32 bits.
inline std::uint32_t ProgramClockMs() {
  Clock& c = SystemClock();
  return static_cast<std::uint32_t>(c.Now() - c.Origin());
}
// Milliseconds since program start, 64 bits (for deadlines that must not wrap).
inline std::uint64_t ProgramClockMs64() {
  Clock& c = SystemClock();
  return c.Now() - c.Origin();
}
inline void SleepMs(std::uint64_t ms) { SystemClock().Sleep(ms); }
// Calendar time on the system clock, milliseconds since 1970-01-01 UTC.
inline std::uint64_t WallClockMs() { return SystemClock().WallMs(); }

}  // namespace corvane::base

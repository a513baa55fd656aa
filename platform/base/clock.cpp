/*
 * Keeps one time-ordered queue of callbacks for both clocks and runs the due ones on the calling
 * thread. The real clock reads the steady clock and sleeps; the virtual clock keeps its own time
 * and jumps it to the next due event. Events are keyed by (time, id), so events at the same time
 * run in the order they were scheduled. event_times_ maps each id back to its time so that Cancel
 * can rebuild the key. SystemClock returns the clock behind an atomic pointer, or a RealClock made
 * on first use when none is installed.
 */
#include "platform/base/clock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace corvane::base {

void Clock::Sleep(std::uint64_t ms) {
  const std::uint64_t until = Now() + ms;
  // Idle may return early when an event falls due, so Now is read again until all of ms has
  // passed. For example, Sleep(100) at 1000 with an event at 1040 idles until 1040, runs the event
  // there, then idles the remaining 60.
  for (std::uint64_t now = Now(); now < until; now = Now()) Idle(until - now);
  RunDue();
}

Clock::EventId Clock::Schedule(std::uint64_t at, std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(events_mutex_);
  EventId id = next_id_++;
  events_.emplace(Key{at, id}, std::move(fn));
  event_times_.emplace(id, at);
  return id;
}

void Clock::Cancel(EventId id) {
  std::lock_guard<std::mutex> lock(events_mutex_);
  auto it = event_times_.find(id);
  if (it == event_times_.end()) return;
  // An id that is unknown, already run or already cancelled returns above without effect.
  events_.erase(Key{it->second, id});
  event_times_.erase(it);
}

std::optional<std::uint64_t> Clock::NextDue() {
  std::lock_guard<std::mutex> lock(events_mutex_);
  if (events_.empty()) return std::nullopt;
  return events_.begin()->first.at;
}

int Clock::RunDue() {
  int ran = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(events_mutex_);
      if (events_.empty()) break;
      auto it = events_.begin();
      // The due check is repeated for each event, so an event that fn schedules for the current
      // time runs in this same call.
      if (it->first.at > Now()) break;
      // Both maps drop the entry before the lock is released, so fn may cancel or reschedule its
      // own id without finding itself.
      fn = std::move(it->second);
      event_times_.erase(it->first.id);
      events_.erase(it);
    }
    fn();  // outside the lock: an event may schedule or cancel others
    ++ran;
  }
  return ran;
}

namespace {
std::uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
std::uint64_t SystemMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
}  // namespace

RealClock::RealClock() { origin_ = SteadyMs(); }

std::uint64_t RealClock::WallMs() { return SystemMs(); }

std::uint64_t RealClock::Now() { return SteadyMs(); }

void RealClock::Idle(std::uint64_t max_ms) {
  std::uint64_t now = Now();
  std::uint64_t until = now + max_ms;
  // The wait is cut to the next event, or to zero for an overdue one. At now 500 with max 100 and
  // an event due at 450, until becomes 500: there is no sleep, and RunDue runs the event.
  if (auto due = NextDue(); due && *due < until) until = *due > now ? *due : now;
  if (until > now) std::this_thread::sleep_for(std::chrono::milliseconds(until - now));
  RunDue();
}

VirtualClock::VirtualClock(std::uint64_t start, std::optional<std::uint64_t> origin)
    : now_(start), wall_offset_(static_cast<std::int64_t>(SystemMs()) - static_cast<std::int64_t>(start)) {
  origin_ = origin ? *origin : start;
}

std::uint64_t VirtualClock::WallMs() {
  std::lock_guard<std::mutex> lock(now_mutex_);
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(now_) + wall_offset_);
}

void VirtualClock::SetWallTime(std::uint64_t wall_ms_now) {
  std::lock_guard<std::mutex> lock(now_mutex_);
  wall_offset_ = static_cast<std::int64_t>(wall_ms_now) - static_cast<std::int64_t>(now_);
}

std::uint64_t VirtualClock::Now() {
  std::lock_guard<std::mutex> lock(now_mutex_);
  return now_;
}

void VirtualClock::AdvanceTo(std::uint64_t t) {
  for (;;) {
    RunDue();
    auto due = NextDue();
    std::uint64_t step = t;
    // Time steps to each earlier event in turn. Going from 0 to 100 with events at 30 and 70, now_
    // becomes 30, then 70, then 100.
    if (due && *due < t) step = *due;
    {
      std::lock_guard<std::mutex> lock(now_mutex_);
      if (step <= now_) {
        if (t <= now_) break;
        continue;  // an event due now was scheduled by a running event
      }
      now_ = step;
    }
  }
  RunDue();
}

void VirtualClock::Advance(std::uint64_t ms) { AdvanceTo(Now() + ms); }

void VirtualClock::Idle(std::uint64_t max_ms) {
  std::uint64_t now = Now();
  std::uint64_t until = now + max_ms;
  if (auto due = NextDue(); due && *due < until) until = *due > now ? *due : now;
  {
    std::lock_guard<std::mutex> lock(now_mutex_);
    // Time only moves forward, so Now never decreases.
    if (until > now_) now_ = until;
  }
  RunDue();
}

namespace {
RealClock& TheRealClock() {
  static RealClock clock;
  return clock;
}
std::atomic<Clock*> g_clock{nullptr};
}  // namespace

Clock& SystemClock() {
  // Acquire pairs with the release store in SetSystemClock, so a clock built before it was
  // installed is seen fully built.
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : TheRealClock();
}

void SetSystemClock(Clock* clock) { g_clock.store(clock, std::memory_order_release); }

ScopedVirtualClock::ScopedVirtualClock(std::uint64_t start, std::optional<std::uint64_t> origin)
    : clock_(start, origin), previous_(g_clock.load()) {
  SetSystemClock(&clock_);
}

ScopedVirtualClock::~ScopedVirtualClock() { SetSystemClock(previous_); }

}  // namespace corvane::base

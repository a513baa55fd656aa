// Messages, the message queue and window timers: delivery to a window procedure (through
// the observers), sending and posting, the queue's order, dispatching, and timers on the
// system clock.
#include <algorithm>
#include <deque>
#include <map>

#include "platform/base/clock.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/keyboard.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

// A window timer: due is the system clock's time of its next firing; a non-null proc travels in
// the WM_TIMER message's lParam so that DispatchMessage calls it instead of the window procedure.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT interval;
  TIMERPROC proc;
  std::uint64_t due;
};

// The quit request is a flag, not a queued message, so WM_QUIT comes out only once the posted
// queue is empty. Timers without a window take ids counting up from next_timer_id.
struct QueueState {
  std::deque<MSG> queue;
  bool quit_posted = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  UINT_PTR next_timer_id = 0x7000;
  std::map<std::wstring, UINT> registered_messages;
  UINT next_registered = 0xC000;
  int default_proc_depth = 0;  // DefWindowProc calls running
};

// Allocated once and never deleted; ResetMessages clears it between tests.
QueueState& Q() {
  static auto* s = new QueueState;
  return *s;
}

// The earliest due timer; on a tie the one added first wins, as the comparison is strict. The
// pointer is into the vector, so adding or erasing a timer invalidates it.
Timer* NextTimer() {
  Timer* best = nullptr;
  for (auto& t : Q().timers)
    if (!best || t.due < best->due) best = &t;
  return best;
}

}  // namespace

// Observers hear of the message before the procedure runs. While any DefWindowProc is running, the
// DefWinProc bit is added to whatever delivery the caller gave.
LRESULT Call(Window* w, UINT message, WPARAM wParam, LPARAM lParam, unsigned delivery) {
  if (!w || !w->proc) return 0;
  HWND h = w->handle;
  if (Q().default_proc_depth > 0) delivery |= kDeliveryDefWinProc;
  NotifyObservers(h, message, wParam, lParam, delivery);
  return w->proc(h, message, wParam, lParam);
}

InDefWindowProc::InDefWindowProc() { ++Q().default_proc_depth; }
InDefWindowProc::~InDefWindowProc() { --Q().default_proc_depth; }

// Order of precedence: posted messages, then WM_QUIT, then WM_PAINT for a window needing paint,
// then the earliest due timer. Paints and timers are made up here, never queued. Taking a timer
// sets its next due from now, not from its old due: with interval 100 and due 1000, a take at 1250
// gives 1350, so a late timer fires once rather than catching up.
bool TakeDueMessage(MSG* out, bool remove) {
  QueueState& s = Q();
  if (!s.queue.empty()) {
    // Routing is done on the queued message itself, so a peek and the later take see the same
    // routed message.
    if (IsKeyMessage(s.queue.front().message)) RouteKeyboardMessage(&s.queue.front());
    *out = s.queue.front();
    if (remove) s.queue.pop_front();
    return true;
  }
  if (s.quit_posted) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = static_cast<WPARAM>(s.quit_code);
    if (remove) s.quit_posted = false;
    return true;
  }
  if (HWND h = NextWindowToPaint()) {
    *out = MSG{};
    out->hwnd = h;
    out->message = WM_PAINT;
    return true;
  }
  std::uint64_t now = base::SystemClock().Now();
  Timer* t = NextTimer();
  if (t && t->due <= now) {
    *out = MSG{};
    out->hwnd = t->hwnd;
    out->message = WM_TIMER;
    out->wParam = t->id;
    out->lParam = reinterpret_cast<LPARAM>(t->proc);
    out->time = static_cast<DWORD>(now);
    if (remove) t->due = now + t->interval;
    return true;
  }
  return false;
}

// Any timer counts, even one not due yet, so a waiting timer keeps a virtual-clock loop from being
// treated as stalled.
bool MessagesPending() {
  const QueueState& s = Q();
  return !s.queue.empty() || s.quit_posted || NextWindowToPaint() || !s.timers.empty();
}

// Drops the window's timers and posted messages; a pending quit is untouched.
void ForgetMessagesOf(HWND h) {
  QueueState& s = Q();
  s.timers.erase(
      std::remove_if(s.timers.begin(), s.timers.end(), [h](const Timer& t) { return t.hwnd == h; }),
      s.timers.end());
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [h](const MSG& m) { return m.hwnd == h; }),
                s.queue.end());
}

void PostMessageFront(const MSG& msg) { Q().queue.push_front(msg); }

void ResetMessages() {
  QueueState& s = Q();
  s.queue.clear();
  s.quit_posted = false;
  s.timers.clear();
  s.registered_messages.clear();
  s.next_registered = 0xC000;
  s.default_proc_depth = 0;
  ResetKeyboard();
}

}  // namespace corvane::win32::detail

namespace corvane::win32 {

std::optional<std::uint64_t> NextTimerDue() {
  detail::Timer* t = detail::NextTimer();
  if (!t) return std::nullopt;
  return t->due;
}

}  // namespace corvane::win32

using namespace corvane;
using namespace corvane::win32;
using namespace corvane::win32::detail;

// The same name always gives the same id, new names take ids from 0xC000 upwards; a null or empty
// name gives 0.
UINT RegisterWindowMessage(LPCWSTR name) {
  if (!name || !*name) return 0;
  auto& m = Q().registered_messages;
  auto it = m.find(name);
  if (it != m.end()) return it->second;
  UINT id = Q().next_registered++;
  m[name] = id;
  return id;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  return Call(w, message, wParam, lParam);
}

// A null window is allowed; such a message still wakes a waiting loop, and DispatchMessage finds
// no window for it and drops it.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !Find(hwnd)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  MSG m;
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  Q().queue.push_back(m);
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  Q().quit_posted = true;
  Q().quit_code = exit_code;
}

BOOL TranslateMessage(const MSG* msg) { return msg ? TranslateKey(msg) : FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  Window* w = Find(msg->hwnd);
  if (!w) return 0;
  KeyDispatch key(*msg);
  LRESULT r = Call(w, msg->message, msg->wParam, msg->lParam, kDeliveryPosted);
  // Cleared after the procedure, whatever it did, so one WM_PAINT per dispatch at most.
  if (msg->message == WM_PAINT) {
    // A procedure that did not validate its window would be painted for ever.
    if ((w = Find(msg->hwnd))) w->needs_paint = false;
  }
  return r;
}

// A timer without a window gets a fresh id on every call, so it never replaces another; a window's
// timer with the same id is reset in place, its due counted again from now.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  if (hwnd && !Find(hwnd)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  UINT interval = std::max<UINT>(elapse_ms, USER_TIMER_MINIMUM);
  std::uint64_t due = base::SystemClock().Now() + interval;
  if (!hwnd) id = Q().next_timer_id++;
  for (auto& t : Q().timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = interval;
      t.proc = proc;
      t.due = due;
      return hwnd ? 1 : id;
    }
  }
  Q().timers.push_back(Timer{hwnd, id, interval, proc, due});
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = Q().timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}

DWORD GetTickCount() { return corvane::base::TickCount32(); }

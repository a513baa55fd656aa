// The message loops: GetMessage and PeekMessage, the modal loops of dialogs and message
// boxes, and what a loop does when it has nothing to deliver (the idle hook, then waiting:
// on the real clock in Qt's event loop, on a virtual clock by moving time on; a virtual
// clock with nothing scheduled is a stall).
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "platform/base/clock.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32 {
namespace detail {
namespace {

struct Loop {
  LoopKind kind;
  HWND window;
};

struct LoopState {
  std::vector<Loop> loops;  // modal loops, outermost first
  int get_message_depth = 0;
};

LoopState& L() {
  static auto* s = new LoopState;
  return *s;
}

base::Clock& Clock() { return base::SystemClock(); }

void ProcessQt() {
  if (QCoreApplication::instance()) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

LoopInfo Describe(const Loop& loop) {
  LoopInfo info{loop.kind, loop.window, L""};
  if (Window* w = Find(loop.window)) {
    info.description = w->kind == Kind::kMessageBox
                           ? L"message box \"" + w->box_text + L"\" titled \"" + w->text + L"\""
                           : L"dialog \"" + w->text + L"\" (" + std::to_wstring(w->template_id) + L")";
  } else {
    info.description = L"the message loop";
  }
  return info;
}

}  // namespace

// Takes the next message. wait: wait for one; remove: take it out of the queue.
bool NextMessage(MSG* out, bool wait, bool remove) {
  // Back in a loop: what a long operation left waiting to be painted is painted now.
  PaintDeferred();
  for (;;) {
    ProcessQt();
    Clock().RunDue();
    if (TakeDueMessage(out, remove)) return true;
    if (!wait) return false;
    if (IdleHookActs()) continue;
    std::uint64_t now = Clock().Now();
    std::optional<std::uint64_t> next = NextTimerDue();
    if (auto due = Clock().NextDue(); due && (!next || *due < *next)) next = due;
    if (Clock().IsVirtual()) {
      if (!next) {
        // Nothing can ever happen: the stall handler may still act; if it schedules
        // nothing either, the innermost loop ends.
        const LoopState& s = L();
        ReportStall(Describe(s.loops.empty() ? Loop{LoopKind::kMain, nullptr} : s.loops.back()));
        if (!MessagesPending() && !Clock().NextDue()) AbortInnermostLoop();
        continue;
      }
      Clock().Idle(*next > now ? *next - now : 0);
      continue;
    }
    std::uint64_t timeout = next ? (*next > now ? *next - now : 0) : 1000;
    timeout = std::min<std::uint64_t>(timeout, 1000);
    if (QCoreApplication::instance()) {
      if (timeout > 0) {
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(static_cast<int>(timeout));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      }
    } else {
      Clock().Idle(timeout);
    }
  }
}

bool RunModalLoop(LoopKind kind, HWND window, const std::function<bool()>& done) {
  L().loops.push_back(Loop{kind, window});
  bool ok = true;
  while (!done()) {
    MSG msg;
    NextMessage(&msg, true, true);
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      ok = false;
      break;
    }
    if (!IsDialogMessage(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  L().loops.pop_back();
  return ok;
}

void ResetLoops() { L().loops.clear(); }

ModalHold::ModalHold(HWND owner, HWND except) {
  top_ = TopLevelOf(owner);
  const std::vector<HWND> held = HeldByModalLoop(top_, except);
  // On the handheld a window being created visible (a box or dialog from its WM_CREATE) is
  // shown first, with what it already painted: the box stands in front of it, not in front
  // of an empty screen.
  if (!DesktopMode())
    for (HWND h : held)
      if (Window* w = Find(h); w && w->shows_when_created && !(w->style & WS_VISIBLE)) {
        w->shows_when_created = false;
        ShowWindow(h, SW_SHOW);
        PaintWindowNow(h);
      }
  front_ = GetForegroundWindow();
  for (HWND h : held) {
    if (!IsWindow(h) || !IsWindowEnabled(h)) continue;
    EnableWindow(h, FALSE);
    disabled_.push_back(h);
  }
}

ModalHold::~ModalHold() { Release(); }

void ModalHold::Release() {
  std::vector<HWND> disabled;
  disabled.swap(disabled_);
  for (auto it = disabled.rbegin(); it != disabled.rend(); ++it)
    if (IsWindow(*it)) EnableWindow(*it, TRUE);
}

void ModalHold::Restore() const {
  // On the handheld the window that was in front before comes back (an outer dialog, not
  // its owner behind it); on the desktop, and where that one went, the owner; else the next
  // window that can take it.
  HWND back = nullptr;
  if (!DesktopMode() && front_ && CanActivate(front_)) {
    back = front_;
  } else if (top_ && IsWindow(top_)) {
    back = top_;
  } else if (!DesktopMode() && !CanActivate(GetForegroundWindow())) {
    back = NextToActivate(nullptr);
  }
  if (back) SetForegroundWindow(back);
}

}  // namespace detail

using namespace detail;

std::vector<LoopInfo> ActiveLoops() {
  std::vector<LoopInfo> out;
  if (L().get_message_depth > 0) out.push_back(LoopInfo{LoopKind::kMain, nullptr, L"the message loop"});
  for (auto& l : L().loops) out.push_back(Describe(l));
  return out;
}

void AbortInnermostLoop() {
  LoopState& s = L();
  if (s.loops.empty()) {
    PostQuitMessage(0);
    return;
  }
  Loop l = s.loops.back();
  Window* w = Find(l.window);
  if (!w) return;
  if (l.kind == LoopKind::kDialog) {
    EndDialog(l.window, IDCANCEL);
  } else if (l.kind == LoopKind::kMessageBox) {
    UINT buttons = w->box_type & MB_TYPEMASK;
    AnswerMessageBox(l.window, buttons == MB_YESNO ? IDNO : buttons == MB_OKCANCEL ? IDCANCEL : IDOK);
  }
}

int PumpMessages() {
  int n = 0;
  MSG msg;
  while (NextMessage(&msg, false, true)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that runs next
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++n;
  }
  return n;
}

}  // namespace corvane::win32

using namespace corvane::win32;
using namespace corvane::win32::detail;

BOOL GetMessage(MSG* msg, HWND, UINT, UINT) {
  if (!msg) return FALSE;
  ++L().get_message_depth;
  NextMessage(msg, true, true);
  --L().get_message_depth;
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND, UINT, UINT, UINT remove) {
  if (!msg) return FALSE;
  return NextMessage(msg, false, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Window classes, windows, messages, the message loop and window timers.
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cwctype>
#include <deque>
#include <map>
#include <memory>

#include "platform/base/clock.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/shell.h"
#include "platform/win32/ui/user.h"
#include "platform/win32/ui/user_ext.h"

namespace corvane::win32 {
namespace detail {

namespace {

// A registered class. The class name is kept in its own string and the pointer in the copied
// WNDCLASS is cleared, so the caller's name buffer need not outlive the call.
struct ClassInfo {
  WNDCLASS wc;
  std::wstring name;
  bool builtin = false;
};

// A window timer. due is an absolute time on the system clock; after each removal by the message
// loop it becomes the removal time plus interval.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT interval;
  TIMERPROC proc;
  std::uint64_t due;
};

// One running modal loop (dialog or message box), pushed by RunModalLoop and popped when it ends;
// the last entry is the innermost loop.
struct Loop {
  LoopKind kind;
  HWND window;
};

// The whole window system's state, shared by every call in this file and reset by
// ResetWindowSystem.
struct State {
  std::map<std::wstring, ClassInfo> classes;  // key: upper-cased name
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> top_levels;  // creation order
  // Handles are numbers, not pointers: the first window is 0x10000, the next 0x10004, so a newer
  // window always has a larger handle.
  std::uintptr_t next_handle = 0x10000;
  std::deque<MSG> queue;
  bool quit_posted = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  UINT_PTR next_timer_id = 0x7000;
  std::map<std::wstring, UINT> registered_messages;
  // Ids for RegisterWindowMessage: the first name gets 0xC000, the second 0xC001.
  UINT next_registered = 0xC000;
  std::vector<Loop> loops;
  // Raised while GetMessage waits, so ActiveLoops can report the main loop.
  int get_message_depth = 0;
  HWND foreground = nullptr;
  HWND focus = nullptr;
  IdleHook idle_hook;
  StallHandler stall_handler;
  MessageObserver observer;
  DeliveryObserver delivery_observer;
  int default_proc_depth = 0;  // DefWindowProc calls running
  bool builtins = false;
  bool registering_builtins = false;
};

// The state is allocated once and never destroyed, so it stays usable from other objects'
// destructors at program exit.
State& S() {
  static State* s = new State;
  return *s;
}

// Class names are matched without regard to case by keying on the upper-cased name: "Button" and
// "BUTTON" are the same class.
std::wstring Upper(const std::wstring& s) {
  std::wstring out = s;
  for (auto& c : out) c = static_cast<wchar_t>(std::towupper(c));
  return out;
}

base::Clock& Clock() { return base::SystemClock(); }

// Where a desktop window given CW_USEDEFAULT goes (both coordinates).
constexpr int kDesktopDefaultPlace = 32;

// The handheld's screen: every top-level window is a child widget at its screen place.
// The top strip is the task bar, which shows the caption of the window in front.
class ScreenWidgetImpl : public QWidget {
 public:
  // The fixed 240 by 320 pixel handheld screen that hosts every top-level window when not in
  // desktop mode.
  ScreenWidgetImpl() {
    setFixedSize(240, 320);
    setWindowTitle("Corvane handheld");
    setAutoFillBackground(false);
  }

 protected:
  // Paints black, then the task bar strip with the caption of the foreground window, so a caption
  // change needs RepaintTaskBar.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0));
    p.fillRect(QRect(0, 0, 240, kTaskBarHeight), QColor(0, 0, 128));
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    std::wstring caption;
    if (Window* w = Find(S().foreground)) caption = w->text;
    p.drawText(QRect(6, 0, 230, kTaskBarHeight), Qt::AlignVCenter | Qt::AlignLeft, ToQ(caption));
  }
  // The close event is ignored: the device window stays, and the program's first ordinary
  // top-level window, in creation order, gets WM_CLOSE posted and decides what happens.
  void closeEvent(QCloseEvent* e) override {
    // Closing the device window asks the program's first window to close.
    for (HWND h : S().top_levels) {
      Window* w = Find(h);
      if (w && w->kind == Kind::kWindow) {
        PostMessage(h, WM_CLOSE, 0, 0);
        break;
      }
    }
    e->ignore();
  }
};

// A QPointer, so it reads null again once the widget is deleted and Screen makes a new one.
QPointer<ScreenWidgetImpl> g_screen;

ScreenWidgetImpl* Screen() {
  // The screen is only created once a QApplication exists; without one this returns null.
  if (!g_screen && QApplication::instance()) g_screen = new ScreenWidgetImpl;
  return g_screen;
}

void RepaintTaskBar() {
  if (g_screen) g_screen->update(QRect(0, 0, 240, kTaskBarHeight));
}

// Built-in classes are registered lazily, on the first RegisterClass or CreateWindowEx. The flag
// marks them built-in, so ResetWindowSystem keeps them.
void EnsureBuiltins() {
  if (!S().builtins) {
    S().builtins = true;
    S().registering_builtins = true;
    RegisterBuiltinClasses();
    S().registering_builtins = false;
  }
}

void ProcessQt() {
  if (QCoreApplication::instance()) {
    // Deferred deletions are delivered first, so widgets of destroyed windows (deleteLater) are
    // gone before other events are handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

// The timer due soonest; among equal due times, the first registered wins.
Timer* NextTimer() {
  Timer* best = nullptr;
  for (auto& t : S().timers)
    if (!best || t.due < best->due) best = &t;
  return best;
}

// The first window that needs painting, in handle order, so older windows are painted first;
// windows being destroyed are skipped.
HWND PaintCandidate() {
  for (auto& [h, w] : S().windows)
    if (w->needs_paint && !w->destroying) return h;
  return nullptr;
}

// Builds the text a stall handler and ActiveLoops show: the box's text and title for a message
// box, the caption and template id for a dialog, or "the message loop".
LoopInfo Describe(const Loop& loop) {
  LoopInfo info{loop.kind, loop.window, L""};
  if (Window* w = Find(loop.window)) {
    info.description = w->kind == Kind::kMessageBox ? L"message box \"" + w->box_text + L"\" titled \"" + w->text + L"\""
                                                     : L"dialog \"" + w->text + L"\" (" + std::to_wstring(w->template_id) + L")";
  } else {
    info.description = L"the message loop";
  }
  return info;
}

// Takes the next message. wait: wait for one; remove: take it out of the queue.
bool NextMessage(MSG* out, bool wait, bool remove) {
  // Priority on each pass: posted messages, then WM_QUIT, then WM_PAINT, then due timers. A quit
  // therefore waits until the queue is empty, and paints and timers come only when nothing is
  // posted.
  for (;;) {
    ProcessQt();
    Clock().RunDue();
    State& s = S();
    if (!s.queue.empty()) {
      *out = s.queue.front();
      if (remove) s.queue.pop_front();
      return true;
    }
    if (s.quit_posted) {
      *out = MSG{};
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(s.quit_code);
      // Without remove (PM_NOREMOVE) the quit stays pending and the next call returns it again.
      if (remove) s.quit_posted = false;
      return true;
    }
    if (HWND h = PaintCandidate()) {
      *out = MSG{};
      out->hwnd = h;
      out->message = WM_PAINT;
      // A paint message is made up, not taken from the queue; it keeps coming until the window's
      // needs_paint is cleared (DispatchMessage does that).
      return true;
    }
    std::uint64_t now = Clock().Now();
    Timer* t = NextTimer();
    if (t && t->due <= now) {
      *out = MSG{};
      out->hwnd = t->hwnd;
      out->message = WM_TIMER;
      out->wParam = t->id;
      // The timer procedure travels in lParam; DispatchMessage calls it when lParam is non-null.
      out->lParam = reinterpret_cast<LPARAM>(t->proc);
      out->time = static_cast<DWORD>(now);
      // The next due time counts from now, not from the old due time, so a late timer fires once
      // rather than catching up. For example, interval 100, due 1000, taken at 1250: next due is
      // 1350.
      if (remove) t->due = now + t->interval;
      return true;
    }
    if (!wait) return false;
    // An idle hook that returns true has done some work, so the loop looks again before waiting.
    if (s.idle_hook && s.idle_hook()) continue;
    std::optional<std::uint64_t> next;
    if (t) next = t->due;
    if (auto due = Clock().NextDue(); due && (!next || *due < *next)) next = due;
    // On a virtual clock nothing really waits: time jumps to the next timer or clock event. If
    // there is none, the stall handler gets a chance; if it changed nothing, the innermost loop is
    // ended so a test cannot hang.
    if (Clock().IsVirtual()) {
      if (!next) {
        Loop innermost = s.loops.empty() ? Loop{LoopKind::kMain, nullptr} : s.loops.back();
        std::size_t before = s.queue.size();
        bool quit_before = s.quit_posted;
        if (s.stall_handler) s.stall_handler(Describe(innermost));
        if (s.queue.size() == before && s.quit_posted == quit_before && !PaintCandidate() && !NextTimer() &&
            !Clock().NextDue()) {
          AbortInnermostLoop();
        }
        continue;
      }
      Clock().Idle(*next > now ? *next - now : 0);
      continue;
    }
    // On the real clock the wait is at most 1000 ms. For example, a timer due in 2500 ms gives a
    // 1000 ms wait, then the loop checks again. Without a pending event the wait is also 1000.
    std::uint64_t timeout = next ? (*next > now ? *next - now : 0) : 1000;
    timeout = std::min<std::uint64_t>(timeout, 1000);
    if (QCoreApplication::instance()) {
      if (timeout > 0) {
        // The single-shot timer only wakes processEvents so the wait ends by the time the next
        // timer is due.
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

}  // namespace

Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = S().windows.find(hwnd);
  if (it == S().windows.end()) return nullptr;
  return it->second.get();
}

// Every message sent to a window procedure passes here. The message observer sees all of them; the
// delivery observer sees none in the private range, and any message sent while a DefWindowProc
// call is running is flagged as coming from it. A window without a procedure gets 0.
LRESULT Call(Window* w, UINT message, WPARAM wParam, LPARAM lParam, unsigned delivery) {
  if (!w || !w->proc) return 0;
  HWND h = w->handle;
  if (S().observer) S().observer(h, message, wParam, lParam);
  if (S().delivery_observer && (message < kFirstPrivateMessage || message > kLastPrivateMessage)) {
    if (S().default_proc_depth > 0) delivery |= kDeliveryDefWinProc;
    S().delivery_observer(DeliveredMessage{h, message, wParam, lParam, delivery});
  }
  return w->proc(h, message, wParam, lParam);
}

// A child's widget goes inside its parent's widget; a top-level window goes under the desktop host
// in desktop mode, and on the handheld screen otherwise.
QWidget* ParentWidgetFor(Window* w) {
  if (w->parent) {
    Window* p = Find(w->parent);
    return p ? p->widget.data() : nullptr;
  }
  if (DesktopMode()) return DesktopParentWidget(w);
  return Screen();
}

void ApplyGeometry(Window* w) {
  if (!w->widget) return;
  if (IsDesktopTopLevel(w)) {
    ApplyTopLevelGeometry(w);
    return;
  }
  // The stored rectangle is used as widget geometry directly; width is right minus left.
  w->widget->setGeometry(w->rect.left, w->rect.top, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
}

const std::vector<HWND>& TopLevelWindows() { return S().top_levels; }

// Clears the focus before WM_KILLFOCUS is sent, so the handler already sees no focus.
void DropFocus() {
  HWND old = S().focus;
  S().focus = nullptr;
  if (Window* w = Find(old)) {
    if (w->widget) w->widget->clearFocus();
    Call(w, WM_KILLFOCUS, 0, 0);
  }
}

// Keeps every WS_EX_TOPMOST top-level window above others after some window is raised; they are
// raised in creation order.
void RaiseTopmost() {
  for (HWND h : S().top_levels) {
    Window* w = Find(h);
    if (w && (w->ex_style & WS_EX_TOPMOST) && w->widget) w->widget->raise();
  }
}

// Runs until done() is true. A WM_QUIT ends the loop early and is posted again so the outer loop
// also sees it; the result is then false. The loop entry is popped on both paths.
bool RunModalLoop(LoopKind kind, HWND window, const std::function<bool()>& done) {
  S().loops.push_back(Loop{kind, window});
  bool ok = true;
  while (!done()) {
    MSG msg;
    NextMessage(&msg, true, true);
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      ok = false;
      break;
    }
    // Because IsDialogMessage always returns FALSE here, every message is translated and
    // dispatched.
    if (!IsDialogMessage(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  S().loops.pop_back();
  return ok;
}

QString ToQ(const std::wstring& s) { return QString::fromStdWString(s); }
std::wstring FromQ(const QString& s) { return s.toStdWString(); }

// Drops every trace of a window: its timers, its queued posted messages and its top-level entry.
// If it was in front, the most recently created visible top-level window takes its place and the
// task bar is repainted.
void ForgetWindow(HWND h) {
  State& s = S();
  UnpublishWindow(h);
  ForgetDesktopWindow(h);
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [h](const Timer& t) { return t.hwnd == h; }),
                 s.timers.end());
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [h](const MSG& m) { return m.hwnd == h; }),
                s.queue.end());
  s.top_levels.erase(std::remove(s.top_levels.begin(), s.top_levels.end(), h), s.top_levels.end());
  if (s.foreground == h) {
    s.foreground = nullptr;
    for (auto it = s.top_levels.rbegin(); it != s.top_levels.rend(); ++it) {
      Window* w = Find(*it);
      if (w && (w->style & WS_VISIBLE)) {
        s.foreground = *it;
        break;
      }
    }
    RepaintTaskBar();
  }
  if (s.focus == h) s.focus = nullptr;
}

}  // namespace detail

using namespace detail;

std::vector<LoopInfo> ActiveLoops() {
  std::vector<LoopInfo> out;
  // The main loop counts only while a GetMessage call is waiting; the modal loops follow,
  // outermost first.
  if (S().get_message_depth > 0) out.push_back(LoopInfo{LoopKind::kMain, nullptr, L"the message loop"});
  for (auto& l : S().loops) out.push_back(detail::Describe(l));
  return out;
}
void SetIdleHook(IdleHook hook) { S().idle_hook = std::move(hook); }
void SetStallHandler(StallHandler handler) { S().stall_handler = std::move(handler); }
void SetMessageObserver(MessageObserver observer) { S().observer = std::move(observer); }
void SetDeliveryObserver(DeliveryObserver observer) { S().delivery_observer = std::move(observer); }

// Ends the innermost modal loop as a user would: a dialog with IDCANCEL; a message box with IDNO
// for MB_YESNO, IDCANCEL for MB_OKCANCEL, IDOK otherwise. With no modal loop it posts a quit.
void AbortInnermostLoop() {
  State& s = S();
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

int DialogTemplateId(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->template_id : 0;
}

// Sorted by handle, which is creation order, as handles only grow.
std::vector<HWND> VisibleDialogs() {
  std::vector<HWND> out;
  for (auto& [h, w] : S().windows)
    if (w->kind == Kind::kDialog && (w->style & WS_VISIBLE) && !w->destroying) out.push_back(h);
  std::sort(out.begin(), out.end());  // handles grow with creation: newest last
  return out;
}

std::wstring WindowClassName(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->class_name : L"";
}

// Dispatches what is ready without waiting and returns how many messages ran. A WM_QUIT is put
// back as pending so a later GetMessage still ends.
int PumpMessages() {
  int n = 0;
  MSG msg;
  while (NextMessage(&msg, false, true)) {
    if (msg.message == WM_QUIT) {
      S().quit_posted = true;
      S().quit_code = static_cast<int>(msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++n;
  }
  return n;
}

std::optional<std::uint64_t> NextTimerDue() {
  Timer* t = NextTimer();
  if (!t) return std::nullopt;
  return t->due;
}

QWidget* WidgetOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->widget.data() : nullptr;
}
QWidget* ScreenWidget() { return DesktopMode() ? nullptr : Screen(); }

// Pending messages are pumped first so queued paints reach the picture. A null handle means the
// whole desktop in desktop mode and the handheld screen otherwise.
bool SaveWindowImage(HWND hwnd, const std::string& png_path) {
  QString path = QString::fromStdString(png_path);
  if (!hwnd && DesktopMode()) {
    if (!QCoreApplication::instance()) return false;
    PumpMessages();
    return DesktopPicture().save(path, "PNG");
  }
  QWidget* widget = hwnd ? WidgetOf(hwnd) : Screen();
  if (!widget) return false;
  PumpMessages();
  Window* w = Find(hwnd);
  if (w && IsDesktopTopLevel(w) && w->widget) return WindowPicture(w).save(path, "PNG");
  QPixmap pixmap = widget->grab();
  return pixmap.save(path, "PNG");
}

// Prepares for the next test. Top-level windows are destroyed newest first, and the tables are
// cleared after that for anything left. Non-built-in classes go; built-in ones stay. Handles and
// timer ids are not reset.
void ResetWindowSystem() {
  State& s = S();
  s.idle_hook = nullptr;
  s.stall_handler = nullptr;
  // The windows go without activation messages, and the next test starts on the handheld.
  ResetDesktop();
  std::vector<HWND> tops = s.top_levels;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (Find(*it)) DestroyWindow(*it);
  s.windows.clear();
  s.top_levels.clear();
  s.queue.clear();
  s.quit_posted = false;
  s.timers.clear();
  s.loops.clear();
  s.registered_messages.clear();
  s.next_registered = 0xC000;
  s.foreground = nullptr;
  s.focus = nullptr;
  s.observer = nullptr;
  s.delivery_observer = nullptr;
  s.default_proc_depth = 0;
  for (auto it = s.classes.begin(); it != s.classes.end();) it = it->second.builtin ? std::next(it) : s.classes.erase(it);
  ClearShellCalls();
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (g_screen) g_screen->hide();
}

}  // namespace corvane::win32

using namespace corvane::win32;
using namespace corvane::win32::detail;

// Fails with ERROR_INVALID_PARAMETER without a name or procedure, and on a second class of the
// same name in any case. The returned atom is the number of classes registered at that moment.
ATOM RegisterClass(const WNDCLASS* wc) {
  EnsureBuiltins();
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring key = Upper(wc->lpszClassName);
  if (S().classes.count(key)) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  ClassInfo info;
  info.wc = *wc;
  info.name = wc->lpszClassName;
  info.wc.lpszClassName = nullptr;
  info.builtin = S().registering_builtins;
  S().classes[key] = info;
  return static_cast<ATOM>(S().classes.size());
}

BOOL UnregisterClass(LPCWSTR class_name, HINSTANCE) {
  if (!class_name) return FALSE;
  return S().classes.erase(Upper(class_name)) ? TRUE : FALSE;
}

// Creates a window. The window is recorded first; then its widget is made hidden. WM_CREATE
// follows, then WM_SIZE and WM_MOVE, and the window is shown only at the end if WS_VISIBLE was
// asked for.
HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID param) {
  EnsureBuiltins();
  if (!class_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto cls = S().classes.find(Upper(class_name));
  if (cls == S().classes.end()) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  Window* parent_window = Find(parent);
  if (parent && !parent_window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A window is a child only with WS_CHILD and a valid parent; otherwise the parent handle is kept
  // as its owner, and owned windows are destroyed before their owner.
  bool child = (style & WS_CHILD) && parent_window;
  auto w = std::make_unique<Window>();
  HWND h = reinterpret_cast<HWND>(S().next_handle);
  S().next_handle += 4;
  w->handle = h;
  w->class_name = cls->second.name;
  w->proc = cls->second.wc.lpfnWndProc;
  w->instance = instance;
  w->background = cls->second.wc.hbrBackground;
  w->parent = child ? parent : nullptr;
  w->owner = child ? nullptr : parent;
  // WS_VISIBLE is kept off until ShowWindow at the end, so WM_SHOWWINDOW is sent and the
  // foreground is set as for any shown window.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->text = title ? title : L"";
  w->id = child ? static_cast<int>(reinterpret_cast<std::uintptr_t>(menu_or_id)) : 0;
  if (x == CW_USEDEFAULT) {
    // The handheld places a new top-level window below the task bar, filling the screen;
    // the desktop near its top left corner.
    x = child ? 0 : DesktopMode() ? kDesktopDefaultPlace : 0;
    y = child ? 0 : DesktopMode() ? kDesktopDefaultPlace : kTaskBarHeight;
  }
  if (width == CW_USEDEFAULT) {
    // A default size on the desktop is three quarters of the screen: 1920 by 1080 gives 1440 by
    // 810. On the handheld it is the screen below the task bar.
    width = child ? 0 : DesktopMode() ? GetSystemMetrics(SM_CXSCREEN) * 3 / 4 : 240;
    height = child ? 0 : DesktopMode() ? GetSystemMetrics(SM_CYSCREEN) * 3 / 4 : 320 - kTaskBarHeight;
  }
  w->rect = RECT{x, y, x + width, y + height};
  // The kind comes from the class name, compared in upper case; any other class stays an ordinary
  // window.
  std::wstring upper = Upper(w->class_name);
  if (upper == L"BUTTON") w->kind = Kind::kButton;
  if (upper == L"EDIT") w->kind = Kind::kEdit;
  if (upper == L"STATIC") w->kind = Kind::kStatic;
  if (upper == L"#32770") w->kind = Kind::kDialog;
  if (upper == L"#MESSAGEBOX") w->kind = Kind::kMessageBox;
  if (upper == L"MENU_WORKER") w->kind = Kind::kMenuBar;
  if (upper == L"COMBOBOX") w->kind = Kind::kComboBox;
  Window* raw = w.get();
  S().windows[h] = std::move(w);
  if (child) {
    parent_window->children.push_back(h);
  } else {
    S().top_levels.push_back(h);
  }
  // The window is already in the tables here, so code run while its widget is built can find it by
  // handle.
  raw->widget = CreateWidgetFor(raw, ParentWidgetFor(raw));
  if (raw->widget) {
    raw->widget->setProperty("corvane_hwnd", QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(h)));
    AdoptTopLevel(raw);
    raw->widget->hide();
    ApplyGeometry(raw);
    if (child) InstallControlColors(raw);
  }
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu_or_id;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = title;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  if (!child && raw->kind == Kind::kWindow) PublishWindow(raw);
  // A procedure that answers WM_CREATE with -1 cancels the creation: the window is destroyed and
  // null returned.
  if (Call(raw, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  // WM_CREATE handling may itself have destroyed the window.
  if (!Find(h)) return nullptr;
  Call(raw, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  Call(raw, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  if (style & WS_DISABLED && raw->widget) raw->widget->setEnabled(false);
  return h;
}

// Destroys a window and its children. Owned top-level windows go first. Repeated calls during
// destruction return TRUE at once. After each step that calls out, the window is looked up again,
// since a handler may already have destroyed it.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  // Owned top-level windows go first, as in Win32.
  std::vector<HWND> owned;
  for (HWND t : S().top_levels) {
    Window* o = Find(t);
    if (o && o->owner == hwnd) owned.push_back(t);
  }
  w->leaving = true;
  for (HWND o : owned) DestroyWindow(o);
  if ((w = Find(hwnd)) == nullptr) return TRUE;
  // On the desktop the activation goes elsewhere before the window is taken down.
  if (IsDesktopTopLevel(w)) {
    PassActivation(hwnd);
    if ((w = Find(hwnd)) == nullptr) return TRUE;
  }
  w->destroying = true;
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    if (w->widget) w->widget->hide();
  }
  // WM_DESTROY parent first, WM_NCDESTROY children first.
  std::function<void(HWND)> send_destroy = [&](HWND h) {
    Window* x = Find(h);
    if (!x) return;
    x->destroying = true;
    Call(x, WM_DESTROY, 0, 0);
    std::vector<HWND> kids = x->children;
    for (HWND k : kids) send_destroy(k);
  };
  // Children are removed before their parent, and WM_NCDESTROY is the last message the window
  // gets. Its widget is deleted later, not at once, as the call may come from within the widget's
  // own event handling.
  std::function<void(HWND)> final_destroy = [&](HWND h) {
    Window* x = Find(h);
    if (!x) return;
    std::vector<HWND> kids = x->children;
    for (HWND k : kids) final_destroy(k);
    Call(x, WM_NCDESTROY, 0, 0);
    ForgetWindow(h);
    if (x->widget) {
      x->widget->hide();
      x->widget->setParent(nullptr);
      x->widget->deleteLater();
    }
    if (Window* p = Find(x->parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
    S().windows.erase(h);
  };
  send_destroy(hwnd);
  final_destroy(hwnd);
  return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // What is sent from here on is marked as sent by DefWindowProc.
  struct Depth {
    Depth() { ++S().default_proc_depth; }
    ~Depth() { --S().default_proc_depth; }
  } depth;
  switch (message) {
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      if (hwnd == S().foreground) RepaintTaskBar();
      if (w->widget) {
        if (IsDesktopTopLevel(w)) w->widget->setWindowTitle(ToQ(w->text));
        w->widget->update();
      }
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      // Copies at most wParam - 1 characters and adds a terminator. For example, text "Hello" with
      // wParam 3 copies "He" and returns 2.
      std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
      std::copy(w->text.begin(), w->text.begin() + static_cast<std::ptrdiff_t>(n), buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->background;
      // A class without a background brush erases nothing and returns 0.
      if (!brush) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ACTIVATE:
      DefaultActivate(hwnd, wParam);
      return 0;
    default:
      return 0;
  }
}

// A window whose destruction has begun already counts as gone.
BOOL IsWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && !w->destroying ? TRUE : FALSE;
}

// A window is visible only when it and every ancestor up to its top-level window have WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = Find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before. WM_ENABLE is sent only when the state really
// changes.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
  }
  if (w->widget) w->widget->setEnabled(enable != FALSE);
  if (was_disabled != (enable ? FALSE : TRUE)) Call(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // On the desktop, minimizing and restoring a top-level window take their own path.
  if (IsDesktopTopLevel(w) && (command == SW_MINIMIZE || command == SW_RESTORE)) return ShowDesktopState(w, command);
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  // Only a change of visibility does anything: WM_SHOWWINDOW first, then the style, the widget and
  // a full repaint. The window is looked up again, as the handler may destroy it. The return value
  // is the old visibility.
  if (was != show) {
    Call(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    w = Find(hwnd);
    if (!w) return was;
    if (show) {
      w->style |= WS_VISIBLE;
    } else {
      w->style &= ~WS_VISIBLE;
    }
    if (w->widget) w->widget->setVisible(show);
    if (show) {
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!w->parent) {
        if (!DesktopMode())
          if (auto* screen = Screen()) screen->show();
        // SW_SHOWNA and SW_SHOWNOACTIVATE show a top-level window without bringing it to the
        // front.
        if (command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) SetForegroundWindow(hwnd);
      }
    } else if (IsDesktopTopLevel(w)) {
      PassActivation(hwnd);
    } else if (!w->parent && S().foreground == hwnd) {
      S().foreground = nullptr;
      for (auto it = S().top_levels.rbegin(); it != S().top_levels.rend(); ++it) {
        Window* o = Find(*it);
        if (o && (o->style & WS_VISIBLE)) {
          S().foreground = *it;
          break;
        }
      }
      RepaintTaskBar();
    }
  }
  return was ? TRUE : FALSE;
}

// Paints at once, by a direct WM_PAINT, only a visible window that needs it. The need is cleared
// in any case, so the loop sends no second paint.
BOOL UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (w->needs_paint && (w->style & WS_VISIBLE)) Call(w, WM_PAINT, 0, 0);
  if ((w = Find(hwnd))) w->needs_paint = false;
  return TRUE;
}

// The rectangle is not used: the whole window is marked. The erase request is kept until the
// window is painted. A null handle marks every window and the screen.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  if (!hwnd) {
    // Every window on the screen.
    for (auto& [h, w] : S().windows) {
      w->needs_paint = true;
      w->needs_erase = w->needs_erase || erase;
      if (w->widget) w->widget->update();
    }
    if (g_screen) g_screen->update();
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->needs_paint = true;
  w->needs_erase = w->needs_erase || erase;
  if (w->widget) w->widget->update();
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Negative sizes become 0. WM_SIZE and WM_MOVE are sent only for a real change. The window is
// looked up again after each message, since a handler may destroy it.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  int cw = old.right - old.left, ch = old.bottom - old.top;
  if (flags & SWP_NOMOVE) {
    x = old.left;
    y = old.top;
  }
  if (flags & SWP_NOSIZE) {
    width = cw;
    height = ch;
  }
  width = std::max(width, 0);
  height = std::max(height, 0);
  w->rect = RECT{x, y, x + width, y + height};
  ApplyGeometry(w);
  if (width != cw || height != ch) {
    Call(w, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    if ((w = Find(hwnd)) == nullptr) return TRUE;
  }
  if (x != old.left || y != old.top) {
    Call(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    if ((w = Find(hwnd)) == nullptr) return TRUE;
  }
  if (!(flags & SWP_NOZORDER) && w->widget) {
    // HWND_TOPMOST sets WS_EX_TOPMOST for good. On the handheld HWND_NOTOPMOST does not clear it,
    // and raising is followed by RaiseTopmost so topmost windows stay above.
    if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
    if (IsDesktopTopLevel(w)) {
      if (insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
      ApplyTopLevelFlags(w);
      BringToFront(hwnd);
    } else {
      w->widget->raise();
      RaiseTopmost();
    }
  }
  // On the desktop a visible window moved without SWP_NOACTIVATE becomes active.
  if (IsDesktopTopLevel(w) && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE)) {
    ActivateTopLevel(hwnd, WA_ACTIVE);
    if ((w = Find(hwnd)) == nullptr) return TRUE;
  }
  // Without SWP_NOREDRAW the whole window is marked for repainting, even when nothing moved.
  if (!(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  // A child's place is in its parent's client area.
  POINT origin{w->rect.left, w->rect.top};
  // A child's rectangle is stored relative to its parent's client area, so the parent's client
  // origin is added.
  if (Window* p = Find(w->parent)) {
    POINT client = ClientOriginOf(p);
    origin.x += client.x;
    origin.y += client.y;
  }
  *rect = RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left), origin.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  QSize client = ClientSizeOf(w);
  *rect = RECT{0, 0, client.width(), client.height()};
  // A window's own vertical scroll bar takes the right edge of it.
  if ((w->style & WS_VSCROLL) && (w->kind == Kind::kWindow || w->kind == Kind::kDialog))
    rect->right = std::max<LONG>(0, rect->right - kVScrollWidth);
  return TRUE;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  // A top-level window created with a parent reports its owner here.
  return w->parent ? w->parent : w->owner;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Find(dialog);
  if (!w) return nullptr;
  // Only direct children are searched, and the first child with the id is returned.
  for (HWND c : w->children) {
    Window* x = Find(c);
    if (x && x->id == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->id : 0;
}

LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
    case GWL_USERDATA: return w->user_data;
    // The dialog slots read 0 for windows that are not dialogs.
    case DWL_MSGRESULT: return w->kind == Kind::kDialog ? w->message_result : 0;
    case DWL_USER: return w->kind == Kind::kDialog ? w->dialog_user : 0;
    default: return 0;
  }
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  LONG old = 0;
  switch (index) {
    case GWL_ID: old = w->id; w->id = value; break;
    case GWL_STYLE: old = static_cast<LONG>(w->style); w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: old = static_cast<LONG>(w->ex_style); w->ex_style = static_cast<DWORD>(value); break;
    case GWL_USERDATA: old = w->user_data; w->user_data = value; break;
    case DWL_MSGRESULT: old = w->message_result; w->message_result = value; break;
    case DWL_USER: old = w->dialog_user; w->dialog_user = value; break;
    default: break;
  }
  // A style change on a desktop top-level window is passed on to its widget; other windows only
  // store the new value.
  if ((index == GWL_STYLE || index == GWL_EXSTYLE) && IsDesktopTopLevel(w)) ApplyTopLevelFlags(w);
  return old;
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text) {
  if (!Find(hwnd)) return FALSE;
  // Goes through the window procedure, so the procedure can see or replace WM_SETTEXT; the default
  // handling stores the text.
  return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int max_count) {
  if (!Find(hwnd) || !buffer || max_count <= 0) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

HWND SetFocus(HWND hwnd) {
  HWND old = S().focus;
  Window* w = Find(hwnd);
  if (!w) return old;
  // On the desktop, focusing a control of an inactive visible window activates that window first.
  // The old focus is read again, as activation may have moved it.
  if (DesktopMode()) {
    // The focus goes with the activation: a control of another window activates it first.
    Window* top = w;
    while (top->parent) top = Find(top->parent);
    if (top->handle != DesktopActiveWindow() && (top->style & WS_VISIBLE)) {
      ActivateTopLevel(top->handle, WA_ACTIVE);
      if ((w = Find(hwnd)) == nullptr) return old;
      old = S().focus;
    }
  }
  if (old == hwnd) return old;
  // The window losing focus learns which gets it, then the one gaining it learns which lost it.
  if (Window* o = Find(old)) Call(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  S().focus = hwnd;
  if ((w = Find(hwnd))) {
    if (w->widget) w->widget->setFocus();
    Call(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus() { return S().focus; }

HWND GetForegroundWindow() { return DesktopMode() ? DesktopActiveWindow() : S().foreground; }

UINT RegisterWindowMessage(LPCWSTR name) {
  // An empty or null name gives 0. Names are matched by exact text, so the same name always yields
  // the same id.
  if (!name || !*name) return 0;
  auto& m = S().registered_messages;
  auto it = m.find(name);
  if (it != m.end()) return it->second;
  UINT id = S().next_registered++;
  m[name] = id;
  return id;
}

int GetSystemMetrics(int index) {
  // A negative desktop metric means "not known", and the handheld values are used instead.
  if (DesktopMode())
    if (int m = DesktopMetric(index); m >= 0) return m;
  switch (index) {
    case SM_CXSCREEN: return 240;
    case SM_CYSCREEN: return 320;
    case SM_CXVSCROLL: return kVScrollWidth;
    default: return 0;
  }
}

// Sent messages call the procedure directly and synchronously; nothing is queued.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  return Call(w, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null handle is allowed: the message is queued with no window, and DispatchMessage then finds
  // no procedure for it.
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
  S().queue.push_back(m);
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  S().quit_posted = true;
  S().quit_code = exit_code;
}

BOOL GetMessage(MSG* msg, HWND, UINT, UINT) {
  if (!msg) return FALSE;
  ++S().get_message_depth;
  NextMessage(msg, true, true);
  --S().get_message_depth;
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND, UINT, UINT, UINT remove) {
  if (!msg) return FALSE;
  return NextMessage(msg, false, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a procedure calls it directly, with the tick count as the fourth argument; the
  // window procedure never sees that WM_TIMER.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  Window* w = Find(msg->hwnd);
  if (!w) return 0;
  LRESULT r = Call(w, msg->message, msg->wParam, msg->lParam, kDeliveryPosted);
  if (msg->message == WM_PAINT) {
    // A procedure that did not validate its window would be painted for ever.
    if ((w = Find(msg->hwnd))) w->needs_paint = false;
  }
  return r;
}

BOOL IsDialogMessage(HWND, MSG*) { return FALSE; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  if (hwnd && !Find(hwnd)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The interval is at least 1 ms: an elapse of 0 gives a due time of now + 1.
  UINT interval = std::max<UINT>(elapse_ms, 1);
  std::uint64_t due = Clock().Now() + interval;
  // A timer without a window always gets a fresh id, the first being 0x7000. A window timer with
  // the same window and id is reset in place.
  if (!hwnd) id = S().next_timer_id++;
  for (auto& t : S().timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = interval;
      t.proc = proc;
      t.due = due;
      return hwnd ? 1 : id;
    }
  }
  S().timers.push_back(Timer{hwnd, id, interval, proc, due});
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = S().timers;
  // A timer is found only by the exact pair of window and id.
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}

DWORD GetTickCount() { return corvane::base::TickCount32(); }

BOOL SetForegroundWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  // A handle not of this process is passed on to bring another process's window forward.
  if (!w) return corvane::win32::detail::ForegroundRemote(hwnd);
  while (w->parent) w = Find(w->parent);
  if (DesktopMode()) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    ActivateTopLevel(w->handle, WA_ACTIVE);
    return TRUE;
  }
  S().foreground = w->handle;
  if (w->widget) w->widget->raise();
  RaiseTopmost();
  if (auto* screen = Screen()) {
    // On the offscreen platform the screen widget is not raised or activated.
    if (screen->isVisible() && QGuiApplication::platformName() != "offscreen") {
      screen->raise();
      screen->activateWindow();
    }
  }
  RepaintTaskBar();
  return TRUE;
}

namespace corvane::win32::detail {
HWND FindRemoteWindow(const std::wstring& class_name, const std::wstring& title);
}

// Local top-level windows are searched in creation order. Other processes are searched only when
// both class and title are given.
HWND FindWindow(LPCWSTR class_name, LPCWSTR title) {
  for (HWND h : S().top_levels) {
    Window* w = Find(h);
    if (!w || w->destroying) continue;
    if (class_name && Upper(w->class_name) != Upper(class_name)) continue;
    if (title && w->text != title) continue;
    return h;
  }
  if (class_name && title) return FindRemoteWindow(class_name, title);
  return nullptr;
}

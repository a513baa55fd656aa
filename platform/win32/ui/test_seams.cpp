// The window layer's seams for the test kit and its own tests: the idle hook and stall
// handler the loops call, the message observers, looking at windows, pictures, and the
// reset between tests.
#include <QCoreApplication>
#include <QPixmap>
#include <algorithm>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/shell.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32 {
namespace detail {
namespace {

struct SeamState {
  IdleHook idle_hook;
  StallHandler stall_handler;
  MessageObserver observer;
  DeliveryObserver delivery_observer;
};

SeamState& T() {
  static auto* s = new SeamState;
  return *s;
}

}  // namespace

bool IdleHookActs() { return T().idle_hook && T().idle_hook(); }

void ReportStall(const LoopInfo& loop) {
  if (T().stall_handler) T().stall_handler(loop);
}

void NotifyObservers(HWND h, UINT message, WPARAM wParam, LPARAM lParam, unsigned delivery) {
  SeamState& s = T();
  if (s.observer && !(delivery & kDeliveryPainting)) s.observer(h, message, wParam, lParam);
  if (s.delivery_observer && (message < kFirstPrivateMessage || message > kLastPrivateMessage))
    s.delivery_observer(DeliveredMessage{h, message, wParam, lParam, delivery});
}

}  // namespace detail

using namespace detail;

void SetIdleHook(IdleHook hook) { T().idle_hook = std::move(hook); }
void SetStallHandler(StallHandler handler) { T().stall_handler = std::move(handler); }
void SetMessageObserver(MessageObserver observer) { T().observer = std::move(observer); }
void SetDeliveryObserver(DeliveryObserver observer) { T().delivery_observer = std::move(observer); }

int DialogTemplateId(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->template_id : 0;
}

std::vector<HWND> VisibleDialogs() {
  std::vector<HWND> out;
  for (Window* w : AllWindows())
    if (w->kind == Kind::kDialog && (w->style & WS_VISIBLE) && !w->destroying) out.push_back(w->handle);
  std::sort(out.begin(), out.end());  // handles grow with creation: newest last
  return out;
}

QWidget* WidgetOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->widget.data() : nullptr;
}

QWidget* ScreenWidget() { return DesktopMode() ? nullptr : HandheldScreen(); }

bool SaveWindowImage(HWND hwnd, const std::string& png_path) {
  QString path = QString::fromStdString(png_path);
  if (!hwnd && DesktopMode()) {
    if (!QCoreApplication::instance()) return false;
    PumpMessages();
    return DesktopPicture().save(path, "PNG");
  }
  QWidget* widget = hwnd ? WidgetOf(hwnd) : HandheldScreen();
  if (!widget) return false;
  PumpMessages();
  Window* w = Find(hwnd);
  if (w && IsDesktopTopLevel(w) && w->widget) return WindowPicture(w).save(path, "PNG");
  QPixmap pixmap = widget->grab();
  return pixmap.save(path, "PNG");
}

void ResetWindowSystem() {
  SeamState& s = T();
  s.idle_hook = nullptr;
  s.stall_handler = nullptr;
  // The windows go without activation messages, and the next test starts on the handheld.
  ResetDesktop();
  ResetWindows();
  ResetMessages();
  ResetLoops();
  s.observer = nullptr;
  s.delivery_observer = nullptr;
  ClearShellCalls();
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  HideHandheldScreen();
}

}  // namespace corvane::win32

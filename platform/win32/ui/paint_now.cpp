// Painting at once. Qt paints only from its event loop, but the platform's UpdateWindow and
// its repaint of every window paint before they return: a program that blocks right after
// (a sleep of the camera's countdown, a database call) has its new text on the screen
// meanwhile. Here the layer's windows get their WM_PAINT, their widgets are painted and
// the result is handed to the display server.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWindow>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

// How long a window just shown may take to be mapped (a window manager frames it first).
constexpr int kMapWaitMs = 500;

bool OnRealDisplay() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

// A window just shown is drawn only once the display server has mapped it. The wait lets
// Qt take the server's answer and nothing else: input stays queued for the program's loop.
void WaitUntilMapped(QWidget* top) {
  QWindow* handle = top->windowHandle();
  if (!handle || handle->isExposed() || top->isMinimized() || !OnRealDisplay()) return;
  QElapsedTimer waited;
  waited.start();
  while (!handle->isExposed() && top->isVisible() && waited.elapsed() < kMapWaitMs)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 10);
}

}  // namespace

void PaintWidgetNow(QWidget* widget, const QRect& area) {
  if (!widget || !QApplication::instance() || !widget->isVisible()) return;
  WaitUntilMapped(widget->window());
  if (area.isEmpty()) widget->repaint();
  else widget->repaint(area);
}

void PaintWindowNow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  // Only what was invalidated goes to the display again (a framed window: all of it).
  QRect area;
  if (w->needs_paint && w->update.right > w->update.left && w->update.bottom > w->update.top)
    area = QRect(w->update.left, w->update.top, w->update.right - w->update.left,
                 w->update.bottom - w->update.top);
  if (w->needs_paint && (w->style & WS_VISIBLE)) Call(w, WM_PAINT, 0, 0);
  if ((w = Find(hwnd))) {
    w->needs_paint = false;
    if (IsWindowVisible(hwnd))
      PaintWidgetNow(w->frame ? w->frame.data() : w->widget.data(), w->frame ? QRect() : area);
  }
}

void PaintEveryWindowNow() {
  std::vector<HWND> handles;
  for (Window* w : AllWindows()) handles.push_back(w->handle);  // parents before children
  for (HWND h : handles) {
    Window* w = Find(h);
    if (!w || !w->needs_paint || w->destroying || !IsWindowVisible(h)) continue;
    Call(w, WM_PAINT, 0, 0);
    if ((w = Find(h))) w->needs_paint = false;
  }
  if (!DesktopMode()) {
    PaintWidgetNow(HandheldScreen());
    return;
  }
  for (HWND h : std::vector<HWND>(TopLevelWindows()))
    if (Window* w = Find(h); w && IsWindowVisible(h))
      PaintWidgetNow(w->frame ? w->frame.data() : w->widget.data());
}

}  // namespace corvane::win32::detail

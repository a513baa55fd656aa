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
#include <vector>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

// How long a window just shown may take to be mapped (a window manager frames it first).
constexpr int kMapWaitMs = 500;

// A repaint of every window at once is carried out on a real display at most this often:
// ten pictures a second, more than a changing count needs to be read. A long operation asks
// for one after each of its steps (the upload's "Inserting Report Number: N", one a line,
// hundreds a second), and each would lay out the status text again, repaint the whole
// screen and hand it to the display server. A request that comes sooner after the last one
// carried out leaves the windows marked, and a multi-line edit's new text waiting in its
// window: the next request once the interval is over paints them (so a running operation's
// text is on the screen at most one interval late), as does the program's loop when it
// runs again.
constexpr qint64 kEveryWindowIntervalMs = 100;

QElapsedTimer g_every_window_painted;  // since the last repaint of every window ended
bool g_every_window_pending = false;   // one was left for later

std::vector<HWND> g_deferred_texts;  // edits whose text waits for the repaint

bool OnRealDisplay() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

void ApplyDeferredTexts() {
  std::vector<HWND> handles;
  handles.swap(g_deferred_texts);
  for (HWND h : handles)
    if (Window* w = Find(h); w && w->text_deferred) PushControlText(w, w->text);
}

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

bool DeferControlText(Window* w) {
  if (!g_every_window_pending) return false;
  if (!w->text_deferred) g_deferred_texts.push_back(w->handle);
  w->text_deferred = true;
  return true;
}

void ApplyDeferredText(Window* w) {
  if (w->text_deferred) PushControlText(w, w->text);
}

void PaintWindowNow(HWND hwnd) {
  ApplyWaitingMarks();
  // A repaint of every window left for later goes first once its interval is over.
  if (g_every_window_pending && g_every_window_painted.elapsed() >= kEveryWindowIntervalMs)
    PaintEveryWindowNow();
  Window* w = Find(hwnd);
  if (!w) return;
  ApplyDeferredText(w);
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

namespace {

// The windows marked for painting get their WM_PAINT, then the screen goes to the display.
void PaintEveryWindow() {
  ApplyWaitingMarks();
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

}  // namespace

bool EveryWindowPaintWaits() {
  // Offscreen nobody sees a picture: every request is carried out at once, as the tests'
  // message sequences expect.
  return OnRealDisplay() && g_every_window_painted.isValid() &&
         g_every_window_painted.elapsed() < kEveryWindowIntervalMs;
}

void PaintEveryWindowNow() {
  if (EveryWindowPaintWaits()) {
    g_every_window_pending = true;
    return;
  }
  g_every_window_pending = false;
  ApplyDeferredTexts();
  PaintEveryWindow();
  g_every_window_painted.start();
}

void PaintDeferred() {
  if (!g_every_window_pending && g_deferred_texts.empty()) return;
  ApplyDeferredTexts();
  if (!g_every_window_pending) return;
  g_every_window_pending = false;
  PaintEveryWindow();
  g_every_window_painted.start();
}

}  // namespace corvane::win32::detail

// The handheld's screen: one 240 x 320 widget in which every top-level window is a child at
// its screen place. The top strip is the task bar, which shows the caption of the window in
// front; closing the screen asks the program's first window to close.
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/shell.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

class ScreenWidgetImpl : public QWidget {
 public:
  ScreenWidgetImpl() {
    setFixedSize(240, 320);
    setWindowTitle("Corvane handheld");
    setAutoFillBackground(false);
  }

 protected:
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
    if (Window* w = Find(GetForegroundWindow())) caption = w->text;
    p.drawText(QRect(6, 0, 230, kTaskBarHeight), Qt::AlignVCenter | Qt::AlignLeft, ToQ(caption));
  }
  void closeEvent(QCloseEvent* e) override {
    for (HWND h : TopLevelWindows()) {
      Window* w = Find(h);
      if (w && w->kind == Kind::kWindow) {
        PostMessage(h, WM_CLOSE, 0, 0);
        break;
      }
    }
    e->ignore();
  }
};

QPointer<ScreenWidgetImpl> g_screen;

}  // namespace

QWidget* HandheldScreen() {
  if (!g_screen && QApplication::instance()) g_screen = new ScreenWidgetImpl;
  return g_screen;
}

void ShowHandheldScreen() {
  if (QWidget* screen = HandheldScreen()) screen->show();
}

void HideHandheldScreen() {
  if (g_screen) g_screen->hide();
}

void RepaintHandheldScreen() {
  if (g_screen) g_screen->update();
}

void RepaintTaskBar() {
  if (g_screen) g_screen->update(QRect(0, 0, 240, kTaskBarHeight));
}

void BringHandheldScreenToFront() {
  // Offscreen there is no window manager to ask.
  if (g_screen && g_screen->isVisible() && QGuiApplication::platformName() != "offscreen") {
    g_screen->raise();
    g_screen->activateWindow();
  }
}

}  // namespace corvane::win32::detail

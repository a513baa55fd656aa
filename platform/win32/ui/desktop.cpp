// The desktop mode: every top-level window is a top-level Qt window of its own. Its widget is
// the client area, placed inside the window rectangle by the frame its styles give it (a
// window manager draws the real frame around it), unless the program draws its caption or
// the caption has no buttons or the close box alone: then the Qt window is a frameless frame
// of the layer's that holds the caption band and the widget. (A window manager's title bar
// keeps its buttons whatever the hints ask: openbox lets no hint remove its close, minimise
// and maximise buttons; without a window manager there is no title bar.) The layer keeps the
// geometry, the stacking order and the activation itself, so that they are the same on every platform; it
// follows the platform only where a window manager acts for the user (activation from the title bar, another
// program coming to the front).
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "platform/win32/ui/caption.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32 {
namespace detail {
namespace {

// Frame sizes of the desktop, in pixels.
constexpr int kCaptionHeight = 19;       // SM_CYCAPTION
constexpr int kSmallCaptionHeight = 15;  // SM_CYSMCAPTION: tool windows
constexpr int kDialogFrame = 3;          // SM_CXDLGFRAME: fixed frames, and every captioned window
constexpr int kSizingFrame = 4;          // SM_CXFRAME: WS_THICKFRAME
constexpr int kBorder = 1;               // SM_CXBORDER: WS_BORDER alone
// The screen when there is no Qt screen to ask.
constexpr int kDefaultScreenWidth = 800;
constexpr int kDefaultScreenHeight = 600;

struct DesktopState {
  ScreenMode mode = ScreenMode::kHandheld;
  HWND active = nullptr;
  bool program_active = false;
  std::vector<HWND> z_order;  // desktop top-level windows, back to front
  HWND requested = nullptr;   // asked of the window manager, not yet confirmed
};

DesktopState& D() {
  static auto* d = new DesktopState;
  return *d;
}

HWND HandleOf(const QObject* o) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(o->property("corvane_hwnd").toULongLong()));
}

// Where a window manager acts for the user; offscreen nothing does.
bool PlatformHasWindowManager() {
  if (!QGuiApplication::instance()) return false;
  QString name = QGuiApplication::platformName();
  return name != "offscreen" && name != "minimal";
}

bool IsWithin(HWND h, HWND top) {
  for (Window* w = Find(h); w; w = Find(w->parent))
    if (w->handle == top) return true;
  return false;
}

WORD Minimized(const Window* w) { return (w->style & WS_MINIMIZE) ? 1 : 0; }

void RepaintCaptionOf(HWND h) {
  if (Window* w = Find(h); w && w->frame) w->frame->update();
}

void SendActivateApp(BOOL active) {
  std::vector<HWND> tops = TopLevelWindows();
  for (HWND t : tops)
    if (Window* x = Find(t); x && !x->destroying) Call(x, WM_ACTIVATEAPP, static_cast<WPARAM>(active), 0);
}

// No window of the program is active any more: another program is in front, or the last
// window went away.
void DeactivateProgram() {
  DesktopState& d = D();
  HWND old = d.active;
  d.active = nullptr;
  d.requested = nullptr;
  RepaintCaptionOf(old);
  ActivationChanged(nullptr);
  if (Window* o = Find(old)) Call(o, WM_NCACTIVATE, FALSE, 0);
  if (Window* o = Find(old)) Call(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, Minimized(o)), 0);
  if (d.active) return;  // its handler activated another window
  if (d.program_active) {
    d.program_active = false;
    SendActivateApp(FALSE);
  }
  DropFocus();
}

bool Captioned(const Window* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }

// The close box at the right end of a caption band, a square as high as the band.
QRect CloseBoxIn(const QRect& band) {
  const int side = band.height();
  return QRect(band.right() - side + 2, band.top() + 2, side - 4, side - 4);
}

void DrawCloseBox(QPainter& p, const QRect& band) {
  const QRect box = CloseBoxIn(band);
  p.fillRect(box, QColor(192, 192, 192));
  p.setPen(Qt::black);
  p.drawLine(box.topLeft() + QPoint(3, 3), box.bottomRight() - QPoint(3, 3));
  p.drawLine(box.topRight() + QPoint(-3, 3), box.bottomLeft() + QPoint(3, -3));
}

// The layer's own caption: the title on the caption colour of an active or an inactive
// window, left of the close box when the window has a system menu.
void PaintPlainCaption(HWND h, QPainter& p, const QRect& band) {
  Window* w = Find(h);
  if (!w) return;
  p.fillRect(band, D().active == h ? QColor(0, 0, 128) : QColor(128, 128, 128));
  p.setPen(Qt::white);
  const int close_width = (w->style & WS_SYSMENU) ? band.height() : 0;
  p.drawText(band.adjusted(3, 0, -close_width - 3, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             ToQ(w->text));
}

// The layer draws the caption that no window manager's title bar gives: one without buttons
// (no system menu), and one with the close box alone (a system menu, no minimise or maximise
// box, a fixed frame; openbox adds both boxes whatever the hints ask, and a display without
// a window manager shows no caption at all). A captioned window gets the layer's plain
// caption unless the program paints its own; a window whose style asks for more gives the
// plain one back.
void ChooseCaption(Window* w) {
  // A sizing frame stays with the window manager, which lets the user resize it.
  const bool close_box_alone =
      (w->style & WS_SYSMENU) && !(w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  const bool plain =
      Captioned(w) && (!(w->style & WS_SYSMENU) || close_box_alone) && w->kind != Kind::kMessageBox;
  if (w->plain_caption && !plain) {
    w->caption_painter = {};
    w->plain_caption = false;
  }
  if (!w->caption_painter && plain) {
    HWND h = w->handle;
    w->caption_painter = [h](QPainter& p, const QRect& band) { PaintPlainCaption(h, p, band); };
    w->plain_caption = true;
  }
}

void OnClose(QObject* object, QEvent* event) {
  // The close box, or the window manager's close: the window decides in WM_CLOSE.
  event->ignore();
  HWND h = HandleOf(object);
  Window* w = Find(h);
  if (!w || w->destroying || !IsWindowEnabled(h)) return;  // a disabled window takes no input
  PostMessage(h, WM_CLOSE, 0, 0);
}

// True when the press is taken: it closed the open pop-up.
bool OnPress(QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return false;
  QWidget* top = widget->window();
  HWND h = HandleOf(top);
  Window* w = Find(h);
  const bool ours = w && TopWidgetOf(w) == top && IsDesktopTopLevel(w);
  // A press outside the open menu or calendar closes it, and goes no further.
  if (ClickClosesPopUp(ours ? h : nullptr)) return true;
  if (!ours) return false;
  // A click on an inactive window activates it before the click itself is delivered.
  if (D().active != h && CanActivate(h)) ActivateTopLevel(h, WA_CLICKACTIVE);
  return false;
}

void OnPlatformActivate(QObject* object) {
  if (!PlatformHasWindowManager()) return;
  HWND h = HandleOf(object);
  Window* w = Find(h);
  if (!w || TopWidgetOf(w) != object || !IsDesktopTopLevel(w)) return;
  // The platform answering an earlier request: ignored, and so is the focus that comes with
  // it, until the window asked for last is active. Following it would ask again for the
  // earlier window, whose answer comes after the next request: the two would take turns.
  if (HWND asked = D().requested; asked && asked != h) return;
  D().requested = nullptr;
  if (D().active != h && CanActivate(h)) ActivateTopLevel(h, WA_ACTIVE);
}

class DesktopEvents : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!DesktopMode()) return false;
    switch (event->type()) {
      case QEvent::Close: {
        Window* w = Find(HandleOf(object));
        if (!w || TopWidgetOf(w) != object || !IsDesktopTopLevel(w)) return false;
        OnClose(object, event);
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // The press that closed a pop-up is taken, and so is its release.
        if (!OnPress(object)) return false;
        eat_release_ = true;
        return true;
      case QEvent::MouseButtonRelease:
        if (!eat_release_) return false;
        eat_release_ = false;
        return true;
      case QEvent::WindowActivate: OnPlatformActivate(object); return false;
      default: return false;
    }
  }

 private:
  bool eat_release_ = false;
};

// Installed once per application: the close box, clicks that activate, and the platform's
// own activation changes.
void InstallEvents() {
  static QPointer<QCoreApplication> installed_on;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || installed_on == app) return;
  installed_on = app;
  auto* events = new DesktopEvents;
  events->setParent(app);  // goes with the application
  app->installEventFilter(events);
  if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
    QObject::connect(gui, &QGuiApplication::applicationStateChanged, gui, [](Qt::ApplicationState state) {
      if (DesktopMode() && PlatformHasWindowManager() && state != Qt::ApplicationActive && D().active)
        DeactivateProgram();
    });
  }
}

QSize ScreenSize() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().size();
  return QSize(kDefaultScreenWidth, kDefaultScreenHeight);
}

void DrawFrame(QPainter& p, const Window* w, const QRect& outer) {
  Frame f = FrameOf(w);
  if (f.left == 0 && f.top == 0) return;
  p.fillRect(outer, QColor(192, 192, 192));
  p.setPen(QColor(64, 64, 64));
  p.drawRect(outer.adjusted(0, 0, -1, -1));
  if ((w->style & WS_CAPTION) != WS_CAPTION) return;
  int edge = f.left;
  QRect band(outer.left() + edge, outer.top() + edge, outer.width() - 2 * edge, f.top - edge - 1);
  bool active = D().active == w->handle;
  p.fillRect(band, active ? QColor(0, 0, 128) : QColor(128, 128, 128));
  p.setFont(CaptionFont(band.height()));
  p.setPen(Qt::white);
  int close_width = (w->style & WS_SYSMENU) ? band.height() : 0;
  p.drawText(band.adjusted(3, 0, -close_width - 3, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQ(w->text));
  if (close_width) DrawCloseBox(p, band);
}

// The band of the caption inside a window of that frame, in window coordinates.
QRect CaptionBand(const Frame& f, const QSize& outer) {
  return QRect(f.left, f.left, outer.width() - f.left - f.right, f.top - f.left - 1);
}

// The top-level Qt window of a window with a drawn caption: the fixed frame and the
// caption band around the window's widget. A left-button drag on the band moves the
// window.
class CaptionFrame : public QWidget {
 public:
  explicit CaptionFrame(HWND h) : h_(h) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    Window* w = Find(h_);
    if (!w) return;
    QPainter p(this);
    Frame f = FrameOf(w);
    QRect outer = rect();
    p.fillRect(outer, QColor(192, 192, 192));
    // The raised edge of a fixed frame: light outside top and left, dark bottom and right.
    p.setPen(QColor(223, 223, 223));
    p.drawLine(outer.topLeft(), outer.topRight());
    p.drawLine(outer.topLeft(), outer.bottomLeft());
    p.setPen(QColor(64, 64, 64));
    p.drawLine(outer.bottomLeft(), outer.bottomRight());
    p.drawLine(outer.topRight(), outer.bottomRight());
    QRect band = CaptionBand(f, outer.size());
    if (band.isEmpty() || !w->caption_painter) return;
    p.save();
    p.setClipRect(band);
    p.setFont(CaptionFont(band.height()));
    auto paint = w->caption_painter;  // the painter may change the window's own
    paint(p, band);
    if ((w = Find(h_)) && (w->style & WS_SYSMENU)) DrawCloseBox(p, band);
    p.restore();
  }
  void mousePressEvent(QMouseEvent* e) override {
    Window* w = Find(h_);
    dragging_ = false;
    closing_ = false;
    if (!w || e->button() != Qt::LeftButton || !IsWindowEnabled(h_)) return;
    const QRect band = CaptionBand(FrameOf(w), size());
    const QPoint at = e->position().toPoint();
    if (!band.contains(at)) return;
    if ((w->style & WS_SYSMENU) && CloseBoxIn(band).contains(at)) {
      closing_ = true;  // the close box acts when the button is let go over it
      return;
    }
    dragging_ = true;
    grab_ = e->globalPosition().toPoint();
    start_ = QPoint(w->rect.left, w->rect.top);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
    QPoint to = start_ + (e->globalPosition().toPoint() - grab_);
    SetWindowPos(h_, nullptr, to.x(), to.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = false;
    const bool closing = closing_;
    closing_ = false;
    Window* w = Find(h_);
    if (!closing || !w || w->destroying || !(w->style & WS_SYSMENU) || !IsWindowEnabled(h_)) return;
    // As the window manager's close: the window decides in WM_CLOSE.
    if (CloseBoxIn(CaptionBand(FrameOf(w), size())).contains(e->position().toPoint()))
      PostMessage(h_, WM_CLOSE, 0, 0);
  }

 private:
  HWND h_;
  bool dragging_ = false;
  bool closing_ = false;  // the left button went down on the close box
  QPoint grab_;           // the pointer on the screen where the drag began
  QPoint start_;          // the window's top left then
};

}  // namespace

QFont CaptionFont(int band_height) {
  QFont font = QApplication::font();
  font.setPixelSize(std::max(8, band_height - 6));
  font.setBold(true);
  return font;
}

QWidget* TopWidgetOf(const Window* w) {
  if (!w) return nullptr;
  return w->frame ? w->frame.data() : w->widget.data();
}

bool DesktopMode() { return D().mode == ScreenMode::kDesktop; }

Frame FrameFor(DWORD style, DWORD ex_style) {
  Frame f;
  if (!DesktopMode() || (style & WS_CHILD)) return f;
  int edge = 0;
  if (style & WS_THICKFRAME) {
    edge = kSizingFrame;
  } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    edge = kDialogFrame;  // WS_CAPTION includes WS_DLGFRAME
  } else if (style & WS_BORDER) {
    edge = kBorder;
  }
  f.left = f.top = f.right = f.bottom = edge;
  if ((style & WS_CAPTION) == WS_CAPTION)
    f.top += (ex_style & WS_EX_TOOLWINDOW) ? kSmallCaptionHeight : kCaptionHeight;
  return f;
}

Frame FrameOf(const Window* w) {
  if (!w || w->parent) return Frame{};
  DWORD ex = w->ex_style;
  if (w->kind == Kind::kDialog && (w->style & DS_MODALFRAME)) ex |= WS_EX_DLGMODALFRAME;
  return FrameFor(w->style, ex);
}

QSize ClientSizeOf(const Window* w) {
  Frame f = FrameOf(w);
  return QSize(std::max<int>(0, w->rect.right - w->rect.left - f.left - f.right),
               std::max<int>(0, w->rect.bottom - w->rect.top - f.top - f.bottom));
}

POINT ClientOriginOf(const Window* w) {
  POINT p;
  if (!w) return p;
  if (const Window* parent = Find(w->parent)) {
    p = ClientOriginOf(parent);
    p.x += w->rect.left;
    p.y += w->rect.top;
    return p;
  }
  Frame f = FrameOf(w);
  p.x = w->rect.left + f.left;
  p.y = w->rect.top + f.top;
  return p;
}

bool IsDesktopTopLevel(const Window* w) { return w && !w->parent && DesktopMode(); }

QWidget* DesktopParentWidget(const Window* w) {
  Window* o = Find(TopLevelOf(w->owner));
  return o && o != w ? o->widget.data() : nullptr;
}

void AdoptTopLevel(Window* w) {
  if (!IsDesktopTopLevel(w) || !w->widget) return;
  InstallEvents();
  w->widget->setWindowTitle(ToQ(w->text));
  ApplyTopLevelFlags(w);
  auto& z = D().z_order;
  if (std::find(z.begin(), z.end(), w->handle) == z.end()) z.push_back(w->handle);
}

void ApplyTopLevelFlags(Window* w) {
  if (!w->widget) return;
  // The frame of the layer's comes and goes with a drawn caption.
  const bool shown = TopWidgetOf(w)->isVisible();
  ChooseCaption(w);
  const bool drawn = w->caption_painter && Captioned(w);
  QPointer<QWidget> dropped;
  const bool frame_changed = drawn != static_cast<bool>(w->frame);
  if (drawn && !w->frame) {
    w->frame = new CaptionFrame(w->handle);
    w->frame->setProperty("corvane_hwnd", w->widget->property("corvane_hwnd"));
    w->frame->setWindowTitle(ToQ(w->text));
  } else if (!drawn && w->frame) {
    dropped = w->frame;
    w->frame = nullptr;
  }
  QWidget* widget = TopWidgetOf(w);
  Qt::WindowFlags flags;
  if (w->ex_style & WS_EX_NOACTIVATE) {
    // A window that shows beside the active one and never takes the focus (hints): the
    // window manager leaves it alone.
    flags = Qt::ToolTip;
  } else if (w->ex_style & WS_EX_TOOLWINDOW) {
    flags = Qt::Tool;
    // A menu or drop-down list is a pop-up of the display: no window manager places, frames
    // or decorates it.
    if (IsPopUpList(w)) flags |= Qt::BypassWindowManagerHint;
  } else if (w->kind == Kind::kDialog || w->kind == Kind::kMessageBox) {
    flags = Qt::Dialog;
  } else {
    flags = Qt::Window;
  }
  // A window that draws its own frame and caption, or has no frame, is frameless to Qt.
  if (!w->frame && (w->style & WS_CAPTION) == WS_CAPTION) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (w->style & WS_SYSMENU) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (w->style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
      if (w->style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    }
  } else if (!w->frame && FrameOf(w).left > 0) {
    flags |= Qt::CustomizeWindowHint;  // a frame without a title bar
  } else {
    flags |= Qt::FramelessWindowHint;
  }
  if (w->ex_style & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  QWidget* parent = DesktopParentWidget(w);
  if (!widget->isWindow() || widget->windowFlags() != flags || widget->parentWidget() != parent) {
    // Setting the flags hides the window; it comes back as it was.
    bool visible = widget->isVisible();
    bool minimized = widget->isMinimized();
    widget->setParent(parent, flags);
    if (visible) minimized ? widget->showMinimized() : widget->show();
  }
  if (w->frame && w->widget->parentWidget() != w->frame) {
    bool visible = w->widget->isVisible();
    w->widget->setParent(w->frame, Qt::Widget);
    w->widget->setVisible(visible);
  }
  if (frame_changed) {
    w->widget->setVisible(shown);
    if (w->frame) w->frame->setVisible(shown);
    delete dropped.data();
  }
  ApplyTopLevelGeometry(w);
}

void ApplyTopLevelGeometry(Window* w) {
  QWidget* widget = w->widget;
  if (!widget) return;
  POINT origin = ClientOriginOf(w);
  QSize size = ClientSizeOf(w);
  if (w->style & WS_THICKFRAME) {
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    widget->setFixedSize(size);  // the user cannot resize it
  }
  if (QWidget* frame = w->frame) {
    Frame f = FrameOf(w);
    QSize outer(size.width() + f.left + f.right, size.height() + f.top + f.bottom);
    frame->setFixedSize(outer);
    frame->setGeometry(QRect(QPoint(w->rect.left, w->rect.top), outer));
    widget->setGeometry(QRect(QPoint(f.left, f.top), size));
  } else {
    widget->setGeometry(QRect(QPoint(origin.x, origin.y), size));
  }
  ApplyShape(w);
}

HWND DesktopActiveWindow() { return D().active; }

std::vector<HWND> DesktopZOrder() { return D().z_order; }

void ActivateWindowOf(HWND h) {
  HWND top = TopLevelOf(h);
  if (top && top != D().active && CanActivate(top)) ActivateTopLevel(top, WA_ACTIVE);
}

bool IsStalePlatformFocus(HWND h) {
  HWND asked = D().requested;
  return DesktopMode() && asked && TopLevelOf(h) != asked;
}

void BringToFront(HWND h) {
  auto& z = D().z_order;
  auto it = std::find(z.begin(), z.end(), h);
  if (it == z.end()) return;
  z.erase(it);
  z.push_back(h);
}

void ActivateTopLevel(HWND h, WORD how) {
  Window* w = Find(h);
  if (!IsDesktopTopLevel(w) || w->destroying || w->leaving) return;
  DesktopState& d = D();
  BringToFront(h);
  if (NeverActivates(w)) {
    // A menu, a calendar or a hint comes to the front and leaves the activation where it is.
    if (w->widget && (w->style & WS_VISIBLE)) TopWidgetOf(w)->raise();
    return;
  }
  w->shown_inactive = false;
  if (d.active == h) return;
  HWND old = d.active;
  d.active = h;
  RepaintCaptionOf(old);
  RepaintCaptionOf(h);
  ActivationChanged(h);
  if (Window* o = Find(old)) Call(o, WM_NCACTIVATE, FALSE, 0);
  if (Window* o = Find(old); o && d.active == h)
    Call(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, Minimized(o)), reinterpret_cast<LPARAM>(h));
  if (d.active != h) return;  // the old window's handler activated another
  if (!d.program_active) {
    d.program_active = true;
    SendActivateApp(TRUE);
    if (d.active != h) return;
  }
  if ((w = Find(h)) == nullptr) return;
  Call(w, WM_NCACTIVATE, TRUE, 0);
  if ((w = Find(h)) == nullptr || d.active != h) return;
  Call(w, WM_ACTIVATE, MAKEWPARAM(how, Minimized(w)), reinterpret_cast<LPARAM>(old));
  if (PlatformHasWindowManager() && (w = Find(h)) && w->widget && d.active == h) {
    TopWidgetOf(w)->raise();
    TopWidgetOf(w)->activateWindow();
    d.requested = h;
  }
}

void PassActivation(HWND leaving) {
  if (D().active != leaving) return;
  if (HWND next = NextToActivate(leaving)) {
    ActivateTopLevel(next, WA_ACTIVE);
  } else {
    DeactivateProgram();
  }
}

void DefaultActivate(HWND h, WPARAM wParam) {
  Window* w = Find(h);
  if (!IsDesktopTopLevel(w)) return;
  HWND focus = GetFocus();
  if (LOWORD(wParam) == WA_INACTIVE) {
    // The control that had the focus gets it back when the window is active again.
    if (focus && IsWithin(focus, h)) w->saved_focus = focus;
    return;
  }
  if ((w->style & WS_MINIMIZE) || (focus && IsWithin(focus, h))) return;
  HWND saved = w->saved_focus;
  w->saved_focus = nullptr;
  if (saved && saved != h && IsWithin(saved, h) && IsWindowVisible(saved) && IsWindowEnabled(saved)) {
    SetFocus(saved);
  } else {
    SetFocus(h);
  }
}

BOOL ShowDesktopState(Window* w, int command) {
  HWND h = w->handle;
  BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  if (!was) {
    ShowWindow(h, SW_SHOWNA);
    if ((w = Find(h)) == nullptr) return was;
  }
  if (command == SW_MINIMIZE) {
    if (w->style & WS_MINIMIZE) return was;
    w->style |= WS_MINIMIZE;
    if (w->widget) TopWidgetOf(w)->showMinimized();
    Call(w, WM_SIZE, SIZE_MINIMIZED, 0);
    PassActivation(h);
    return was;
  }
  if (w->style & WS_MINIMIZE) {
    w->style &= ~WS_MINIMIZE;
    if (w->widget) TopWidgetOf(w)->showNormal();
    QSize client = ClientSizeOf(w);
    Call(w, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(static_cast<WORD>(client.width()), static_cast<WORD>(client.height())));
  }
  ActivateTopLevel(h, WA_ACTIVE);
  return was;
}

void ForgetDesktopWindow(HWND h) {
  DesktopState& d = D();
  d.z_order.erase(std::remove(d.z_order.begin(), d.z_order.end(), h), d.z_order.end());
  if (d.active == h) d.active = nullptr;
  if (d.requested == h) d.requested = nullptr;
}

void ResetDesktop() {
  DesktopState& d = D();
  d.mode = ScreenMode::kHandheld;
  d.active = nullptr;
  d.program_active = false;
  d.z_order.clear();
  d.requested = nullptr;
}

void ApplyShape(Window* w) {
  QWidget* widget = w->widget;
  if (!widget) return;
  if (!w->has_region) {
    if (!widget->mask().isEmpty()) widget->clearMask();
    return;
  }
  Frame f = FrameOf(w);
  QRegion shape = w->region.translated(-f.left, -f.top);
  // An empty shape hides the whole window; Qt takes an empty mask for none, so the mask is
  // a pixel outside the widget.
  if (shape.isEmpty()) shape = QRegion(-1, -1, 1, 1);
  widget->setMask(shape);
}

QImage WindowPicture(Window* w) {
  QImage picture = w->widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  if (!w->has_region) return picture;
  Frame f = FrameOf(w);
  QImage shaped(picture.size(), QImage::Format_ARGB32);
  shaped.fill(Qt::transparent);
  QPainter p(&shaped);
  p.setClipRegion(w->region.translated(-f.left, -f.top));
  p.drawImage(0, 0, picture);
  return shaped;
}

QImage DesktopPicture() {
  QImage screen(ScreenSize(), QImage::Format_RGB32);
  screen.fill(QColor(0, 128, 128));
  QPainter p(&screen);
  std::vector<HWND> order;
  for (bool topmost : {false, true})
    for (HWND h : D().z_order)
      if (Window* w = Find(h); w && ((w->ex_style & WS_EX_TOPMOST) != 0) == topmost) order.push_back(h);
  for (HWND h : order) {
    Window* w = Find(h);
    if (!w->widget || w->destroying || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
    QRect outer(w->rect.left, w->rect.top, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
    p.save();
    if (w->has_region) p.setClipRegion(w->region.translated(outer.topLeft()));
    if (w->frame) {
      p.drawPixmap(outer.topLeft(), w->frame->grab());  // frame, caption and client
    } else {
      DrawFrame(p, w, outer);
      POINT origin = ClientOriginOf(w);
      p.drawPixmap(origin.x, origin.y, w->widget->grab());
    }
    p.restore();
  }
  return screen;
}

}  // namespace detail

using namespace detail;

void SetScreenMode(ScreenMode mode) {
  if (!TopLevelWindows().empty()) return;
  D().mode = mode;
}

ScreenMode GetScreenMode() { return D().mode; }

void SetDrawnCaption(HWND hwnd, CaptionPainter paint) {
  Window* w = Find(hwnd);
  if (!w || !w->widget || !IsDesktopTopLevel(w) || w->destroying) return;
  // An empty paint leaves a caption without buttons to the layer's plain caption.
  w->caption_painter = Captioned(w) ? std::move(paint) : CaptionPainter{};
  w->plain_caption = false;
  ApplyTopLevelFlags(w);
  RedrawCaption(hwnd);
}

void RedrawCaption(HWND hwnd) {
  if (Window* w = Find(hwnd); w && w->frame) w->frame->update();
}

}  // namespace corvane::win32

using namespace corvane::win32;
using namespace corvane::win32::detail;

HWND GetActiveWindow() { return DesktopMode() ? D().active : GetForegroundWindow(); }

HWND SetActiveWindow(HWND hwnd) {
  if (!DesktopMode()) {
    HWND old = GetForegroundWindow();
    SetForegroundWindow(hwnd);
    return old;
  }
  HWND old = D().active;
  Window* w = Find(hwnd);
  if (!IsDesktopTopLevel(w) || !CanActivate(hwnd)) return nullptr;
  ActivateTopLevel(hwnd, WA_ACTIVE);
  return old;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD ex_style) {
  if (!rect) return FALSE;
  Frame f = FrameFor(style, ex_style);
  rect->left -= f.left;
  rect->top -= f.top;
  rect->right += f.right;
  rect->bottom += f.bottom;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT origin = ClientOriginOf(w);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT origin = ClientOriginOf(w);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

namespace corvane::win32::detail {
int DesktopMetric(int index) {
  switch (index) {
    case SM_CXSCREEN: return ScreenSize().width();
    case SM_CYSCREEN: return ScreenSize().height();
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CYSMCAPTION: return kSmallCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    default: return -1;
  }
}
}  // namespace corvane::win32::detail

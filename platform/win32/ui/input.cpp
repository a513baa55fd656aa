// Mouse and focus input of windows that ask for it, taken from their Qt widgets.
#include "platform/win32/ui/input.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

WPARAM KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) {
  WPARAM w = 0;
  if (buttons & Qt::LeftButton) w |= MK_LBUTTON;
  if (buttons & Qt::RightButton) w |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) w |= MK_MBUTTON;
  if (keys & Qt::ShiftModifier) w |= MK_SHIFT;
  if (keys & Qt::ControlModifier) w |= MK_CONTROL;
  return w;
}

UINT ButtonMessage(QEvent::Type type, Qt::MouseButton button) {
  int kind = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
  switch (button) {
    case Qt::LeftButton: return WM_LBUTTONDOWN + static_cast<UINT>(kind);
    case Qt::RightButton: return WM_RBUTTONDOWN + static_cast<UINT>(kind);
    case Qt::MiddleButton: return WM_MBUTTONDOWN + static_cast<UINT>(kind);
    default: return 0;
  }
}

// The widget of the tracked window that an event reached (the window's own widget, or a
// part of a standard control such as a combo box's field).
class InputFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return false;
    HWND h =
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(widget->property("corvane_input").toULongLong()));
    Window* w = Find(h);
    if (!w || w->destroying || !w->widget) return false;
    // A plain window's own widget reports its clicks itself; here it reports them all.
    bool own = w->kind == Kind::kWindow && widget == w->widget;
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        UINT message =
            event->type() == QEvent::MouseMove ? WM_MOUSEMOVE : ButtonMessage(event->type(), e->button());
        if (!message) return own;
        // The buttons held after the event, as the Win32 message gives them.
        QPoint p = e->position().toPoint();
        if (widget != w->widget) p = widget->mapTo(w->widget, p);
        PostMessage(h, message, KeyState(e->buttons(), e->modifiers()),
                    MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())));
        return own;
      }
      case QEvent::Leave:
        if (widget == w->widget) PostMessage(h, WM_MOUSELEAVE, 0, 0);
        return false;
      case QEvent::FocusIn:
        // The user moved the focus (SetFocus itself records its window before Qt's focus
        // moves, so it does not come round again); its window takes the activation with it.
        if (GetFocus() != h && !IsStalePlatformFocus(h)) {
          if (DesktopMode()) ActivateWindowOf(h);
          SetFocus(h);
        }
        return false;
      default: return false;
    }
  }
};

InputFilter* Filter() {
  static auto* f = new InputFilter;
  return f;
}

void Track(QWidget* widget, HWND h) {
  if (!widget) return;
  widget->setProperty("corvane_input", QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(h)));
  widget->setMouseTracking(true);
  widget->installEventFilter(Filter());
}

}  // namespace
}  // namespace corvane::win32::detail

namespace corvane::win32 {

void TrackWindowInput(HWND hwnd) {
  using namespace detail;
  Window* w = Find(hwnd);
  if (!w || !w->widget) return;
  QWidget* widget = w->widget;
  Track(widget, hwnd);
  // The parts of standard controls that take the mouse themselves.
  if (auto* combo = qobject_cast<QComboBox*>(widget)) Track(combo->lineEdit(), hwnd);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) Track(area->viewport(), hwnd);
}

}  // namespace corvane::win32

// The colour messages: before a control paints it asks its parent for its colours with the
// WM_CTLCOLOR* message of its kind (a drawing context in wParam, the control in lParam). The
// parent sets the text colour, the background colour and mode on the context and returns
// the brush that paints the control's background; a parent that returns no brush leaves the
// control's own colours. A drop-down combo asks for its field (WM_CTLCOLOREDIT) and for its
// list (WM_CTLCOLORLISTBOX): the list's items stand on the background colour unless the mode
// is transparent, the list itself on the brush.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

struct Reply {
  bool given = false;
  COLORREF text = RGB(0, 0, 0);
  COLORREF back = RGB(255, 255, 255);
  int mode = OPAQUE;
  COLORREF brush = RGB(255, 255, 255);
  bool null_brush = false;
  bool operator==(const Reply&) const = default;
};

Reply Ask(Window* w, UINT message) {
  Reply r;
  if (!w->parent || !Find(w->parent)) return r;
  HDC dc = CreateCompatibleDC(nullptr);
  // The question comes with Qt's paint timing: it is marked so, and message-sequence logs
  // leave it out unless they ask for it.
  Window* parent = Find(w->parent);
  auto brush = static_cast<HGDIOBJ>(
      reinterpret_cast<HBRUSH>(Call(parent, message, reinterpret_cast<WPARAM>(dc),
                                    reinterpret_cast<LPARAM>(w->handle), kDeliverySent | kDeliveryPainting)));
  GdiObject* g = FindGdi(brush);
  if (g && g->type == GdiObject::kBrush) {
    r.given = true;
    r.brush = g->color;
    r.null_brush = g->null_brush;
    r.text = SetTextColor(dc, 0);
    r.back = SetBkColor(dc, 0);
    r.mode = SetBkMode(dc, OPAQUE);
  }
  DeleteDC(dc);
  return r;
}

UINT MessageFor(Window* w) {
  switch (w->kind) {
    case Kind::kButton: {
      DWORD type = w->style & BS_TYPEMASK;
      // Check boxes, radio buttons and group boxes colour themselves as statics do.
      return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW ? WM_CTLCOLORBTN
                                                                                       : WM_CTLCOLORSTATIC;
    }
    case Kind::kEdit:
      return (w->style & ES_READONLY) || (w->style & WS_DISABLED) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    case Kind::kStatic: return WM_CTLCOLORSTATIC;
    case Kind::kComboBox: return WM_CTLCOLOREDIT;
    default: return 0;
  }
}

void Apply(QWidget* widget, Window* w, const Reply& r) {
  QPalette pal = widget->palette();
  QColor text = ToQColor(r.text);
  QColor brush = r.null_brush ? QColor(Qt::transparent) : ToQColor(r.brush);
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::WindowText, text);
    pal.setColor(group, QPalette::Text, text);
    pal.setColor(group, QPalette::ButtonText, text);
    pal.setColor(group, QPalette::Window, brush);
    pal.setColor(group, QPalette::Base, brush);
    pal.setColor(group, QPalette::Button, brush);
  }
  widget->setPalette(pal);
  if (w->kind == Kind::kStatic || w->kind == Kind::kButton) widget->setAutoFillBackground(!r.null_brush);
  if (qobject_cast<QPushButton*>(widget)) {
    // A push button's face is the brush, framed in black, as the handheld draws it.
    widget->setStyleSheet(
        QString("QPushButton { background-color: %1; color: %2; border: 1px solid #000000; }")
            .arg(r.null_brush ? QString("transparent") : brush.name(), text.name()));
  }
}

void ApplyList(QComboBox* combo, const Reply& r) {
  QAbstractItemView* view = combo->view();
  if (!view) return;
  QString item = r.mode == TRANSPARENT ? QString("transparent") : ToQColor(r.back).name();
  view->setStyleSheet(
      QString("QAbstractItemView { background: %1; color: %2; } QAbstractItemView::item { background: %3; }")
          .arg(r.null_brush ? QString("transparent") : ToQColor(r.brush).name(), ToQColor(r.text).name(),
               item));
}

class ColourFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint && event->type() != QEvent::Show) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return false;
    HWND h =
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(widget->property("corvane_hwnd").toULongLong()));
    Window* w = Find(h);
    if (!w || w->destroying) return false;
    UINT message = MessageFor(w);
    if (!message) return false;
    Reply reply = Ask(w, message);
    if ((w = Find(h)) == nullptr) return false;
    Reply list;
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (combo) {
      list = Ask(w, WM_CTLCOLORLISTBOX);
      if (!Find(h)) return false;
    }
    // Only a change of the reply touches the widget, so painting does not go round.
    auto key = widget->property("corvane_colours").toString();
    QString now = QString("%1/%2/%3/%4/%5/%6;%7/%8/%9/%10")
                      .arg(reply.given)
                      .arg(reply.text)
                      .arg(reply.back)
                      .arg(reply.mode)
                      .arg(reply.brush)
                      .arg(reply.null_brush)
                      .arg(list.given)
                      .arg(list.text)
                      .arg(list.back)
                      .arg(list.brush);
    if (key == now) return false;
    widget->setProperty("corvane_colours", now);
    auto apply = [h, widget, reply, list, combo]() {
      Window* win = Find(h);
      if (!win) return;
      if (reply.given) Apply(widget, win, reply);
      if (combo && list.given) ApplyList(combo, list);
    };
    if (event->type() == QEvent::Paint) {
      // Not while the widget paints: the new colours show from its next paint on.
      QTimer::singleShot(0, widget, [apply, widget]() {
        apply();
        widget->update();
      });
    } else {
      apply();
    }
    return false;
  }
};

ColourFilter* Filter() {
  static auto* f = new ColourFilter;
  return f;
}

}  // namespace

void InstallControlColors(Window* w) {
  if (!w || !w->widget) return;
  switch (w->kind) {
    case Kind::kButton:
    case Kind::kEdit:
    case Kind::kStatic:
    case Kind::kComboBox: w->widget->installEventFilter(Filter()); break;
    default: break;
  }
}

}  // namespace corvane::win32::detail

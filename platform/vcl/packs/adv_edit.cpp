#include "platform/vcl/packs/adv_edit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace corvane::vcl::packs {

namespace {

// Keys reach the layer's controls as Qt events, so the Return key is taken there.
class ReturnFilter : public QObject {
 public:
  ReturnFilter(TWinControl* control, QObject* parent) : QObject(parent), control_(control) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (event->type() == QEvent::KeyPress) FocusNextControl(control_);
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TWinControl* control_;
};

}  // namespace

void ReturnMovesFocus(TWinControl* control, QWidget* widget) {
  if (!widget) return;
  auto* filter = new ReturnFilter(control, widget);
  widget->installEventFilter(filter);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(filter);
}

bool FocusNextControl(TWinControl* from) {
  TWinControl* parent = from ? from->Parent() : nullptr;
  if (!parent) return false;
  int n = parent->ControlCount(), at = -1;
  for (int i = 0; i < n; ++i)
    if (parent->Controls(i) == from) at = i;
  for (int k = 1; k < n; ++k) {
    auto* next = dynamic_cast<TWinControl*>(parent->Controls((at + k) % n));
    if (next && next->CanFocus()) {
      next->SetFocus();
      return true;
    }
  }
  return false;
}

TDBAdvEdit::TDBAdvEdit(TComponent* owner) : TEdit(owner) {}

void TDBAdvEdit::SetNormalColor(TColor color) {
  normal_color_ = color;
  if (!Focused()) SetColor(color);
}

void TDBAdvEdit::InitializeWnd() {
  TEdit::InitializeWnd();
  ReturnMovesFocus(this, Widget());
}

void TDBAdvEdit::WndProc(TMessage& m) {
  if (m.Msg == WM_SETFOCUS) SetColor(focus_color_);
  if (m.Msg == WM_KILLFOCUS) SetColor(normal_color_);
  TEdit::WndProc(m);
}

}  // namespace corvane::vcl::packs

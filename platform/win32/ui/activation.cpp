// Which window is active, in front and has the keyboard, in one place for both screens:
// - what can take the activation: a visible, enabled top-level window that is not going
//   away, not a pop-up (a menu, a calendar, a dropped list), not a menu bar and not a window
//   that never activates (WS_EX_NOACTIVATE);
// - who takes it when the active window leaves (hidden, minimised, destroyed): its owner,
//   else the front-most window that can, other than one shown without activation;
// - what a modal loop holds: the owner's top-level window up its owner chain (the desktop:
//   the owner's alone), the menu bars of those and every window they own, modeless
//   dialogs included;
// - the open pop-up: it never takes the activation from the window it belongs to, it has
//   the keyboard while it is open, and it closes on a click outside it, on Escape (its own
//   procedure) and when its window loses the activation.
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

struct OpenPopUp {
  HWND window = nullptr;        // the pop-up's own window (a layer window or a control)
  HWND belongs_to = nullptr;    // the active top-level window when it opened
  std::function<void()> close;  // a Qt pop-up of a control: how it closes
};

struct ActivationState {
  OpenPopUp popup;
};

ActivationState& A() {
  static auto* s = new ActivationState;
  return *s;
}

bool Captioned(const Window* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }

// The handheld's top-level windows, front first: the screen's child widgets in their
// stacking order.
std::vector<HWND> HandheldFrontToBack() {
  std::vector<HWND> out;
  QWidget* screen = HandheldScreen();
  if (!screen) return out;
  const QObjectList& kids = screen->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* widget = qobject_cast<QWidget*>(*it);
    if (!widget) continue;
    QVariant v = widget->property("corvane_hwnd");
    if (!v.isValid()) continue;
    HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v.toULongLong()));
    Window* w = Find(h);
    if (w && !w->parent && w->widget == widget) out.push_back(h);
  }
  // Windows without a widget yet, newest first.
  const auto& tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (std::find(out.begin(), out.end(), *it) == out.end()) out.push_back(*it);
  return out;
}

}  // namespace

bool IsPopUpList(const Window* w) {
  return w && !w->parent && (w->style & WS_POPUP) && (w->ex_style & WS_EX_TOOLWINDOW) && !Captioned(w);
}

bool NeverActivates(const Window* w) {
  return w && (w->kind == Kind::kMenuBar || (w->ex_style & WS_EX_NOACTIVATE) || IsPopUpList(w));
}

bool CanActivate(HWND h, HWND leaving) {
  Window* x = Find(h);
  return x && h != leaving && !x->parent && !x->destroying && !x->leaving && (x->style & WS_VISIBLE) &&
         !(x->style & (WS_DISABLED | WS_MINIMIZE)) && !NeverActivates(x);
}

HWND NextToActivate(HWND leaving) {
  Window* l = Find(leaving);
  HWND owner = l ? TopLevelOf(l->owner) : nullptr;
  if (owner && CanActivate(owner, leaving)) return owner;
  std::vector<HWND> order;
  if (DesktopMode()) {
    order = DesktopZOrder();
    std::reverse(order.begin(), order.end());
    // Windows kept on top are in front of the others.
    std::stable_partition(order.begin(), order.end(),
                          [](HWND h) { return Find(h) && (Find(h)->ex_style & WS_EX_TOPMOST); });
  } else {
    order = HandheldFrontToBack();
  }
  // A window shown without activation (a status window) is not handed it either.
  for (HWND h : order)
    if (CanActivate(h, leaving) && !Find(h)->shown_inactive) return h;
  return nullptr;
}

std::vector<HWND> HeldByModalLoop(HWND top, HWND except) {
  std::vector<HWND> tops;
  for (HWND t = top; t && std::find(tops.begin(), tops.end(), t) == tops.end();) {
    tops.push_back(t);
    if (DesktopMode()) break;
    t = TopLevelOf(Find(t)->owner);
  }
  std::vector<HWND> held;
  auto hold = [&](HWND h) {
    if (h != except && std::find(held.begin(), held.end(), h) == held.end()) held.push_back(h);
  };
  if (!top && !DesktopMode())
    for (HWND h : TopLevelWindows()) hold(h);
  for (HWND t : tops) hold(t);
  // Every window those own, and what those own in turn: their menu bars and their
  // modeless dialogs. The box or dialog of the loop itself is not held, nor what it owns.
  for (std::size_t i = 0; i < held.size(); ++i)
    for (HWND h : TopLevelWindows())
      if (Window* w = Find(h); w && w->owner && TopLevelOf(w->owner) == held[i] && h != except) hold(h);
  return held;
}

// Pop-ups.

void PopUpOpened(HWND popup, std::function<void()> close) {
  ActivationState& s = A();
  if (s.popup.window && s.popup.window != popup) ClosePopUp();
  s.popup = OpenPopUp{popup, GetActiveWindow(), std::move(close)};
}

void PopUpClosed(HWND popup) {
  if (A().popup.window == popup) A().popup = OpenPopUp{};
}

HWND OpenPopUpWindow() { return A().popup.window; }

HWND KeyboardPopUp() {
  const OpenPopUp& p = A().popup;
  if (p.close) return nullptr;  // a Qt pop-up takes its keys itself
  Window* w = Find(p.window);
  return w && !w->destroying && (w->style & WS_VISIBLE) ? p.window : nullptr;
}

void ClosePopUp() {
  OpenPopUp p = A().popup;
  A().popup = OpenPopUp{};
  if (!p.window) return;
  if (p.close) {
    p.close();
    return;
  }
  Window* w = Find(p.window);
  if (!w || w->destroying) return;
  Call(w, WM_CANCELMODE, 0, 0);
  if ((w = Find(p.window)) && (w->style & WS_VISIBLE)) ShowWindow(p.window, SW_HIDE);
}

void ActivationChanged(HWND active) {
  const OpenPopUp& p = A().popup;
  if (p.window && p.belongs_to != active && p.window != active) ClosePopUp();
}

bool ClickClosesPopUp(HWND clicked_top) {
  const OpenPopUp& p = A().popup;
  if (!p.window || p.close) return false;
  if (clicked_top == TopLevelOf(p.window)) return false;
  ClosePopUp();
  return true;
}

void ForgetActivationOf(HWND h) {
  ActivationState& s = A();
  if (s.popup.window == h) s.popup = OpenPopUp{};
  if (s.popup.belongs_to == h) ClosePopUp();
}

void ResetActivation() { A() = ActivationState{}; }

// The keyboard under a modal loop: a click on a held window moves Qt's focus before any
// event filter sees the click (the gate drops the click itself); the focus goes back to
// where it was, so that the box or dialog in front keeps the keyboard.
bool KeepsFocusOutOfHeldWindow(QWidget* widget, QEvent* event, Window* top) {
  static QPointer<QWidget> last_allowed;
  static bool restoring = false;
  if (event->type() != QEvent::FocusIn) return false;
  auto* focus = static_cast<QFocusEvent*>(event);
  if (!top || !(top->style & WS_DISABLED)) {
    last_allowed = widget;
    return false;
  }
  if (focus->reason() != Qt::MouseFocusReason || restoring || !last_allowed || last_allowed == widget)
    return false;
  if (Window* was = TopLevelWindowOf(last_allowed); was && (was->style & WS_DISABLED)) return false;
  restoring = true;
  last_allowed->setFocus(Qt::OtherFocusReason);
  restoring = false;
  return true;
}

}  // namespace corvane::win32::detail

/*
 * Joins controls to windows of the win32 layer. Each TWinControl with a window is found by its
 * HWND in a global map, and VclWindowProc sends the window's messages into the control's WndProc
 * and Dispatch. Graphic controls have no window; their parent's WndProc hit-tests them, routes
 * mouse messages and hover to them, holds them while a button is down, and paints them in its own
 * WM_PAINT. Keys pass through the form's key preview, the control's handlers and the dialog-key
 * rules (Tab, arrows between radio buttons, Return, Escape, access keys). Event handlers may free
 * their control, so each step reads the shared alive_ flag before touching the control again.
 */
#include "platform/vcl/controls.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <unordered_map>

#include "platform/text/cp1252.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/hint.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/gdi_qt.h"
#include "platform/win32/ui/input.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/subclass.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl {
namespace {

// The class of windows a control draws itself; the other controls subclass a named system class.
constexpr wchar_t kWindowClass[] = L"TVclControl";

std::unordered_map<HWND, TWinControl*>& Windows() {
  // Allocated and never freed, so lookups stay valid whatever order static objects are destroyed
  // in.
  static auto* m = new std::unordered_map<HWND, TWinControl*>;
  return *m;
}

// The control whose window is being made: it takes the first message of its window.
TWinControl* g_creating = nullptr;

// Who has the mouse: the control under it (for enter and leave) and a graphic control
// that holds it from a press to the release.
struct MouseState {
  TControl* hover = nullptr;
  TControl* capture = nullptr;
};
MouseState g_mouse;

// Empty until SetControlExceptionHandler is called; HandleControlException rethrows while it is
// empty.
ExceptionHandler& Handler() {
  static ExceptionHandler h;
  return h;
}

void RegisterWindowClass() {
  WNDCLASS wc;
  wc.lpfnWndProc = VclWindowProc;
  wc.lpszClassName = kWindowClass;
  RegisterClass(&wc);  // fails harmlessly when it exists
}

// Alt is not among the mouse key flags, so a mouse event's shift state never contains ssAlt.
TShiftState ShiftOf(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s << ssShift;
  if (keys & MK_CONTROL) s << ssCtrl;
  if (keys & MK_LBUTTON) s << ssLeft;
  if (keys & MK_RBUTTON) s << ssRight;
  if (keys & MK_MBUTTON) s << ssMiddle;
  return s;
}

bool IsMouseMessage(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

// The library's own CM_ and CN_ messages; DefaultHandler never passes them to a system window
// procedure.
bool IsLibraryMessage(UINT m) { return m >= CM_BASE && m < CN_BASE + 0x400; }

bool IsKeyMessage(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_CHAR;
}

// The character of a dialog key taken at its key down, so that its WM_CHAR goes nowhere.
WPARAM g_eaten_char = 0;

// GetKeyState is negative while the key is down.
TShiftState KeyShift() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s << ssAlt;
  return s;
}

// Climbs to the root control; null when the root is not a form.
TForm* TopForm(TControl* c) {
  while (c && c->Parent()) c = c->Parent();
  return dynamic_cast<TForm*>(c);
}

// Offers a dialog key to the controls within parent until one takes it.
bool OfferDialogKey(TWinControl* parent, WORD key, UINT message = CM_DIALOGKEY) {
  // Depth-first over the windowed children in their stored order, stopping at the first non-zero
  // answer. Graphic controls are passed over.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* c = dynamic_cast<TWinControl*>(parent->Controls(i));
    if (!c) continue;
    if (c->Perform(message, key, 0) != 0 || OfferDialogKey(c, key, message)) return true;
  }
  return false;
}

// The old control gets its leave before the new one gets its enter. The second check skips the
// enter when the leave handler has already moved the hover elsewhere.
void SetHover(TControl* control) {
  if (g_mouse.hover == control) return;
  TControl* old = g_mouse.hover;
  g_mouse.hover = control;
  if (old) old->Perform(CM_MOUSELEAVE);
  if (control && g_mouse.hover == control) control->Perform(CM_MOUSEENTER);
}

}  // namespace

void SetControlExceptionHandler(ExceptionHandler handler) { Handler() = std::move(handler); }

// "&File" with key 'f' gives true. In "Save && Exit" the pair is skipped, so it gives false. Only
// the first single '&' counts, and only ASCII letters are compared without case.
bool IsAccel(char key, const std::string& caption) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return key != 0 && lower(caption[i + 1]) == lower(key);
    ++i;  // "&&"
  }
  return false;
}

void HandleControlException(TComponent* sender) {
  // Called inside a catch block: without a handler the exception goes on.
  if (!Handler()) throw;
  // With a handler the exception ends here, and the message returns whatever Result it held.
  Handler()(sender);
}

LRESULT VclWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = TWinControl::FindControl(hwnd);
  // CreateWindowEx sends messages before it returns and before the map knows the window, so the
  // first such message binds it to the control being created.
  if (!control && g_creating) {
    control = g_creating;
    g_creating = nullptr;
    control->Bind(hwnd, DefWindowProc);
  }
  if (!control) return DefWindowProc(hwnd, message, wParam, lParam);
  TMessage m{message, wParam, lParam, 0};
  // Exceptions from a control's handlers never pass back through the window system.
  try {
    control->WndProc(m);
  } catch (...) {
    HandleControlException(control);
  }
  return m.Result;
}

// TControl.

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // A font change not made by ParentFontChanged turns ParentFont off; either way the control is
  // told through CM_FONTCHANGED.
  font_.OnChange = [this] {
    if (!font_from_parent_) parent_font_ = false;
    Perform(CM_FONTCHANGED);
  };
}

TControl::~TControl() {
  *alive_ = false;
  hint::ControlGone(this);
  if (g_mouse.hover == this) g_mouse.hover = nullptr;
  if (g_mouse.capture == this) g_mouse.capture = nullptr;
  if (parent_) {
    TWinControl* p = parent_;
    parent_ = nullptr;
    p->RemoveControl(this);
    // During the parent's own destruction the freed area is not invalidated.
    if (!p->destroying_ && p->HandleAllocated()) {
      RECT r{left_, top_, left_ + width_, top_ + height_};
      InvalidateRect(p->handle_, &r, TRUE);
    }
  }
}

// The walk up from the new parent rejects cycles: making a control the parent of its own parent
// throws. A windowed control loses its window on leaving a parent. It gets a new one at once only
// when the new parent already has a window.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  for (TControl* p = parent; p; p = p->parent_)
    if (p == this) throw EInvalidOperation("A control cannot have itself or its child as its parent");
  auto* self = dynamic_cast<TWinControl*>(this);
  if (parent_) {
    if (self) self->DestroyHandle();
    Invalidate();
    TWinControl* old = parent_;
    parent_ = nullptr;
    old->RemoveControl(this);
  }
  parent_ = parent;
  if (!parent) return;
  parent->InsertControl(this);
  if (parent_color_) ParentColorChanged();
  if (parent_font_) ParentFontChanged();
  if (self && parent->HandleAllocated() && !self->HandleAllocated()) self->CreateWnd();
  Invalidate();
}

// Sizes below zero become 0. Both the old and the new area are invalidated, so the parent repaints
// where the control was and where it is.
void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
}

// Invalidate does nothing while the control is hidden. When hiding, it runs before the flag
// changes; when showing, after.
void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  if (!visible) Invalidate();
  visible_ = visible;
  if (visible) Invalidate();
}

bool TControl::Showing() const { return visible_ && (!parent_ || parent_->Showing()); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor color) {
  // Setting the current color still goes through while ParentColor is on, so that the explicit
  // color turns it off.
  if (color == color_ && !parent_color_) return;
  color_ = color;
  parent_color_ = false;
  Perform(CM_COLORCHANGED);
}

bool TControl::ShowHint() const {
  if (parent_show_hint_ && parent_) return parent_->ShowHint();
  return show_hint_;
}

void TControl::SetShowHint(bool value) {
  show_hint_ = value;
  parent_show_hint_ = false;
}

void TControl::SetParentColor(bool value) {
  if (value == parent_color_) return;
  parent_color_ = value;
  if (value) ParentColorChanged();
}

// Takes the parent's color and sends CM_COLORCHANGED only when it actually differs.
void TControl::ParentColorChanged() {
  if (!parent_color_ || !parent_) return;
  if (color_ != parent_->color_) {
    color_ = parent_->color_;
    Perform(CM_COLORCHANGED);
  }
}

void TControl::SetParentFont(bool value) {
  if (value == parent_font_) return;
  parent_font_ = value;
  if (value) ParentFontChanged();
}

// font_from_parent_ is set around Assign, so the font's OnChange keeps ParentFont on.
void TControl::ParentFontChanged() {
  if (!parent_font_ || !parent_) return;
  font_from_parent_ = true;
  font_.Assign(parent_->font_);
  font_from_parent_ = false;
}

void TControl::SetText(const std::string& text) { SetKeptText(text); }

void TControl::SetKeptText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Perform(CM_TEXTCHANGED);
}

// A graphic control invalidates its rectangle in the parent's window; without a parent window
// there is nothing to do.
void TControl::Invalidate() {
  if (!visible_ || !parent_ || !parent_->HandleAllocated()) return;
  RECT r{left_, top_, left_ + width_, top_ + height_};
  InvalidateRect(parent_->handle_, &r, TRUE);
}

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  // Update paints at once and hands the result to the display: the control is shown on the
  // screen now, also while the program goes on working without a loop.
  Invalidate();
  Update();
}

// The message goes through the virtual WndProc, synchronously, with Result starting at 0.
LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam) {
  TMessage m{message, wParam, lParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& message) { Dispatch(message); }

void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case CM_COLORCHANGED: CMColorChanged(m); return;
    case CM_FONTCHANGED: CMFontChanged(m); return;
    case CM_TEXTCHANGED: CMTextChanged(m); return;
    case CM_MOUSEENTER: CMMouseEnter(m); return;
    case CM_MOUSELEAVE: CMMouseLeave(m); return;
    default: DefaultHandler(m); return;
  }
}

void TControl::DefaultHandler(TMessage& message) { message.Result = 0; }

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMTextChanged(TMessage&) { Invalidate(); }
void TControl::CMMouseEnter(TMessage&) {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage&) {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// Click needs a left press on this control and a release inside its client area, and only with
// mouse_clicks_ set. After Click or DblClick, which may free the control, the alive copy decides
// whether the next event still runs.
void TControl::HandleMouse(TMessage& m, int x, int y) {
  std::shared_ptr<bool> alive = alive_;
  TShiftState shift = ShiftOf(m.WParam);
  switch (m.Msg) {
    case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    case WM_LBUTTONDOWN:
      left_pressed_ = true;
      MouseDown(mbLeft, shift, x, y);
      break;
    case WM_LBUTTONDBLCLK:
      left_pressed_ = true;
      DblClick();  // also for controls whose single clicks come from their window
      if (*alive) MouseDown(mbLeft, shift << ssDouble, x, y);
      break;
    case WM_LBUTTONUP: {
      bool pressed = left_pressed_;
      left_pressed_ = false;
      if (pressed && mouse_clicks_ && ClientRect().Contains(x, y)) Click();
      if (*alive) MouseUp(mbLeft, shift, x, y);
      break;
    }
    case WM_RBUTTONDOWN: MouseDown(mbRight, shift, x, y); break;
    case WM_RBUTTONDBLCLK: MouseDown(mbRight, shift << ssDouble, x, y); break;
    case WM_RBUTTONUP: MouseUp(mbRight, shift, x, y); break;
    case WM_MBUTTONDOWN: MouseDown(mbMiddle, shift, x, y); break;
    case WM_MBUTTONDBLCLK: MouseDown(mbMiddle, shift << ssDouble, x, y); break;
    case WM_MBUTTONUP: MouseUp(mbMiddle, shift, x, y); break;
    default: break;
  }
}

// TWinControl.

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // destroying_ keeps each child's destructor from invalidating this window. Each child removes
  // itself from controls_ as it is deleted, so the loop ends.
  destroying_ = true;
  // Child controls go with their parent, last first, whoever owns them.
  while (!controls_.empty()) delete controls_.back();
  DestroyHandle();
  if (brush_) DeleteObject(brush_);
}

TWinControl* TWinControl::FindControl(HWND hwnd) {
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? nullptr : it->second;
}

void TWinControl::Bind(HWND hwnd, WNDPROC default_proc) {
  handle_ = hwnd;
  default_proc_ = default_proc;
  Windows()[hwnd] = this;
}

HWND TWinControl::Handle() {
  // Making the parent's window also makes this one, since CreateWnd makes the children's.
  // CreateWnd below then runs only when that did not happen, as for a control without a parent.
  if (!handle_ && parent_) parent_->Handle();  // makes this window with the parent's
  if (!handle_) CreateWnd();
  return handle_;
}

void TWinControl::CreateParams(TCreateParams& p) {
  p.style = WS_CHILD | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0) | (enabled_ ? 0 : WS_DISABLED) |
            (tab_stop_ ? WS_TABSTOP : 0);
  p.x = left_;
  p.y = top_;
  p.width = width_;
  p.height = WindowHeight(height_);
  // Null when the parent has no window yet; CreateWnd then throws for a child style.
  p.parent = parent_ ? parent_->handle_ : nullptr;
}

// A control without a class name gets a window of the library's class with DefWindowProc as its
// default. Otherwise a system window is made and subclassed, and its old procedure is kept for
// DefaultHandler and DialogCode. The window starts hidden and is shown without activation only
// after its font, its initialization and its children's windows are in place.
void TWinControl::CreateWnd() {
  if (handle_) return;
  TCreateParams p;
  CreateParams(p);
  if ((p.style & WS_CHILD) && !p.parent)
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  own_window_ = p.class_name.empty();
  std::wstring title = text::ToWide(text_);
  if (own_window_) {
    RegisterWindowClass();
    g_creating = this;
    HWND h = CreateWindowEx(p.ex_style, kWindowClass, title.c_str(), p.style & ~WS_VISIBLE, p.x, p.y, p.width,
                            p.height, p.parent, nullptr, nullptr, nullptr);
    // Cleared when no message arrived to take it, so it cannot bind the next window.
    if (g_creating == this) g_creating = nullptr;
    if (h && !handle_) Bind(h, DefWindowProc);
  } else {
    HWND h = CreateWindowEx(p.ex_style, p.class_name.c_str(), title.c_str(), p.style & ~WS_VISIBLE, p.x, p.y,
                            p.width, p.height, p.parent, nullptr, nullptr, nullptr);
    if (h)
      Bind(h, reinterpret_cast<WNDPROC>(
                  SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(VclWindowProc))));
  }
  if (!handle_) throw EInvalidOperation("Cannot make the window of control '" + Name() + "'");
  win32::TrackWindowInput(handle_);
  ApplyFont();
  InitializeWnd();
  // Walks a copy of the children, so the list may change during the calls.
  for (TControl* c : std::vector<TControl*>(controls_))
    if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->handle_) w->CreateWnd();
  if (p.style & WS_VISIBLE) ShowWindow(handle_, SW_SHOWNA);
}

void TWinControl::DestroyHandle() {
  // Children lose their windows before the parent's window goes. A subclassed window gets its old
  // procedure back before DestroyWindow.
  if (!handle_) return;
  SaveWndState();
  for (TControl* c : std::vector<TControl*>(controls_))
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  HWND h = handle_;
  // The messages of the window's end go to its own procedure, not to the control.
  Windows().erase(h);
  handle_ = nullptr;
  if (!own_window_ && default_proc_)
    SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(default_proc_));
  if (IsWindow(h)) DestroyWindow(h);
}

void TWinControl::InsertControl(TControl* control) {
  // Tab order starts as the order in which windowed children were inserted.
  controls_.push_back(control);
  if (auto* w = dynamic_cast<TWinControl*>(control)) tab_list_.push_back(w);
}

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  tab_list_.erase(std::remove(tab_list_.begin(), tab_list_.end(), control), tab_list_.end());
}

int TWinControl::TabOrder() const {
  if (!parent_) return -1;
  const auto& list = parent_->tab_list_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The value is clamped to the list without this control. With 3 others, 10 puts it last (index 3)
// and -1 puts it first.
void TWinControl::SetTabOrder(int value) {
  if (!parent_) return;
  auto& list = parent_->tab_list_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  const auto at = static_cast<std::size_t>(std::clamp(value, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}
void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

// Asks the system class's own procedure which keys it wants for key. A control with its own window
// answers 0, so the standard dialog handling applies to it.
LRESULT TWinControl::DialogCode(WORD key) {
  if (own_window_ || !handle_ || !default_proc_) return 0;
  MSG msg;
  msg.hwnd = handle_;
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  return CallWindowProc(default_proc_, handle_, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&msg));
}

// Returns true when the message is used up and must go no further. The form's key preview runs
// first, then the control's own handler; either may clear the key to 0 to use it up, or may free
// the control.
bool TWinControl::HandleKey(TMessage& m) {
  std::shared_ptr<bool> alive = alive_;
  TForm* form = TopForm(this);
  TForm* preview = form && form != this && form->KeyPreview() ? form : nullptr;
  if (m.Msg == WM_CHAR) {
    // The character of a dialog key already acted on at its key down is dropped once.
    if (g_eaten_char && m.WParam == g_eaten_char) {
      g_eaten_char = 0;
      return true;
    }
    char key = static_cast<char>(m.WParam);
    if (preview) preview->KeyPress(key);
    if (!*alive) return true;
    if (key) KeyPress(key);
    if (!*alive || key == 0) return true;
    m.WParam = static_cast<std::uint8_t>(key);
    return false;
  }
  const bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
  // A new key down forgets a character left over from an earlier dialog key.
  if (down) g_eaten_char = 0;
  auto key = static_cast<WORD>(m.WParam);
  const TShiftState shift = KeyShift();
  auto fire = [&](TWinControl* c) {
    if (down) {
      c->KeyDown(key, shift);
    } else {
      c->KeyUp(key, shift);
    }
  };
  if (preview) fire(preview);
  if (!*alive) return true;
  if (key) fire(this);
  if (!*alive || key == 0) return true;
  m.WParam = key;
  // Only WM_KEYDOWN reaches the dialog keys, never the system-key downs.
  return m.Msg == WM_KEYDOWN && form && DialogKey(key, shift);
}

bool TWinControl::DialogKey(WORD key, TShiftState shift) {
  TForm* form = TopForm(this);
  const LRESULT code = DialogCode(key);
  // Tab moves the focus unless the control wants it. Its '\t' character is marked to be dropped.
  if (key == VK_TAB && !(code & DLGC_WANTTAB) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
    g_eaten_char = '\t';
    form->SelectNext(this, !shift.Contains(ssShift), true);
    return true;
  }
  if ((key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) && (code & DLGC_RADIOBUTTON) &&
      !(code & DLGC_WANTARROWS) && parent_) {
    // A radio button: the next (or previous) one of its parent takes the focus and the check.
    const auto& list = parent_->tab_list_;
    const auto n = static_cast<std::ptrdiff_t>(list.size());
    const std::ptrdiff_t at = std::find(list.begin(), list.end(), this) - list.begin();
    const bool forward = key == VK_RIGHT || key == VK_DOWN;
    for (std::ptrdiff_t k = 1; k < n; ++k) {
      // The index wraps both ways: for n = 4, at = 0 and back, k = 1 gives ((0 - 1) % 4 + 4) % 4 =
      // 3.
      TWinControl* c = list[static_cast<std::size_t>(((forward ? at + k : at - k) % n + n) % n)];
      if (!c->CanFocus() || !c->HandleAllocated() || !(c->DialogCode(key) & DLGC_RADIOBUTTON)) continue;
      c->SetFocus();
      SendMessage(c->Handle(), BM_CLICK, 0, 0);
      return true;
    }
    // The arrow is used up even when no other radio button can take the focus.
    return true;
  }
  if ((key != VK_RETURN && key != VK_ESCAPE) || (code & DLGC_WANTALLKEYS)) return false;
  const WPARAM typed = key == VK_RETURN ? '\r' : 0x1B;
  // A push button with the focus takes Return itself; otherwise the form's default (or,
  // for Escape, cancel) button.
  if (key == VK_RETURN && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    g_eaten_char = typed;
    Click();
    return true;
  }
  if (!OfferDialogKey(form, key)) return false;
  g_eaten_char = typed;
  return true;
}

// The last inserted control is topmost, so the search runs backwards. Windowed children have their
// own messages, and hidden or disabled graphic controls are not hit.
TControl* TWinControl::ControlAtPos(TPoint p) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (dynamic_cast<TWinControl*>(c)) continue;
    if (c->visible_ && c->enabled_ && c->BoundsRect().Contains(p.X, p.Y)) return c;
  }
  return nullptr;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

// Every control up the parent chain must be visible and enabled.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_ || !c->enabled_) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  ::SetFocus(Handle());
}

void TWinControl::SetTabStop(bool value) {
  tab_stop_ = value;
  if (handle_) {
    LONG style = GetWindowLong(handle_, GWL_STYLE);
    SetWindowLong(handle_, GWL_STYLE,
                  value ? (style | static_cast<LONG>(WS_TABSTOP)) : (style & ~static_cast<LONG>(WS_TABSTOP)));
  }
}

// Unlike TControl::SetBounds nothing is invalidated; the window is moved and repaints itself.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_) MoveWindow(handle_, left, top, width, WindowHeight(height), TRUE);
}

// With a window the live text is read, since the user may have edited it, and it is converted to
// Windows-1252.
std::string TWinControl::GetText() const {
  if (!handle_) return text_;
  int n = GetWindowTextLength(handle_);
  std::wstring buf(static_cast<std::size_t>(std::max(0, n)) + 1, L'\0');
  int got = GetWindowText(handle_, buf.data(), n + 1);
  buf.resize(static_cast<std::size_t>(std::max(0, got)));
  return text::FromWide(buf);
}

void TWinControl::SetText(const std::string& text) {
  // Compared with the live window text, so an edit the user made is not taken for the old value.
  if (text == GetText()) return;
  text_ = text;
  if (handle_) SetWindowText(handle_, text::ToWide(text).c_str());
  Perform(CM_TEXTCHANGED);
}

void TWinControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (handle_) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (handle_) EnableWindow(handle_, enabled ? TRUE : FALSE);
  Perform(CM_ENABLEDCHANGED);
}

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

QWidget* TWinControl::Widget() const { return handle_ ? win32::WidgetOf(handle_) : nullptr; }

void TWinControl::ApplyFont() {
  // Windows of the library's own class draw with their canvas, so only system windows get the
  // font.
  if (QWidget* w = Widget(); w && !own_window_) w->setFont(font_.ToQFont());
}

// Children with ParentFont follow before this control invalidates itself.
void TWinControl::CMFontChanged(TMessage& m) {
  ApplyFont();
  for (TControl* c : std::vector<TControl*>(controls_)) c->ParentFontChanged();
  TControl::CMFontChanged(m);
}

void TWinControl::CMColorChanged(TMessage& m) {
  for (TControl* c : std::vector<TControl*>(controls_)) c->ParentColorChanged();
  TControl::CMColorChanged(m);
}

HBRUSH TWinControl::ColorBrush() {
  // One brush is kept per color and made again only when the resolved color changes; the
  // destructor deletes it.
  TColor rgb = ColorToRGB(color_);
  if (!brush_ || brush_color_ != rgb) {
    if (brush_) DeleteObject(brush_);
    brush_ = CreateSolidBrush(static_cast<COLORREF>(rgb));
    brush_color_ = rgb;
  }
  return brush_;
}

// Answers the reflected CN_CTLCOLOR messages with the font color, the control color and the brush.
HBRUSH TWinControl::CtlColor(HDC dc) {
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(font_.Color())));
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(color_)));
  return ColorBrush();
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC) {
  const RECT& p = paint_rect_;
  // An empty paint_rect_ means the whole client area is being painted.
  const bool part = p.right > p.left && p.bottom > p.top;
  for (TControl* c : std::vector<TControl*>(controls_)) {
    auto* g = dynamic_cast<TGraphicControl*>(c);
    if (!g || !g->visible_ || g->width_ <= 0 || g->height_ <= 0) continue;
    // A control outside the area being painted keeps what it showed.
    if (part && (g->left_ >= p.right || g->left_ + g->width_ <= p.left || g->top_ >= p.bottom ||
                 g->top_ + g->height_ <= p.top))
      continue;
    // Each graphic control's canvas is reset before its Paint, so settings from an earlier paint
    // do not carry over.
    g->canvas_->Font()->Assign(g->font_);
    g->canvas_->Brush()->SetColor(g->color_);
    g->canvas_->Brush()->SetStyle(bsSolid);
    g->canvas_->Pen()->SetColor(clBlack);
    g->canvas_->Pen()->SetStyle(psSolid);
    g->Paint();
  }
}

void TWinControl::Paint(HDC dc) {
  // While paint_dc_ is set, a control canvas draws on the paint's device context instead of
  // fetching one; it is cleared on every way out.
  paint_dc_ = dc;
  try {
    PaintWindow(dc);
    PaintControls(dc);
  } catch (...) {
    paint_dc_ = nullptr;
    throw;
  }
  paint_dc_ = nullptr;
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND: CNCommand(m); return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORSTATIC:
      m.Result = reinterpret_cast<LRESULT>(CtlColor(reinterpret_cast<HDC>(m.WParam)));
      return;
    default: TControl::Dispatch(m);
  }
}

void TWinControl::DefaultHandler(TMessage& m) {
  // Without a window or a default procedure, or for library messages, the result is simply 0.
  if (!handle_ || !default_proc_ || IsLibraryMessage(m.Msg)) {
    m.Result = 0;
    return;
  }
  m.Result = CallWindowProc(default_proc_, handle_, m.Msg, m.WParam, m.LParam);
}

// Order: access keys with Alt, then keys, then mouse routing to this control or a graphic child,
// then window messages; OnEnter and OnExit run last, after the default processing.
void TWinControl::WndProc(TMessage& m) {
  std::shared_ptr<bool> alive = alive_;
  // Alt and a control's access key: the control of the form that has it acts.
  if (m.Msg == WM_SYSCHAR) {
    if (TForm* form = TopForm(this);
        form && OfferDialogKey(form, static_cast<WORD>(m.WParam), CM_DIALOGCHAR)) {
      m.Result = 0;
      return;
    }
  }
  if (IsKeyMessage(m.Msg) && HandleKey(m)) {
    m.Result = 0;
    return;
  }
  if (!*alive) return;
  if (IsMouseMessage(m.Msg)) {
    int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    TControl* target = this;
    // The capture counts only for a graphic child of this control; otherwise the control under the
    // point, or this one, is the target.
    if (g_mouse.capture && g_mouse.capture->parent_ == this) {
      target = g_mouse.capture;
    } else if (TControl* c = ControlAtPos(TPoint{x, y})) {
      target = c;
    }
    SetHover(target);
    if (!*alive) return;
    {
      // Hints show for disabled graphic controls too.
      TControl* hinted = g_mouse.capture && g_mouse.capture->parent_ == this ? g_mouse.capture : this;
      if (hinted == this) {
        for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
          TControl* c = *it;
          if (!dynamic_cast<TWinControl*>(c) && c->visible_ && c->BoundsRect().Contains(x, y)) {
            hinted = c;
            break;
          }
        }
      }
      POINT screen{x, y};
      ClientToScreen(handle_, &screen);
      hint::PointerAt(hinted, m.Msg, screen);
    }
    bool press = m.Msg == WM_LBUTTONDOWN || m.Msg == WM_RBUTTONDOWN || m.Msg == WM_MBUTTONDOWN ||
                 m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
    if (target != this) {
      // A graphic control: its events, and it holds the mouse until every button is up.
      std::shared_ptr<bool> target_alive = target->alive_;
      if (press) g_mouse.capture = target;
      target->HandleMouse(m, x - target->left_, y - target->top_);
      // The mouse is released once no button flag remains in the message, for example at a
      // button-up with the other buttons already up.
      if (*target_alive && !(m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && g_mouse.capture == target)
        g_mouse.capture = nullptr;
      m.Result = 0;
      return;
    }
    HandleMouse(m, x, y);
    if (!*alive) return;
    TControl::WndProc(m);
    return;
  }
  switch (m.Msg) {
    // Clears the hover when it is this control or one of its graphic children.
    case WM_MOUSELEAVE:
      hint::PointerLeft(this);
      if (g_mouse.hover == this ||
          (g_mouse.hover && g_mouse.hover->parent_ == this && !dynamic_cast<TWinControl*>(g_mouse.hover)))
        SetHover(nullptr);
      break;
    case WM_PAINT:
      if (own_window_ && handle_) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        HWND h = handle_;
        RECT client{};
        GetClientRect(h, &client);
        const RECT& r = ps.rcPaint;
        // A paint covering the whole client area is stored as an empty rectangle, so every graphic
        // child is painted. For a partial update, children outside it are skipped.
        const bool whole = r.left <= client.left && r.top <= client.top && r.right >= client.right &&
                           r.bottom >= client.bottom;
        paint_rect_ = whole ? RECT{} : r;
        try {
          Paint(dc);
        } catch (...) {
          paint_rect_ = RECT{};
          EndPaint(h, &ps);
          throw;
        }
        paint_rect_ = RECT{};
        EndPaint(h, &ps);
        m.Result = 0;
        return;
      }
      break;
    case WM_ERASEBKGND:
      if (own_window_ && handle_) {
        RECT r;
        GetClientRect(handle_, &r);
        // Fills the background with the control's color; a result of 1 tells the window system the
        // background is erased.
        FillRect(reinterpret_cast<HDC>(m.WParam), &r, ColorBrush());
        m.Result = 1;
        return;
      }
      break;
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      // A child's notification goes back to the child.
      if (TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam)); child && child != this) {
        // The reflected message is CN_BASE plus the original message number.
        m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
        return;
      }
      break;
    case WM_MOVE:
    case WM_SIZE:
      // A top-level window the user moved or sized keeps its place in the control.
      if (!parent_ && handle_) {
        RECT r;
        GetWindowRect(handle_, &r);
        left_ = r.left;
        top_ = r.top;
        width_ = r.right - r.left;
        height_ = r.bottom - r.top;
      }
      break;
    case WM_NCDESTROY: {
      // The window went without the control asking (the window system was reset).
      TControl::WndProc(m);
      if (handle_) {
        Windows().erase(handle_);
        handle_ = nullptr;
      }
      return;
    }
    default: break;
  }
  TControl::WndProc(m);
  if (!*alive) return;
  // OnEnter and OnExit run after the default processing of the focus change.
  if (m.Msg == WM_SETFOCUS && OnEnter) OnEnter(this);
  if (m.Msg == WM_KILLFOCUS && OnExit) OnExit(this);
}

// Canvases of controls.

bool TControlCanvas::Begin(Target* t) {
  auto* win = dynamic_cast<TWinControl*>(&control_);
  // A graphic control draws through its parent's window. Inside a paint the paint's device context
  // is used; otherwise one is fetched and End releases it.
  TWinControl* host = win ? win : control_.parent_;
  if (!host) return false;
  HDC dc = host->paint_dc_;
  if (!dc) {
    dc_window_ = host->Handle();
    dc = dc_ = GetDC(dc_window_);
  }
  QPainter* painter = win32::PainterOfDc(dc);
  auto* image = painter ? dynamic_cast<QImage*>(painter->device()) : nullptr;
  // Drawing needs a painter on an image behind the device context; without one the canvas is
  // released and Begin fails.
  if (!painter || !image) {
    End();
    return false;
  }
  t->painter = painter;
  t->image = image;
  // A graphic control's origin is its position in the parent, and drawing is clipped to its own
  // size.
  t->origin_x = win ? 0 : control_.left_;
  t->origin_y = win ? 0 : control_.top_;
  t->clip = win ? win->ClientRect() : Rect(0, 0, control_.width_, control_.height_);
  return true;
}

void TControlCanvas::End() {
  if (dc_) ReleaseDC(dc_window_, dc_);
  dc_ = nullptr;
  dc_window_ = nullptr;
}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), canvas_(std::make_unique<TControlCanvas>(*this)) {}
TGraphicControl::~TGraphicControl() = default;

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>(*this)) {}
TCustomControl::~TCustomControl() = default;

// Resets the canvas to the control's font and color and a solid black pen before Paint.
void TCustomControl::PaintWindow(HDC) {
  canvas_->Font()->Assign(*Font());
  canvas_->Brush()->SetColor(Color());
  canvas_->Brush()->SetStyle(bsSolid);
  canvas_->Pen()->SetColor(clBlack);
  canvas_->Pen()->SetStyle(psSolid);
  Paint();
}

}  // namespace corvane::vcl

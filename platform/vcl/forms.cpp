/*
 * Runs top-level forms. It keeps a registry of live forms and builds window styles from the border
 * style, border icons and form style. It tracks a client size asked for before the window exists,
 * shows and hides forms with OnShow and OnHide, runs a modal message loop, closes and releases
 * forms, raises activation events and moves focus with Tab. Visibility changes from Show, Close
 * and ShowModal all go through ChangeVisible. Several paths hold a shared copy of alive_ and check
 * it after running handlers, returning without touching members once it reads false.
 */
#include "platform/vcl/forms.h"

#include <algorithm>

#include "platform/vcl/application.h"
#include "platform/vcl/formtable.h"
#include "platform/vcl/hint.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl {
namespace {

std::vector<TForm*>& AllForms() {
  // The list is allocated on the heap and never deleted, so it stays usable for form destructors
  // that run late at program exit.
  static auto* forms = new std::vector<TForm*>;
  return *forms;
}

}  // namespace

// Returns a copy, so callers can iterate while forms are created or destroyed.
std::vector<TForm*> TForm::Forms() { return AllForms(); }

bool IsValidComponentName(const std::string& name) {
  // Only ASCII letters, digits and underscores pass, with no leading digit: "Form1" and "_x" pass,
  // "1Form" and "Form-1" fail.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

TForm::TForm(TComponent* owner) : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>(*this)) {
  // Forms start hidden and do not take their parent's font.
  visible_ = false;
  parent_font_ = false;
  AllForms().push_back(this);
}

TForm::~TForm() {
  auto& forms = AllForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  // Clears the application's main form so it does not point at a destroyed form.
  if (Application && Application->main_form_ == this) Application->main_form_ = nullptr;
}

void TForm::AfterConstruction() {
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    // Exceptions from OnCreate go to HandleControlException.
    HandleControlException(this);
  }
}

void TForm::BeforeDestruction() {
  // The flag makes OnDestroy run at most once, even when BeforeDestruction is reached again.
  if (destroyed_event_) return;
  destroyed_event_ = true;
  try {
    if (OnDestroy) OnDestroy(this);
  } catch (...) {
    // Shown by the application; without one there is nowhere left to take it.
    try {
      HandleControlException(this);
    } catch (...) {}
  }
}

void TForm::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  // The base class's styles are replaced, not extended: a form is always a popup window without a
  // parent.
  p.style = WS_POPUP | WS_CLIPCHILDREN | (enabled_ ? 0 : WS_DISABLED);
  switch (border_style_) {
    case bsNone: break;
    case bsSingle: p.style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: p.style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      p.style |= WS_CAPTION | DS_MODALFRAME;
      p.ex_style |= WS_EX_DLGMODALFRAME;
      break;
    case bsToolWindow:
      p.style |= WS_CAPTION;
      p.ex_style |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      p.style |= WS_CAPTION | WS_THICKFRAME;
      p.ex_style |= WS_EX_TOOLWINDOW;
      break;
  }
  // Caption buttons are added only with a system menu, and a form with bsNone gets none at all.
  if (border_style_ != bsNone && border_icons_.Contains(biSystemMenu)) {
    p.style |= WS_SYSMENU;
    // A dialog frame has no minimise or maximise box.
    if (border_style_ == bsSingle || border_style_ == bsSizeable) {
      if (border_icons_.Contains(biMinimize)) p.style |= WS_MINIMIZEBOX;
      if (border_icons_.Contains(biMaximize)) p.style |= WS_MAXIMIZEBOX;
    }
  }
  if (form_style_ == fsStayOnTop) p.ex_style |= WS_EX_TOPMOST;
  p.parent = nullptr;
  // client_width_ is -1 once the window exists (see CreateWnd), so only a size set before creation
  // is turned into window bounds.
  if (client_width_ >= 0) {
    // The window is the client area asked for and the frame of these styles.
    RECT r{0, 0, client_width_, client_height_};
    AdjustWindowRectEx(&r, p.style, FALSE, p.ex_style);
    p.width = r.right - r.left;
    p.height = r.bottom - r.top;
  }
}

void TForm::CreateWnd() {
  TWinControl::CreateWnd();
  // From here on the window itself holds the client size, so the pending one is dropped and
  // ClientRect asks the window.
  client_width_ = client_height_ = -1;
}

TRect TForm::ClientRect() const {
  if (handle_) {
    RECT r;
    GetClientRect(handle_, &r);
    return Rect(r.left, r.top, r.right, r.bottom);
  }
  // Before the window exists, a pending client size wins over the size worked out from the bounds.
  if (client_width_ >= 0) return Rect(0, 0, client_width_, client_height_);
  return TControl::ClientRect();
}

void TForm::SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
void TForm::SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }

void TForm::SetClientSize(int width, int height) {
  // Negative sizes clamp to 0.
  width = std::max(0, width);
  height = std::max(0, height);
  if (!handle_) {
    // The frame is the one of the styles the window will have when it is made.
    client_width_ = width;
    client_height_ = height;
    TCreateParams p;
    CreateParams(p);
    // CreateParams is called here only to get the outer size for the pending client size; no
    // window is made.
    SetBounds(left_, top_, p.width, p.height);
    return;
  }
  RECT outer, inner;
  GetWindowRect(handle_, &outer);
  GetClientRect(handle_, &inner);
  // The frame is measured on the live window. For example, a window 316 wide with a 300-wide
  // client has a frame of 16, so asking for a client width of 400 sets bounds 416 wide.
  int frame_w = (outer.right - outer.left) - (inner.right - inner.left);
  int frame_h = (outer.bottom - outer.top) - (inner.bottom - inner.top);
  SetBounds(left_, top_, width + frame_w, height + frame_h);
}

void TForm::SetFormStyle(TFormStyle style) {
  form_style_ = style;
  // Only fsStayOnTop is applied to an existing window; the form style otherwise takes effect
  // through CreateParams when the window is made.
  if (handle_ && style == fsStayOnTop)
    SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::Place() {
  if (position_ == poDesigned) return;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Any position other than poDesigned centres the form on the primary screen at its current size.
  SetBounds((sw - width_) / 2, (sh - height_) / 2, width_, height_);
}

void TForm::SetVisible(bool visible) { ChangeVisible(visible, SW_SHOW); }

void TForm::ShowInactive() { ChangeVisible(true, SW_SHOWNOACTIVATE); }

void TForm::ChangeVisible(bool visible, int show_command) {
  if (visible == visible_) return;
  // A visibility change from inside OnShow or OnHide is refused.
  if (showing_change_) throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
  // The copy keeps the flag readable even if a handler destroys the form.
  std::shared_ptr<bool> alive = alive_;
  if (visible) {
    // The window exists before OnShow runs, so the handler can use the handle.
    HandleNeeded();
    showing_change_ = true;
    try {
      if (OnShow) OnShow(this);
    } catch (...) {
      // After a throwing handler, only a living form is touched.
      if (*alive) showing_change_ = false;
      throw;
    }
    // If OnShow destroyed the form, the showing ends here with nothing shown.
    if (!*alive) return;
    showing_change_ = false;
    visible_ = true;
    // Placing comes after OnShow, so a size set there is the one that gets centred.
    Place();
    ShowWindow(handle_, show_command);
  } else {
    // visible_ is cleared first, so a nested hide from SetModalResult or OnHide returns at the
    // top.
    visible_ = false;
    hint::FormHidden(this);
    // A modal form that is hidden without a result ends as cancelled, so no loop is left
    // waiting for a window nobody can see.
    if (modal_ && modal_result_ == mrNone) SetModalResult(mrCancel);
    if (handle_) ShowWindow(handle_, SW_HIDE);
    showing_change_ = true;
    try {
      if (OnHide) OnHide(this);
    } catch (...) {
      if (*alive) showing_change_ = false;
      throw;
    }
    if (*alive) showing_change_ = false;
  }
}

void TForm::Show() {
  SetVisible(true);
  // The window is brought to the foreground only when the showing took place.
  if (handle_ && visible_) SetForegroundWindow(handle_);
}

int TForm::ShowModal() {
  if (visible_ || modal_ || !enabled_) throw EInvalidOperation("Cannot make a visible window modal");
  std::shared_ptr<bool> alive = alive_;
  modal_result_ = mrNone;
  modal_ = true;
  // The window active before the modal showing is remembered, so activation can go back to it
  // afterwards.
  HWND previous = GetActiveWindow();
  {
    // others lives until the form has been hidden, and the previous window is reactivated only
    // after that scope has closed.
    TApplication::DisabledForms others(this);
    try {
      Show();
    } catch (...) {
      modal_ = false;
      throw;
    }
    for (;;) {
      // A terminating application ends the modal showing as cancelled.
      if (Application && Application->Terminated()) modal_result_ = mrCancel;
      if (modal_result_ != mrNone) {
        TCloseAction action = caHide;
        try {
          // OnClose is skipped while the application terminates, so the default caHide lets the
          // form close.
          if (OnClose && !(Application && Application->Terminated())) OnClose(this, action);
        } catch (...) {
          HandleControlException(this);
        }
        if (!*alive) return mrCancel;
        // caNone keeps the form open: the result is cleared and the loop waits for messages again.
        if (action != caNone) break;
        modal_result_ = mrNone;
      }
      MSG msg;
      // GetMessage returns 0 when it takes WM_QUIT from the queue.
      if (!GetMessage(&msg, nullptr, 0, 0)) {
        // The program ends: so does the modal showing (and the loops around it).
        if (Application) {
          // The quit is recorded on the application, or posted again so an outer loop also sees
          // it.
          Application->terminated_ = true;
        } else {
          PostQuitMessage(static_cast<int>(msg.wParam));
        }
        modal_result_ = mrCancel;
        // Back at the top of the loop, the form now closes with mrCancel.
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      // A dispatched message may have destroyed the form; the loop then returns without touching
      // it.
      if (!*alive) return mrCancel;
    }
    modal_ = false;
    // modal_ is cleared before hiding, so the hide path leaves modal_result_ as it is.
    SetVisible(false);
  }
  if (previous && previous != handle_ && IsWindow(previous) && IsWindowVisible(previous))
    SetActiveWindow(previous);
  return modal_result_;
}

void TForm::SetModalResult(TModalResult result) {
  modal_result_ = result;
  // The empty thread message makes GetMessage return, so the loop sees the new result.
  if (modal_ && result != mrNone) PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the modal loop
}

void TForm::Close() {
  // A modal form closes by ending its loop, and OnClose then runs inside ShowModal.
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    // Closing the main form ends the application instead of hiding the form, unless OnClose chose
    // caNone.
    Application->Terminate();
    return;
  }
  switch (action) {
    case caMinimize: ShowWindow(Handle(), SW_MINIMIZE); break;
    case caFree:
      Hide();
      // Freeing waits for CM_RELEASE to come through the message queue, so the form is not
      // destroyed while its own handler is still running.
      Release();
      break;
    default: Hide(); break;
  }
}

void TForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

// Asks the window system, while active_ tracks the last WM_ACTIVATE seen.
bool TForm::Active() const { return handle_ && GetActiveWindow() == handle_; }

void TForm::Activated(bool active) {
  // Repeated activation messages with the same state raise no event.
  if (active == active_) return;
  active_ = active;
  if (active && OnActivate) OnActivate(this);
  if (!active && OnDeactivate) OnDeactivate(this);
}

void TForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TForm::PaintWindow(HDC) {
  // The canvas is reset to the form's font and colour each time before OnPaint draws.
  canvas_->Font()->Assign(font_);
  canvas_->Brush()->SetColor(color_);
  canvas_->Brush()->SetStyle(bsSolid);
  canvas_->Pen()->SetColor(clBlack);
  canvas_->Pen()->SetStyle(psSolid);
  Paint();
}

void TForm::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_CLOSE:
      // The close box, or the system: the form decides (a window is not simply destroyed).
      Close();
      m.Result = 0;
      return;
    // Posted by Release, so the form is freed from the message loop after the code that asked for
    // it has returned.
    case CM_RELEASE: Free(this); return;
    case WM_ACTIVATE: {
      std::shared_ptr<bool> alive = alive_;
      Activated(LOWORD(m.WParam) != WA_INACTIVE);
      // If OnActivate or OnDeactivate destroyed the form, the default handling is skipped.
      if (!*alive) return;
      break;
    }
    default: break;
  }
  TWinControl::WndProc(m);
}

namespace {

// The windowed controls within parent in tab order, each followed by its own.
void TabOrderList(TWinControl* parent, std::vector<TWinControl*>* out) {
  // Tab orders are searched from 0 upward and the first gap ends the list, so with orders 0, 1 and
  // 3 the control at 3 is left out.
  for (int i = 0;; ++i) {
    TWinControl* found = nullptr;
    for (int k = 0; k < parent->ControlCount() && !found; ++k) {
      auto* c = dynamic_cast<TWinControl*>(parent->Controls(k));
      if (c && c->TabOrder() == i) found = c;
    }
    if (!found) return;
    out->push_back(found);
    // The recursion puts each control's own controls right after it.
    TabOrderList(found, out);
  }
}

}  // namespace

void TForm::SelectNext(TWinControl* current, bool forward, bool check_tab_stop) {
  std::vector<TWinControl*> list;
  TabOrderList(this, &list);
  const auto n = static_cast<std::ptrdiff_t>(list.size());
  if (n == 0) return;
  std::ptrdiff_t at = std::find(list.begin(), list.end(), current) - list.begin();
  // A current control that is not in the list starts the search from an end, so going forward
  // picks the first control and going back the last.
  if (at == n) at = forward ? n - 1 : 0;
  for (std::ptrdiff_t k = 1; k <= n; ++k) {
    // The double modulo wraps negative positions: with n 4 and at 0 going back, (-1 % 4 + 4) % 4
    // is 3.
    TWinControl* c = list[static_cast<std::size_t>(((forward ? at + k : at - k) % n + n) % n)];
    // Each control is tried once, and current itself is skipped.
    if (c == current || !c->CanFocus() || (check_tab_stop && !c->TabStop()) || !c->HandleAllocated())
      continue;
    c->SetFocus();
    // A one-line field entered by Tab shows its whole text selected.
    HWND h = c->Handle();
    const LRESULT code = SendMessage(h, WM_GETDLGCODE, 0, 0);
    if ((code & DLGC_HASSETSEL) && !(GetWindowLong(h, GWL_STYLE) & ES_MULTILINE))
      SendMessage(h, EM_SETSEL, 0, -1);
    return;
  }
}

}  // namespace corvane::vcl

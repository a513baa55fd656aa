/*
 * Drives hints from pointer reports through one shared state. PointerAt records the control under
 * the pointer and starts a pause timer; its tick shows the lazily made THintWindow below the
 * pointer and may start a hide timer. Both are window-less Win32 timers, which repeat until
 * killed, so each tick stops its own. Forget clears everything when the pointer changes control or
 * the control, its form or the window goes. The cancelled flag keeps the hint away after a press,
 * Cancel or a hide timeout until Forget runs.
 */
#include "platform/vcl/hint.h"

#include <algorithm>

#include "platform/vcl/application.h"
#include "platform/vcl/graphics.h"
#include "platform/win32/ui/input.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl {
namespace {

constexpr int kBelowPointer = 20;  // the hint's top under the pointer's tip (the arrow's height)
constexpr int kMarginX = 4, kMarginY = 2;

struct HintState {
  TControl* control = nullptr;  // under the pointer, with a hint that may show
  TControl* shown = nullptr;    // whose hint the window shows
  bool cancelled = false;       // no hint again until the pointer leaves the control
  POINT cursor{};
  UINT_PTR pause_timer = 0;
  UINT_PTR hide_timer = 0;
  THintWindow* window = nullptr;
};

// Created on first use and never deleted, so hint calls made while static objects are destroyed
// still find it.
HintState& S() {
  static auto* s = new HintState;
  return *s;
}

// Zero means no timer; clearing the id makes a second stop do nothing.
void StopTimer(UINT_PTR& id) {
  if (id) KillTimer(nullptr, id);
  id = 0;
}

bool Shows(TControl* c) {
  return c && Application && Application->ShowHint() && c->ShowHint() && !c->Hint().empty() && c->Showing();
}

void HideWindow() {
  HintState& s = S();
  StopTimer(s.hide_timer);
  s.shown = nullptr;
  if (s.window) s.window->ReleaseHint();
}

void Forget() {
  HintState& s = S();
  StopTimer(s.pause_timer);
  HideWindow();
  s.control = nullptr;
  s.cancelled = false;
}

// After its time runs out the hint stays away, as after a press, until the pointer leaves the
// control.
void HideTick(HWND, UINT, UINT_PTR, DWORD) {
  HideWindow();
  S().cancelled = true;
}

// Runs once. The control is checked again because its hint, visibility or the application's
// setting may have changed during the pause.
void PauseTick(HWND, UINT, UINT_PTR, DWORD) {
  HintState& s = S();
  StopTimer(s.pause_timer);
  if (!Shows(s.control) || s.cancelled) return;
  if (!s.window) s.window = new THintWindow(Application);
  s.window->ActivateHint(s.cursor.x, s.cursor.y + kBelowPointer, s.control->Hint());
  s.shown = s.control;
  if (Application->HintHidePause() > 0)
    s.hide_timer = SetTimer(nullptr, 0, Application->HintHidePause(), HideTick);
}

void StartPause() {
  HintState& s = S();
  StopTimer(s.pause_timer);
  s.pause_timer = SetTimer(nullptr, 0, Application->HintPause(), PauseTick);
}

bool Within(TControl* c, TControl* outer) {
  for (; c; c = c->Parent())
    if (c == outer) return true;
  return false;
}

}  // namespace

// The window.

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  SetVisible(false);
  SetColor(clInfoBk);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  Font()->SetColor(clInfoText);
}

// s.window is cleared before Forget so that HideWindow does not call ReleaseHint on the window
// being destroyed.
THintWindow::~THintWindow() {
  HintState& s = S();
  if (s.window == this) {
    s.window = nullptr;
    Forget();
  }
}

void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.style = WS_POPUP;
  p.ex_style = WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  p.parent = nullptr;
}

void THintWindow::ActivateHint(int x, int y, const std::string& text) {
  SetCaption(text);
  TBitmap scratch;  // measures the text before the window exists
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->Assign(*Font());
  // The extra 2 is the one-pixel frame on each side: a text 60 pixels wide gives 60 + 8 + 2 = 70.
  const int w = scratch.Canvas()->TextWidth(text) + 2 * kMarginX + 2;
  const int h = scratch.Canvas()->TextHeight(text) + 2 * kMarginY + 2;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // On a 1024-wide screen, a 70-wide hint asked for at x 1000 moves to 954.
  x = std::max(0, std::min(x, sw - w));
  // y arrived 20 below the pointer, so the hint's bottom ends 20 above it: pointer at 760 on a
  // 768-high screen with h 19 gives y 721, bottom 740.
  if (y + h > sh) y = std::max(0, y - h - 2 * kBelowPointer);  // above the pointer near the bottom
  SetBounds(x, y, w, h);
  HandleNeeded();
  SetVisible(true);
  Invalidate();
}

void THintWindow::Paint() {
  TCanvas* c = Canvas();
  const TRect r = Rect(0, 0, Width(), Height());
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  c->Brush()->SetColor(clBlack);
  c->FrameRect(r);
  // A clear brush keeps TextOut from painting over the fill; solid is restored because the canvas
  // keeps its brush for later paints.
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(*Font());
  c->TextOut(1 + kMarginX, 1 + kMarginY, Caption());
  c->Brush()->SetStyle(bsSolid);
}

// The pointer.

namespace hint {

void PointerAt(TControl* control, UINT message, POINT screen) {
  HintState& s = S();
  s.cursor = screen;
  const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                     message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
                     message == WM_MBUTTONDBLCLK;
  // A new control resets all state; a press that lands on it cancels its hint at once.
  if (control != s.control) {
    Forget();
    s.control = control;
    if (Shows(control) && !press) StartPause();
    if (press) s.cancelled = true;
    return;
  }
  if (press) {
    StopTimer(s.pause_timer);
    HideWindow();
    s.cancelled = true;
    return;
  }
  // Until the hint shows, each move starts the rest again.
  if (!s.shown && !s.cancelled && Shows(control)) StartPause();
}

void PointerLeft(TWinControl* control) {
  HintState& s = S();
  if (!s.control) return;
  // A non-windowed child lies inside its parent's window, so leaving that window also leaves the
  // child.
  if (s.control == control || (s.control->Parent() == control && !dynamic_cast<TWinControl*>(s.control)))
    Forget();
}

void FormHidden(TControl* form) {
  if (S().control && Within(S().control, form)) Forget();
}

void ControlGone(TControl* control) {
  HintState& s = S();
  if (s.control == control || s.shown == control) Forget();
}

void Cancel() {
  HintState& s = S();
  StopTimer(s.pause_timer);
  HideWindow();
  // cancelled only matters while a control is known; Forget clears it when the pointer moves on.
  if (s.control) s.cancelled = true;
}

THintWindow* Window() { return S().window; }
TControl* ShownFor() { return S().shown; }

}  // namespace hint
}  // namespace corvane::vcl

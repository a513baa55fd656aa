/*
 * Draws a bevelled button whose face is first painted into an owned off-screen bitmap and then
 * copied to the screen. FButtonState picks the background colour, text colour and caption; each
 * setter that changes them calls PaintFace, which redraws the bitmap and invalidates so Paint
 * copies it out. A flash timer swaps the button between FFlashButtonState and the state saved when
 * flashing starts. Holding the left mouse button draws a sunken face, and a disabled button draws
 * a gray embossed caption and ignores mouse input.
 */
#include "components/controlbutton/control_button.h"

#include <algorithm>

#include "platform/vcl/component.h"
#include "platform/win32/ui/input.h"

namespace corvane::components {

using vcl::TCanvas;
using vcl::TColor;
using vcl::TRect;

namespace {

// The caption's measuring and drawing formats.
constexpr unsigned kMeasure = vcl::DT_WORDBREAK | vcl::DT_CALCRECT;
// DT_CALCRECT makes DrawText only measure the wrapped caption into the rectangle; kDraw then draws
// it centred.
constexpr unsigned kDraw = vcl::DT_CENTER | vcl::DT_VCENTER | vcl::DT_WORDBREAK;

void Shrink(TRect& r, int n) {
  r.Left += n;
  r.Top += n;
  r.Right -= n;
  r.Bottom -= n;
}

void Move(TRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

// One ring along the rectangle's inside edge: bottom, right, top, left.
void Ring(TCanvas* c, const TRect& r, TColor bottom_right, TColor top_left) {
  // Bottom and right edges take the first colour, top and left the second, so dark bottom-right
  // looks raised and light bottom-right looks sunken.
  c->Pen()->SetColor(bottom_right);
  c->MoveTo(r.Left, r.Bottom - 1);
  c->LineTo(r.Right - 1, r.Bottom - 1);
  c->LineTo(r.Right - 1, r.Top);
  c->Pen()->SetColor(top_left);
  c->LineTo(r.Left, r.Top);
  c->LineTo(r.Left, r.Bottom - 1);
}

// Each ring shrinks r by one, so the caller's rectangle ends up inset by n.
void Rings(TCanvas* c, TRect& r, int n, TColor bottom_right, TColor top_left) {
  for (int i = 0; i < n; ++i) {
    Ring(c, r, bottom_right, top_left);
    Shrink(r, 1);
  }
}

}  // namespace

TControlButton::TControlButton(vcl::TComponent* owner)
    : vcl::TCustomControl(owner), FFaceBitmap(std::make_unique<vcl::TBitmap>()) {
  FCurrentBGColor = FDefaultBGColor;
  FCurrentTextColor = FDefaultTextColor;
  // The timer is owned by this button and stays off until SetFlashActive(true).
  FFlashTimer = new vcl::TTimer(this);
  FFlashTimer->SetEnabled(false);
  FFlashTimer->SetInterval(250);
  FFlashTimer->SetOnTimer([this](vcl::TComponent* sender) { OnTimer(sender); });
  FFlashRate = static_cast<int>(FFlashTimer->Interval());
  FFlashPhase = false;
  // Without a change, flashing alternates with the in-process state.
  FFlashButtonState = bsInProcess;
}

TControlButton::~TControlButton() { vcl::Free(FFlashTimer); }

void TControlButton::SetBevelWidth(int value) {
  if (value == FBevelWidth) return;
  // Clamped to 1..5, e.g. 9 becomes 5.
  FBevelWidth = std::clamp(value, 1, 5);
  PaintFace();
}

void TControlButton::SetDefaultBGColor(TColor value) {
  if (value == FDefaultBGColor) return;
  // The current colour changes too, so the new default shows at once.
  FDefaultBGColor = FCurrentBGColor = value;
  PaintFace();
}

void TControlButton::SetDefaultTextColor(TColor value) {
  if (value == FDefaultTextColor) return;
  FDefaultTextColor = FCurrentTextColor = value;
  PaintFace();
}

void TControlButton::SetDefaultText(const std::string& value) {
  FDefaultText = value;
  PaintFace();
}

// The colour setters of the other states repaint only on a change, their caption setters
// always.
#define CONTROL_BUTTON_COLOR_SETTER(Name)        \
  void TControlButton::Set##Name(TColor value) { \
    if (value == F##Name) return;                \
    F##Name = value;                             \
    PaintFace();                                 \
  }
CONTROL_BUTTON_COLOR_SETTER(InProcessBGColor)
CONTROL_BUTTON_COLOR_SETTER(InProcessTextColor)
CONTROL_BUTTON_COLOR_SETTER(State1BGColor)
CONTROL_BUTTON_COLOR_SETTER(State1TextColor)
CONTROL_BUTTON_COLOR_SETTER(State2BGColor)
CONTROL_BUTTON_COLOR_SETTER(State2TextColor)
#undef CONTROL_BUTTON_COLOR_SETTER

void TControlButton::SetInProcessText(const std::string& value) {
  FInProcessText = value;
  PaintFace();
}
void TControlButton::SetState1Text(const std::string& value) {
  FState1Text = value;
  PaintFace();
}
void TControlButton::SetState2Text(const std::string& value) {
  FState2Text = value;
  PaintFace();
}

void TControlButton::SetButtonState(TControlButtonStates state) {
  if (state == FButtonState) return;
  // Enabling first lets a move away from bsInhibited re-enable the button; entering bsInhibited
  // disables it again.
  SetEnabled(true);
  FButtonState = state;
  if (state == bsInhibited) SetEnabled(false);
  PaintFace();
}

void TControlButton::SetFlashActive(bool value) {
  if (value) {
    FFlashPhase = false;
    // The state saved here is what each off phase and SetFlashActive(false) return to; phase false
    // makes the first tick show the flash state.
    FSavedState = FButtonState;
    FFlashButton = true;
    FFlashTimer->SetEnabled(true);
  } else {
    FFlashTimer->SetEnabled(false);
    FFlashButton = false;
    SetButtonState(FSavedState);
  }
}

void TControlButton::SetFlashRate(int value) {
  FFlashRate = value;
  // A rate of 0 or below stops the timer rather than wrapping to a huge interval.
  FFlashTimer->SetInterval(value > 0 ? static_cast<unsigned>(value) : 0u);
}

void TControlButton::OnTimer(vcl::TComponent*) {
  // Each tick switches phase, e.g. at 250 ms the face changes four times a second between the
  // flash state and the saved state.
  if (!FFlashPhase) {
    FFlashPhase = true;
    SetButtonState(FFlashButtonState);
  } else {
    FFlashPhase = false;
    SetButtonState(FSavedState);
  }
}

void TControlButton::Dispatch(vcl::TMessage& m) {
  // These three notifications all end in a repaint; every other message goes to the base class.
  switch (m.Msg) {
    case vcl::CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case vcl::CM_FONTCHANGED: CMFontChanged(m); return;
    case vcl::CM_TEXTCHANGED: CMTextChanged(m); return;
    default: vcl::TCustomControl::Dispatch(m); return;
  }
}

void TControlButton::WndProc(vcl::TMessage& m) {
  // A disabled button takes no mouse input: no events, no click, no held look.
  if (!Enabled() && m.Msg >= WM_MOUSEMOVE && m.Msg <= WM_MBUTTONDBLCLK) {
    m.Result = 0;
    return;
  }
  vcl::TCustomControl::WndProc(m);
}

void TControlButton::CMEnabledChanged(vcl::TMessage&) {
  // A button disabled while held is no longer held.
  if (!Enabled()) FLeftButtonDown = false;
  PaintFace();
}
void TControlButton::CMFontChanged(vcl::TMessage&) { PaintFace(); }
void TControlButton::CMTextChanged(vcl::TMessage&) { PaintFace(); }

void TControlButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  // A disabled button ignores the press; only the left button changes the held look.
  if (!Enabled()) return;
  vcl::TCustomControl::MouseDown(button, shift, x, y);
  if (button == vcl::mbLeft) {
    FLeftButtonDown = true;
    PaintFace();
  }
}

void TControlButton::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (!Enabled()) return;
  vcl::TCustomControl::MouseUp(button, shift, x, y);
  if (button == vcl::mbLeft) {
    FLeftButtonDown = false;
    PaintFace();
  }
}

void TControlButton::BumpRect(TCanvas* canvas, TRect& rect, int n) {
  // Gray bottom-right and white top-left: a raised bevel n pixels wide.
  Rings(canvas, rect, n, vcl::clGray, vcl::clWhite);
}

void TControlButton::DimpRect(TCanvas* canvas, TRect& rect, int n) {
  // One ring is white bottom-right for a thin sunken edge; wider ones use silver and gray.
  if (n == 1) Rings(canvas, rect, 1, vcl::clWhite, vcl::clGray);
  else Rings(canvas, rect, n, vcl::clSilver, vcl::clGray);
}

void TControlButton::PaintFace() {
  // DrawFace updates the bitmap now; Invalidate makes Paint copy it out later.
  DrawFace();
  Invalidate();
}

void TControlButton::Paint() {
  DrawFace();
  // Paint redraws the bitmap, then copies only the clipped area to the screen.
  TRect clip = Canvas()->ClipRect();
  Canvas()->SetCopyMode(vcl::cmSrcCopy);
  Canvas()->CopyRect(clip, FFaceBitmap->Canvas(), clip);
}

void TControlButton::DrawCaption(TCanvas* c, const TRect& area, bool clamp, bool embossed) {
  TRect t = area;
  // Measuring sets t to the caption's wrapped size at area's top-left; half the leftover centres
  // it, e.g. area width 100 and text width 60 give dx 20.
  c->DrawText(FCurrentText, t, kMeasure);
  int dx = (area.Width() - t.Width()) / 2;
  int dy = (area.Height() - t.Height()) / 2;
  // With clamp a caption larger than the area starts at its top-left instead of above or left of
  // it; the pressed face passes false.
  if (clamp) {
    dx = std::max(dx, 0);
    dy = std::max(dy, 0);
  }
  Move(t, dx, dy);
  c->DrawText(FCurrentText, t, kDraw);
  if (embossed) {
    // The disabled look: the caption again, one pixel up and left, in gray.
    Move(t, -1, -1);
    c->Font()->SetColor(vcl::clGray);
    c->DrawText(FCurrentText, t, kDraw);
  }
}

// Drawn after the caption so the raised bevel, four silver frames, the thin sunken ring and the
// outer black frame lie on top of it.
void TControlButton::DrawFramePass(TCanvas* c, TRect s) {
  BumpRect(c, s, FBevelWidth);
  c->Brush()->SetColor(vcl::clSilver);
  for (int i = 0; i < 4; ++i) {
    c->FrameRect(s);
    Shrink(s, 1);
  }
  DimpRect(c, s, 1);
  c->Brush()->SetColor(vcl::clBlack);
  c->FrameRect(ClientRect());
}

void TControlButton::DrawFace() {
  TRect r = ClientRect();
  // The bitmap is resized only when the client size changes.
  if (r.Width() != FBitmapWidth || r.Height() != FBitmapHeight) {
    FBitmapWidth = r.Width();
    FBitmapHeight = r.Height();
    FFaceBitmap->SetSize(FBitmapWidth, FBitmapHeight);
  }
  // An empty client area leaves the bitmap undrawn.
  if (FBitmapWidth <= 0 || FBitmapHeight <= 0) return;

  switch (FButtonState) {
    case bsDefault:
      FCurrentBGColor = FDefaultBGColor;
      FCurrentTextColor = FDefaultTextColor;
      FCurrentText = FDefaultText;
      break;
    // An inhibited button keeps the colours of the last state drawn and takes only the default
    // caption.
    case bsInhibited: FCurrentText = FDefaultText; break;
    case bsInProcess:
      FCurrentBGColor = FInProcessBGColor;
      FCurrentTextColor = FInProcessTextColor;
      FCurrentText = FInProcessText;
      break;
    case bsState1:
      FCurrentBGColor = FState1BGColor;
      FCurrentTextColor = FState1TextColor;
      FCurrentText = FState1Text;
      break;
    case bsState2:
      FCurrentBGColor = FState2BGColor;
      FCurrentTextColor = FState2TextColor;
      FCurrentText = FState2Text;
      break;
  }
  // The pressed colours apply only when FPressed is set, the left button is held and the button is
  // not inhibited.
  if (FPressed && FLeftButtonDown && FButtonState != bsInhibited) {
    FCurrentBGColor = FPressedBGColor;
    FCurrentTextColor = FPressedTextColor;
  }

  TCanvas* c = FFaceBitmap->Canvas();
  c->Font()->Assign(*Font());
  c->Font()->SetColor(FCurrentTextColor);
  c->Pen()->SetStyle(vcl::psSolid);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(vcl::clBlack);
  c->FrameRect(r);
  Shrink(r, 1);
  // s is the face inside the one-pixel black border, kept for DrawFramePass.
  const TRect s = r;
  c->Brush()->SetColor(vcl::clSilver);
  c->FillRect(r);

  if (!Enabled()) {
    BumpRect(c, r, FBevelWidth);
    // Past the bevel, 4 more pixels skip the band that the four silver frames of DrawFramePass
    // cover.
    Shrink(r, 4);
    c->Brush()->SetColor(vcl::clSilver);
    c->FillRect(r);
    DimpRect(c, r, 1);
    Shrink(r, 1);
    c->Brush()->SetStyle(vcl::bsClear);
    c->Font()->SetColor(vcl::clWhite);
    DrawCaption(c, r, true, true);
    c->Brush()->SetStyle(vcl::bsSolid);
    DrawFramePass(c, s);
  } else if (FLeftButtonDown) {
    DimpRect(c, r, FBevelWidth);
    Shrink(r, 4);
    // The inner face sinks down and right by one less than the bevel width, at least 1, e.g. bevel
    // 3 moves it 2 pixels.
    int sink = std::max(FBevelWidth - 1, 1);
    Move(r, sink, sink);
    c->Brush()->SetColor(FCurrentBGColor);
    c->FillRect(r);
    DimpRect(c, r, 1);
    Shrink(r, 1);
    DrawCaption(c, r, false, false);
    c->Brush()->SetColor(vcl::clBlack);
    // The pressed face skips DrawFramePass so its bevel stays sunken; only the outer black frame
    // is redrawn.
    c->FrameRect(ClientRect());
  } else {
    BumpRect(c, r, FBevelWidth);
    Shrink(r, 4);
    c->Brush()->SetColor(FCurrentBGColor);
    c->FillRect(r);
    DimpRect(c, r, 1);
    Shrink(r, 1);
    DrawCaption(c, r, true, false);
    DrawFramePass(c, s);
  }
}

void RegisterControlButton() { vcl::RegisterComponents("Tessaly", {"TControlButton"}); }

}  // namespace corvane::components

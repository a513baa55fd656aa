/*
 * Implements the kinds of TBitBtn as presets of caption, modal result and default or cancel role,
 * and a TSpeedButton drawn entirely by Paint. The mouse and hover handlers only change pressed_
 * and hot_ and invalidate. Paint reads those flags to choose the frame colours and a one-pixel
 * shift.
 */
#include "platform/vcl/buttons.h"

#include "platform/vcl/extctrls.h"

namespace corvane::vcl {

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  switch (kind) {
    case bkOK:
      SetCaption("OK");
      SetModalResult(mrOk);
      SetDefault(true);
      break;
    case bkCancel:
      SetCaption("Cancel");
      SetModalResult(mrCancel);
      SetCancel(true);
      break;
    case bkHelp:
      SetCaption("&Help");
      SetModalResult(mrNone);
      break;
    // bkCustom keeps the current caption, modal result and roles.
    case bkCustom: break;
  }
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 23, 22);
  glyph_.OnChange = [this] { Invalidate(); };
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  bool sunken = pressed_;
  // A button that is not flat always has a frame; a flat one has a frame only while hot or held.
  // The raised and sunken frames swap their light and dark edges.
  if (!flat_ || hot_ || pressed_) {
    TRect frame = r;
    Frame3D(c, frame, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnHighlight : clBtnShadow, 1);
  }
  int shift = sunken ? 1 : 0;
  std::string text = Caption();
  int glyph_w = glyph_.Empty() ? 0 : glyph_.Width();
  int gap = glyph_w && !text.empty() ? 4 : 0;
  int text_w = text.empty() ? 0 : c->TextWidth(text);
  // Picture and caption are centred as one block: width 75, picture 16, gap 4 and text 30 give x =
  // 12, and 13 while held.
  int x = (Width() - glyph_w - gap - text_w) / 2 + shift;
  if (glyph_w) c->Draw(x, (Height() - glyph_.Height()) / 2 + shift, &glyph_);
  if (text.empty()) return;
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
  TRect tr = Rect(x + glyph_w + gap, shift, x + glyph_w + gap + text_w + 1, Height() + shift);
  c->DrawText(text, tr, DT_SINGLELINE | DT_VCENTER);
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    pressed_ = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    pressed_ = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::CMMouseEnter(TMessage& m) {
  hot_ = true;
  // hot_ changes the look only of flat buttons, so other buttons are not repainted.
  if (flat_) Invalidate();
  TGraphicControl::CMMouseEnter(m);
}

void TSpeedButton::CMMouseLeave(TMessage& m) {
  hot_ = false;
  if (flat_) Invalidate();
  TGraphicControl::CMMouseLeave(m);
}

}  // namespace corvane::vcl

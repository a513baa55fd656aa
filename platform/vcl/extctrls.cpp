/*
 * Paints three library-drawn controls on their canvas. Frame3D draws bevelled rings and shrinks
 * the rectangle it is given. TPanel uses that shrinking to nest its black border, outer bevel,
 * border gap and inner bevel, then draws its caption in what is left. TBevel draws a box, an
 * etched frame or a two-pixel line, and TImage draws its picture's bitmap plainly, stretched or
 * centred. The setters only store a value and invalidate, so all drawing happens in Paint.
 */
#include "platform/vcl/extctrls.h"

namespace corvane::vcl {

void Frame3D(TCanvas* c, TRect& r, TColor top_left, TColor bottom_right, int width) {
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  // The loop also stops once the rectangle has no area left, so a wide bevel on a small control
  // draws only the rings that fit.
  for (int i = 0; i < width && r.Width() > 0 && r.Height() > 0; ++i) {
    c->Pen()->SetColor(top_left);
    // Right and Bottom are exclusive, so the edges drawn sit on Right-1 and Bottom-1.
    c->MoveTo(r.Left, r.Bottom - 1);
    c->LineTo(r.Left, r.Top);
    c->LineTo(r.Right - 1, r.Top);
    c->Pen()->SetColor(bottom_right);
    c->LineTo(r.Right - 1, r.Bottom - 1);
    c->LineTo(r.Left - 1, r.Bottom - 1);
    // Each ring moves every edge in by one. With width 2 on 0,0,10,10 the rings go on 0,0,10,10
    // and 1,1,9,9, and r ends as 2,2,8,8.
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
}

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 41); }

void TPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    // bvSpace draws nothing but still takes bevel_width_ pixels from each side.
    if (cut == bvSpace) {
      r = Rect(r.Left + bevel_width_, r.Top + bevel_width_, r.Right - bevel_width_, r.Bottom - bevel_width_);
      return;
    }
    bool raised = cut == bvRaised;
    // A raised bevel is light on the top and left, a lowered one the other way round.
    Frame3D(c, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, bevel_width_);
  };
  // The single border is a black one-pixel ring outside both bevels.
  if (border_style_ == bsSingle) Frame3D(c, r, clBlack, clBlack, 1);
  bevel(bevel_outer_);
  // The border width is a gap between the outer and the inner bevel.
  r = Rect(r.Left + border_width_, r.Top + border_width_, r.Right - border_width_, r.Bottom - border_width_);
  bevel(bevel_inner_);
  std::string text = Caption();
  if (text.empty()) return;
  // A clear brush leaves the panel's background behind the caption.
  c->Brush()->SetStyle(bsClear);
  unsigned f = DT_SINGLELINE | DT_VCENTER |
               (alignment_ == taCenter         ? DT_CENTER
                : alignment_ == taRightJustify ? DT_RIGHT
                                               : 0);
  c->DrawText(text, r, f);
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::Paint() {
  TCanvas* c = Canvas();
  TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  int w = Width(), h = Height();
  c->Pen()->SetWidth(1);
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    c->Pen()->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  switch (shape_) {
    case bsBox: {
      TRect r = ClientRect();
      Frame3D(c, r, first, second, 1);
      break;
    }
    case bsFrame: {
      // Two rings, the second one pixel down and right, as an etched frame.
      TRect outer = Rect(0, 0, w - 1, h - 1), inner = Rect(1, 1, w, h);
      c->Brush()->SetColor(second);
      c->FrameRect(inner);
      c->Brush()->SetColor(first);
      c->FrameRect(outer);
      break;
    }
    // clang-format off
    case bsTopLine: line(first, 0, 0, w, 0); line(second, 0, 1, w, 1); break;
    // The bottom and right lines take the last two pixel rows or columns, with the first colour on
    // the inner one.
    case bsBottomLine: line(first, 0, h - 2, w, h - 2); line(second, 0, h - 1, w, h - 1); break;
    case bsLeftLine: line(first, 0, 0, 0, h); line(second, 1, 0, 1, h); break;
    case bsRightLine: line(first, w - 2, 0, w - 2, h); line(second, w - 1, 0, w - 1, h); break;
    // clang-format on
    case bsSpacer: break;
  }
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
  picture_.OnChange() = [this] { Invalidate(); };
}

void TImage::Paint() {
  const TBitmap* b = picture_.Bitmap();
  if (b->Empty()) return;
  TCanvas* c = Canvas();
  c->SetCopyMode(cmSrcCopy);
  if (stretch_) {
    // Stretch wins when both Stretch and Center are set.
    c->StretchDraw(ClientRect(), b);
  } else if (center_) {
    // A picture larger than the control gets negative offsets, so centring crops it equally on
    // both sides.
    c->Draw((Width() - b->Width()) / 2, (Height() - b->Height()) / 2, b);
  } else {
    c->Draw(0, 0, b);
  }
}

}  // namespace corvane::vcl

/*
 * Draws a caption button: a silver face with a raised edge, then a glyph chosen by kind_, in
 * black, or in grey when disabled.
 */
#include "platform/vcl/packs/caption_btn.h"

#include "platform/vcl/extctrls.h"

namespace corvane::vcl::packs {

TCoolCaptionBtn::TCoolCaptionBtn(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 16, 14); }

void TCoolCaptionBtn::Paint() {
  TCanvas* c = Canvas();
  int w = Width(), h = Height();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clSilver);
  c->FillRect(Rect(0, 0, w, h));
  TRect r = Rect(0, 0, w, h);
  Frame3D(c, r, clWhite, clGray, 1);
  c->Pen()->SetColor(Enabled() ? clBlack : clGray);
  switch (kind_) {
    case cbMinimize:
      c->MoveTo(4, h - 4);
      c->LineTo(w - 5, h - 4);
      break;
    case cbMaximize:
      c->Brush()->SetStyle(bsClear);
      // A clear brush makes Rectangle draw only the outline over the silver face.
      c->Rectangle(4, 3, w - 4, h - 3);
      break;
    case cbClose:
      // Two crossing diagonals form the close glyph.
      c->MoveTo(4, 3);
      c->LineTo(w - 4, h - 3);
      c->MoveTo(w - 5, 3);
      c->LineTo(3, h - 3);
      break;
  }
}

}  // namespace corvane::vcl::packs

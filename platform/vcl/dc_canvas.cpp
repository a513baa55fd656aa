/*
 * Fills the drawing target from the attached device context. It works only when that context's
 * painter draws on an image, and then the whole image is the clip.
 */
#include "platform/vcl/dc_canvas.h"

#include <QImage>
#include <QPainter>

#include "platform/win32/ui/gdi_qt.h"

namespace corvane::vcl {

bool TDcCanvas::Begin(Target* t) {
  if (!dc_) return false;
  QPainter* painter = win32::PainterOfDc(dc_);
  auto* image = painter ? dynamic_cast<QImage*>(painter->device()) : nullptr;
  if (!painter || !image) return false;
  t->painter = painter;
  t->image = image;
  t->origin_x = 0;
  t->origin_y = 0;
  t->clip = Rect(0, 0, image->width(), image->height());
  return true;
}

}  // namespace corvane::vcl

#include "platform/vcl/packs/form_shape.h"

#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl::packs {

bool TPopupMenu::Choose(const std::string& caption) {
  for (const Item& item : items_) {
    if (item.caption == caption && caption != "-") {
      if (item.on_click) item.on_click(this);
      return true;
    }
  }
  return false;
}

TVrFormShape::TVrFormShape(TComponent* owner) : TComponent(owner) {}

std::vector<TRect> TVrFormShape::ShapeRects() const {
  std::vector<TRect> rects;
  const QImage& img = picture_.Image();
  if (img.isNull()) return rects;
  QRgb mask = qRgb(mask_color_ & 0xFF, (mask_color_ >> 8) & 0xFF, (mask_color_ >> 16) & 0xFF);
  bool any_mask = false;
  for (int y = 0; y < img.height() && !any_mask; ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (mask & 0xFFFFFF)) {
        any_mask = true;
        break;
      }
  if (!any_mask) return {Rect(0, 0, img.width(), img.height())};
  for (int y = 0; y < img.height(); ++y) {
    int x = 0;
    while (x < img.width()) {
      while (x < img.width() && (img.pixel(x, y) & 0xFFFFFF) == (mask & 0xFFFFFF)) ++x;
      int start = x;
      while (x < img.width() && (img.pixel(x, y) & 0xFFFFFF) != (mask & 0xFFFFFF)) ++x;
      if (x > start) rects.push_back(Rect(start, y, x, y + 1));
    }
  }
  return rects;
}

void TVrFormShape::ApplyShape() {
  auto* form = dynamic_cast<TForm*>(Owner());
  if (!form || picture_.Empty()) return;
  std::vector<TRect> rects = ShapeRects();
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (const TRect& r : rects) {
    HRGN part = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  SetWindowRgn(form->Handle(), region, TRUE);
}

void TVrFormShape::Draw(TCanvas* canvas) const {
  if (!picture_.Empty()) canvas->Draw(0, 0, &picture_);
}

}  // namespace corvane::vcl::packs

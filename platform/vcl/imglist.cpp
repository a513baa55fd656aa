#include "platform/vcl/imglist.h"

#include <QPainter>

namespace corvane::vcl {

void TImageList::SetSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  images_.clear();
}

QImage TImageList::Fit(const TBitmap* bitmap) const {
  QImage out(width_, height_, QImage::Format_RGB32);
  out.fill(Qt::black);
  if (bitmap && !bitmap->Empty()) {
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, bitmap->Image());
  }
  return out;
}

int TImageList::Add(const TBitmap* image, const TBitmap* mask) {
  Entry e{Fit(image), QImage()};
  if (mask && !mask->Empty()) {
    e.mask = Fit(mask);
    // Where the mask hides, the image is made black, as the list keeps it.
    for (int y = 0; y < height_; ++y) {
      auto* src = reinterpret_cast<QRgb*>(e.image.scanLine(y));
      const auto* m = reinterpret_cast<const QRgb*>(e.mask.constScanLine(y));
      for (int x = 0; x < width_; ++x)
        if ((m[x] & 0x00FFFFFFu) != 0) src[x] = 0xFF000000u;
    }
  } else {
    e.mask = QImage(width_, height_, QImage::Format_RGB32);
    e.mask.fill(Qt::black);
  }
  images_.push_back(std::move(e));
  return Count() - 1;
}

int TImageList::AddMasked(const TBitmap* image, TColor transparent) {
  Entry e{Fit(image), QImage(width_, height_, QImage::Format_RGB32)};
  QRgb key = ToQColor(transparent).rgb() | 0xFF000000u;
  for (int y = 0; y < height_; ++y) {
    auto* src = reinterpret_cast<QRgb*>(e.image.scanLine(y));
    auto* m = reinterpret_cast<QRgb*>(e.mask.scanLine(y));
    for (int x = 0; x < width_; ++x) {
      bool hidden = (src[x] | 0xFF000000u) == key;
      m[x] = hidden ? 0xFFFFFFFFu : 0xFF000000u;
      // A masked pixel is black in the image, so an OR over a cut-out shows the background.
      if (hidden) src[x] = 0xFF000000u;
    }
  }
  images_.push_back(std::move(e));
  return Count() - 1;
}

bool TImageList::GetImages(int index, TBitmap* image, TBitmap* mask) const {
  if (index < 0 || index >= Count()) return false;
  const Entry& e = images_[static_cast<std::size_t>(index)];
  if (image) image->SetImage(e.image);
  if (mask) mask->SetImage(e.mask);
  return true;
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index) const {
  if (!canvas || index < 0 || index >= Count()) return;
  const Entry& e = images_[static_cast<std::size_t>(index)];
  // As a masked image list draws: the mask cuts the shape out (AND), the image fills it (OR).
  TBitmap mask, image;
  mask.SetImage(e.mask);
  image.SetImage(e.image);
  TCopyMode mode = canvas->CopyMode();
  canvas->SetCopyMode(cmSrcAnd);
  canvas->Draw(x, y, &mask);
  canvas->SetCopyMode(cmSrcPaint);
  canvas->Draw(x, y, &image);
  canvas->SetCopyMode(mode);
}

}  // namespace corvane::vcl

// A list of equally sized images, each with its mask (white where the image is see-through,
// black where it shows), drawn by index.
#pragma once

#include <vector>

#include "platform/vcl/component.h"
#include "platform/vcl/graphics.h"

namespace corvane::vcl {

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner = nullptr) : TComponent(owner) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Sets the size of its images; the list is cleared when the size changes.
  void SetSize(int width, int height);
  int Count() const { return static_cast<int>(images_.size()); }
  void Clear() { images_.clear(); }

  // Adds image (its top-left Width x Height pixels) with mask: a null or empty mask shows
  // every pixel. Returns the new image's index.
  int Add(const TBitmap* image, const TBitmap* mask);
  // Adds image; its pixels of colour transparent are masked out.
  int AddMasked(const TBitmap* image, TColor transparent);
  // Copies image index and its mask into the bitmaps (sized to the list's images); an
  // index out of range leaves them alone and answers false.
  bool GetImages(int index, TBitmap* image, TBitmap* mask) const;
  // Draws image index at x, y on the canvas, its masked pixels left as they are.
  void Draw(TCanvas* canvas, int x, int y, int index) const;

 private:
  struct Entry {
    QImage image;  // RGB32, Width x Height
    QImage mask;   // RGB32: white = see-through
  };
  QImage Fit(const TBitmap* bitmap) const;
  int width_ = 16;
  int height_ = 16;
  std::vector<Entry> images_;
};

}  // namespace corvane::vcl

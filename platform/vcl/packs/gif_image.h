// An animated GIF picture on its parent. Qt's GIF reader decodes every frame at load; the
// frames advance on a timer of the message loop after each frame's own delay, so the
// animation runs on the program's clock, and only while the picture is on the screen: a
// hidden one (its form hidden) keeps its frame and wakes nobody. A file that cannot be read, is not a GIF or
// is cut off before its first whole frame leaves the picture empty.
#pragma once

#include <QImage>
#include <QImageReader>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/timer.h"

namespace corvane::vcl::packs {

class TGIFImage : public TGraphicControl {
 public:
  explicit TGIFImage(TComponent* owner);
  ~TGIFImage() override;
  // True when the file holds a picture Qt can decode as a GIF.
  bool LoadFromFile(const std::string& path);
  // The same from the bytes of a GIF file held by the program.
  bool LoadFromData(const std::string& bytes);
  bool Empty() const;
  int FrameCount() const;
  int CurrentFrame() const;
  bool Animate() const { return animate_; }
  void SetAnimate(bool value);

 protected:
  void Paint() override;

 private:
  bool Load(QImageReader& reader);
  void NextFrame();
  void ArmTimer();
  std::vector<QImage> frames_;
  std::vector<int> delays_;
  int current_ = -1;
  TTimer* timer_;
  bool animate_ = true;
};

}  // namespace corvane::vcl::packs

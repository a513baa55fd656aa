/*
 * Decodes every frame of a GIF, from a file or from bytes, into ARGB32 images with their delays,
 * and paints the current one. ArmTimer runs the timer only while animating, while showing and with
 * at least two frames; each tick advances current_ round the frames, waiting each frame's own
 * delay. Load stops the timer and clears all state before reading, so a failed load leaves no
 * frames and current_ at -1.
 */
#include "platform/vcl/packs/gif_image.h"

#include <QBuffer>
#include <QImageReader>

namespace corvane::vcl::packs {

TGIFImage::TGIFImage(TComponent* owner) : TGraphicControl(owner), timer_(new TTimer(this)) {
  timer_->SetEnabled(false);
  timer_->SetOnTimer([this](TComponent*) { NextFrame(); });
}

TGIFImage::~TGIFImage() = default;

bool TGIFImage::LoadFromFile(const std::string& path) {
  QImageReader reader(QString::fromStdString(path), QByteArray("gif"));
  return Load(reader);
}

bool TGIFImage::LoadFromData(const std::string& bytes) {
  // The buffer reads from data, which lives until Load returns, since all frames are read in that
  // call.
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, QByteArray("gif"));
  return Load(reader);
}

bool TGIFImage::Load(QImageReader& reader) {
  timer_->SetEnabled(false);
  frames_.clear();
  delays_.clear();
  current_ = -1;
  // The "gif" format given to the reader is only a hint; the content decides the format.
  reader.setDecideFormatFromContent(true);
  // A sane bound: a picture of the program has a few dozen frames.
  while (frames_.size() < 1000) {
    QImage frame = reader.read();
    if (frame.isNull()) break;
    // Every frame is converted to one format, so each is drawn the same way.
    frames_.push_back(frame.convertToFormat(QImage::Format_ARGB32));
    delays_.push_back(reader.nextImageDelay());
  }
  if (!frames_.empty()) current_ = 0;
  ArmTimer();
  Invalidate();
  return !frames_.empty();
}

bool TGIFImage::Empty() const { return frames_.empty(); }
int TGIFImage::FrameCount() const { return static_cast<int>(frames_.size()); }
int TGIFImage::CurrentFrame() const { return current_; }

void TGIFImage::SetAnimate(bool value) {
  animate_ = value;
  ArmTimer();
}

void TGIFImage::ArmTimer() {
  // A picture that is not on the screen rests; its next paint starts it again.
  if (!animate_ || frames_.size() < 2 || !Showing()) {
    timer_->SetEnabled(false);
    return;
  }
  // A frame without a delay would spin; browsers hold such frames 100 ms too.
  int delay = delays_[static_cast<std::size_t>(current_)];
  // Example: a delay of 0 or 10 becomes 100 ms, while 40 stays 40 ms.
  timer_->SetInterval(static_cast<unsigned>(delay > 10 ? delay : 100));
  timer_->SetEnabled(true);
}

void TGIFImage::NextFrame() {
  if (frames_.empty() || !Showing()) {
    timer_->SetEnabled(false);
    return;
  }
  // The index wraps from the last frame to the first; with 3 frames, frame 2 is followed by frame
  // 0.
  current_ = (current_ + 1) % static_cast<int>(frames_.size());
  ArmTimer();
  Invalidate();
}

void TGIFImage::Paint() {
  if (frames_.empty()) return;
  // A timer stopped while the picture was hidden is re-armed here, by the first paint once it
  // shows again.
  if (!timer_->Enabled()) ArmTimer();
  TBitmap frame;
  frame.SetImage(frames_[static_cast<std::size_t>(current_)]);
  Canvas()->Draw(0, 0, &frame);
}

}  // namespace corvane::vcl::packs

// A form whose caption is a horizontal gradient from BeginColor at the left to EndColor at
// the right, in ColorSteps bands of plain colour, with the caption text over it in the
// system caption font. The window layer draws the frame; the form's face is its Color.
// A form without a caption shows no gradient.
#pragma once

#include "platform/vcl/forms.h"

class QPainter;
class QRect;

namespace corvane::vcl::packs {

class TdfsGradientForm : public TForm {
 public:
  explicit TdfsGradientForm(TComponent* owner);
  TColor BeginColor() const { return begin_; }
  TColor EndColor() const { return end_; }
  void SetColors(TColor begin, TColor end);
  int ColorSteps() const { return steps_; }
  void SetColorSteps(int steps);

 protected:
  void CreateWnd() override;

 private:
  void PaintCaption(QPainter& painter, const QRect& band) const;
  void RedrawCaption();

  TColor begin_ = clBlue;
  TColor end_ = clBlack;
  int steps_ = 255;
};

// The colour a fraction step/steps of the way from a to b (blue in the third byte).
TColor GradientColor(TColor a, TColor b, int step, int steps);

}  // namespace corvane::vcl::packs

// A form whose face is a vertical gradient from BeginColor to EndColor, drawn before the
// controls. With both colours equal it is a plain form of that colour.
#pragma once

#include "platform/vcl/forms.h"

namespace corvane::vcl::packs {

class TdfsGradientForm : public TForm {
 public:
  explicit TdfsGradientForm(TComponent* owner);
  TColor BeginColor() const { return begin_; }
  TColor EndColor() const { return end_; }
  void SetColors(TColor begin, TColor end);

 protected:
  void Paint() override;

 private:
  TColor begin_ = clBlue;
  TColor end_ = clBlack;
};

// The colour a fraction step/steps of the way from a to b (blue in the third byte).
TColor GradientColor(TColor a, TColor b, int step, int steps);

}  // namespace corvane::vcl::packs

// A caption button (minimise, maximise, close) drawn on a borderless window: a small
// raised box with its glyph. A left click fires OnClick; a disabled one is drawn grey and
// takes none.
#pragma once

#include <string>

#include "platform/vcl/controls.h"

namespace corvane::vcl::packs {

enum TCaptionBtnKind { cbMinimize, cbMaximize, cbClose };

class TCoolCaptionBtn : public TGraphicControl {
 public:
  explicit TCoolCaptionBtn(TComponent* owner);
  TCaptionBtnKind Kind() const { return kind_; }
  // clang-format off
  void SetKind(TCaptionBtnKind kind) { kind_ = kind; Invalidate(); }
  // clang-format on

 protected:
  void Paint() override;

 private:
  TCaptionBtnKind kind_ = cbClose;
};

}  // namespace corvane::vcl::packs

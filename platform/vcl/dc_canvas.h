// A canvas on a device context that someone else opened (an erase message's, a
// draw-item notification's): attach it with SetHandle, draw, detach with SetHandle(null).
// Without a context, or on one that draws on no window, it draws nothing.
#pragma once

#include "platform/vcl/graphics.h"
#include "platform/win32/ui/types.h"

namespace corvane::vcl {

class TDcCanvas : public TCanvas {
 public:
  HDC Handle() const { return dc_; }
  void SetHandle(HDC dc) { dc_ = dc; }

 protected:
  bool Begin(Target* target) override;
  void End() override {}

 private:
  HDC dc_ = nullptr;
};

}  // namespace corvane::vcl

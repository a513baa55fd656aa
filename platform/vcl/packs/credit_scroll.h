// Scrolling credits: the lines of Credits, centred, move up one pixel per step; after the
// last line has gone the first comes in again from the bottom. While Active a step runs
// every Interval ms (25 by default) from a timer of the message loop, so every step runs
// on the user-interface thread; created stopped.
#pragma once

#include <memory>

#include "platform/vcl/classes.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/timer.h"

namespace corvane::vcl::packs {

class TzcCreditScroll : public TCustomControl {
 public:
  explicit TzcCreditScroll(TComponent* owner);
  ~TzcCreditScroll() override;
  TStrings* Credits() { return &credits_; }
  bool Active() const { return timer_->Enabled(); }
  void SetActive(bool value);
  unsigned Interval() const { return timer_->Interval(); }
  void SetInterval(unsigned ms) { timer_->SetInterval(ms); }
  // Pixels the text has moved up since it started at the bottom.
  int Offset() const { return offset_; }
  // Steps taken since creation.
  long Steps() const { return steps_; }
  void Step();

 protected:
  void Paint() override;

 private:
  int LineHeight();
  TStringList credits_;
  TTimer* timer_;
  int offset_ = 0;
  long steps_ = 0;
};

}  // namespace corvane::vcl::packs

// The abstract sound that other components hold (the QD page control's highlight, pulse
// and select sounds): it plays nothing and is always empty. TQDWave is the concrete one.
#pragma once

#include "platform/vcl/component.h"

namespace corvane::components {

class TQDCustomSound : public vcl::TComponent {
 public:
  explicit TQDCustomSound(vcl::TComponent* owner = nullptr);

  // Starts the sound. Here: does nothing.
  virtual void Play();
  // True when there is nothing to play. Here: true.
  virtual bool Empty();
};

}  // namespace corvane::components

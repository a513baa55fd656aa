// The abstract sound that other components hold and play (the QD page control and its tab
// sheets take one each for their highlight, pulse and select sounds).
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

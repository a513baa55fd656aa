// TqmRadioGroup: the class library's radio group with its double-click and mouse events
// (OnDblClick, OnMouseDown, OnMouseMove, OnMouseUp) published; no behaviour of its own.
#pragma once

#include "platform/vcl/radiogroup.h"

namespace corvane::components {

class TqmRadioGroup : public vcl::TRadioGroup {
 public:
  using vcl::TRadioGroup::OnDblClick;
  using vcl::TRadioGroup::OnMouseDown;
  using vcl::TRadioGroup::OnMouseMove;
  using vcl::TRadioGroup::OnMouseUp;
  using vcl::TRadioGroup::TRadioGroup;
};

// Puts TqmRadioGroup on the palette page "Tessaly".
void RegisterQmRadioGroup();

}  // namespace corvane::components

// TqmCheckBox: the class library's check box with its double-click and mouse events
// (OnDblClick, OnMouseDown, OnMouseMove, OnMouseUp) published; no behaviour of its own.
#pragma once

#include "platform/vcl/stdctrls.h"

namespace corvane::components {

class TqmCheckBox : public vcl::TCheckBox {
 public:
  using vcl::TCheckBox::OnDblClick;
  using vcl::TCheckBox::OnMouseDown;
  using vcl::TCheckBox::OnMouseMove;
  using vcl::TCheckBox::OnMouseUp;
  using vcl::TCheckBox::TCheckBox;
};

// Puts TqmCheckBox on the palette page "Tessaly".
void RegisterQmCheckBox();

}  // namespace corvane::components

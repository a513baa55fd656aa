// The main window's checklist: for each of its 25 items the box, the record byte that keeps
// it, the text printed beside the box on the face and where the box sits. The window lays
// the boxes and texts out from it (main_window.cpp), the record reads and writes the bytes
// from it (tag_record.cpp).
#pragma once

#include <array>
#include <cstddef>

#include "platform/vcl/packs/check_radio_box.h"

namespace corvane::desktop {

class TMainWindowForm;

// One checklist item. The desktop keeps the leveling/alignment item in byte 68 and the
// location/blocking item in byte 69, the reverse of the handheld.
struct ChecklistByte {
  std::size_t offset;  // its byte in the record
  vcl::packs::TCoolCheckRadioBox* TMainWindowForm::*box;
  const char* name;  // the box's name
  const char* text;  // printed beside the box, after an asterisk
  bool right;        // the box is in the right column
  int top;           // the box's top on the face
};
extern const std::array<ChecklistByte, 25> kDesktopChecklist;

}  // namespace corvane::desktop

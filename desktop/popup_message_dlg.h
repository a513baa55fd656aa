// The status window: what the program is doing during start-up and list loading.
#pragma once

#include <string>

#include "platform/vcl/forms.h"
#include "platform/vcl/packs/gif_image.h"
#include "platform/vcl/stdctrls.h"

namespace corvane::desktop {

class TPopupMessageDlg : public vcl::TForm {
 public:
  explicit TPopupMessageDlg(vcl::TComponent* owner);
  // "Show": the message, the caption, shown non-modally and painted at once; "Update":
  // the message only, painted at once, visibility unchanged; "Hide": hidden. Any other
  // mode (compared exactly) does nothing.
  void ShowPopup(const std::string& mode, const std::string& caption, const std::string& message);

  vcl::packs::TGIFImage* Image1 = nullptr;
  vcl::TRichEdit* Message = nullptr;
};

}  // namespace corvane::desktop

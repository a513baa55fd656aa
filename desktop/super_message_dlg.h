// The modal message window for read, write and database errors. A message that comes while
// another is shown (from a timer inside its modal loop) is dropped.
#pragma once

#include <string>

#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace corvane::desktop {

class TSuperMessageDlg : public vcl::TForm {
 public:
  explicit TSuperMessageDlg(vcl::TComponent* owner);
  // Caption and message, the plain beep, then the window modally. Called while a message is
  // shown it returns at once and this one is dropped.
  void ShowSuperMessage(const std::string& caption, const std::string& message);
  void OKBtnClick(vcl::TComponent* Sender);

  vcl::TBevel* Bevel1 = nullptr;
  vcl::TImage* Image = nullptr;
  vcl::TRichEdit* Message = nullptr;
  vcl::TBitBtn* OKBtn = nullptr;
};

}  // namespace corvane::desktop

// The about box: credits that scroll while it is shown.
#pragma once

#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/packs/credit_scroll.h"

namespace corvane::desktop {

class TAboutForm : public vcl::TForm {
 public:
  explicit TAboutForm(vcl::TComponent* owner);
  void FormShow(vcl::TComponent* Sender);
  void FormHide(vcl::TComponent* Sender);
  void BitBtn1Click(vcl::TComponent* Sender);
  // A close from the window manager (Alt+F4) ends the box as its OK does.
  void FormClose(vcl::TComponent* Sender, vcl::TCloseAction& Action);

  vcl::packs::TzcCreditScroll* CreditScroll = nullptr;
  vcl::TBitBtn* BitBtn1 = nullptr;
};

}  // namespace corvane::desktop

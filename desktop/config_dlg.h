// The reader configuration dialog and the text shown for a serial-port failure. The
// dialog is shown modally by an unconfigured start-up and non-modally from the menu;
// hiding it ends the pause of the request loop.
#pragma once

#include <string>

#include "platform/vcl/buttons.h"
#include "platform/vcl/packs/gradient_form.h"
#include "platform/vcl/stdctrls.h"

namespace corvane::desktop {

// "Error Code: N -> message", a blank line and the explanation of the code.
std::string DescribeReaderError(int code, const std::string& message);

class TConfigDlg : public vcl::packs::TdfsGradientForm {
 public:
  explicit TConfigDlg(vcl::TComponent* owner);
  void FormHide(vcl::TComponent* Sender);

  vcl::TGroupBox* GroupBox2 = nullptr;
  vcl::TRadioButton* COM1RB = nullptr;
  vcl::TRadioButton* COM2RB = nullptr;
  vcl::TRadioButton* COM3RB = nullptr;
  vcl::TRadioButton* COM4RB = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TMemo* Memo = nullptr;
  vcl::TBitBtn* AutoConfigBtn = nullptr;
  vcl::TBitBtn* OKBtn = nullptr;
  vcl::TBitBtn* CANCELBtn = nullptr;
};

}  // namespace corvane::desktop

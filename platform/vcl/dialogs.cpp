/*
 * Turns a message dialog into a message box. The button set picks the box's button flags and the
 * dialog type its caption and icon. The box is shown through the application when there is one,
 * else by the window layer directly.
 */
#include "platform/vcl/dialogs.h"

#include "platform/text/cp1252.h"
#include "platform/vcl/application.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl {

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  UINT flags = 0;
  if (buttons == TMsgDlgButtons{mbOK}) {
    flags = MB_OK;
  } else if (buttons == TMsgDlgButtons{mbOK, mbCancel}) {
    flags = MB_OKCANCEL;
  } else if (buttons == TMsgDlgButtons{mbYes, mbNo}) {
    flags = MB_YESNO;
  } else {
    // The sets are compared whole, so a set such as {mbOK, mbHelp} also lands here.
    throw EInvalidOperation("A message dialog offers OK, OK and Cancel, or Yes and No");
  }
  std::string caption;
  switch (type) {
    // clang-format off
    case mtWarning: caption = "Warning"; flags |= MB_ICONEXCLAMATION; break;
    case mtError: caption = "Error"; flags |= MB_ICONERROR; break;
    case mtInformation: caption = "Information"; flags |= MB_ICONINFORMATION; break;
    case mtConfirmation: caption = "Confirm"; flags |= MB_ICONQUESTION; break;
    // clang-format on
    case mtCustom: caption = Application ? Application->Title() : ""; break;
  }
  // The box's answers are the modal results of the same name (IDOK = mrOk, ...).
  if (Application) return Application->MessageBox(msg, caption, flags);
  // Without an application the box has no owner window, and both texts are made wide for the call.
  return ::MessageBox(nullptr, text::ToWide(msg).c_str(), text::ToWide(caption).c_str(), flags);
}

}  // namespace corvane::vcl

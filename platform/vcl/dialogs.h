// Message dialogs of the class library, on the window layer's message box: the text, a
// caption by the dialog's type, its icon, and the buttons (OK; OK and Cancel; Yes and No).
// The scripted user of the test kit answers them as any message box.
#pragma once

#include <string>

#include "platform/vcl/forms.h"

namespace corvane::vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// clang-format off
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
// clang-format on
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// Shows msg with the caption of its type ("Warning", "Error", "Information", "Confirm";
// mtCustom: the application's title) and returns the modal result of the button chosen
// (mrOk, mrCancel, mrYes, mrNo). Buttons other than {mbOK}, {mbOK, mbCancel} and
// {mbYes, mbNo} raise EInvalidOperation. The help context is not used.
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int help_context);

}  // namespace corvane::vcl

#include "desktop/windows.h"

#include <string>

#include "desktop/about_form.h"
#include "desktop/config_dlg.h"
#include "desktop/main_window.h"
#include "desktop/popup_message_dlg.h"
#include "desktop/super_message_dlg.h"
#include "platform/vcl/application.h"
#include "platform/win32/sound/sound.h"

namespace corvane::desktop {

TMainWindowForm* MainWindowForm = nullptr;
TAboutForm* AboutForm = nullptr;
TConfigDlg* ConfigDlg = nullptr;
TPopupMessageDlg* PopupMessageDlg = nullptr;
TSuperMessageDlg* SuperMessageDlg = nullptr;

void CreateWindows() {
  vcl::Application->CreateForm(MainWindowForm);
  vcl::Application->CreateForm(AboutForm);
  vcl::Application->CreateForm(ConfigDlg);
  vcl::Application->CreateForm(PopupMessageDlg);
  vcl::Application->CreateForm(SuperMessageDlg);
}

void PlayProgramSound(const char* name) {
  std::wstring wide;
  for (const char* p = name; *p; ++p) wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  PlaySound(wide.c_str(), nullptr, SND_ASYNC | SND_NODEFAULT | SND_FILENAME);
}

}  // namespace corvane::desktop

/*
 * Defines the five window instance pointers that the header declares and creates their windows on
 * the running application, always in the same order with the main window first. It also plays one
 * of the program's sounds, choosing between a file in the current folder and one in the installed
 * data folder.
 */
#include "desktop/windows.h"

#include <string>

#include "desktop/about_form.h"
#include "desktop/config_dlg.h"
#include "desktop/main_window.h"
#include "desktop/popup_message_dlg.h"
#include "desktop/super_message_dlg.h"
#include "platform/base/files.h"
#include "platform/base/installed_files.h"
#include "platform/vcl/application.h"
#include "platform/win32/sound/play_sound_a.h"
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
  // The bare name is a file of the current folder; where it has none, the program's own
  // installed sound of that name (<prefix>/share/corvane/desktop).
  std::string path = name;
  if (!base::FileExists(path)) {
    // The candidate is the installed data folder plus "/desktop/" plus the bare name. A file in
    // the current folder wins over it, and when neither exists the path stays the bare name, so
    // SND_NODEFAULT leaves the call silent.
    const std::string installed = base::InstalledDataDir() + "/desktop/" + name;
    // The empty check keeps an unset data folder from turning the candidate into "/desktop/<name>"
    // at the file system root.
    if (!base::InstalledDataDir().empty() && base::FileExists(installed)) path = installed;
  }
  PlaySoundA(path.c_str(), nullptr, SND_ASYNC | SND_NODEFAULT | SND_FILENAME);
}

}  // namespace corvane::desktop

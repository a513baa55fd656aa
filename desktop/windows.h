// The desktop program's five windows, each made once at start and kept to the end,
// reachable program-wide by instance name (null while they do not exist).
#pragma once

namespace corvane::desktop {

class TMainWindowForm;
class TAboutForm;
class TConfigDlg;
class TPopupMessageDlg;
class TSuperMessageDlg;

extern TMainWindowForm* MainWindowForm;
extern TAboutForm* AboutForm;
extern TConfigDlg* ConfigDlg;
extern TPopupMessageDlg* PopupMessageDlg;
extern TSuperMessageDlg* SuperMessageDlg;

// Makes the windows in their order on the running application (MainWindowForm first,
// so it is the main form).
void CreateWindows();

// Plays a sound file of the program asynchronously by its bare name, from the current
// folder or else from the program's installed sounds, without a default sound when the file
// is missing ("GoodRead.wav", "GoodWrite.wav", "Error.wav").
void PlayProgramSound(const char* name);

}  // namespace corvane::desktop

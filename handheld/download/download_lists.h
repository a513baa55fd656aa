// The menu command "Download Device, Mfr and Owners": the three device lists from the
// central database into their list files, then into the form's list combos.
#pragma once

#include "platform/win32/ui/user.h"

void DownloadLists(HWND owner);

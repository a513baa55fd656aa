// The menu command "Upload Inspection Reports": the question, then the upload with the
// program's status window, message boxes and sounds.
#pragma once

#include "platform/win32/ui/user.h"

void UploadReports(HWND owner);

// The handheld program's resources (strings, menu bar, dialogs, pictures) as one table.
#pragma once

#include "platform/win32/ui/resources.h"

namespace corvane::handheld {

// Registers the table for the program's instance (what linking the resources does on the device).
void RegisterInspectionResources(HINSTANCE instance);

}  // namespace corvane::handheld

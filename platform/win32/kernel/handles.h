// The kernel's handle of a loaded module (program or library), kept apart from the window
// system's handles so that the layers below the windows (sound, registry, COM) need not see
// those.
#pragma once

struct HINSTANCE_Tag;
using HINSTANCE = HINSTANCE_Tag*;
using HMODULE = HINSTANCE;

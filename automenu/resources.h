// The resources of `Lumbrel`: the window's icon, which Picture1 shows until the menu's
// pictures load.
#pragma once

#include "platform/win32/ui/types.h"

namespace corvane::automenu {

inline constexpr wchar_t kIconName[] = L"LUMBREL";
void RegisterLumbrelResources(HINSTANCE instance);

}  // namespace corvane::automenu

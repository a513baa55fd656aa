#include "automenu/resources.h"

#include "platform/win32/ui/resources.h"

namespace corvane::automenu {
namespace {

// A compact disc with a menu of three lines on it, 16 x 16 cells of 2 pixels.
// clang-format off
const corvane::win32::ResourceTable kTable = {
    {},
    {},
    {},
    {},
    {
        {0,
         kIconName,
         2,
         {{'.', RGB(212, 208, 200)}, {'o', RGB(40, 60, 160)}, {'l', RGB(120, 160, 230)}, {'w', RGB(255, 255, 255)},
          {'k', RGB(20, 20, 40)}},
         {
             "................",
             ".....oooooo.....",
             "...oolllllloo...",
             "..olllllllllllo.",
             "..ollwwwwwwwllo.",
             ".olllllllllllllo",
             ".ollwwwwwwwwwllo",
             ".olllllkkllllllo",
             ".ollwwwkkwwwwllo",
             ".olllllllllllllo",
             "..ollwwwwwwwllo.",
             "..olllllllllllo.",
             "...oolllllloo...",
             ".....oooooo.....",
             "................",
             "................",
         }},
    },
};
// clang-format on

}  // namespace

void RegisterLumbrelResources(HINSTANCE instance) { corvane::win32::RegisterResources(instance, &kTable); }

}  // namespace corvane::automenu

// Sets the per-user registry of the desktop demo (`make run-desktop`): the S001 coupler on
// COM1, so the program starts its reader. The registry is the one of the settings folder in
// force (XDG_CONFIG_HOME or CORVANE_SETTINGS), which the demo points at its own folder.
//   make-demo-desktop
#include <cstdio>

#include "platform/vcl/registry.h"

int main(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: make-demo-desktop\n");
    return 2;
  }
  try {
    corvane::vcl::TRegistry registry;
    if (!registry.OpenKey("Software\\Brennix\\Corvane", true)) {
      std::fprintf(stderr, "make-demo-desktop: the key Software\\Brennix\\Corvane cannot be made\n");
      return 1;
    }
    registry.WriteString("ReaderType", "S001");
    registry.WriteInteger("ReaderCOMPort", 0);
  } catch (const corvane::vcl::ERegistryException& e) {
    std::fprintf(stderr, "make-demo-desktop: %s\n", e.what());
    return 1;
  }
  return 0;
}

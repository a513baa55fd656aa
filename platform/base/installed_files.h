// Where the files installed with the programs are: <prefix>/share/corvane (the data folder of
// the install), found from the running program's own path (<prefix>/bin), so that an
// installed tree works wherever its prefix is and no path of the build is kept in a program.
#pragma once

#include <string>

namespace corvane::base {

// The installed data folder of the running program; "" when its own path cannot be read.
// Whether the folder exists is for the caller to see (a program run from the build tree has
// none).
std::string InstalledDataDir();

}  // namespace corvane::base

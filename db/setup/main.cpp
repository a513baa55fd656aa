// corvane-db: the set-up command of the central database (db/setup/setup.h).
#include <iostream>
#include <string>
#include <vector>

#include "db/setup/setup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corvane::db::RunSetupCommand(args, std::cout, std::cerr);
}

// The demo lists, one set for every demo: the rows `corvane-db create --demo` inserts and
// the list files of the demo device, read from the one script schema/demo-lists.sql.
#pragma once

#include <string>
#include <vector>

namespace corvane::db {

// The script itself (schema/demo-lists.sql), built in: INSERTs of the list tables.
extern const char kDemoListsSql[];

struct DemoLists {
  std::vector<std::string> names, manufacturers, owners;  // UTF-8, in the script's order
};

// The lists of the script; an INSERT of another form is a fault of the script and throws
// std::logic_error, so a demo never starts with a list silently short.
const DemoLists& TheDemoLists();

// The names the demo tag carries; each stands in its list.
inline constexpr const char* kDemoTagDeviceName = "TILT-A-WHIRL";
inline constexpr const char* kDemoTagManufacturer = "SELLNER";
inline constexpr const char* kDemoTagOwner = "MIDWAY";

}  // namespace corvane::db

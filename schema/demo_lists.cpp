/*
 * Splits the built-in demo script into statements and parses each statement as a one-name INSERT,
 * sorting the names into the three lists. The result is built on the first call to TheDemoLists
 * and kept for the program's life.
 */
#include "schema/demo_lists.h"

#include <stdexcept>
#include <string_view>

#include "schema/sql_script.h"

namespace corvane::db {
namespace {

// "INSERT INTO Table (Name) VALUES ('text')": the table and the text with '' made one '.
bool ParseInsert(std::string_view statement, std::string* table, std::string* name) {
  // The statement must match this exact spacing and casing; any other spelling of an INSERT is
  // refused.
  constexpr std::string_view head = "INSERT INTO ", columns = " (Name) VALUES ('", tail = "')";
  if (statement.substr(0, head.size()) != head) return false;
  statement.remove_prefix(head.size());
  const size_t at = statement.find(columns);
  if (at == std::string_view::npos || statement.size() < at + columns.size() + tail.size() ||
      statement.substr(statement.size() - tail.size()) != tail)
    return false;
  *table = std::string(statement.substr(0, at));
  const std::string_view quoted =
      statement.substr(at + columns.size(), statement.size() - at - columns.size() - tail.size());
  name->clear();
  for (size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\'') {
      // A quote inside the text must be doubled; a single one, or a quote as the last character,
      // makes the statement invalid.
      if (i + 1 >= quoted.size() || quoted[i + 1] != '\'') return false;
      ++i;
    }
    *name += quoted[i];
  }
  return true;
}

// Any statement that is not a list entry, or that names another table, throws, so no partial set
// of lists is returned.
DemoLists Parse() {
  DemoLists lists;
  for (const std::string& statement : SplitStatements(kDemoListsSql)) {
    std::string table, name;
    if (!ParseInsert(statement, &table, &name))
      throw std::logic_error("demo-lists.sql: not a list entry: " + statement);
    if (table == "DeviceNames") lists.names.push_back(name);
    else if (table == "DeviceManufacturers") lists.manufacturers.push_back(name);
    else if (table == "DeviceOwners") lists.owners.push_back(name);
    else throw std::logic_error("demo-lists.sql: no such list: " + table);
  }
  return lists;
}

}  // namespace

// If Parse throws, the static is not initialized and the exception reaches the caller; a later
// call runs Parse again.
const DemoLists& TheDemoLists() {
  static const DemoLists lists = Parse();
  return lists;
}

}  // namespace corvane::db

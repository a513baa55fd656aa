// Connects the alias "CorvaneDB" as the desktop does (TDatabase, session "Default", no
// login prompt), makes the desktop's schema check and prints the owners' list one name a
// line (UTF-8). The tests run it as a process of its own: the driver manager reads the
// user's odbc.ini once per process. Exit 1 with the engine's message on a failure.
#include <iostream>

#include "platform/text/cp1252.h"
#include "platform/vcl/db/database.h"
#include "platform/vcl/db/query.h"
#include "schema/schema_version.h"

int main() {
  using namespace corvane;
  vcl::TDatabase database;
  database.SetAliasName("CorvaneDB");
  database.SetDatabaseName("CorvaneDB");
  database.SetLoginPrompt(false);
  vcl::TQuery query;
  query.SetDatabaseName("CorvaneDB");
  try {
    database.SetConnected(true);
    const std::string old = db::RefuseOlderSchema(database.Handle(), db::kDesktopNeedsVersion);
    std::cout << "schema: " << (old.empty() ? "ok" : text::ToUtf8(old)) << "\n";
    query.SQL().Add("SELECT Name FROM DeviceOwners Order By Name Asc");
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
      std::cout << text::ToUtf8(query.FieldByName("Name")->AsString()) << "\n";
  } catch (const vcl::EDatabaseError& e) {
    std::cerr << text::ToUtf8(e.Message()) << "\n";
    return 1;
  }
  return 0;
}

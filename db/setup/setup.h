// corvane-db: sets up the central database of the inspection system, one verb at a time.
//   create           the database and its schema (and, on request, the demo lists)
//   attach-handheld  a handheld's data source file below its device root
//   attach-desktop   the desktop's user data source "CorvaneDB" in odbc.ini
//   upgrade          an existing database to the current schema version
//   install-handheld the files installed with the handheld, copied into a device root
//   check            connect as the handheld does and tell what it sees or what to fix
// Nothing here deletes or empties a database, and no value given to it is ever built into
// SQL or a connection string unchecked.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace corvane::db {

class OdbcSession;

// Runs the command with args (the program name left out); its exit status: 0 done, 1 failed
// (the reason and its fix written to err), 2 a usage error.
int RunSetupCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A step of the schema: the statements that bring a database from version to_version - 1 to
// to_version, for each engine.
struct UpgradeStep {
  int to_version;
  std::string sqlite;
  std::string postgresql;
};
const std::vector<UpgradeStep>& UpgradeSteps();

// Applies the steps above version, in order, each in one transaction that also raises the
// version in SCHEMAVERSION (the step to 2 creates that table); a step that fails is rolled
// back whole and ends the upgrade. Returns the version reached; error is set on a failure.
int ApplyUpgradeSteps(OdbcSession& session, bool postgres, int version, const std::vector<UpgradeStep>& steps,
                      std::ostream& out, std::string* error);

}  // namespace corvane::db

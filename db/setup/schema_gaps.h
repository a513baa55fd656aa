// The tables and columns of the current schema (read from the schema scripts that create
// runs), and what of them a database lacks: each missing table or column with the program
// that needs it, and the statements that add it.
#pragma once

#include <string>
#include <vector>

#include "schema/central_tables.h"

namespace corvane::db {

struct SchemaColumn {
  std::string name;  // as the script writes it
  std::string type;  // its type alone ("SMALLINT", "VARCHAR(64)")
};

struct SchemaTable {
  std::string name;
  std::vector<SchemaColumn> columns;
  std::vector<std::string> statements;  // its CREATE TABLE and the INSERTs of its rows, one line each
};

// The tables of the schema script in one engine's form (db/schema.sql as the build writes it), in its order.
const std::vector<SchemaTable>& CurrentSchema(bool postgres);
// The same, read from any such script.
std::vector<SchemaTable> ParseSchema(const std::string& script);

// What every program uses: the upload's tables, then those of the download and the desktop.
std::vector<TableUse> EveryUse();

struct SchemaGaps {
  bool read = false;  // the catalog could be read (else error)
  std::string error;
  std::vector<std::string> missing;  // "the table X (the upload writes ...)", "the column X.y (...)"
  std::vector<std::string> mend;     // the statements that add what is missing, in order
  bool empty() const { return missing.empty(); }
};

// What the database on connection (an SQLHDBC) lacks of the tables that uses name, as the
// current schema has them. A database whose schema version cannot be read is looked at
// whole (unless whole is false): the statements then add every table of the schema it
// lacks, its version row too.
SchemaGaps FindSchemaGaps(void* connection, bool postgres, const std::vector<TableUse>& uses,
                          bool whole = true);

// "is missing: ..." and "Fix: ..." texts of gaps; client is the command that opens the
// database ("psql -h db -p 5432 -d corvane", "sqlite3 /x.sqlite").
std::string GapsProblem(const SchemaGaps& gaps);
std::string GapsFix(const SchemaGaps& gaps, const std::string& client);

}  // namespace corvane::db

/*
 * Parses the embedded schema scripts into tables, each with its columns and types and the
 * statements that make it, and compares them with what a live database's catalog holds.
 * FindSchemaGaps walks the wanted table uses, joins the uses of one table into one reason, reads
 * each table's columns and records either the missing table with its CREATE TABLE and INSERTs, or
 * each missing column with an ALTER TABLE ADD COLUMN. GapsProblem and GapsFix turn the result into
 * the two texts a caller prints. The parsed schema of each engine is built once and kept for the
 * life of the process.
 */
#include "db/setup/schema_gaps.h"

#include <cctype>

#include "db/setup/embedded_sql.h"
#include "schema/schema_version.h"
#include "schema/sql_script.h"

namespace corvane::db {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The statement on one line: runs of white space made one space, none inside parentheses'
// edges. (The schema scripts quote nothing that this could change.)
std::string OneLine(const std::string& statement) {
  std::string out;
  for (char c : statement) {
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (space) {
      // A blank becomes one space, but none after a space or an opening parenthesis, and a space
      // before a closing one is dropped: "CREATE TABLE T (\n  A INT,\n  B INT\n)" becomes "CREATE
      // TABLE T (A INT, B INT)".
      if (!out.empty() && out.back() != ' ' && out.back() != '(') out += ' ';
      continue;
    }
    if (c == ')' && !out.empty() && out.back() == ' ') out.pop_back();
    out += c;
  }
  return Trim(out);
}

// The words of text up to the first blank.
std::string FirstWord(const std::string& text, std::string* rest = nullptr) {
  const size_t end = text.find_first_of(" \t\r\n");
  // rest gets what follows the first blank, trimmed; with no blank, the whole text is the word and
  // rest is empty.
  if (rest) *rest = end == std::string::npos ? "" : Trim(text.substr(end));
  return text.substr(0, end);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // Compared in upper case over the prefix's length only; a text shorter than the prefix never
  // matches.
  return Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

// Table names are matched without regard to case; the first match wins.
const SchemaTable* Find(const std::vector<SchemaTable>& schema, const std::string& name) {
  for (const SchemaTable& t : schema)
    if (Lower(t.name) == Lower(name)) return &t;
  return nullptr;
}

}  // namespace

std::vector<SchemaTable> ParseSchema(const std::string& script) {
  std::vector<SchemaTable> tables;
  for (const std::string& statement : SplitStatements(script)) {
    const std::string line = OneLine(statement);
    if (StartsWith(line, "CREATE TABLE ")) {
      SchemaTable t;
      // 13 is the length of "CREATE TABLE ", which StartsWith has just matched.
      const std::string after = line.substr(13);
      const size_t open = after.find('(');
      if (open == std::string::npos) continue;
      t.name = Trim(after.substr(0, open));
      // The last ')' closes the column list, so inner parentheses, as in VARCHAR(64), stay in the
      // body.
      const size_t close = after.rfind(')');
      const std::string body =
          after.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
      // depth counts open parentheses, so the comma in a type such as NUMERIC(10,2) does not split
      // a column.
      int depth = 0;
      std::string item;
      auto add = [&t](const std::string& text) {
        std::string rest;
        const std::string name = FirstWord(Trim(text), &rest);
        const std::string upper = Upper(name);
        // Items that start with these words are table constraints, not columns.
        if (name.empty() || upper == "PRIMARY" || upper == "UNIQUE" || upper == "CHECK" ||
            upper == "FOREIGN" || upper == "CONSTRAINT")
          return;
        // The type is the one word after the name: "Name VARCHAR(64) NOT NULL" gives the column
        // Name of type VARCHAR(64), and the NOT NULL is left out.
        t.columns.push_back({name, FirstWord(rest)});
      };
      for (char c : body) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
          add(item);
          item.clear();
          continue;
        }
        item += c;
      }
      add(item);
      // The CREATE TABLE is kept in its one-line form, the form GapsFix prints.
      t.statements.push_back(line);
      tables.push_back(std::move(t));
    } else if (StartsWith(line, "INSERT INTO ")) {
      // 12 is the length of "INSERT INTO ". An INSERT joins a table created earlier in the script
      // under the same name in any case; one for a table not yet created is not kept.
      for (SchemaTable& t : tables)
        if (Upper(FirstWord(line.substr(12))) == Upper(t.name)) t.statements.push_back(line);
    }
  }
  return tables;
}

const std::vector<SchemaTable>& CurrentSchema(bool postgres) {
  // Both engines' scripts are parsed on the first call, once, and the results live as long as the
  // process.
  static const std::vector<SchemaTable> sqlite = ParseSchema(kSchemaSqliteSql);
  static const std::vector<SchemaTable> postgresql = ParseSchema(kSchemaPostgresqlSql);
  return postgres ? postgresql : sqlite;
}

std::vector<TableUse> EveryUse() {
  std::vector<TableUse> uses = TablesUsedBy(Program::kUpload);
  for (const TableUse& use : TablesUsedBy(Program::kDownload)) uses.push_back(use);
  return uses;
}

SchemaGaps FindSchemaGaps(void* connection, bool postgres, const std::vector<TableUse>& wanted, bool whole) {
  SchemaGaps gaps;
  const std::vector<SchemaTable>& schema = CurrentSchema(postgres);
  // A known version needs no SCHEMAVERSION to be added (version 1 has none; upgrade adds it).
  // An unknown one gets its version row only together with every other table of that
  // version, so that the row tells the truth.
  const bool version_known = !whole || ReadSchemaVersion(connection).known();
  std::vector<TableUse> uses;
  for (const TableUse& use : wanted)
    if (!version_known || Lower(use.table) != "schemaversion") uses.push_back(use);
  if (!version_known)
    for (const TableUse& use : EveryUse()) uses.push_back(use);
  std::vector<std::string> seen;
  for (const TableUse& use : uses) {
    bool again = false;
    // Each table is looked at once, at its first use, whatever the case of its name in later uses.
    for (const std::string& s : seen) again = again || Lower(s) == Lower(use.table);
    if (again) continue;
    seen.push_back(use.table);
    // What needs the table: every use of it, once each.
    std::string why;
    for (const TableUse& other : uses)
      if (Lower(other.table) == Lower(use.table) && why.find(other.why) == std::string::npos)
        why += (why.empty() ? "" : "; ") + std::string(other.why);
    const SchemaTable* table = Find(schema, use.table);
    // A wanted table that the script does not have ends the search with an error, and read stays
    // false.
    if (!table) {
      gaps.error = std::string("the schema holds no table ") + use.table;
      return gaps;
    }
    const TableColumns found = ReadTableColumns(connection, table->name);
    if (!found.read) {
      gaps.error = "the columns of " + table->name + " cannot be read: " + found.error;
      return gaps;
    }
    if (!found.exists) {
      gaps.missing.push_back("the table " + table->name + " (" + why + ")");
      // A missing table brings every statement of its own, so the rows the script inserts come
      // with it.
      for (const std::string& statement : table->statements) gaps.mend.push_back(statement);
      continue;
    }
    std::string columns;
    for (const SchemaColumn& column : table->columns) {
      bool there = false;
      // Each name from the catalog is compared with the script's column name in lower case.
      for (const std::string& name : found.columns) there = there || name == Lower(column.name);
      if (there) continue;
      columns += (columns.empty() ? "" : ", ") + column.name;
      // Added without the script's constraints: a table that holds rows takes no NOT NULL
      // column without a default.
      gaps.mend.push_back("ALTER TABLE " + table->name + " ADD COLUMN " + column.name + " " + column.type);
    }
    if (!columns.empty())
      gaps.missing.push_back("the column" + std::string(columns.find(',') == std::string::npos ? " " : "s ") +
                             columns + " of " + table->name + " (" + why + ")");
  }
  // read is set only when every table was looked at; each early return leaves it false.
  gaps.read = true;
  return gaps;
}

std::string GapsProblem(const SchemaGaps& gaps) {
  std::string text = "the database lacks what the programs read or write:";
  for (const std::string& m : gaps.missing) text += "\n  " + m;
  return text;
}

std::string GapsFix(const SchemaGaps& gaps, const std::string& client) {
  std::string text = "as the owner of the tables, run (" + client + "):";
  // Each statement goes on an indented line of its own with a closing semicolon, ready to paste
  // into the client.
  for (const std::string& statement : gaps.mend) text += "\n  " + statement + ";";
  return text;
}

}  // namespace corvane::db

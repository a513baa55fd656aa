// TQuery: runs its SQL text on the TDatabase named by its DatabaseName (within its
// session) and walks the rows it returns. Open prepares the statement and executes it only
// when it returns rows: a statement that returns none (an insert, a delete) raises and is
// never run, and so does a text of more than one statement (the PostgreSQL driver would
// run them all). Rows are fetched as they are walked and kept, so First returns to the
// same rows without running the statement again.
//
// Values: the text of every column as the driver gives it (UTF-8), turned into
// Windows-1252; a character the codec cannot hold becomes '?', a malformed UTF-8 sequence
// '?', a NULL an empty text (IsNull true). Control characters and NUL bytes inside a value
// are kept as they came; a value is read whole, whatever its length.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/odbc/handles.h"
#include "platform/vcl/component.h"

namespace corvane::vcl {

class TDatabase;
class TQuery;

// A column of an open query; its value is that of the query's current row.
class TField {
 public:
  const std::string& FieldName() const { return name_; }
  std::string AsString() const;  // "" for NULL and when the query has no row
  bool IsNull() const;

 private:
  friend class TQuery;
  TField(const TQuery* query, int index, std::string name)
      : query_(query), index_(index), name_(std::move(name)) {}
  const TQuery* query_;
  int index_;
  std::string name_;
};

// The SQL text, line by line (joined with line feeds). Changing it closes the query.
class TQuerySQL {
 public:
  void Clear();
  void Add(const std::string& line);
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Strings(int index) const { return lines_.at(static_cast<size_t>(index)); }
  std::string Text() const;

 private:
  friend class TQuery;
  explicit TQuerySQL(TQuery* query) : query_(query) {}
  TQuery* query_;
  std::vector<std::string> lines_;
};

class TQuery : public TComponent {
 public:
  explicit TQuery(TComponent* owner = nullptr);
  ~TQuery() override;

  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(const std::string& value);  // closes the query
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(const std::string& value);  // closes the query
  TQuerySQL& SQL() { return sql_; }
  const TQuerySQL& SQL() const { return sql_; }

  bool Active() const { return static_cast<bool>(statement_); }
  // Open connects the database first when it is not connected. It raises EDatabaseError
  // (no such database, no SQL text, several statements, one without rows) or
  // EDBEngineError (the driver's failure); the query stays closed then. Opening an open
  // query does nothing.
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  // Row walk, as the engine has it: after Open and First the first row is current, Eof
  // true only when there is none; Next past the last row sets Eof and keeps the last row
  // current. A fetch that fails raises EDBEngineError and sets Eof. Closed: raise.
  void First();
  void Next();
  bool Eof() const { return eof_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int index) const;
  // The field of that name, without regard to case (PostgreSQL gives its names in lower
  // case); FieldByName raises EDatabaseError when there is none, FindField gives nullptr.
  TField* FieldByName(const std::string& name) const;
  TField* FindField(const std::string& name) const;

 private:
  friend class TField;
  friend class TQuerySQL;
  friend class TDatabase;
  // A value of a fetched row: where its text stands in values_, or NULL.
  struct Cell {
    size_t offset = 0;
    size_t length = 0;
    bool null = false;
  };

  void OpenQuery();
  void CloseQuery();
  void ClearRows();
  void CheckActive() const;
  bool FetchRow();                     // appends the next row; false at the end
  const Cell* Value(int index) const;  // nullptr without a current row

  std::string database_name_;
  std::string session_name_ = "Default";
  TQuerySQL sql_{this};
  TDatabase* database_ = nullptr;  // while open
  odbc::Statement statement_;      // while open
  std::vector<std::unique_ptr<TField>> fields_;
  // The rows fetched so far, in two blocks rather than a vector and texts for each row:
  // the cells row after row (FieldCount a row) and the texts of all of them.
  std::vector<Cell> cells_;
  std::string values_;
  size_t row_count_ = 0;
  size_t current_ = 0;
  bool eof_ = true;
  bool fetched_all_ = false;
};

}  // namespace corvane::vcl

/*
 * Runs one SQL statement for a TQuery on the TDatabase found by session and name, and walks its
 * rows. Open prepares the text and builds one TField per described column. It executes the
 * statement only when it returns rows, then fetches the first row. Next fetches further rows
 * lazily and appends them to cells_ and values_, so First rewinds without running the statement
 * again. TField reads the current row through Value, TQuerySQL closes the query on any change, and
 * CloseQuery frees the statement and detaches from the database.
 */
#include "platform/vcl/db/query.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>

#include "platform/odbc/statement.h"
#include "platform/text/cp1252.h"
#include "platform/vcl/db/database.h"
#include "platform/vcl/db/diagnostics.h"

namespace corvane::vcl {
namespace {

// Same case-insensitive comparison as the database's, done byte by byte.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// True when text holds a statement after a ';' (outside quotes and comments): a query runs
// one statement, and the PostgreSQL driver would run every one of them.
bool SeveralStatements(const std::string& text) {
  // ended turns true at the first ';' outside quotes and comments. For example, "SELECT 1;;" gives
  // false, while "SELECT 1; DELETE" gives true at 'D'.
  bool ended = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      // A "--" comment runs to the line feed, and the loop's ++i steps past it. Without a line
      // feed the rest of the text is comment.
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // A quote after the ';' also counts as a second statement, since this test comes before the
    // quote skip.
    if (ended && c != ';') return true;
    if (c == ';') {
      ended = true;
      continue;
    }
    if (c == '\'' || c == '"') {
      // An unclosed quote ends the scan with false.
      const size_t close = text.find(c, i + 1);  // a doubled quote closes and opens again
      if (close == std::string::npos) break;
      i = close;
    }
  }
  return false;
}

}  // namespace

// --- TField ------------------------------------------------------------------------------

std::string TField::AsString() const {
  const TQuery::Cell* value = query_->Value(index_);
  // The text is the slice of values_ that the cell marks; a NULL value or a missing row gives "".
  return value && !value->null ? query_->values_.substr(value->offset, value->length) : std::string();
}

bool TField::IsNull() const {
  const TQuery::Cell* value = query_->Value(index_);
  return !value || value->null;
}

// --- TQuerySQL ---------------------------------------------------------------------------

void TQuerySQL::Clear() {
  // Closing first means an open query never holds rows of a text it no longer has.
  query_->Close();
  lines_.clear();
}

void TQuerySQL::Add(const std::string& line) {
  query_->Close();
  lines_.push_back(line);
}

std::string TQuerySQL::Text() const {
  std::string text;
  // Every line gets a trailing line feed, so {"SELECT a", "FROM t"} becomes "SELECT a\nFROM t\n".
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

// --- TQuery ------------------------------------------------------------------------------

TQuery::TQuery(TComponent* owner) : TComponent(owner) {}

// Detaching here keeps the database from holding a pointer to a destroyed query.
TQuery::~TQuery() { CloseQuery(); }

void TQuery::SetDatabaseName(const std::string& value) {
  Close();
  database_name_ = value;
}

void TQuery::SetSessionName(const std::string& value) {
  Close();
  session_name_ = value;
}

void TQuery::SetActive(bool value) {
  // Opening an open query does nothing; to run a new text, Close first, as the SQL setters and
  // Close do.
  if (value == Active()) return;
  if (value) OpenQuery();
  else CloseQuery();
}

void TQuery::OpenQuery() {
  TDatabase* db = TDatabase::Find(session_name_, database_name_);
  if (!db)
    throw EDatabaseError("Database \"" + database_name_ + "\" not found in session \"" + session_name_ +
                         "\"");
  const std::string text = sql_.Text();
  // A text of only spaces, tabs, carriage returns and line feeds counts as none.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    throw EDatabaseError("No SQL statement available");
  if (SeveralStatements(text))
    throw EDatabaseError(
        "The SQL text holds more than one statement; a query runs one, so "
        "nothing was executed");
  // If connecting throws, nothing has been assigned yet, so the query stays closed.
  if (!db->Connected()) db->Open();

  odbc::Statement statement;
  std::vector<odbc::DiagnosticRecord> failure;
  if (!statement.Allocate(db->Handle(), &failure))
    throw db_detail::DriverError(failure, "Could not allocate a statement");
  // Until statement moves into statement_, every throw below frees the handle along with the
  // local.
  const auto stmt = static_cast<SQLHSTMT>(statement.get());
  // The statement is freed on the way out.
  auto fail = [stmt](const std::string& fallback) {
    throw db_detail::DriverError(odbc::HandleKind::kStatement, stmt, fallback);
  };
  if (!odbc::Succeeded(odbc::Prepare(stmt, text::ToUtf8(text)))) fail("The statement could not be prepared");
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns))) fail("The statement could not be described");
  // The column count comes from the prepared statement, so a statement without columns is refused
  // before it is executed.
  if (columns <= 0) {
    // Known before anything ran: an insert or a delete never executes here.
    throw EDatabaseError(
        "Error creating cursor handle: the statement returns no rows, so it "
        "was not executed");
  }
  std::vector<std::unique_ptr<TField>> fields;
  for (SQLSMALLINT c = 1; c <= columns; ++c) {
    // ODBC cuts a longer column name to fit the 512-byte buffer and ends it with a NUL byte.
    SQLCHAR name[512] = {};
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(c), name, sizeof name, &name_length,
                                      &type, &size, &digits, &nullable)))
      fail("The columns of the statement could not be described");
    // Fields are indexed from zero, while ODBC columns start at 1.
    fields.push_back(std::unique_ptr<TField>(
        new TField(this, c - 1, text::FromUtf8(reinterpret_cast<const char*>(name)))));
  }
  const short r = odbc::Execute(stmt);
  // kNoData from Execute is not treated as a failure; the first FetchRow then simply finds the
  // end.
  if (!odbc::Succeeded(r) && r != odbc::kNoData) fail("The statement failed");

  // State is committed only after every step that can fail, apart from the first fetch.
  statement_ = std::move(statement);
  database_ = db;
  db->Attach(this);
  fields_ = std::move(fields);
  ClearRows();
  fetched_all_ = false;
  // If the first fetch fails, CloseQuery frees the statement and detaches before the error is
  // rethrown, so Active is false.
  try {
    eof_ = !FetchRow();
  } catch (...) {
    CloseQuery();
    throw;
  }
}

void TQuery::CloseQuery() {
  // The statement is freed before detaching from its database.
  statement_.Free();
  if (database_) database_->Detach(this);
  database_ = nullptr;
  fields_.clear();
  ClearRows();
  eof_ = true;
  fetched_all_ = false;
}

void TQuery::ClearRows() {
  cells_.clear();
  values_.clear();
  row_count_ = 0;
  current_ = 0;
}

void TQuery::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

bool TQuery::FetchRow() {
  // Once the end is reached, the driver is not called again.
  if (fetched_all_) return false;
  const auto stmt = static_cast<SQLHSTMT>(statement_.get());
  const short r = odbc::Fetch(stmt);
  if (r == odbc::kNoData) {
    fetched_all_ = true;
    return false;
  }
  if (!odbc::Succeeded(r)) {
    fetched_all_ = true;
    eof_ = true;
    throw db_detail::DriverError(odbc::HandleKind::kStatement, stmt, "The next row could not be fetched");
  }
  // A failed value leaves no part of its row behind.
  const size_t row_cells = cells_.size();
  const size_t row_values = values_.size();
  for (size_t c = 1; c <= fields_.size(); ++c) {
    Cell cell;
    cell.offset = values_.size();
    if (!odbc::Succeeded(
            odbc::ReadText(stmt, static_cast<int>(c), odbc::TextForm::kWindows1252, &values_, &cell.null))) {
      fetched_all_ = true;
      eof_ = true;
      cells_.resize(row_cells);
      values_.resize(row_values);
      throw db_detail::DriverError(odbc::HandleKind::kStatement, stmt, "A value could not be read");
    }
    cell.length = values_.size() - cell.offset;
    cells_.push_back(cell);
  }
  // A row counts only once all of its cells are stored.
  ++row_count_;
  return true;
}

void TQuery::First() {
  CheckActive();
  current_ = 0;
  // With no rows fetched, First sets Eof at once.
  eof_ = row_count_ == 0;
}

void TQuery::Next() {
  CheckActive();
  if (eof_) return;
  // Moves within kept rows without calling the driver; with three rows fetched, current_ goes from
  // 1 to 2.
  if (current_ + 1 < row_count_) {
    ++current_;
    return;
  }
  // At the end current_ stays on the last row, so fields still read that row.
  if (FetchRow()) ++current_;
  else eof_ = true;
}

TField* TQuery::Fields(int index) const {
  CheckActive();
  if (index < 0 || index >= FieldCount())
    throw EDatabaseError("Field index " + std::to_string(index) + " out of range");
  return fields_[static_cast<size_t>(index)].get();
}

TField* TQuery::FindField(const std::string& name) const {
  // There is no CheckActive here; a closed query has no fields, so the result is nullptr.
  for (const auto& field : fields_)
    if (SameName(field->FieldName(), name)) return field.get();
  return nullptr;
}

TField* TQuery::FieldByName(const std::string& name) const {
  CheckActive();
  TField* field = FindField(name);
  if (!field) throw EDatabaseError(Name() + ": Field '" + name + "' not found");
  return field;
}

const TQuery::Cell* TQuery::Value(int index) const {
  // Cells are stored row after row: with 2 fields, row 3, field 1 is cell 3*2+1 = 7. With no rows,
  // the result is nullptr.
  if (current_ >= row_count_ || index < 0 || index >= FieldCount()) return nullptr;
  return &cells_[current_ * fields_.size() + static_cast<size_t>(index)];
}

}  // namespace corvane::vcl

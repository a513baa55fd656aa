// Preparing, binding, executing and fetching on a statement handle, and the read of a text
// value of a fetched row, however long, in parts. The programs and the set-up command run
// their statements through these; the handles themselves are those of handles.h.
//
// The header does not include the ODBC headers (they clash with the window layer's
// names): a statement is a plain pointer (SQLHSTMT), a result the driver's return code
// (SQLRETURN) as a short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace corvane::odbc {

// SQL_SUCCESS and SQL_NO_DATA.
inline constexpr short kSuccess = 0;
inline constexpr short kNoData = 100;

// Success or success with information (a notice, a value cut to its buffer).
bool Succeeded(short result);

// Statement texts are UTF-8, as the drivers take them.
short ExecDirect(void* statement, const std::string& sql);
short Prepare(void* statement, const std::string& sql);
short Execute(void* statement);
short Fetch(void* statement);

// The values of a statement's parameter markers, in their order, held here from Bind until
// the statement has executed: add them all, then bind.
class Parameters {
 public:
  // A text (UTF-8) as VARCHAR; an empty text is bound with a column size of 1, which every
  // driver takes.
  void AddText(std::string text);
  void AddInteger(std::int64_t value);  // BIGINT
  // size bytes at data as BINARY. They are not copied: they must stay where they are until
  // the statement has executed.
  void AddBytes(const void* data, size_t size);
  size_t size() const { return values_.size(); }
  void clear() { values_.clear(); }

  // Binds the values as input parameters 1, 2, ... of statement; the driver's code of the
  // first bind that fails, kSuccess when there is none.
  short Bind(void* statement);

 private:
  enum class Kind { kText, kInteger, kBytes };
  struct Value {
    Kind kind = Kind::kText;
    std::string text;
    std::int64_t integer = 0;
    const void* bytes = nullptr;
    std::int64_t length = 0;  // the length indicator the driver reads at execution
  };
  std::deque<Value> values_;  // a deque: a value never moves once it is bound
};

// How a text value is handed on: as the driver gave it (UTF-8), or in Windows-1252, where a
// character the codec lacks and a malformed sequence become '?'.
enum class TextForm { kUtf8, kWindows1252 };

// The bytes one SQLGetData call of ReadText reads at most, its terminator included.
inline constexpr size_t kTextPart = 4096;

// Reads column (from 1) of the row just fetched, whole and however long, and appends it to
// *out in form: NUL bytes and control characters are kept as they came, and a character
// that a part of the read cut in two is joined again before it is converted. A NULL
// appends nothing and sets *null (false otherwise). The driver's code of a failing read is
// returned with *out as it was before; kSuccess otherwise. A reader that needs no more than
// a head of a value gives max_bytes: at most that many bytes of the value as the driver
// gives it are read, the rest is left unread.
short ReadText(void* statement, int column, TextForm form, std::string* out, bool* null,
               size_t max_bytes = SIZE_MAX);

}  // namespace corvane::odbc

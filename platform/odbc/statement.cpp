#include "platform/odbc/statement.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/text/cp1252.h"

namespace corvane::odbc {

static_assert(kSuccess == SQL_SUCCESS && kNoData == SQL_NO_DATA);
static_assert(std::is_same_v<SQLRETURN, short>);
static_assert(std::is_same_v<SQLLEN, std::int64_t>, "a length indicator is bound by its address");

namespace {

SQLCHAR* Text(std::string& s) { return reinterpret_cast<SQLCHAR*>(s.data()); }

bool Ascii(const char* bytes, size_t length) {
  return std::all_of(bytes, bytes + length, [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

}  // namespace

bool Succeeded(short result) { return SQL_SUCCEEDED(result); }

short ExecDirect(void* statement, const std::string& sql) {
  std::string text = sql;
  return SQLExecDirect(statement, Text(text), SQL_NTS);
}

short Prepare(void* statement, const std::string& sql) {
  std::string text = sql;
  return SQLPrepare(statement, Text(text), SQL_NTS);
}

short Execute(void* statement) { return SQLExecute(statement); }

short Fetch(void* statement) { return SQLFetch(statement); }

// --- Parameters --------------------------------------------------------------------------

void Parameters::AddText(std::string text) {
  Value& v = values_.emplace_back();
  v.kind = Kind::kText;
  v.text = std::move(text);
  v.length = static_cast<std::int64_t>(v.text.size());
}

void Parameters::AddInteger(std::int64_t value) {
  Value& v = values_.emplace_back();
  v.kind = Kind::kInteger;
  v.integer = value;
}

void Parameters::AddBytes(const void* data, size_t size) {
  Value& v = values_.emplace_back();
  v.kind = Kind::kBytes;
  v.bytes = data;
  v.length = static_cast<std::int64_t>(size);
}

short Parameters::Bind(void* statement) {
  SQLUSMALLINT marker = 0;
  for (Value& v : values_) {
    ++marker;
    SQLRETURN r = SQL_SUCCESS;
    switch (v.kind) {
      case Kind::kText:
        // A column size of at least 1: some drivers refuse 0 for an empty text.
        r = SQLBindParameter(statement, marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             std::max<SQLULEN>(v.text.size(), 1), 0, v.text.data(), v.length, &v.length);
        break;
      case Kind::kInteger:
        r = SQLBindParameter(statement, marker, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &v.integer,
                             0, nullptr);
        break;
      case Kind::kBytes:
        r = SQLBindParameter(statement, marker, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BINARY, 0, 0,
                             const_cast<void*>(v.bytes), v.length, &v.length);
        break;
    }
    if (!SQL_SUCCEEDED(r)) return r;
  }
  return SQL_SUCCESS;
}

// --- Text of a fetched row ---------------------------------------------------------------

short ReadText(void* statement, int column, TextForm form, std::string* out, bool* null, size_t max_bytes) {
  *null = false;
  const size_t start = out->size();
  // Plain ASCII is the same in UTF-8 and in Windows-1252 and goes straight to *out; a
  // value with any other byte is gathered whole and converted once, so a character split
  // between two parts is whole again first.
  std::string utf8;
  bool ascii = true;
  char part[kTextPart];
  for (size_t taken = 0; taken < max_bytes;) {
    SQLLEN indicator = 0;
    const SQLRETURN r =
        SQLGetData(statement, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, part, sizeof part, &indicator);
    if (r == SQL_NO_DATA) break;  // the whole value came in earlier parts
    if (!SQL_SUCCEEDED(r)) {
      out->resize(start);
      return r;
    }
    if (indicator == SQL_NULL_DATA) {
      *null = true;
      break;
    }
    // A part that filled the buffer ends with the terminator; the last part is shorter.
    // The driver says how much is left, or that it cannot tell. A last part whose length
    // the driver cannot have written (none, or beyond the buffer) is read up to its
    // terminator, never past the buffer.
    const bool more = r == SQL_SUCCESS_WITH_INFO &&
                      (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof part));
    size_t length = sizeof part - 1;
    if (!more)
      length = indicator < 0 || indicator > static_cast<SQLLEN>(length) ? ::strnlen(part, length)
                                                                        : static_cast<size_t>(indicator);
    length = std::min(length, max_bytes - taken);
    taken += length;
    if (form == TextForm::kUtf8 || (ascii && Ascii(part, length))) {
      out->append(part, length);
    } else {
      if (ascii) {  // the ASCII parts so far
        utf8.assign(*out, start, std::string::npos);
        out->resize(start);
        ascii = false;
      }
      utf8.append(part, length);
    }
    if (!more) break;
  }
  if (!ascii) *out += text::FromUtf8(utf8);
  return SQL_SUCCESS;
}

}  // namespace corvane::odbc

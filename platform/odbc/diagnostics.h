// The diagnostics a driver leaves on a handle after a failed call, and the system's one
// error text of them. The header does not include the ODBC headers (they clash with the
// window layer's names): handles are plain pointers, their kind an enum of the ODBC values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::odbc {

// SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT.
enum class HandleKind : short { kEnvironment = 1, kConnection = 2, kStatement = 3 };

// What a driver may make this side hold: the records read of one failure, the bytes of
// one record's message, and the bytes of the whole text.
inline constexpr size_t kMaxDiagnosticRecords = 8;
inline constexpr size_t kMaxMessageBytes = 4096;
inline constexpr size_t kMaxDiagnosticText = 4096;

// The text of a failure for which the driver left no record.
inline constexpr const char* kNoDiagnostics = "the driver gave no reason";

struct DiagnosticRecord {
  std::string sql_state;  // five characters
  std::int32_t native_error = 0;
  // As the driver gave it (UTF-8), up to its first NUL; at most kMaxMessageBytes, cut
  // after a whole character.
  std::string message;
};

// The records of the last failure on handle, first record first, at most
// kMaxDiagnosticRecords; none for a null handle.
std::vector<DiagnosticRecord> ReadDiagnostics(HandleKind kind, void* handle);

// The system's error text of a failure (Windows-1252): the message of each record on a
// line of its own, a record that repeats the one before left out, trailing blanks removed,
// control characters other than line feed and tab made spaces; at most kMaxDiagnosticText
// bytes. none when there are no records.
std::string DiagnosticText(const std::vector<DiagnosticRecord>& records,
                           std::string_view none = kNoDiagnostics);

// The first record of the last failure on handle with its message in Windows-1252; false
// (first untouched) when the driver left none.
bool FirstDiagnostic(HandleKind kind, void* handle, DiagnosticRecord* first);

// The longest head of text, at most max bytes, that does not end inside a UTF-8 sequence.
std::string_view Utf8Head(std::string_view text, size_t max);

}  // namespace corvane::odbc

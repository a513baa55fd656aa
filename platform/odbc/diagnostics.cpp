/*
 * Reads the diagnostic records an ODBC handle holds after a failed call, holding each message to
 * kMaxMessageBytes and cutting it only between whole UTF-8 characters. ReadDiagnostics gathers at
 * most kMaxDiagnosticRecords of them through ReadRecord. DiagnosticText joins them into one
 * Windows-1252 text, and FirstDiagnostic converts only the first. Utf8Head does every cut, both on
 * the bytes the driver wrote and again before conversion.
 */
#include "platform/odbc/diagnostics.h"

#include <sql.h>

#include <cstring>

#include "platform/text/cp1252.h"

namespace corvane::odbc {

// HandleKind is cast straight to the handle type SQLGetDiagRec takes, so its values must equal the
// ODBC constants.
static_assert(static_cast<short>(HandleKind::kEnvironment) == SQL_HANDLE_ENV);
static_assert(static_cast<short>(HandleKind::kConnection) == SQL_HANDLE_DBC);
static_assert(static_cast<short>(HandleKind::kStatement) == SQL_HANDLE_STMT);

namespace {

bool ReadRecord(HandleKind kind, void* handle, SQLSMALLINT number, DiagnosticRecord* record) {
  // Five state characters plus the terminator; strnlen below keeps at most five even if no
  // terminator was written.
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  // One byte more than a message may hold, for the terminator; zeroed, so a driver that
  // writes less than it says leaves zeros behind.
  SQLCHAR message[kMaxMessageBytes + 1] = {};
  SQLSMALLINT length = 0;
  if (!handle || !SQL_SUCCEEDED(SQLGetDiagRec(static_cast<SQLSMALLINT>(kind), handle, number, state, &native,
                                              message, sizeof message, &length)))
    return false;
  const char* text = reinterpret_cast<const char*>(message);
  // A longer message was cut by the driver manager, maybe inside a character.
  record->message =
      std::string(Utf8Head(std::string_view(text, ::strnlen(text, kMaxMessageBytes)), kMaxMessageBytes));
  record->sql_state.assign(reinterpret_cast<const char*>(state),
                           ::strnlen(reinterpret_cast<const char*>(state), 5));
  record->native_error = native;
  return true;
}

bool IsControl(char c) {
  // Judged by the character the Windows-1252 byte stands for, after conversion, so a byte
  // printable in that code page is kept.
  const char32_t cp = text::ByteToCodePoint(static_cast<uint8_t>(c));
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

// Steps back over up to four continuation bytes to the lead byte and drops the sequence if it
// would run past n. Example: "aé" (61 C3 A9) with max 2 gives n 2 and lead 2; lead byte C3 needs 2
// bytes, 1 + 2 > 2, so n becomes 1 and the head is "a".
std::string_view Utf8Head(std::string_view text, size_t max) {
  size_t n = text.size() < max ? text.size() : max;
  size_t lead = n;
  for (int k = 0; k < 4 && lead > 0 && (static_cast<uint8_t>(text[lead - 1]) & 0xC0) == 0x80; ++k) --lead;
  // Nothing but continuation bytes: there is no lead byte to judge, so the head is left as it is.
  if (lead == 0) return text.substr(0, n);
  const auto b = static_cast<uint8_t>(text[lead - 1]);
  const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (b >= 0xC0 && lead - 1 + length > n) n = lead - 1;
  return text.substr(0, n);
}

std::vector<DiagnosticRecord> ReadDiagnostics(HandleKind kind, void* handle) {
  std::vector<DiagnosticRecord> records;
  // Record numbers start at 1; the loop ends at the first number with no record.
  for (SQLSMALLINT number = 1; records.size() < kMaxDiagnosticRecords; ++number) {
    DiagnosticRecord record;
    if (!ReadRecord(kind, handle, number, &record)) break;
    records.push_back(std::move(record));
  }
  return records;
}

std::string DiagnosticText(const std::vector<DiagnosticRecord>& records, std::string_view none) {
  std::string out, previous;
  for (const DiagnosticRecord& record : records) {
    const std::string_view raw(record.message.data(),
                               ::strnlen(record.message.data(), record.message.size()));
    std::string line = text::FromUtf8(Utf8Head(raw, kMaxMessageBytes));
    for (char& c : line)
      if (c != '\n' && c != '\t' && IsControl(c)) c = ' ';
    // A line of only blanks gives npos + 1, which is 0, so it is erased whole and then skipped.
    line.erase(line.find_last_not_of(" \t\n") + 1);
    if (line.empty() || line == previous) continue;
    if (!out.empty()) out += '\n';
    out += line;
    previous = std::move(line);
    // Stops taking records once the limit is reached; the resize below trims the last line.
    if (out.size() >= kMaxDiagnosticText) break;
  }
  // One byte a character: the cut cannot split one.
  if (out.size() > kMaxDiagnosticText) out.resize(kMaxDiagnosticText);
  return out.empty() ? std::string(none) : out;
}

bool FirstDiagnostic(HandleKind kind, void* handle, DiagnosticRecord* first) {
  DiagnosticRecord record;
  // Filled in a local first, so first stays untouched when there is no record.
  if (!ReadRecord(kind, handle, 1, &record)) return false;
  record.message = text::FromUtf8(record.message);
  *first = std::move(record);
  return true;
}

}  // namespace corvane::odbc

// A driver for the tests of the error text: it fails every connect with the diagnostic
// records its connection string asks for, so a test sees what the driver manager hands on
// of them. Loaded by its path (Driver=<this library>). With Rows=hostile it connects, and
// every statement gives one row whose texts come with lengths a driver must not give: one
// beyond the buffer, and "no total" on a last part.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Record {
  std::string state, message;
  SQLINTEGER native;
};

struct Handle {
  SQLSMALLINT type;
  std::vector<Record> records;
  int fetched = 0;  // rows fetched of a statement
};

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  while (out.size() < n) out += s;
  return out.substr(0, n);
}

// Records=several: three records; Records=hostile: control characters, a NUL, and a
// message far longer than any buffer with a two-byte character across every likely cut.
std::vector<Record> RecordsFor(const std::string& connection) {
  if (connection.find("Records=several") != std::string::npos)
    return {{"08001", "first: the server is not there", 1},
            {"01000", "second: tried 127.0.0.1", 2},
            {"01000", "third: tried ::1", 3}};
  if (connection.find("Records=hostile") != std::string::npos)
    return {{"08001", std::string("bell\a esc\x1b[2J cr\rlf\nend\0after NUL", 29), 1},
            {"01000", Repeat("x\xC3\xBC", 20000), 2}};
  return {};
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* out) {
  *out = new Handle{type, {}};
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT, SQLHANDLE handle) {
  delete static_cast<Handle*>(handle);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND, SQLCHAR* in, SQLSMALLINT length, SQLCHAR*,
                                   SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) {
  const char* text = reinterpret_cast<const char*>(in);
  const std::string connection = length == SQL_NTS ? std::string(text) : std::string(text, length);
  if (connection.find("Rows=hostile") != std::string::npos) return SQL_SUCCESS;
  static_cast<Handle*>(dbc)->records = RecordsFor(connection);
  return SQL_ERROR;
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT stmt, SQLCHAR*, SQLINTEGER) {
  static_cast<Handle*>(stmt)->fetched = 0;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT, SQLSMALLINT* columns) {
  *columns = 2;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt) {
  return ++static_cast<Handle*>(stmt)->fetched == 1 ? SQL_SUCCESS : SQL_NO_DATA;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) { return SQL_SUCCESS; }

// Column 1: "beyond" with a length far past the buffer; column 2: "no total" with
// SQL_NO_TOTAL as the length of its only part.
SQLRETURN SQL_API SQLGetData(SQLHSTMT, SQLUSMALLINT column, SQLSMALLINT, SQLPOINTER value, SQLLEN size,
                             SQLLEN* indicator) {
  const char* text = column == 1 ? "beyond" : "no total";
  if (size < 16) return SQL_ERROR;
  std::memcpy(value, text, std::strlen(text) + 1);
  *indicator = column == 1 ? 1 << 20 : SQL_NO_TOTAL;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT number, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
  const auto& records = static_cast<Handle*>(handle)->records;
  if (number < 1 || static_cast<size_t>(number) > records.size()) return SQL_NO_DATA;
  const Record& r = records[static_cast<size_t>(number) - 1];
  if (state) std::memcpy(state, r.state.c_str(), 6);
  if (native) *native = r.native;
  if (length) *length = static_cast<SQLSMALLINT>(std::min<size_t>(r.message.size(), 32767));
  if (!message || size <= 0) return SQL_SUCCESS_WITH_INFO;
  const size_t n = std::min(r.message.size(), static_cast<size_t>(size) - 1);
  std::memcpy(message, r.message.data(), n);
  message[n] = 0;
  return n < r.message.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT identifier,
                                  SQLPOINTER info, SQLSMALLINT, SQLSMALLINT*) {
  if (number == 0 && identifier == SQL_DIAG_NUMBER) {
    *static_cast<SQLINTEGER*>(info) = static_cast<SQLINTEGER>(static_cast<Handle*>(handle)->records.size());
    return SQL_SUCCESS;
  }
  return SQL_NO_DATA;
}

}  // extern "C"

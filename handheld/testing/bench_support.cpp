/*
 * Loads inspection queue lines into the central database over ODBC, and runs helper programs with
 * their standard output dropped. BulkInsertLines connects, turns autocommit off, and prepares the
 * 40-column INSPECTIONS insert and the picture insert once. It binds and executes each line,
 * adding a picture row when picture_of returns bytes, and then commits once. A single ok flag
 * threads through every step, so the first failure sets *error and skips the remaining inserts and
 * the commit.
 */
#include "handheld/testing/bench_support.h"

#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/odbc/diagnostics.h"
#include "platform/odbc/handles.h"
#include "platform/odbc/statement.h"
#include "platform/text/cp1252.h"
#include "records/record_fields.h"

namespace corvane::testing {
namespace {

// An empty diagnostic list gives "?" in place of the SQL state.
std::string Diagnostic(const std::vector<odbc::DiagnosticRecord>& records) {
  return (records.empty() ? std::string("?") : records.front().sql_state) + " " +
         text::ToUtf8(odbc::DiagnosticText(records));
}

std::string Diagnostic(odbc::HandleKind kind, void* handle) {
  return Diagnostic(odbc::ReadDiagnostics(kind, handle));
}

constexpr auto kStatement = odbc::HandleKind::kStatement;

}  // namespace

bool BulkInsertLines(const std::string& connection, const std::vector<std::string>& lines,
                     const PictureOf& picture_of, std::string* error) {
  // The statements are declared after their connection, so they are freed first.
  odbc::Connection db;
  odbc::ConnectFailure failure;
  bool ok = db.Connect(connection, &failure);
  if (!ok) *error = "connect: " + Diagnostic(failure.records);
  // The handle is taken even after a failed connect; every later use is guarded by ok.
  const auto dbc = static_cast<SQLHDBC>(db.get());
  odbc::Statement main_statement, picture_statement;
  std::vector<odbc::DiagnosticRecord> statement_failure;
  if (ok) {
    // With autocommit off, every insert belongs to one transaction that only the SQLEndTran below
    // commits.
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    // The && short-circuits, so the picture statement is not allocated when the main one fails.
    ok = main_statement.Allocate(dbc, &statement_failure) &&
         picture_statement.Allocate(dbc, &statement_failure);
    if (!ok) *error = "statement: " + Diagnostic(statement_failure);
  }
  const auto main = static_cast<SQLHSTMT>(main_statement.get());
  const auto picture = static_cast<SQLHSTMT>(picture_statement.get());
  if (ok) {
    const std::string columns =
        "TagID,DeviceName,DeviceMfr,Owner,Capacity,Speed,StateNumber,DatedTagNumber,"
        "InspectorBadge,InspectionType,DateInspected,ComplianceDate,ClearanceDate,VKZ152,"
        "VKZ153,VKZ154,VKZ156,VKZ157,VKZ159,VKZ1510,VKZ1511,VKZ1512,VKZ1514,VKZ1515,VKZ1517,"
        "VKZ1518,VKZ1520,VKZ1521,VKZ1522,VKZ1523,VKZ1524,VKZ1527,VKZ1528,VKZ1529,VKZ1533,"
        "VKZ1534,VKZ685,VKZ15Notification,Comments,HandDeliveredTo";
    std::string markers = "?";
    // One marker plus 39 more makes 40, one for each listed column.
    for (int i = 1; i < 40; ++i) markers += ",?";
    const std::string sql = "INSERT INTO INSPECTIONS (" + columns + ") VALUES(" + markers + ")";
    const std::string psql = "INSERT INTO INSPECTIONPICTURES (TagID,DateInspected,Picture) VALUES(?,?,?)";
    ok = odbc::Succeeded(odbc::Prepare(main, sql)) && odbc::Succeeded(odbc::Prepare(picture, psql));
    if (!ok) *error = "prepare: " + Diagnostic(kStatement, main);
  }
  odbc::Parameters values, picture_values;
  for (size_t i = 0; ok && i < lines.size(); ++i) {
    const std::string_view line = records::CutAtControl(lines[i]);
    values.clear();
    // Fields 1 (the tag) and 14 to 38 (the checklist) are numbers, the others texts.
    for (int n = 0; n < 40; ++n) {
      const std::string value = records::RecordField(line, n + 1);
      // n counts from 0 while fields count from 1: n = 13 reads field 14, the first checklist
      // value.
      const bool number = n == 0 || (n >= 13 && n <= 37);
      // atoll gives 0 for text that is not a number.
      if (number) values.AddInteger(std::atoll(value.c_str()));
      else values.AddText(text::ToUtf8(value));
    }
    ok = odbc::Succeeded(values.Bind(main)) && odbc::Succeeded(odbc::Execute(main));
    // An insert failure leaves the loop at once; a picture failure below ends it through the
    // loop's ok condition.
    if (!ok) {
      *error = "insert: " + Diagnostic(kStatement, main);
      break;
    }
    const std::optional<std::string> bytes = picture_of(i);
    if (!bytes) continue;
    picture_values.clear();
    // The picture row is keyed by field 1, the tag, and field 11, DateInspected in the column
    // list.
    picture_values.AddInteger(std::atoll(records::RecordField(line, 1).c_str()));
    picture_values.AddText(records::RecordField(line, 11));
    picture_values.AddBytes(bytes->data(), bytes->size());
    ok = odbc::Succeeded(picture_values.Bind(picture)) && odbc::Succeeded(odbc::Execute(picture));
    if (!ok) *error = "picture: " + Diagnostic(kStatement, picture);
  }
  // The commit runs only when every step succeeded; otherwise returning without it leaves the
  // transaction uncommitted.
  if (ok && !SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT))) {
    *error = "commit: " + Diagnostic(odbc::HandleKind::kConnection, dbc);
    ok = false;
  }
  return ok;
}

int RunQuiet(std::vector<std::string> args) {
  if (args.empty()) return -1;
  // Flushing stdout before the fork keeps buffered output from being written a second time by the
  // child.
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    // args is taken by value, so data() yields the mutable char pointers that execv needs.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    // A child that cannot redirect its output, or whose execv fails, exits with 127, which the
    // parent returns as the status.
    if (null < 0 || ::dup2(null, 1) < 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  // -1 when the fork failed or the wait did not return this child.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal yields -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace corvane::testing

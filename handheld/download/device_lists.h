// The download of the three device lists from the central database into their list files.
// The database side lives apart from the window side because the ODBC headers define Win32
// names of their own; this header needs neither.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class OdbcConnection;

namespace corvane::download {

struct DeviceList {
  const char* query;          // the list's SELECT
  const char* list_file;      // device path of the list file
  const char* file_name;      // its name, for messages
  const char* querying_text;  // status text while the query runs
  const char* row_format;     // status text of a fetched row (row number, name)
  const char* loading_text;   // status text while the form's list is reloaded
  int form_index;             // the list combo in the form control table
  const char* table;          // the list table, for the messages
};

// A list name is read as 8-bit characters into a buffer of 4096 bytes: at most 4095 of
// them. A longer name is cut there, and its id is that of the cut name.
inline constexpr std::size_t kMaxNameCharacters = 4095;

// Names, manufacturers, owners: the order of the download.
extern const DeviceList kDeviceLists[3];

// The list-file line of a name as the database holds it (8-bit). The id is the name's
// CalculateNameCRC over its bytes, as the desktop computes it from the same table, so both
// programs agree on it. The text is the name made fit for one line: "|" would end the field
// and a control character the line for every reader, so "|" becomes "/" and each control
// character a space.
std::string DeviceListLine(std::string_view name);
// The same line appended to out.
void AppendDeviceListLine(std::string_view name, std::string* out);

enum class ListOutcome {
  kReplaced,     // rows came; the list file holds them now
  kNoRows,       // the table is empty; the list file is as it was
  kQueryFailed,  // the query, a fetch or a read failed; the list file is as it was
  kWriteFailed,  // the new list file could not be written; the old one is whole
};

struct ListResult {
  ListOutcome outcome = ListOutcome::kNoRows;
  int total = 0;            // names fetched (rows whose name is not NULL)
  int nulls = 0;            // rows whose name is NULL: no name, so no line
  std::string write_error;  // kWriteFailed: what failed
  bool busy = false;        // kQueryFailed: a lock another session held outlasted the bound
};

// Runs the list's query on an open connection, shows the fetched names through status (the
// first, the last, and between them one whenever 50 ms have passed since the last one
// shown) and replaces the list file atomically with their lines once all of them have
// come. A row whose name is NULL holds no name and gives no line; rows of NULLs alone
// leave the list file as it was (kNoRows with nulls counted).
ListResult DownloadList(OdbcConnection& db, const DeviceList& list,
                        const std::function<void(const std::string& text)>& status);

// What mends the failed query of list, from the diagnostics db holds: for a list table
// that does not exist, the check that names the statement creating it; for a SELECT right
// the role lacks, the GRANT (the role the data source file names). "" for any other
// failure. 8-bit text, to follow the download's failure box.
std::string DownloadFailureFix(const OdbcConnection& db, const DeviceList& list);

// The connection steps the window side needs.
bool ConnectDatabase(OdbcConnection& db);
void CloseDatabase(OdbcConnection& db);  // closes the statement and disconnects
void ShowDatabaseError(OdbcConnection& db);
// "" unless the connected database's version table says it is older than the download
// needs; then the message naming the upgrade. The download reads the three list tables
// only, so a database without a readable version (the list tables alone) is not refused:
// a missing list table fails at its query.
std::string CheckDatabaseSchema(OdbcConnection& db);

}  // namespace corvane::download

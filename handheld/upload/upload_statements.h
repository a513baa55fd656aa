// The inserts of one queue line: statement text with parameter markers and the values bound
// to them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "handheld/odbc/odbc_connection.h"

namespace corvane::upload {

struct Insert {
  std::string sql;                        // with "?" markers
  std::vector<OdbcParameter> parameters;  // in marker order (a picture's bytes come last)
  bool empty() const { return sql.empty(); }
  // The statement as logged and shown: each marker that has a value replaced by it, a text
  // between apostrophes (a picture's marker stays "?").
  std::string Shown() const;
};

struct LineInserts {
  Insert main;
  Insert picture;            // inspection lines only
  std::string picture_file;  // device path of the photograph
};

// The inserts of a working line (cut at its first control character). A line that is
// neither an inspection line nor a comment line gives empty inserts.
LineInserts BuildLineInserts(std::string_view line);

// The keys among keys that UPLOADLOG holds: "SELECT LineKey FROM UPLOADLOG WHERE LineKey IN
// (?,...)".
Insert UploadLogQuery(const std::vector<std::string>& keys);
// The rows of UPLOADLOG for keys, all uploaded at the time uploaded: one insert of them all.
Insert UploadLogInsert(const std::vector<std::string>& keys, const std::string& uploaded);

}  // namespace corvane::upload

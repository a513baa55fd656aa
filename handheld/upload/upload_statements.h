// The inserts of one queue line: statement text with parameter markers, the values bound to
// them, and the statement as logged and shown (values written in, texts between apostrophes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "handheld/odbc/odbc_connection.h"

namespace corvane::upload {

struct Insert {
  std::string sql;                         // with "?" markers
  std::vector<OdbcParameter> parameters;   // in marker order (a picture's bytes come last)
  std::string shown;                       // for the log and the error box
  bool empty() const { return sql.empty(); }
};

struct LineInserts {
  Insert main;
  Insert picture;            // inspection lines only
  std::string picture_file;  // device path of the photograph
};

// The inserts of a working line (cut at its first control character). A line that is
// neither an inspection line nor a comment line gives empty inserts.
LineInserts BuildLineInserts(std::string_view line);

}  // namespace corvane::upload

/*
 * Cuts an SQL script into statements in one pass: SplitStatements gathers characters until a ';'
 * outside quotes, skipping "--" comments, and Push trims each piece and drops those that hold only
 * blanks.
 */
#include "schema/sql_script.h"

namespace corvane::db {
namespace {

void Push(std::vector<std::string>* out, std::string statement) {
  const size_t begin = statement.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return;
  const size_t end = statement.find_last_not_of(" \t\r\n");
  out->push_back(statement.substr(begin, end - begin + 1));
}

}  // namespace

std::vector<std::string> SplitStatements(std::string_view script) {
  std::vector<std::string> out;
  std::string current;
  char quote = 0;  // ' or " while inside a quoted text or name
  for (size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (quote) {
      current += c;
      // In 'it''s' the first ' closes the text and the second opens it again, so a doubled quote
      // stays inside the text.
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
      continue;
    }
    if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      const size_t eol = script.find('\n', i);
      // A last comment with no newline after it ends the scan, and what was gathered before it
      // still reaches Push.
      if (eol == std::string_view::npos) break;
      i = eol;
      current += '\n';
      continue;
    }
    if (c == ';') {
      Push(&out, std::move(current));
      current.clear();
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    current += c;
  }
  Push(&out, std::move(current));
  return out;
}

}  // namespace corvane::db

// Printing the correction orders: one page for every inspection line of the print queue
// "\Corvane\TagReport.csv", laid out from the page template "\Corvane\InspectionFormTemplate.txt"
// with the seal picture "\Corvane\StateSeal.bmp" and the device's photograph, through the
// shell's printing objects. At the end the inspector may empty the queue.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/ui/user.h"

// 1 when the queue was printed, 0 when printing did not start or the job failed.
int PrintReports(HWND owner);

namespace corvane::printing {

inline constexpr const char* kTemplatePath = "\\Corvane\\InspectionFormTemplate.txt";
inline constexpr const wchar_t* kSealPicture = L"\\Corvane\\StateSeal.bmp";
inline constexpr int kRowWidth = 90;      // a row of the page buffer
inline constexpr int kFirstBodyLine = 2;  // template lines 0 and 1 are not printed
inline constexpr int kLastCellLine = 50;  // the last template line that holds a value

// The page body: the template's lines from line 2 on, each in a space-filled row of 90
// characters, cells overwritten for each record. Rows for cell lines that a short template
// lacks exist but are not printed.
class PageBuffer {
 public:
  // The template's contents; every control character ends its line.
  explicit PageBuffer(const std::string& template_text);
  int BodyLines() const { return body_lines_; }
  // The row of a template line (from 2 on), as printed: up to its first zero, trailing
  // spaces cut.
  std::string Row(int template_line) const;
  // Spaces from column first to column last of a template line.
  void Blank(int template_line, int first, int last);
  // value at column, cut at column last (a value runs no further than its cell).
  void Put(int template_line, int column, const std::string& value, int last);
  // Fills the cells from an inspection line ("<TAG>|...").
  void FillRecord(const std::string& line);
  // The comment area: lines 43 to 47, 80 characters a line; a character goes to the
  // position, which then moves on (wrapping after column 79); nothing beyond line 47.
  void StartComments();
  void AddComment(const std::string& text, std::size_t max_chars);
  void SkipCommentColumn();

 private:
  char* RowData(int template_line);
  std::vector<std::string> rows_;  // each kRowWidth characters
  int body_lines_ = 0;
  int comment_line_ = 43;
  int comment_column_ = 0;
};

}  // namespace corvane::printing

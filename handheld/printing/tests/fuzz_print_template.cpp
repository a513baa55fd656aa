// Feeds arbitrary bytes as the page template and an inspection line to the page buffer,
// and checks: every printed row fits its 89 columns and holds no control character from
// the template; filling a page touches only the cell lines; and a page filled for one
// record, then another, then the first again, is the first page again (nothing of a record
// is left on the next one). Input: the template's bytes, then optionally a NUL and the
// inspection line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "handheld/printing/print_reports.h"

using corvane::printing::kFirstBodyLine;
using corvane::printing::kLastCellLine;
using corvane::printing::kRowWidth;
using corvane::printing::PageBuffer;

namespace {

std::vector<std::string> Rows(const PageBuffer& page, int last) {
  std::vector<std::string> rows;
  for (int line = kFirstBodyLine; line <= last; ++line) {
    std::string row = page.Row(line);
    if (row.size() > kRowWidth - 1u) std::abort();
    rows.push_back(std::move(row));
  }
  return rows;
}

bool IsCellLine(int line) {
  return (line >= 2 && line <= 5) || (line >= 7 && line <= 10) || (line >= 13 && line <= 37) ||
         (line >= 43 && line <= 47) || line == 50;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.rfind('\0');
  const std::string text = nul == std::string::npos ? input : input.substr(0, nul);
  const std::string record = nul == std::string::npos ? "" : input.substr(nul + 1);

  PageBuffer page(text);
  if (page.BodyLines() < 0) std::abort();
  const int last = std::max(kFirstBodyLine + page.BodyLines() - 1, kLastCellLine) + 1;
  const std::vector<std::string> blank = Rows(page, last);
  for (const std::string& row : blank)
    for (char c : row)
      if (static_cast<unsigned char>(c) < 0x20) std::abort();

  page.FillRecord(record);
  const std::vector<std::string> first = Rows(page, last);
  for (int line = kFirstBodyLine; line <= last; ++line) {
    const std::size_t i = static_cast<std::size_t>(line - kFirstBodyLine);
    if (!IsCellLine(line) && first[i] != blank[i]) std::abort();
  }

  // Every cell of the other record is filled to its end, every state marked.
  std::string other = "<TAG>";
  for (int field = 1; field <= 40; ++field) {
    const char fill = field >= 14 && field <= 38 ? '2' : static_cast<char>('A' + field % 26);
    other += "|" + std::string(field == 39 ? 120 : 60, fill);
  }
  page.FillRecord(other);
  page.FillRecord(record);
  if (Rows(page, last) != first) std::abort();
  return 0;
}

/*
 * Parses the menu file and the font file from raw bytes. SplitLines turns Windows-1252 bytes into
 * wide lines, and ParseNumber accepts only decimal-number text. The floor and round helpers narrow
 * values to 16 bits. ParseMenuFile reads the thirteen header lines by position through a
 * LineReader, then five-line button records. It stops at an empty caption, the end of the file, an
 * incomplete record or a 21st record, and records which in End. ParseFontFile keeps a face and a
 * size in (0, 2160] points.
 */
#include "automenu/menu_file.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/cp1252.h"

namespace corvane::automenu {
namespace {

constexpr wchar_t kPilcrow = 0x00B6;
constexpr double kMaxFontPoints = 2160;  // the largest size a font may be given

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::optional<std::int16_t> Fit16(double v) {
  // The negated range test also rejects NaN, whose comparisons are all false, and the infinities
  // ParseNumber can return.
  if (!(v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max()))
    return std::nullopt;
  return static_cast<std::int16_t>(v);
}

// Reads one line after another; Next() fails past the end.
class LineReader {
 public:
  explicit LineReader(std::vector<std::wstring> lines) : lines_(std::move(lines)) {}
  bool AtEnd() const { return next_ >= lines_.size(); }
  const std::wstring* Next() { return AtEnd() ? nullptr : &lines_[next_++]; }

 private:
  std::vector<std::wstring> lines_;
  std::size_t next_ = 0;
};

}  // namespace

std::vector<std::wstring> SplitLines(std::string_view bytes, bool cut) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(text::ToWide(bytes.substr(start, i - start)));
    // CR LF counts as one line end, while a lone CR or LF each ends a line, so "a\r\rb" gives "a",
    // "" and "b".
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last line end is dropped when the data was cut at the cap, because that line
  // may be incomplete.
  if (start < bytes.size() && !cut) lines.push_back(text::ToWide(bytes.substr(start)));
  return lines;
}

std::optional<double> ParseNumber(std::wstring_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  // Only the characters of a decimal number may appear; from_chars sees them as ASCII.
  std::string ascii;
  bool digits = false;
  // Only digits, signs, '.', 'e' and 'E' pass, so "0x10", "inf" and "nan" fail here; from_chars
  // then checks their order.
  for (std::size_t i = b; i < e; ++i) {
    wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') {
      digits = true;
    } else if (c != L'+' && c != L'-' && c != L'.' && c != L'e' && c != L'E') {
      return std::nullopt;
    }
    ascii += static_cast<char>(c);
  }
  if (!digits) return std::nullopt;
  // from_chars does not accept a leading '+', so one is skipped before parsing.
  std::size_t skip = ascii.size() > 0 && ascii[0] == '+' ? 1 : 0;
  // A second sign after the first is not a number ("+-1").
  if (skip && ascii.size() > 1 && (ascii[1] == '+' || ascii[1] == '-')) return std::nullopt;
  double v = 0;
  const char* first = ascii.data() + skip;
  const char* last = ascii.data() + ascii.size();
  auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // Characters left after the parsed number make the text not a number: "1.2.3" stops after "1.2"
  // and fails.
  if (end != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Beyond a double: far too large for any field, or so small that it is 0.
    std::size_t ex = ascii.find_first_of("eE");
    // "1e-999" has a negative exponent and gives 0; "1e999" gives infinity, which Fit16 later
    // rejects.
    bool tiny = ex != std::string::npos && ex + 1 < ascii.size() && ascii[ex + 1] == '-';
    return tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc()) return std::nullopt;
  return v;
}

std::optional<std::int16_t> FloorToInt16(std::wstring_view text) {
  auto v = ParseNumber(text);
  if (!v) return std::nullopt;
  // The value is floored before the range check, so "-32768.5" becomes -32769 and fails.
  return Fit16(std::floor(*v));
}

std::optional<std::int16_t> RoundToInt16(std::wstring_view text) {
  auto v = ParseNumber(text);
  if (!v) return std::nullopt;
  double r = std::nearbyint(*v);  // the default rounding: to nearest, halves to even
  return Fit16(r);
}

ParsedMenu ParseMenuFile(std::string_view bytes, bool cut) {
  ParsedMenu out;
  LineReader in(SplitLines(bytes, cut));
  MenuHeader& h = out.header;
  for (int line = 1; line <= kHeaderLines; ++line) {
    const std::wstring* text = in.Next();
    if (!text) return out;  // the file ends inside the header
    switch (line) {
      case 3: h.title = *text; break;
      case 4: h.logo = *text; break;
      case 5: {
        auto v = FloorToInt16(*text);
        if (!v) return out;
        h.button_gap = *v;
        break;
      }
      case 8: {
        auto v = FloorToInt16(*text);
        if (!v) return out;
        h.interval = *v;
        break;
      }
      case 9: {
        auto v = RoundToInt16(*text);
        if (!v) return out;
        h.mode = *v;
        break;
      }
      case 10:
      case 11:
      case 12: {
        std::optional<std::int16_t> v;
        // A text that is not a number leaves month and day unset and sets the year to -1. Only a
        // number too large for 16 bits ends the parse.
        if (ParseNumber(*text)) {
          v = FloorToInt16(*text);
          if (!v) return out;  // a number, but too large for its field
        }
        if (line == 10) h.reminder_year = v ? *v : -1;
        if (line == 11) h.reminder_month = v;
        if (line == 12) h.reminder_day = v;
        break;
      }
      case 13:
        h.reminder_text = *text;
        for (wchar_t& c : h.reminder_text)
          if (c == kPilcrow) c = L'\r';
        break;
      default: break;  // lines 1, 2, 6 and 7 are not used
    }
    out.header_lines = line;
  }
  while (!in.AtEnd()) {
    MenuRecord r;
    r.caption = *in.Next();
    // An empty caption ends the list before its other four lines are read.
    if (r.caption.empty()) {
      out.end = ParsedMenu::End::kEmptyCaption;
      return out;
    }
    const std::wstring* height = in.Next();
    // Each later line is read only if the one before succeeded. A missing line or a bad height
    // leaves flag16 empty, and the parse returns with end still kError.
    auto h16 = height ? FloorToInt16(*height) : std::nullopt;
    const std::wstring* command = h16 ? in.Next() : nullptr;
    const std::wstring* parameters = command ? in.Next() : nullptr;
    const std::wstring* flag = parameters ? in.Next() : nullptr;
    auto flag16 = flag ? RoundToInt16(*flag) : std::nullopt;
    if (!flag16) return out;  // kError: the record is not complete
    r.height = *h16;
    r.command = *command;
    r.parameters = *parameters;
    r.exit_flag = *flag16;
    out.records.push_back(std::move(r));
    // The 21st complete record is kept and ends the parse with kTooManyButtons, so records can
    // hold kMaxButtons + 1.
    if (static_cast<int>(out.records.size()) > kMaxButtons) {
      out.end = ParsedMenu::End::kTooManyButtons;
      return out;
    }
  }
  out.end = ParsedMenu::End::kEndOfFile;
  return out;
}

ButtonFont ParseFontFile(std::string_view bytes, bool cut) {
  ButtonFont font;
  std::vector<std::wstring> lines = SplitLines(bytes, cut);
  // An empty first line still sets an empty face; only a file with no lines leaves face unset.
  if (lines.size() >= 1) font.face = lines[0];
  if (lines.size() >= 2) {
    auto v = ParseNumber(lines[1]);
    // A size of 0 or less, above 2160, or not a number leaves points unset; infinity fails the
    // upper bound.
    if (v && *v > 0 && *v <= kMaxFontPoints) font.points = *v;
  }
  return font;
}

}  // namespace corvane::automenu

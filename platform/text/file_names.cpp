/*
 * Converts file names between Linux bytes and wide texts and matches them without regard to case.
 * FromFsBytes decodes valid UTF-8 and carries every other byte as U+DC00 plus the byte. ToFsBytes
 * reverses both, so any byte name comes back unchanged. NameMatcher folds the wanted name once,
 * and FindNameIgnoringCase runs it over each entry of a folder.
 */
#include "platform/text/file_names.h"

#include <dirent.h>

#include <QChar>

#include "platform/text/utf8.h"

namespace corvane::text {
namespace {

constexpr char32_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF stand for the bytes 0x80..0xFF
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string ToFsBytes(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    auto cp = static_cast<char32_t>(w);
    // An escaped byte goes back as itself: U+DCE9 becomes the byte 0xE9.
    if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
      out += static_cast<char>(cp - kEscapeBase);
    } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out;
}

std::wstring FromFsBytes(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = DecodeUtf8(bytes, i);
    if (!step.valid) {
      // Each byte of a broken sequence travels on its own, so the name keeps every byte.
      out += static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]));
      ++i;
    } else {
      out += static_cast<wchar_t>(step.cp);
      i += step.length;
    }
  }
  return out;
}

std::wstring FoldCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) {
    auto cp = static_cast<char32_t>(c);
    if (cp < 0x80) {
      if (cp >= 'A' && cp <= 'Z') c = static_cast<wchar_t>(cp + 32);
    } else if (cp <= 0x10FFFF) {
      // Surrogate code points, the escaped bytes among them, have no case mapping, so a byte that
      // is not UTF-8 is never folded into a letter.
      c = static_cast<wchar_t>(QChar::toCaseFolded(cp));
    }
  }
  return out;
}

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;  // simple folding keeps one character for one
  return FoldCase(a) == FoldCase(b);
}

NameMatcher::NameMatcher(std::wstring_view name) : folded_(FoldCase(name)), bytes_(ToFsBytes(name)) {
  ascii_ = true;
  // ascii_ looks at the folded name, so a character that folds to ASCII, such as U+212A to k,
  // still takes the byte path.
  for (wchar_t c : folded_) ascii_ = ascii_ && c < 0x80;
  if (ascii_) {
    lower_.reserve(folded_.size());
    for (wchar_t c : folded_) lower_ += static_cast<char>(c);
  }
}

bool NameMatcher::Matches(std::string_view entry) const {
  bool entry_ascii = true;
  for (char c : entry) entry_ascii = entry_ascii && static_cast<unsigned char>(c) < 0x80;
  if (entry_ascii) {
    // An ASCII entry folds only to ASCII, so it cannot match a name whose folding is not ASCII.
    if (!ascii_ || entry.size() != lower_.size()) return false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
      char c = entry[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != lower_[i]) return false;
    }
    return true;
  }
  std::wstring text = FromFsBytes(entry);
  // Comparing lengths first rejects most entries without folding them.
  return text.size() == folded_.size() && FoldCase(text) == folded_;
}

std::string FindNameIgnoringCase(const std::string& folder, std::wstring_view name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  const NameMatcher matcher(name);
  std::string best;
  while (dirent* e = ::readdir(dir)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == ".." || !matcher.Matches(entry)) continue;
    if (matcher.Exact(entry)) {
      best = std::string(entry);
      break;
    }
    // Among matches that differ only in case, the smallest by bytes wins: SETUP before Setup
    // before setup.
    if (best.empty() || entry < best) best = std::string(entry);
  }
  ::closedir(dir);
  return best;
}

}  // namespace corvane::text

/*
 * Keeps ordered lists of 8-bit texts behind the TStrings interface, with TStringList storing them
 * in a vector. The general operations (Add, IndexOf, Assign, Text, SetText) are written only in
 * terms of Count, Get, Insert, Delete and Clear, so any subclass gets them by implementing those.
 * TStringList checks every index through CheckIndex and calls OnChange after each change it makes.
 */
#include "platform/vcl/classes.h"

#include <stdexcept>

namespace corvane::vcl {
namespace {

// Letter case as Windows-1252 has it: ASCII, the accented letters and the four pairs of
// the 0x80 row.
unsigned char Lower(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

// Texts of different lengths never match; otherwise each byte pair is compared after Lower, so
// "ABC" and "abc" are equal.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// With allow_end the position just past the last item is accepted, so in a list of 3 items Insert
// may use index 3 but Get may not.
void TStrings::CheckIndex(int index, bool allow_end) const {
  if (index < 0 || index > Count() || (!allow_end && index == Count()))
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

// The default replaces an item by deleting it and inserting the new text at the same place, so a
// subclass sees two changes; TStringList overrides this with a single assignment.
void TStrings::Put(int index, const std::string& text) {
  CheckIndex(index, false);
  Delete(index);
  Insert(index, text);
}

// The new text goes at the end, and its index is the count taken before inserting.
int TStrings::Add(const std::string& text) {
  int index = Count();
  Insert(index, text);
  return index;
}

// A linear search from the front, so with duplicate texts the lowest index is returned.
int TStrings::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameTextIgnoringCase(Get(i), text)) return i;
  return -1;
}

// Collects the source's texts before clearing, so that reading the source is finished before this
// list changes.
void TStrings::Assign(const TStrings& source) {
  if (&source == this) return;
  std::vector<std::string> copy;
  for (int i = 0; i < source.Count(); ++i) copy.push_back(source.Get(i));
  Clear();
  for (const auto& s : copy) Add(s);
}

// For ["a", "b"] the result is "a\r\nb\r\n"; an empty list gives "".
std::string TStrings::Text() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) out += Get(i) + "\r\n";
  return out;
}

// For "a\n\nb" this gives "a", "", "b". A trailing "\r\n" adds no empty last line, because start
// then equals the size and the loop ends.
void TStrings::SetText(const std::string& text) {
  Clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    // A CR directly followed by LF is skipped as one line end; a lone CR or LF is skipped as one
    // byte.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

std::string TStringList::Get(int index) const {
  CheckIndex(index, false);
  return items_[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const std::string& text) {
  CheckIndex(index, false);
  items_[static_cast<std::size_t>(index)] = text;
  Changed();
}

void TStringList::Insert(int index, const std::string& text) {
  CheckIndex(index, true);
  items_.insert(items_.begin() + index, text);
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, false);
  items_.erase(items_.begin() + index);
  Changed();
}

// Clearing an empty list does not fire OnChange.
void TStringList::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

void TStringList::Changed() {
  if (OnChange) OnChange();
}

}  // namespace corvane::vcl

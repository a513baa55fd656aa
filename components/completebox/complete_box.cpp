/*
 * Completes combo-box input from the item list on each key press. KeyPress hands every key to
 * FKeyPress, which Init points at KeyPressEvent; that runs the user's handler first, then rebuilds
 * the typed prefix from text and selection, picks the first item that starts with it ignoring
 * letter case, selects that item's untyped tail and swallows the key.
 */
#include "components/completebox/complete_box.h"

#include <algorithm>

#include "platform/vcl/component.h"

namespace corvane::components {
namespace {

// Letter case of the 8-bit code page folded to lower case.
unsigned char Fold(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
  if (c == 0x9F) return 0xFF;
  return c;
}

bool StartsWithIgnoringCase(const std::string& item, const std::string& prefix) {
  // An item shorter than the prefix never matches, so "abc" typed against "ab" falls through to
  // "abc".
  if (item.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Fold(static_cast<unsigned char>(item[i])) != Fold(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

TCustomCompleteBox::TCustomCompleteBox(vcl::TComponent* owner) : vcl::TComboBox(owner) { Init(); }

TCustomCompleteBox::TCustomCompleteBox(HWND parent_window)
    : vcl::TComboBox(nullptr), FParentWindow(parent_window) {
  Init();
}

TCustomCompleteBox::~TCustomCompleteBox() = default;

void TCustomCompleteBox::Init() {
  FUserKeyPress = nullptr;
  // KeyPress always calls this member, so the completion runs even when the user sets no handler.
  FKeyPress = [this](vcl::TComponent* sender, char& key) { KeyPressEvent(sender, key); };
  FUseComplete = true;
}

void TCustomCompleteBox::CreateParams(TCreateParams& p) {
  vcl::TComboBox::CreateParams(p);
  // Only a box with no class-library parent is created as a child of the raw window.
  if (!Parent() && FParentWindow) p.parent = FParentWindow;
}

void TCustomCompleteBox::KeyPress(char& key) {
  if (FKeyPress) FKeyPress(this, key);
}

void TCustomCompleteBox::KeyPressEvent(vcl::TComponent*, char& Key) {
  if (FUserKeyPress) FUserKeyPress(this, Key);
  if (!FUseComplete) return;
  // As a signed 8-bit code: control keys and every character from 128 up stay below 32.
  if (static_cast<signed char>(Key) < 32 && Key != '\b') return;

  std::string prefix = Text();
  // SelStart is clamped into the text, and erasing the selection drops the completed tail, e.g.
  // "Apple" with selection 2..5 gives "ap".
  std::size_t start = std::min(prefix.size(), static_cast<std::size_t>(std::max(0, SelStart())));
  prefix.erase(start, static_cast<std::size_t>(std::max(0, SelLength())));
  if (Key == '\b') {
    if (prefix.empty()) return;
    // Backspace on an empty prefix returns with the key untouched, so the box handles it itself.
    prefix.pop_back();
  } else {
    prefix += Key;
  }

  if (prefix.empty()) {
    // An emptied prefix clears both the choice and the text.
    SetItemIndex(-1);
    SetText("");
  } else {
    const int n = static_cast<int>(prefix.size());
    for (int i = 0; i < Items()->Count(); ++i) {
      std::string item = Items()->Get(i);
      if (!StartsWithIgnoringCase(item, prefix)) continue;
      SetItemIndex(i);
      SetSelStart(n);
      // Selects the untyped rest, e.g. prefix "ap" on "Apple" gives SelStart 2 and SelLength 3;
      // with no match the text is left as it was.
      SetSelLength(static_cast<int>(item.size()) - n);
      break;
    }
  }
  // Clearing the key stops the combo box from inserting it, so the text is only ever what the
  // completion set.
  Key = 0;
}

void RegisterCompleteBox() { vcl::RegisterComponents("Tessaly", {"TCompleteBox"}); }

}  // namespace corvane::components

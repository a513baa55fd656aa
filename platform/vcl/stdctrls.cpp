/*
 * Implements the standard controls on the window layer. Each windowed control picks a layer class
 * and style bits in CreateParams, pushes the state it kept into the new window in InitializeWnd,
 * and reacts to notifications in CNCommand, where it fires Click or OnChange. TLabel and TGroupBox
 * draw themselves on canvases. A memo's lines and a combo box's entries are TStrings adapters.
 * Memo lines split and rewrite the whole text. Combo entries live in kept_items_ and kept_index_
 * while there is no window and in the window while it exists; SaveWndState copies them back before
 * the window goes.
 */
#include "platform/vcl/stdctrls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cstdint>

#include "platform/text/cp1252.h"
#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/scrollbar.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl {
namespace {

// Converts the 8-bit text to UTF-16 with text::ToUtf16 and wraps it in a QString.
QString Q(const std::string& s) {
  std::u16string u = text::ToUtf16(s);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

// Measures texts for controls that have no window to draw on yet.
TCanvas* MeasuringCanvas() {
  // The bitmap is made on the first call and kept for the program's life. The canvas is shared, so
  // each caller assigns its own font before measuring.
  static TBitmap* bitmap = [] {
    auto* b = new TBitmap;
    b->SetSize(1, 1);
    return b;
  }();
  return bitmap->Canvas();
}

// Starts at c itself and walks up the parents, returning the first TForm found or nullptr when
// there is none.
TForm* ParentForm(TControl* c) {
  for (TControl* p = c; p; p = p->Parent())
    if (auto* f = dynamic_cast<TForm*>(p)) return f;
  return nullptr;
}

}  // namespace

// Labels.

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetParentColor(true);
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}
// Turning AutoSize on resizes the label at once; turning it off keeps the current size.
void TLabel::SetAutoSize(bool value) {
  auto_size_ = value;
  AdjustSize();
}
void TLabel::SetTransparent(bool value) {
  transparent_ = value;
  Invalidate();
}
void TLabel::SetWordWrap(bool value) {
  word_wrap_ = value;
  AdjustSize();
  Invalidate();
}

// Left alignment adds no flag, and word breaking is asked for only with WordWrap.
unsigned TLabel::Format() const {
  unsigned f = word_wrap_ ? DT_WORDBREAK : 0;
  if (alignment_ == taCenter) f |= DT_CENTER;
  if (alignment_ == taRightJustify) f |= DT_RIGHT;
  return f;
}

void TLabel::AdjustSize() {
  if (!auto_size_) return;
  TCanvas* c = MeasuringCanvas();
  c->Font()->Assign(*Font());
  std::string text = Caption();
  // With WordWrap the rectangle has the label's width, so lines break there; without it the width
  // is 0 and DT_CALCRECT widens it to fit the text.
  TRect r = Rect(0, 0, word_wrap_ ? Width() : 0, 0);
  // An empty caption is measured as " ", so the label keeps the height of one line instead of
  // collapsing to zero.
  c->DrawText(text.empty() ? " " : text, r, Format() | DT_CALCRECT);
  // Left and Top stay where they are; with WordWrap only the height changes.
  SetBounds(Left(), Top(), word_wrap_ ? Width() : r.Width(), r.Height());
}

// The label resizes first, then passes the message on to the base class.
void TLabel::CMTextChanged(TMessage& m) {
  AdjustSize();
  TGraphicControl::CMTextChanged(m);
}

void TLabel::CMFontChanged(TMessage& m) {
  AdjustSize();
  TGraphicControl::CMFontChanged(m);
}

void TLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  // A label that is not transparent fills its rectangle with the canvas brush. The brush is then
  // cleared so the text is drawn without a background.
  if (!transparent_) c->FillRect(r);
  c->Brush()->SetStyle(bsClear);
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  c->DrawText(Caption(), r, Format());
}

// Buttons.

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) { mouse_clicks_ = false; }

// The caption is stored first, then pushed to the window's widget.
void TButtonControl::SetText(const std::string& text) {
  TWinControl::SetText(text);
  ShowCaption();
}

// A newly made window shows the caption that was set before it existed.
void TButtonControl::InitializeWnd() { ShowCaption(); }

void TButtonControl::ShowCaption() {
  // The layer shows a button's text as it stands; a caption's '&' marks a letter.
  if (auto* b = qobject_cast<QAbstractButton*>(Widget())) b->setText(Q(Caption()));
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void TButton::Dispatch(TMessage& m) {
  // Return presses the default button, Escape the cancel button.
  if (m.Msg == CM_DIALOGKEY) {
    // A key is this button's only when it matches the role the button has: Return for the default
    // button, Escape for the cancel button.
    const bool mine = (m.WParam == VK_RETURN && default_) || (m.WParam == VK_ESCAPE && cancel_);
    // A Result of 1 claims the key. The CanFocus test lets a button that cannot take focus leave
    // the key for others.
    m.Result = mine && CanFocus() ? 1 : 0;
    if (m.Result) Click();
    return;
  }
  if (m.Msg == CM_DIALOGCHAR) {
    // The character is claimed when IsAccel matches it against the letter marked in the caption.
    m.Result = IsAccel(static_cast<char>(m.WParam), Caption()) && CanFocus() ? 1 : 0;
    if (m.Result) Click();
    return;
  }
  TButtonControl::Dispatch(m);
}

void TButton::SetDefault(bool value) {
  default_ = value;
  if (HandleAllocated()) {
    // The button-type bits are cleared first so the push and default-push styles never combine.
    // Without a window, CreateParams applies default_ when the window is made.
    LONG style = GetWindowLong(Handle(), GWL_STYLE) & ~static_cast<LONG>(BS_TYPEMASK);
    SetWindowLong(Handle(), GWL_STYLE, style | static_cast<LONG>(value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
  }
}

void TButton::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  p.class_name = L"BUTTON";
  p.style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CNCommand(TMessage& m) {
  if (HIWORD(m.WParam) == BN_CLICKED) Click();
}

void TButton::Click() {
  // The form's ModalResult is set before OnClick runs, so the handler already sees it.
  if (modal_result_ != mrNone)
    if (TForm* f = ParentForm(this)) f->SetModalResult(modal_result_);
  TButtonControl::Click();
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetParentColor(true);
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
}

void TCheckBox::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  p.class_name = L"BUTTON";
  p.style |= BS_CHECKBOX;
}

void TCheckBox::InitializeWnd() {
  TButtonControl::InitializeWnd();
  SendMessage(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::SetChecked(bool value) {
  // Setting the same state again fires no OnClick. Without a window, InitializeWnd sends checked_
  // later.
  if (value == checked_) return;
  checked_ = value;
  if (HandleAllocated()) SendMessage(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  Click();
}

void TCheckBox::CNCommand(TMessage& m) {
  // A BS_CHECKBOX window does not toggle itself. The user's click therefore goes through
  // SetChecked, just as the program's change does, and fires OnClick.
  if (HIWORD(m.WParam) == BN_CLICKED) SetChecked(!checked_);
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
  SetParentColor(true);
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  p.class_name = L"BUTTON";
  p.style |= BS_RADIOBUTTON;
}

void TRadioButton::InitializeWnd() {
  TButtonControl::InitializeWnd();
  SendMessage(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  // The checked button is its group's tab stop; the arrow keys move within the group.
  SetTabStop(value);
  if (HandleAllocated()) SendMessage(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  // Unchecking stops here, so the siblings unchecked below fire no OnClick; only the newly checked
  // button does.
  if (!value) return;
  // Only radio buttons with the same parent form a group; the other siblings are left as they are.
  if (TWinControl* p = Parent())
    for (int i = 0; i < p->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(p->Controls(i)); other && other != this)
        other->SetChecked(false);
  Click();
}

void TRadioButton::CNCommand(TMessage& m) {
  // A click on a button that is already checked changes nothing and fires nothing.
  if (HIWORD(m.WParam) == BN_CLICKED) SetChecked(true);
}

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetParentColor(true);
  SetBounds(0, 0, 185, 105);
}

void TGroupBox::Paint() {
  TCanvas* c = Canvas();
  int h = c->TextHeight("0");
  // The frame starts half a text line down, so the caption sits across its top edge. For example,
  // a 185x105 box with h = 16 gets the frame (0, 8, 185, 105).
  TRect frame = Rect(0, h / 2, Width(), Height());
  // An etched frame: a grey ring with a white one inside it, one pixel down and right.
  c->Brush()->SetColor(clBtnHighlight);
  // The highlight ring is drawn first, one pixel in at the top and left. The shadow ring, one
  // pixel in at the right and bottom, is drawn over it; with the example frame these are (1, 9,
  // 185, 105) and (0, 8, 184, 104).
  c->FrameRect(Rect(frame.Left + 1, frame.Top + 1, frame.Right, frame.Bottom));
  c->Brush()->SetColor(clBtnShadow);
  c->FrameRect(Rect(frame.Left, frame.Top, frame.Right - 1, frame.Bottom - 1));
  std::string text = Caption();
  if (text.empty()) return;
  // The caption, padded with a space on each side, is drawn from x = 8 across the frame's top
  // line, with the brush set to the box's Color.
  c->Brush()->SetColor(Color());
  TRect r = Rect(8, 0, Width() - 8, h);
  c->DrawText(" " + text + " ", r, DT_SINGLELINE);
}

// Edits.

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
}

void TCustomEdit::SetMaxLength(int value) {
  // A negative value is clamped to 0, which means no limit.
  max_length_ = value < 0 ? 0 : value;
  if (HandleAllocated()) SendMessage(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(max_length_), 0);
}

void TCustomEdit::SetReadOnly(bool value) {
  read_only_ = value;
  if (HandleAllocated()) SendMessage(Handle(), EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

void TCustomEdit::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.class_name = L"EDIT";
  p.style |= ES_AUTOHSCROLL | (read_only_ ? ES_READONLY : 0);
  if (border_style_ == bsSingle) p.ex_style |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::InitializeWnd() {
  // A limit of 0 sends nothing, so a new window keeps its own default limit.
  if (max_length_) SendMessage(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(max_length_), 0);
}

void TCustomEdit::CNCommand(TMessage& m) {
  // OnChange fires only for EN_CHANGE and only when a handler is set.
  if (HIWORD(m.WParam) == EN_CHANGE && OnChange) OnChange(this);
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

void TEdit::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  // SetCharCase only stores the value, so the upper-case style takes effect when the window is
  // made.
  if (char_case_ == ecUpperCase) p.style |= ES_UPPERCASE;
}

// Memos: their lines are their text's.
class MemoStrings : public TStrings {
 public:
  explicit MemoStrings(TMemo* memo) : memo_(memo) {}
  // Every call splits the memo's whole current text, so the line count always follows the text.
  int Count() const override { return static_cast<int>(Lines().size()); }
  std::string Get(int index) const override {
    CheckIndex(index, false);
    return Lines()[static_cast<std::size_t>(index)];
  }
  void Insert(int index, const std::string& text) override {
    CheckIndex(index, true);
    // Each change reads all the lines, edits the copy, and writes the whole text back through
    // Store.
    auto lines = Lines();
    lines.insert(lines.begin() + index, text);
    Store(lines);
  }
  void Delete(int index) override {
    CheckIndex(index, false);
    auto lines = Lines();
    lines.erase(lines.begin() + index);
    Store(lines);
  }
  // Clearing sets an empty text, which Lines then reads as no lines.
  void Clear() override { memo_->SetText(""); }

 private:
  std::vector<std::string> Lines() const {
    TStringList list;
    list.SetText(memo_->GetText());
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
  }
  void Store(const std::vector<std::string>& lines) {
    std::string text;
    // Lines are joined with CRLF and no line end after the last, so {"a", "b"} becomes "a\r\nb".
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    memo_->SetText(text);
  }
  TMemo* memo_;
};

// The lines adapter keeps a pointer to this memo, and the memo owns the adapter.
TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), lines_(std::make_unique<MemoStrings>(this)) {
  SetBounds(0, 0, 185, 89);
}
TMemo::~TMemo() = default;

void TMemo::SetWantReturns(bool value) {
  want_returns_ = value;
  if (HandleAllocated()) {
    // Sets or clears only ES_WANTRETURN in the live window's style, leaving its other bits alone.
    LONG style = GetWindowLong(Handle(), GWL_STYLE);
    SetWindowLong(
        Handle(), GWL_STYLE,
        value ? (style | static_cast<LONG>(ES_WANTRETURN)) : (style & ~static_cast<LONG>(ES_WANTRETURN)));
  }
}

void TMemo::KeyPress(char& key) {
  // Without WantReturns the Return key adds no line.
  if (key == '\r' && !want_returns_) key = 0;
  TCustomEdit::KeyPress(key);
}

void TMemo::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  // The base class adds single-line horizontal scrolling; a memo removes it before adding the
  // multi-line styles.
  p.style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  p.style |= ES_MULTILINE | ES_AUTOVSCROLL | (want_returns_ ? ES_WANTRETURN : 0);
  if (scroll_bars_ == ssVertical || scroll_bars_ == ssBoth) p.style |= WS_VSCROLL;
  if (scroll_bars_ == ssHorizontal || scroll_bars_ == ssBoth) p.style |= WS_HSCROLL;
  if (alignment_ == taCenter) p.style |= ES_CENTER;
  if (alignment_ == taRightJustify) p.style |= ES_RIGHT;
}

void TMemo::InitializeWnd() {
  TCustomEdit::InitializeWnd();
  // Re-applies the WantReturns setting to the new window's style.
  SetWantReturns(want_returns_);
}

// Combo boxes: the entries are the window's while it exists, kept by the control before.
class ComboBoxStrings : public TStrings {
 public:
  explicit ComboBoxStrings(TComboBox* combo) : c_(combo) {}
  int Count() const override {
    // Without a window the count comes from kept_items_; with one, from the window's own list.
    return c_->HandleAllocated() ? static_cast<int>(SendMessage(c_->Handle(), CB_GETCOUNT, 0, 0))
                                 : c_->kept_items_.Count();
  }
  std::string Get(int index) const override {
    CheckIndex(index, false);
    if (!c_->HandleAllocated()) return c_->kept_items_.Get(index);
    HWND h = c_->Handle();
    // The text length is asked for first; the buffer gets one more character for the terminator,
    // and a negative (error) result counts as zero.
    auto n = SendMessage(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    std::wstring buf(static_cast<std::size_t>(std::max<LRESULT>(0, n)) + 1, L'\0');
    auto got = SendMessage(h, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<std::size_t>(std::max<LRESULT>(0, got)));
    return text::FromWide(buf);
  }
  void Insert(int index, const std::string& text) override {
    CheckIndex(index, true);
    if (!c_->HandleAllocated()) {
      c_->kept_items_.Insert(index, text);
      // Inserting at or before the chosen entry moves its index: with kept_index_ 2, an insert at
      // 1 or at 2 makes it 3.
      if (c_->kept_index_ >= index) ++c_->kept_index_;
      return;
    }
    std::wstring wide = text::ToWide(text);
    SendMessage(c_->Handle(), CB_INSERTSTRING, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(wide.c_str()));
  }
  void Delete(int index) override {
    CheckIndex(index, false);
    if (!c_->HandleAllocated()) {
      c_->kept_items_.Delete(index);
      // Deleting the chosen entry chooses none. Deleting one before it shifts the index down: with
      // kept_index_ 3, deleting entry 1 makes it 2.
      if (c_->kept_index_ == index) c_->kept_index_ = -1;
      if (c_->kept_index_ > index) --c_->kept_index_;
      return;
    }
    SendMessage(c_->Handle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  }
  void Clear() override {
    if (!c_->HandleAllocated()) {
      c_->kept_items_.Clear();
      c_->kept_index_ = -1;
      return;
    }
    SendMessage(c_->Handle(), CB_RESETCONTENT, 0, 0);
  }

 private:
  TComboBox* c_;
};

TComboBox::TComboBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<ComboBoxStrings>(this)) {
  mouse_clicks_ = false;
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
}
TComboBox::~TComboBox() = default;

void TComboBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.class_name = L"COMBOBOX";
  p.style |= style_ == csDropDownList ? CBS_DROPDOWNLIST : style_ == csSimple ? CBS_SIMPLE : CBS_DROPDOWN;
  p.style |= CBS_AUTOHSCROLL | WS_VSCROLL;
}

// With the default eight entries and a 21-pixel field, the window is 21 + 8 * 16 + 2 = 151 pixels
// high.
int TComboBox::WindowHeight(int height) const {
  // The window's height includes its list.
  return height + drop_down_count_ * 16 + 2;
}

void TComboBox::InitializeWnd() {
  HWND h = Handle();
  // The kept entries move into the window in their order, and the kept list is emptied because the
  // window now holds them.
  for (int i = 0; i < kept_items_.Count(); ++i) {
    std::wstring wide = text::ToWide(kept_items_[i]);
    SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  kept_items_.Clear();
  if (max_length_) SendMessage(h, CB_LIMITTEXT, static_cast<WPARAM>(max_length_), 0);
  // A chosen entry wins over the kept text. Only the styles with a field take the kept text, since
  // a drop-down list has no field to show it.
  if (kept_index_ >= 0) {
    SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(kept_index_), 0);
  } else if (style_ != csDropDownList) {
    SetWindowText(h, text::ToWide(KeptText()).c_str());
  }
  // From here on the window holds the chosen entry.
  kept_index_ = -1;
}

void TComboBox::SaveWndState() {
  // kept_items_ is cleared first. Since the window still exists, items_ reads the entries from the
  // window.
  kept_items_.Clear();
  for (int i = 0; i < items_->Count(); ++i) kept_items_.Add(items_->Get(i));
  // CB_GETCURSEL gives -1 when nothing is chosen, so no chosen entry is kept.
  kept_index_ = static_cast<int>(SendMessage(Handle(), CB_GETCURSEL, 0, 0));
  SetKeptText(GetText());
}

void TComboBox::AddItems(const std::vector<std::string>& texts) {
  // Without a window each text is added through Items, so the kept index and kept list stay in
  // step.
  if (!HandleAllocated()) {
    for (const std::string& t : texts) items_->Add(t);
    return;
  }
  // Each entry straight to the window, as its message carries it: up to a NUL, the bytes as
  // their code points. The box tells its views of a run of added entries at once, and an
  // added entry neither chooses one nor touches the field's text.
  std::wstring entry;
  for (const std::string& t : texts) {
    // The same wide buffer is reused for every entry.
    text::ToWide(t, &entry);
    SendMessage(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
}

int TComboBox::ItemIndex() const {
  if (!HandleAllocated()) return kept_index_;
  // Handle() is not const, so the const_cast lets this const getter ask the window.
  return static_cast<int>(SendMessage(const_cast<TComboBox*>(this)->Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) {
  if (!HandleAllocated()) {
    // An index outside the entries keeps -1. A valid one also sets the kept text to that entry, so
    // the text stays if the entry is later deleted.
    kept_index_ = index >= 0 && index < kept_items_.Count() ? index : -1;
    if (kept_index_ >= 0) SetKeptText(kept_items_[kept_index_]);
    return;
  }
  // Going through intptr_t turns -1 into an all-ones WPARAM, which CB_SETCURSEL treats as choosing
  // none.
  SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(index)), 0);
}

void TComboBox::SetMaxLength(int value) {
  max_length_ = value < 0 ? 0 : value;
  if (HandleAllocated()) SendMessage(Handle(), CB_LIMITTEXT, static_cast<WPARAM>(max_length_), 0);
}

std::string TComboBox::GetText() const {
  // Without a window, a chosen entry's text wins over the kept text.
  if (!HandleAllocated()) return kept_index_ >= 0 ? kept_items_[kept_index_] : KeptText();
  return TWinControl::GetText();
}

void TComboBox::SetText(const std::string& text) {
  // A list without a field shows an entry: the one with this text, or none.
  if (style_ == csDropDownList) {
    // IndexOf gives -1 for a text that is not an entry, so no entry is chosen.
    SetItemIndex(items_->IndexOf(text));
    return;
  }
  // With no window, any chosen entry is dropped so it no longer stands for the text.
  if (!HandleAllocated()) kept_index_ = -1;
  TWinControl::SetText(text);
}

int TComboBox::SelStart() const {
  if (!HandleAllocated()) return 0;
  auto r = SendMessage(const_cast<TComboBox*>(this)->Handle(), CB_GETEDITSEL, 0, 0);
  // CB_GETEDITSEL puts the selection start in the low word and its end in the high word.
  return LOWORD(static_cast<std::uintptr_t>(r));
}

int TComboBox::SelLength() const {
  if (!HandleAllocated()) return 0;
  auto r = SendMessage(const_cast<TComboBox*>(this)->Handle(), CB_GETEDITSEL, 0, 0);
  // For example, a start of 2 and an end of 5 give a length of 3.
  return HIWORD(static_cast<std::uintptr_t>(r)) - LOWORD(static_cast<std::uintptr_t>(r));
}

void TComboBox::SetSelStart(int start) {
  if (!HandleAllocated()) return;
  // Setting the start collapses the selection to an empty one at that position.
  SendMessage(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(start)));
}

void TComboBox::SetSelLength(int length) {
  if (!HandleAllocated()) return;
  // The start stays where it is and the end moves to start + length.
  int start = SelStart();
  SendMessage(Handle(), CB_SETEDITSEL, 0,
              MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(start + length)));
}

void TComboBox::CNCommand(TMessage& m) {
  // A copy of the shared flag is held so it can still be read after Click. OnChange then fires
  // only while the flag is still true.
  std::shared_ptr<bool> alive = alive_;
  switch (HIWORD(m.WParam)) {
    case CBN_SELCHANGE:
      Click();
      if (*alive && OnChange) OnChange(this);
      break;
    case CBN_EDITCHANGE:
      // Typing in the field fires only OnChange; no Click comes with it.
      if (OnChange) OnChange(this);
      break;
    default: break;
  }
}

}  // namespace corvane::vcl

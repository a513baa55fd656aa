// Standard controls. TButton, TCheckBox and TRadioButton are the layer's BUTTON control
// (the library keeps the check state and turns BN_CLICKED into OnClick), TEdit, TMemo and
// TRichEdit its EDIT control, TComboBox its COMBOBOX control; TLabel is drawn on its
// parent, TGroupBox is a window the library draws. Texts are 8-bit (Windows-1252); a '&'
// in a caption marks the next letter ("&&" is one '&').
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"

namespace corvane::vcl {

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  // With AutoSize (the default) the label takes the size of its caption (with WordWrap
  // only its height follows).
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value);
  // A transparent label draws only its text; otherwise its rectangle in Color first.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool value);

 protected:
  void Paint() override;
  void CMTextChanged(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;

 private:
  unsigned Format() const;
  void AdjustSize();
  TAlignment alignment_ = taLeftJustify;
  bool auto_size_ = true;
  bool transparent_ = false;
  bool word_wrap_ = false;
};

// Push buttons, check boxes and radio buttons.
class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* owner);
  void SetText(const std::string& text) override;

 protected:
  void InitializeWnd() override;

 private:
  void ShowCaption();
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* owner);
  // A click sets the form's ModalResult to this (unless mrNone), then fires OnClick.
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult r) { modal_result_ = r; }
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  void Click() override;
  void Dispatch(TMessage& m) override;

 protected:
  void CreateParams(TCreateParams& p) override;
  void CNCommand(TMessage& m) override;
  HBRUSH CtlColor(HDC) override { return nullptr; }  // the button's own face

 private:
  TModalResult modal_result_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

class TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TComponent* owner);
  bool Checked() const { return checked_; }
  // A change fires OnClick, whether the user or the program made it.
  void SetChecked(bool value);

 protected:
  void CreateParams(TCreateParams& p) override;
  void InitializeWnd() override;
  void CNCommand(TMessage& m) override;

 private:
  bool checked_ = false;
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* owner);
  bool Checked() const { return checked_; }
  // Checking one unchecks the other radio buttons of its parent and fires OnClick.
  void SetChecked(bool value);

 protected:
  void CreateParams(TCreateParams& p) override;
  void InitializeWnd() override;
  void CNCommand(TMessage& m) override;

 private:
  bool checked_ = false;
};

// A frame with a caption that holds other controls.
class TGroupBox : public TCustomControl {
 public:
  explicit TGroupBox(TComponent* owner);

 protected:
  void Paint() override;
};

enum TEditCharCase { ecNormal, ecUpperCase };

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner);
  // At most this many characters typed (0: no limit).
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int value);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle style) { border_style_ = style; }
  // Fires after every change of the text, typed or set.
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& p) override;
  void InitializeWnd() override;
  void CNCommand(TMessage& m) override;

 private:
  int max_length_ = 0;
  bool read_only_ = false;
  TBorderStyle border_style_ = bsSingle;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* owner);
  // ecUpperCase: what is typed turns to capitals.
  TEditCharCase CharCase() const { return char_case_; }
  void SetCharCase(TEditCharCase value) { char_case_ = value; }

 protected:
  void CreateParams(TCreateParams& p) override;

 private:
  TEditCharCase char_case_ = ecNormal;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent* owner);
  ~TMemo() override;
  // The text's lines (a last line end starts no further line); changes go to the text.
  TStrings* Lines() { return lines_.get(); }
  void Clear() { SetText(""); }
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle s) { scroll_bars_ = s; }
  // Without WantReturns the Return key adds no line.
  bool WantReturns() const { return want_returns_; }
  void SetWantReturns(bool value);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool value) { word_wrap_ = value; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) { alignment_ = a; }

 protected:
  void CreateParams(TCreateParams& p) override;
  void KeyPress(char& key) override;
  void InitializeWnd() override;

 private:
  std::unique_ptr<TStrings> lines_;
  TScrollStyle scroll_bars_ = ssNone;
  bool want_returns_ = true;
  bool word_wrap_ = true;
  TAlignment alignment_ = taLeftJustify;
};

// A memo for formatted text, as the program uses it: plain text, aligned, read-only or
// not, with or without a border.
class TRichEdit : public TMemo {
 public:
  explicit TRichEdit(TComponent* owner) : TMemo(owner) {}
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  ~TComboBox() override;
  // The entries of the list.
  TStrings* Items() { return items_.get(); }
  // Appends texts as the last entries, as Items()->Add of each in turn would (a NUL ends a
  // text there too), with the field's text and the chosen entry kept; the entries go
  // straight to the window, whose views learn of the whole run at once.
  void AddItems(const std::vector<std::string>& texts);
  // The chosen entry, -1 for none; an index outside the entries chooses none and empties
  // the field.
  int ItemIndex() const;
  void SetItemIndex(int index);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style) { style_ = style; }
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int value);
  int DropDownCount() const { return drop_down_count_; }
  void SetDropDownCount(int value) { drop_down_count_ = value < 1 ? 1 : value; }
  // The selected part of the field's text.
  int SelStart() const;
  int SelLength() const;
  void SetSelStart(int start);
  void SetSelLength(int length);
  std::string GetText() const override;
  void SetText(const std::string& text) override;

  // Fires when the field's text changes (typed, or by choosing an entry).
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& p) override;
  int WindowHeight(int height) const override;
  void InitializeWnd() override;
  void SaveWndState() override;
  void CNCommand(TMessage& m) override;

 private:
  friend class ComboBoxStrings;
  std::unique_ptr<TStrings> items_;
  TStringList kept_items_;  // while there is no window
  int kept_index_ = -1;
  TComboBoxStyle style_ = csDropDown;
  int max_length_ = 0;
  int drop_down_count_ = 8;
};

}  // namespace corvane::vcl

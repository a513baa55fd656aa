// TRadioGroup: a group box that holds one radio button for each of its items, laid out
// in a column; ItemIndex is the checked one (-1: none). Choosing a button, by the user or
// by ItemIndex, fires the group's OnClick.
#pragma once

#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/stdctrls.h"

namespace corvane::vcl {

class TCustomRadioGroup : public TGroupBox {
 public:
  explicit TCustomRadioGroup(TComponent* owner);
  ~TCustomRadioGroup() override;
  // A change of the items makes the buttons again; the checked item stays if it exists.
  TStrings* Items() { return &items_; }
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index);
  void SetBounds(int left, int top, int width, int height) override;
  // The button of an item (for tests and the user's mouse).
  TRadioButton* Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

 private:
  void MakeButtons();
  void ArrangeButtons();
  TStringList items_;
  std::vector<TRadioButton*> buttons_;
  int item_index_ = -1;
  bool updating_ = false;
};

class TRadioGroup : public TCustomRadioGroup {
 public:
  using TCustomRadioGroup::TCustomRadioGroup;
};

}  // namespace corvane::vcl

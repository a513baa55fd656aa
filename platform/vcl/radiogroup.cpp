/*
 * A group box holding one radio button per line of items_. The buttons are rebuilt whenever the
 * list changes, stacked in equal rows, with the item index kept in step with the checked button.
 * The updating_ flag marks checks the group makes itself, so button handlers don't feed them back
 * into SetItemIndex. A user's click on a button sets the index, and every real index change ends
 * with Click().
 */
#include "platform/vcl/radiogroup.h"

#include <algorithm>

namespace corvane::vcl {

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner) : TGroupBox(owner) {
  SetBounds(0, 0, 185, 105);
  items_.OnChange = [this] { MakeButtons(); };
}

// Clearing the handler means a list change raised while the group is destroyed reaches no code of
// it.
TCustomRadioGroup::~TCustomRadioGroup() { items_.OnChange = nullptr; }

void TCustomRadioGroup::MakeButtons() {
  for (TRadioButton* b : buttons_) delete b;
  buttons_.clear();
  for (int i = 0; i < items_.Count(); ++i) {
    // The buttons have no owner; this method deletes the old set itself before building the new
    // one.
    auto* b = new TRadioButton(nullptr);
    b->SetParent(this);
    b->SetCaption(items_.Get(i));
    // i is captured by value, so each handler knows its row. A click during updating_, or one
    // leaving the button unchecked, changes nothing.
    b->OnClick = [this, i](TComponent*) {
      if (!updating_ && buttons_.at(static_cast<std::size_t>(i))->Checked()) SetItemIndex(i);
    };
    buttons_.push_back(b);
  }
  // An index past the new list's end becomes -1 (none).
  if (item_index_ >= items_.Count()) item_index_ = -1;
  ArrangeButtons();
  if (item_index_ >= 0) {
    updating_ = true;
    buttons_[static_cast<std::size_t>(item_index_)]->SetChecked(true);
    updating_ = false;
  }
}

void TCustomRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  const int top = 16, bottom = 4, side = 8;
  int n = static_cast<int>(buttons_.size());
  // Row height example: the 105-high default with 3 items gives (105 - 16 - 4) / 3 = 28, so
  // buttons at y 16, 44 and 72, each 20 high.
  int row = std::max(1, (Height() - top - bottom) / n);
  for (int i = 0; i < n; ++i)
    buttons_[static_cast<std::size_t>(i)]->SetBounds(side, top + i * row, std::max(0, Width() - 2 * side),
                                                     std::min(row, 20));
}

void TCustomRadioGroup::SetBounds(int left, int top, int width, int height) {
  TGroupBox::SetBounds(left, top, width, height);
  ArrangeButtons();
}

void TCustomRadioGroup::SetItemIndex(int index) {
  // Out-of-range values become -1, so index 5 on three items clears the selection.
  if (index < -1 || index >= items_.Count()) index = -1;
  if (index == item_index_) return;
  item_index_ = index;
  updating_ = true;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (static_cast<int>(i) != index && buttons_[i]->Checked()) buttons_[i]->SetChecked(false);
  if (index >= 0) buttons_[static_cast<std::size_t>(index)]->SetChecked(true);
  updating_ = false;
  Click();
}

}  // namespace corvane::vcl

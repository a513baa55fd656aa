// TCompleteBox: a combo box that completes what the user types from its items. Each
// typed character extends the typed part (the text without its selected tail); the first
// item that starts with it, letter case aside, is chosen and its untyped rest selected,
// so the next key replaces it. A character with which no item goes on is swallowed.
// Backspace shortens the typed part by one and completes again. Control keys (Enter,
// Escape, Tab) and characters from 128 up pass on untouched.
//
// The control's own key-press event always runs the completion; the user's OnKeyPress
// runs first inside it and may change or clear the key.
#pragma once

#include <string>

#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"

namespace corvane::components {

class TCustomCompleteBox : public vcl::TComboBox {
 public:
  explicit TCustomCompleteBox(vcl::TComponent* owner);
  // A box on a window that is no control of the class library.
  explicit TCustomCompleteBox(HWND parent_window);
  ~TCustomCompleteBox() override;

  // The completion routine (the control's own key-press event).
  void KeyPressEvent(vcl::TComponent* Sender, char& Key);

 protected:
  void CreateParams(TCreateParams& params) override;
  void KeyPress(char& key) override;

  bool FUseComplete = true;
  vcl::TKeyPressEvent FUserKeyPress;

 private:
  void Init();
  vcl::TKeyPressEvent FKeyPress;
  HWND FParentWindow = nullptr;
};

class TCompleteBox : public TCustomCompleteBox {
 public:
  using TCustomCompleteBox::TCustomCompleteBox;
  bool UseComplete() const { return FUseComplete; }
  void SetUseComplete(bool value) { FUseComplete = value; }
  // The user's handler, called before the completion.
  const vcl::TKeyPressEvent& OnKeyPress() const { return FUserKeyPress; }
  void SetOnKeyPress(vcl::TKeyPressEvent handler) { FUserKeyPress = std::move(handler); }
};

// Puts TCompleteBox on the palette page "Tessaly".
void RegisterCompleteBox();

}  // namespace corvane::components

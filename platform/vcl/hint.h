// Hints. When the pointer comes onto a control whose hint shows (a hint text, ShowHint,
// and the application's ShowHint) and rests there for the application's HintPause, a
// small window with the text appears below the pointer, beside the active window and
// without taking the focus. It goes when the pointer leaves the control, a mouse button
// is pressed, HintHidePause has passed, the control's form is hidden or the control goes;
// it comes back only after the pointer has left the control and come again.
#pragma once

#include <string>

#include "platform/vcl/controls.h"

namespace corvane::vcl {

// The window of the hint text: a pop-up that never takes activation.
class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* owner);
  ~THintWindow() override;
  // Shows text with the window's top-left corner at x, y of the screen (moved in so that
  // it lies on the screen).
  void ActivateHint(int x, int y, const std::string& text);
  void ReleaseHint() { SetVisible(false); }

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
};

namespace hint {

// What the mouse did: the control under the pointer (disabled controls included, null:
// none of this program's), the message, and the pointer on the screen.
void PointerAt(TControl* control, UINT message, POINT screen);
// The pointer left the window of control: the hint of it or of one of its graphic
// controls goes.
void PointerLeft(TWinControl* control);
// The form is hidden, or the control goes: a hint of it (or in it) goes.
void FormHidden(TControl* form);
void ControlGone(TControl* control);
// Hides the hint window; the hint comes back only after the pointer has left.
void Cancel();
// The hint window while one was made (for tests), and the control whose hint is shown.
THintWindow* Window();
TControl* ShownFor();

}  // namespace hint
}  // namespace corvane::vcl

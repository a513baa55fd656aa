// The key-press event of the class library: the character a key types, before the control
// takes it, by reference, so that the handler can replace it or (with 0) swallow it.
// Characters are 8-bit (Windows-1252); Backspace is 8, Tab 9, Return 13, Escape 27.
// Keys that type no character (arrows, function keys) and characters outside the code
// page do not reach it.
#pragma once

#include <functional>

#include "platform/vcl/component.h"

class QWidget;

namespace corvane::vcl {

using TKeyPressEvent = std::function<void(TComponent* Sender, char& Key)>;

// Calls handler for every key press that reaches widget (a control's window) before the
// widget acts on it. Key 0 afterwards: the widget never sees the key; another character:
// the widget gets that character in its place. The hook goes with the widget.
void HookKeyPress(QWidget* widget, std::function<void(char& key)> handler);

}  // namespace corvane::vcl

// Helpers for tests of programs on the class library, with the window layer's test kit
// (platform/win32/testkit): the user's mouse on a control (a graphic control through its
// parent's window, as the real mouse reaches it), what a control shows on the screen, and
// a fresh per-user registry and locale.
//
//   corvane::win32::testkit::Session s;
//   corvane::vcl::testkit::UserRegistry registry;   // HKEY_CURRENT_USER starts empty
//   corvane::vcl::TApplication app;
//   ...
//   corvane::vcl::testkit::Click(form->OKBtn);       // then let the loop run (s.Pump(), ...)
#pragma once

#include <QColor>
#include <Qt>
#include <optional>
#include <string>

#include "platform/vcl/controls.h"

namespace corvane::vcl::testkit {

// The mouse at x, y of the control (client coordinates; may lie outside it).
void MousePress(TControl* control, Qt::MouseButton button, int x, int y,
                Qt::KeyboardModifiers keys = Qt::NoModifier);
void MouseRelease(TControl* control, Qt::MouseButton button, int x, int y,
                  Qt::KeyboardModifiers keys = Qt::NoModifier);
void MouseMove(TControl* control, int x, int y);
// A left click in the middle of the control (on the box of a check box or radio button).
void Click(TControl* control);
// The pointer leaves the control's window.
void MouseLeave(TControl* control);
// Types text into a control with the focus there, as keys (the control's rules apply).
void Type(TWinControl* control, const std::string& text);
// Makes the control's window the active one, as the user's click on it would.
void Activate(TWinControl* control);

// The colour the control shows at x, y of its client area, read from its window's picture.
QColor ShownPixel(TControl* control, int x, int y);

// Names the locale in LC_ALL while it exists (the date pickers take their names and short
// date from it).
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  std::optional<std::string> was_;
};

// Points HKEY_CURRENT_USER at an empty registry of its own while it exists.
class UserRegistry {
 public:
  UserRegistry();
  ~UserRegistry();
  UserRegistry(const UserRegistry&) = delete;
  UserRegistry& operator=(const UserRegistry&) = delete;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string previous_;
  bool had_previous_ = false;
};

}  // namespace corvane::vcl::testkit

// The test kit for windowed programs: run window procedures offscreen on a virtual clock,
// with a temporary device root (and so a fresh registry), a scripted user, recorded
// message boxes and sounds, time that moves on demand, and screenshots.
//
//   corvane::win32::testkit::Session s;              // in a QT test (corvane_add_test ... QT)
//   s.user().AnswerMessageBox(L"Do You Want To Clear A Tag?", L"Attention...", IDYES)
//           .OnDialog(124, [](DialogDriver& d) { d.Type(1004, L"i"); d.Click(IDOK); });
//   int code = WinMain(...);                         // loops run until the script is done
//
// The user acts only when a message loop is idle, one step at a time, in order. A loop
// that waits with nothing scheduled and no step that can act fails the test with what it
// was waiting for; so does a script that makes no progress for the patience time, and a
// loop that waits that long when the script has no more steps (every loop that waits after
// that is ended, so that the program returns).
#pragma once

#include <Qt>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::testkit {

struct MessageBoxRecord {
  std::wstring text;
  std::wstring caption;
  UINT type = 0;
  int answer = 0;
  std::uint64_t at_ms = 0;
};

// Works a dialog's controls as the user would (typing goes through the control's rules:
// upper case, digits only, length limits).
class DialogDriver {
 public:
  explicit DialogDriver(HWND dialog) : dialog_(dialog) {}
  HWND hwnd() const { return dialog_; }
  int id() const { return DialogTemplateId(dialog_); }
  HWND Item(int control_id) const { return GetDlgItem(dialog_, control_id); }
  std::wstring Caption() const;
  std::wstring Text(int control_id) const;
  void Type(int control_id, const std::wstring& text);  // replaces the field's text by typing
  void Click(int control_id);                           // a tap on a button or clickable picture
  bool Checked(int control_id) const { return IsDlgButtonChecked(dialog_, control_id) == BST_CHECKED; }
  bool Visible(int control_id) const { return IsWindowVisible(Item(control_id)) != FALSE; }

 private:
  HWND dialog_;
};

// Chooses the command of a menu bar's button or drop-down item by its text, as a tap on it
// does (the command goes to the bar's window); a tap on a disabled bar (under a modal box or
// dialog) is lost. Fails the test when there is no such item.
void ChooseMenuCommand(HWND menu_bar, const std::wstring& text);

// Clicks the close box of a desktop top-level window, as the window manager passes it on
// (the window gets WM_CLOSE through the queue). Fails the test for a window that has none.
void ClickCloseBox(HWND window);

// The user's keyboard: Qt key events to the control that has the focus (to: the control of
// that window instead), as a real key reaches it, and then what they made is delivered, as
// the message loop would (through the dialog keys of a dialog whose modal loop runs).
// Modifiers are pressed before the key and let go after it.
void PressKey(int qt_key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, HWND to = nullptr);
// Types text one key at a time (Shift held for capitals and the shifted characters of the
// US layout; '\t', '\r' and '\b' are their keys).
void TypeText(const std::wstring& text, HWND to = nullptr);

class ScriptedUser {
 public:
  // Answers the next message box; its text must equal text (or begin with it when text
  // ends in '*') and its caption must equal caption.
  ScriptedUser& AnswerMessageBox(std::wstring text, std::wstring caption, int answer);
  // Acts on dialog template_id once it is shown in front.
  ScriptedUser& OnDialog(int template_id, std::function<void(DialogDriver&)> act);
  // Does something at the next idle moment (choose a menu command, start a second copy...).
  ScriptedUser& Do(std::function<void()> act, std::string what = "an action");
  // Lets ms of virtual time pass before the next step.
  ScriptedUser& Wait(std::uint64_t ms);

  bool Done() const { return steps_.empty(); }
  std::string Pending() const;

 private:
  friend class Session;
  struct Step {
    enum Kind { kBox, kDialog, kDo, kWait } kind = kDo;
    std::wstring text, caption;
    int answer = 0;
    int dialog = 0;
    std::function<void(DialogDriver&)> act_dialog;
    std::function<void()> act;
    std::string what;
    std::uint64_t wait_ms = 0;
    std::uint64_t wait_until = 0;
    bool wait_armed = false;
  };
  std::deque<Step> steps_;
};

class Session {
 public:
  // On the handheld's screen, or on the desktop (ScreenMode::kDesktop).
  explicit Session(std::uint64_t start_ms = 1000000);
  explicit Session(ScreenMode mode, std::uint64_t start_ms = 1000000);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  base::VirtualClock& clock() { return clock_.clock(); }
  ScriptedUser& user() { return user_; }
  const std::vector<MessageBoxRecord>& message_boxes() const { return boxes_; }
  const std::vector<SoundRequest>& sounds() const { return sounds_; }
  // Sound file names in order ("\WINDOWS\Error.wav", ...).
  std::vector<std::wstring> SoundNames() const;
  std::string device_root() const { return root_; }

  // Delivers what is due now.
  void Pump() { PumpMessages(); }
  // Moves time forward, delivering every timer and message on the way at its own time. A
  // loop the program enters on the way that the script does not end fails the test once
  // it has waited the patience time past the time advanced to.
  void Advance(std::uint64_t ms);
  // Fails a script that has made no progress for this long (virtual ms; default 10 min).
  void set_patience_ms(std::uint64_t ms) { patience_ms_ = ms; }
  // A PNG of a window (null: the whole screen).
  bool Screenshot(HWND hwnd, const std::string& png_path);

 private:
  bool OnIdle();
  void OnStall(const LoopInfo& loop);

  base::ScopedVirtualClock clock_;
  ScriptedUser user_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<SoundRequest> sounds_;
  std::string root_;
  HWND seen_box_ = nullptr;
  std::uint64_t last_progress_ = 0;
  std::uint64_t patience_ms_ = 600000;
  std::optional<std::uint64_t> advance_target_;  // while Advance runs
  bool gave_up_ = false;                         // the script failed for want of progress
};

}  // namespace corvane::win32::testkit

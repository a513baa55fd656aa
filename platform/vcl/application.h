// The application object: the program's forms, made in order and kept to the end, the
// message loop, the standard error box for exceptions that escape event handlers, and the
// program's message boxes. While it exists it is `Application`, the timers of the class
// library are window timers of the window layer, and exceptions of controls' messages are
// shown here. Made before the program's first window, it puts the window layer in its
// desktop mode: every form is a window of the desktop.
#pragma once

#include <exception>
#include <string>

#include "platform/vcl/forms.h"
#include "platform/vcl/timer.h"

namespace corvane::vcl {

class TApplication : public TComponent {
 public:
  // Only one at a time (a second raises EInvalidOperation).
  TApplication();
  // Frees the forms (last made first), then ends the window timers.
  ~TApplication() override;

  void Initialize() {}
  // Makes a form owned by the application and fires its OnCreate; the first form made is
  // the main form. The reference is set once the form's constructor has run.
  template <class T>
  void CreateForm(T*& reference) {
    reference = nullptr;
    T* form = new T(this);
    reference = form;
    if (!main_form_) main_form_ = form;
    form->AfterConstruction();
  }
  TForm* MainForm() const { return main_form_; }

  // Shows the main form and delivers messages until the program ends.
  void Run();
  // Delivers every message that is waiting (paints and due timers too), without waiting.
  void ProcessMessages();
  // Waits for the next message and delivers it.
  void HandleMessage();
  // Ends the program's message loop (and a modal form's).
  void Terminate();
  bool Terminated() const { return terminated_; }

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  // Minimises the program's windows.
  void Minimize();

  // Hints (platform/vcl/hint.h): whether any shows, how long the pointer rests before one
  // shows and how long it then shows (0: until the pointer leaves), in milliseconds.
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value);
  unsigned HintPause() const { return hint_pause_; }
  void SetHintPause(unsigned ms) { hint_pause_ = ms; }
  unsigned HintHidePause() const { return hint_hide_pause_; }
  void SetHintHidePause(unsigned ms) { hint_hide_pause_ = ms; }
  // Hides the hint window (and stops a hint that is about to show).
  void HideHint();
  void CancelHint() { HideHint(); }

  // A message box in front of the program's forms, which take no input while it waits.
  // Returns the button chosen (IDOK, IDYES, ...).
  int MessageBox(const std::string& text, const std::string& caption, UINT flags);
  // Shows the exception being handled (call it inside a catch block) in the standard error
  // box: its message, the application's title, an OK button and the error icon.
  void HandleException(TComponent* sender);
  void ShowException(const std::exception& e);

  // Every form but except takes no input until the returned object goes.
  class DisabledForms {
   public:
    explicit DisabledForms(const TForm* except);
    ~DisabledForms();
    DisabledForms(const DisabledForms&) = delete;
    DisabledForms& operator=(const DisabledForms&) = delete;

   private:
    std::vector<TForm*> disabled_;
  };

 private:
  friend class TForm;
  void Dispatch(const MSG& msg);

  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  bool show_hint_ = true;
  unsigned hint_pause_ = 500;
  unsigned hint_hide_pause_ = 2500;
  std::string title_;
  std::unique_ptr<TimerService> timers_;
};

// The application while it exists, else null.
extern TApplication* Application;

}  // namespace corvane::vcl

/*
 * Sets up the application object as the single global Application, routes library timers to window
 * timers keyed by their id, and turns exceptions from control messages into an error box. Run
 * shows the main form and loops on HandleMessage until a WM_QUIT, posted by Terminate, sets
 * terminated_. Message boxes disable the forms while they wait through DisabledForms, which on
 * destruction re-enables only the forms it disabled.
 */
#include "platform/vcl/application.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/text/cp1252.h"
#include "platform/vcl/hint.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl {

TApplication* Application = nullptr;

namespace {

// Timers of the class library as window timers: WM_TIMER through the message queue, so
// they are due in every loop that runs, modal ones included.
class WindowTimers : public TimerService {
 public:
  std::uintptr_t Start(unsigned interval_ms, std::function<void()> fire) override {
    UINT_PTR id = SetTimer(nullptr, 0, interval_ms, &WindowTimers::Tick);
    // A failed SetTimer returns 0, which gets no handler and is handed back as the id.
    if (id) Fires()[id] = std::move(fire);
    return id;
  }
  void Stop(std::uintptr_t id) override {
    KillTimer(nullptr, id);
    Fires().erase(id);
  }

 private:
  static std::map<UINT_PTR, std::function<void()>>& Fires() {
    // The map is allocated once and never destroyed, so static destruction order cannot leave Stop
    // or Tick with a dead map.
    static auto* m = new std::map<UINT_PTR, std::function<void()>>;
    return *m;
  }
  static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Fires().find(id);
    if (it == Fires().end()) return;
    std::function<void()> fire = it->second;  // the handler may stop its own timer
    try {
      fire();
    } catch (...) {
      // An exception from a timer handler goes to the control exception handler instead of leaving
      // the timer callback.
      HandleControlException(nullptr);
    }
  }
};

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {
  if (Application) throw EInvalidOperation("The program has an application object already");
  Application = this;
  // program_invocation_short_name is the glibc name the program was started with, so the error box
  // has a caption before any SetTitle.
  title_ = program_invocation_short_name;
  // The program's windows are windows of the desktop (when none exists yet).
  win32::SetScreenMode(win32::ScreenMode::kDesktop);
  timers_ = std::make_unique<WindowTimers>();
  SetTimerService(timers_.get());
  SetControlExceptionHandler([this](TComponent* sender) { HandleException(sender); });
}

TApplication::~TApplication() {
  // The forms go while the timers and the error box still work for them.
  while (ComponentCount() > 0) Free(Components(ComponentCount() - 1));
  SetControlExceptionHandler(nullptr);
  SetTimerService(nullptr);
  Application = nullptr;
}

void TApplication::SetShowHint(bool value) {
  show_hint_ = value;
  if (!value) HideHint();
}

void TApplication::HideHint() { hint::Cancel(); }

void TApplication::Dispatch(const MSG& msg) {
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}

void TApplication::Run() {
  if (!main_form_) return;
  main_form_->Show();
  while (!terminated_) HandleMessage();
}

void TApplication::HandleMessage() {
  MSG msg;
  // GetMessage returns 0 for WM_QUIT, which ends Run's loop.
  if (!GetMessage(&msg, nullptr, 0, 0)) {
    terminated_ = true;
    return;
  }
  Dispatch(msg);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Messages queued behind WM_QUIT stay queued; terminated_ tells the caller to stop.
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::Minimize() {
  for (TForm* f : TForm::Forms())
    if (f->Visible() && f->HandleAllocated()) ShowWindow(f->Handle(), SW_MINIMIZE);
}

TApplication::DisabledForms::DisabledForms(const TForm* except) {
  for (TForm* f : TForm::Forms()) {
    // Forms that are already disabled are skipped, so the destructor never enables a form that
    // something else disabled.
    if (f == except || !f->Visible() || !f->HandleAllocated() || !IsWindowEnabled(f->Handle())) continue;
    EnableWindow(f->Handle(), FALSE);
    disabled_.push_back(f);
  }
}

TApplication::DisabledForms::~DisabledForms() {
  // A form freed while the box or modal form was up is no longer in Forms(), so its pointer is not
  // used. A form whose own Enabled is now false stays disabled.
  std::vector<TForm*> alive = TForm::Forms();
  for (TForm* f : disabled_)
    if (std::find(alive.begin(), alive.end(), f) != alive.end() && f->HandleAllocated() && f->Enabled())
      EnableWindow(f->Handle(), TRUE);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  // The box belongs to the form in front, or to the main form.
  HWND owner = nullptr;
  for (TForm* f : TForm::Forms())
    if (f->Active()) owner = f->Handle();
  if (!owner && main_form_ && main_form_->HandleAllocated() && main_form_->Visible())
    owner = main_form_->Handle();
  // Every form, the owner too, takes no input until ::MessageBox returns and others is destroyed.
  DisabledForms others(nullptr);
  return ::MessageBox(owner, text::ToWide(text).c_str(), text::ToWide(caption).c_str(), flags);
}

void TApplication::HandleException(TComponent*) {
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    // Exceptions not derived from std::exception still get a box, with a fixed message.
    ShowException(std::runtime_error("An unknown error occurred"));
  }
}

void TApplication::ShowException(const std::exception& e) {
  MessageBox(e.what(), title_, MB_OK | MB_ICONERROR);
}

}  // namespace corvane::vcl

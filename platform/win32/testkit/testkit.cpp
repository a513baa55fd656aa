/*
 * Simulates the user of a windowed program under test. Keys go as Qt events to the widget that
 * would receive them, and after each press and release the Win32 queue is drained as a message
 * loop would. DialogDriver, ChooseMenuCommand and ClickCloseBox work controls, menus and frames,
 * while ScriptedUser only queues steps. Session sets up the virtual clock, a numbered device root,
 * the window system and the sound, idle and stall hooks. Its OnIdle then takes one step at a time
 * from the front of the queue, and Advance moves time from one due timer to the next.
 */
#include "platform/win32/testkit/testkit.h"
#include "platform/testmain/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <cstdlib>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/text/cp1252.h"
#include "platform/win32/ui/keyboard.h"
#include "platform/win32/ui/shell.h"

namespace corvane::win32::testkit {
namespace {

// Turns wide text into UTF-8 through the text module, for failure messages.
std::string Narrow(const std::wstring& s) { return text::ToUtf8(text::FromWide(s)); }

// A trailing '*' makes the pattern a prefix: L"Do You*" matches L"Do You Want To Clear A Tag?",
// because rfind at position 0 only finds a match that starts there. A lone L"*" matches any text,
// and an empty pattern matches only empty text.
bool TextMatches(const std::wstring& pattern, const std::wstring& actual) {
  if (!pattern.empty() && pattern.back() == L'*')
    return actual.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return pattern == actual;
}

// Gives each session in the process its own directory, "session-1", "session-2" and so on, so no
// two sessions share a device root.
int g_session_count = 0;

// The Qt widget a key for window to (null: the focus) reaches first.
QWidget* KeyTarget(HWND to) {
  // With no window, the key goes to the Win32 focus. If the Qt focus is inside the window's
  // widget, it goes there. Otherwise it follows the focus proxies to the end, and with no widget
  // at all it goes to Qt's focus widget.
  HWND h = to ? to : GetFocus();
  QWidget* w = WidgetOf(h);
  if (!w) return QApplication::focusWidget();
  if (QWidget* f = QApplication::focusWidget(); f && w->isAncestorOf(f)) return f;
  while (w->focusProxy()) w = w->focusProxy();
  return w;
}

// Delivers what the keys made, as the innermost message loop does.
void DeliverKeys() {
  // Drains the queue. WM_QUIT is posted again so that the outer loop still sees it.
  MSG msg;
  bool woken = false;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // A wake-up for a loop that has to look again (a dialog ended) stays for that loop.
    if (msg.message == WM_NULL && !msg.hwnd) {
      woken = true;
      continue;
    }
    std::vector<LoopInfo> loops = ActiveLoops();
    // Only the innermost loop, when it is a dialog's, gets its keys through IsDialogMessage, so
    // Tab, Enter and Escape act as dialog keys.
    if (!loops.empty() && loops.back().kind == LoopKind::kDialog &&
        IsDialogMessage(loops.back().window, &msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (woken) PostMessage(nullptr, WM_NULL, 0, 0);
}

// Control keys have fixed text. With Ctrl held, any other key gives no text. Letters are lower
// case unless Shift is held (Key_C with Shift gives "C"), other printable ASCII keys give their
// own character, and the rest give none.
QString KeyText(int key, Qt::KeyboardModifiers modifiers) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Space: return QStringLiteral(" ");
    default: break;
  }
  if (modifiers & Qt::ControlModifier) return {};
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    QChar c(static_cast<char16_t>(key - Qt::Key_A + (modifiers & Qt::ShiftModifier ? 'A' : 'a')));
    return QString(c);
  }
  if (key > 0x20 && key < 0x7F) return QString(QChar(static_cast<char16_t>(key)));
  return {};
}

void SendKey(HWND to, int key, const QString& text, Qt::KeyboardModifiers modifiers) {
  QWidget* w = KeyTarget(to);
  if (!w) {
    ADD_FAILURE() << "no control has the focus to take the key";
    return;
  }
  // The loop runs between the press and the release, as it does for a person's key; the
  // release goes where the focus is then.
  QTest::sendKeyEvent(QTest::Press, w, static_cast<Qt::Key>(key), text, modifiers);
  DeliverKeys();
  // The press may have destroyed the target, for example by ending a dialog. In that case the
  // release goes to the focus, and with no widget there is no release.
  if (QWidget* now = KeyTarget(to ? (IsWindow(to) ? to : nullptr) : nullptr))
    QTest::sendKeyEvent(QTest::Release, now, static_cast<Qt::Key>(key), text, modifiers);
}

}  // namespace

void PressKey(int qt_key, Qt::KeyboardModifiers modifiers, HWND to) {
  // Turns Shift+Tab into Qt's Backtab key.
  if (qt_key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)) qt_key = Qt::Key_Backtab;
  SendKey(to, qt_key, KeyText(qt_key, modifiers), modifiers);
  // Delivers what the release made.
  DeliverKeys();
}

void TypeText(const std::wstring& text, HWND to) {
  static const QString kShifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
  for (QChar c : QString::fromStdWString(text)) {
    int key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString typed(c);
    // '\n' types as Return with "\r". ASCII letters map to Key_A plus the offset of the capital.
    // Latin-1 letters use their upper case as the key (0xE9 gives 0xC9). Above 0xFF the key stays
    // Key_unknown, but the text still carries the character.
    if (c == QLatin1Char('\t')) key = Qt::Key_Tab;
    else if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
      key = Qt::Key_Return, typed = QStringLiteral("\r");
    else if (c == QLatin1Char('\b')) key = Qt::Key_Backspace;
    else if (c == QLatin1Char(' ')) key = Qt::Key_Space;
    else if (c.unicode() < 0x80 && c.isLetter()) key = Qt::Key_A + (c.toUpper().unicode() - 'A');
    else if (c.unicode() > 0x20 && c.unicode() < 0x7F) key = c.unicode();
    else if (c.unicode() <= 0xFF) key = c.toUpper().unicode();  // Qt's Latin-1 keys
    if (c.isUpper() || kShifted.contains(c)) modifiers |= Qt::ShiftModifier;
    SendKey(to, key, typed, modifiers);
    DeliverKeys();
  }
}

std::wstring DialogDriver::Caption() const {
  wchar_t buf[256];
  // Reads at most 255 characters plus the terminator.
  GetWindowText(dialog_, buf, 256);
  return buf;
}

std::wstring DialogDriver::Text(int control_id) const {
  HWND c = Item(control_id);
  int n = GetWindowTextLength(c);
  // Sizes the buffer by the reported length plus room for the terminator, then cuts it back to n
  // characters.
  std::wstring out(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowText(c, out.data(), n + 1);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void DialogDriver::Type(int control_id, const std::wstring& text) {
  HWND c = Item(control_id);
  QWidget* w = WidgetOf(c);
  // ASSERT_TRUE returns from this function on failure, so no key is sent.
  ASSERT_TRUE(w) << "dialog " << id() << " has no control " << control_id;
  // Empties an edit first so that typing replaces its text. Other widgets have the text typed onto
  // what they hold.
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    line->selectAll();
    line->del();
  } else if (auto* multi = qobject_cast<QTextEdit*>(w)) {
    multi->clear();
  }
  TypeText(text, c);
}

void DialogDriver::Click(int control_id) {
  HWND c = Item(control_id);
  QWidget* w = WidgetOf(c);
  ASSERT_TRUE(w) << "dialog " << id() << " has no control " << control_id;
  // A button is clicked through Qt, so its signals fire. Any other widget gets a left click at its
  // centre.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->click();
  } else {
    QTest::mouseClick(w, Qt::LeftButton);
  }
}

void ChooseMenuCommand(HWND menu_bar, const std::wstring& text) {
  // Only the first item with that exact text is used. A disabled bar returns without failing,
  // since the tap is lost.
  for (const auto& c : MenuBarCommands(menu_bar)) {
    if (c.text == text) {
      if (!IsWindowEnabled(menu_bar)) return;  // a disabled bar takes no tap
      // The command goes in the low word and 0 in the high word, through the queue, to the bar's
      // parent.
      PostMessage(GetParent(menu_bar), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c.command), 0), 0);
      return;
    }
  }
  ADD_FAILURE() << "the menu bar has no item \"" << Narrow(text) << "\"";
}

// Each builder call appends one step to the back of the queue and returns the user for chaining.
// Steps run in the order added.
ScriptedUser& ScriptedUser::AnswerMessageBox(std::wstring text, std::wstring caption, int answer) {
  Step s;
  s.kind = Step::kBox;
  s.text = std::move(text);
  s.caption = std::move(caption);
  s.answer = answer;
  steps_.push_back(std::move(s));
  return *this;
}

ScriptedUser& ScriptedUser::OnDialog(int template_id, std::function<void(DialogDriver&)> act) {
  Step s;
  s.kind = Step::kDialog;
  s.dialog = template_id;
  s.act_dialog = std::move(act);
  steps_.push_back(std::move(s));
  return *this;
}

ScriptedUser& ScriptedUser::Do(std::function<void()> act, std::string what) {
  Step s;
  s.kind = Step::kDo;
  s.act = std::move(act);
  s.what = std::move(what);
  steps_.push_back(std::move(s));
  return *this;
}

ScriptedUser& ScriptedUser::Wait(std::uint64_t ms) {
  Step s;
  s.kind = Step::kWait;
  s.wait_ms = ms;
  steps_.push_back(std::move(s));
  return *this;
}

std::string ScriptedUser::Pending() const {
  if (steps_.empty()) return "nothing";
  const Step& s = steps_.front();
  std::string out;
  switch (s.kind) {
    case Step::kBox:
      out = "answer the message box \"" + Narrow(s.text) + "\" titled \"" + Narrow(s.caption) + "\"";
      break;
    case Step::kDialog: out = "act on dialog " + std::to_string(s.dialog); break;
    case Step::kDo: out = s.what; break;
    case Step::kWait: out = "wait " + std::to_string(s.wait_ms) + " ms"; break;
  }
  // The count includes the step described.
  return out + " (" + std::to_string(steps_.size()) + " step(s) left)";
}

void ClickCloseBox(HWND window) {
  QWidget* w = WidgetOf(window);
  // The Qt window that holds the window's widget must be the window's own (its frame when
  // its caption is drawn), not that of a window it is a child of.
  QWidget* top = w ? w->window() : nullptr;
  // The top-level widget must carry this window's handle. Otherwise w belongs to a child whose
  // frame is an ancestor's.
  if (!top || top->property("corvane_hwnd").toULongLong() != reinterpret_cast<std::uintptr_t>(window) ||
      GetScreenMode() != ScreenMode::kDesktop) {
    ADD_FAILURE() << "window " << window << " is not a desktop window with a close box";
    return;
  }
  top->close();  // the layer turns the close request into WM_CLOSE
}

Session::Session(std::uint64_t start_ms) : Session(ScreenMode::kHandheld, start_ms) {}

Session::Session(ScreenMode mode, std::uint64_t start_ms) : clock_(start_ms) {
  // The session's clock value is also its calendar time (ms since 1970), so a test that
  // starts at a date sees that date in the programs.
  clock_->SetWallTime(start_ms);
  // The root is created and set before ResetWindowSystem, so the window system starts fresh on the
  // new device.
  root_ = corvane::testing::TestTempDir() + "/session-" + std::to_string(++g_session_count) + "/device";
  base::MakeDirs(root_);
  base::SetDeviceRoot(root_);
  ResetWindowSystem();
  SetScreenMode(mode);
  // Each sound request is recorded and reported as played.
  SetSoundSink([this](const SoundRequest& r) {
    sounds_.push_back(r);
    return TRUE;
  });
  SetIdleHook([this]() { return OnIdle(); });
  SetStallHandler([this](const LoopInfo& loop) { OnStall(loop); });
  // The patience time counts from construction.
  last_progress_ = clock().Now();
}

Session::~Session() {
  // Unfinished steps fail the test before the window system is reset.
  if (!user_.Done()) ADD_FAILURE() << "the scripted user still had to " << user_.Pending();
  ResetWindowSystem();
  SetSoundSink(nullptr);
}

std::vector<std::wstring> Session::SoundNames() const {
  std::vector<std::wstring> out;
  for (const auto& s : sounds_) out.push_back(s.name);
  return out;
}

// With now=1000 and ms=500, a timer due at 1200 and a clock event due at 1300, time moves to 1200,
// then 1300, then 1500, pumping at each. The max keeps time from going back when something is
// overdue.
void Session::Advance(std::uint64_t ms) {
  last_progress_ = clock().Now();
  std::uint64_t target = clock().Now() + ms;
  // Advance itself never waits: a loop that waits inside it is one the program entered
  // (a modal window, say), which only the script can end.
  struct Advancing {
    std::optional<std::uint64_t>& until;
    std::optional<std::uint64_t> outer;
    // Restores the outer target on exit, so an Advance nested inside another one leaves the outer
    // target in force.
    Advancing(std::optional<std::uint64_t>& u, std::uint64_t t) : until(u), outer(u) { u = t; }
    ~Advancing() { until = outer; }
  } advancing(advance_target_, target);
  PumpMessages();
  for (;;) {
    std::optional<std::uint64_t> next = NextTimerDue();
    if (auto due = clock().NextDue(); due && (!next || *due < *next)) next = due;
    if (!next || *next > target) break;
    clock().AdvanceTo(std::max(*next, clock().Now()));
    PumpMessages();
  }
  clock().AdvanceTo(target);
  PumpMessages();
  last_progress_ = clock().Now();
}

bool Session::Screenshot(HWND hwnd, const std::string& png_path) {
  // With no '/', find_last_of gives npos and the substring is the whole path, which the check
  // below excludes.
  std::string dir = png_path.substr(0, png_path.find_last_of('/'));
  if (!dir.empty() && dir != png_path) base::MakeDirs(dir);
  return SaveWindowImage(hwnd, png_path);
}

bool Session::OnIdle() {
  std::uint64_t now = clock().Now();
  std::optional<MessageBoxInfo> box = TopMessageBox();
  // Each box is recorded once, keyed by its handle. Its answer stays 0 until the script answers
  // it.
  if (box && box->hwnd != seen_box_) {
    seen_box_ = box->hwnd;
    boxes_.push_back(MessageBoxRecord{box->text, box->caption, box->type, 0, now});
  }
  auto& steps = user_.steps_;
  if (steps.empty()) {
    if (box) {
      ADD_FAILURE() << "unexpected message box \"" << Narrow(box->text) << "\" titled \""
                    << Narrow(box->caption) << "\": the script has no more steps";
      // The box's loop is ended and its answer marked -1.
      AbortInnermostLoop();
      boxes_.back().answer = -1;
      return true;
    }
    if (gave_up_) {
      // The test has failed: every loop that waits on is ended, down to the outermost,
      // so that the program returns. False lets time go on meanwhile.
      AbortInnermostLoop();
      return false;
    }
    // A loop waits with nothing in the script to end it: the program may still end it
    // itself (a timer), but not after the patience time. Time a test advances to counts
    // as progress.
    const std::uint64_t since = advance_target_ ? std::max(last_progress_, *advance_target_) : last_progress_;
    if (now > since + patience_ms_) {
      const std::vector<LoopInfo> loops = ActiveLoops();
      ADD_FAILURE() << Narrow(loops.empty() ? std::wstring(L"a loop") : loops.back().description) << " waits "
                    << (now - since) << " virtual ms with nothing in the script to end it";
      gave_up_ = true;
      AbortInnermostLoop();
      return true;
    }
    return false;
  }
  ScriptedUser::Step& step = steps.front();
  bool acted = false;
  switch (step.kind) {
    case ScriptedUser::Step::kBox:
      if (box) {
        if (!TextMatches(step.text, box->text) || step.caption != box->caption) {
          ADD_FAILURE() << "message box \"" << Narrow(box->text) << "\" titled \"" << Narrow(box->caption)
                        << "\" appeared; the script expected \"" << Narrow(step.text) << "\" titled \""
                        << Narrow(step.caption) << "\"";
          // A mismatched box still consumes its step, so the script goes on after the failure.
          AbortInnermostLoop();
          boxes_.back().answer = -1;
        } else {
          AnswerMessageBox(box->hwnd, step.answer);
          boxes_.back().answer = step.answer;
        }
        steps.pop_front();
        acted = true;
      }
      break;
    case ScriptedUser::Step::kDialog: {
      if (box) break;  // a box in front must be answered first
      std::vector<HWND> shown = VisibleDialogs();
      // Walks the visible dialogs from the back of the list, so the last one with the template is
      // acted on.
      for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (DialogTemplateId(*it) != step.dialog) continue;
        DialogDriver driver(*it);
        // The action is moved out before the pop, which destroys the step, because the action may
        // re-enter the loop and this function.
        auto act = std::move(step.act_dialog);
        steps.pop_front();
        act(driver);
        acted = true;
        break;
      }
      break;
    }
    case ScriptedUser::Step::kDo: {
      auto act = std::move(step.act);
      steps.pop_front();
      act();
      acted = true;
      break;
    }
    case ScriptedUser::Step::kWait:
      if (!step.wait_armed) {
        step.wait_armed = true;
        step.wait_until = now + step.wait_ms;
        // Schedules a no-op at the deadline, so the clock has something due and the wait can end
        // instead of stalling.
        clock().Schedule(step.wait_until, [] {});
      }
      if (now >= step.wait_until) {
        steps.pop_front();
        acted = true;
      }
      break;
  }
  if (acted) {
    last_progress_ = clock().Now();
    return true;
  }
  if (now - last_progress_ > patience_ms_) {
    ADD_FAILURE() << "no progress for " << (now - last_progress_)
                  << " virtual ms; the scripted user waits to " << user_.Pending();
    // Clears the remaining steps so the destructor does not report them again. gave_up_ then makes
    // later idle calls end loops down to the outermost.
    steps.clear();
    gave_up_ = true;
    AbortInnermostLoop();
    return true;
  }
  return false;
}

// Only reports. The loop itself is not ended here.
void Session::OnStall(const LoopInfo& loop) {
  ADD_FAILURE() << Narrow(loop.description) << " waits with nothing scheduled; the scripted user waits to "
                << user_.Pending();
}

}  // namespace corvane::win32::testkit

// Keys from Qt into messages: an application-wide filter takes every key event meant for a
// window of the layer, posts it as a key message and keeps the event; TranslateMessage
// makes its characters; the default procedure hands the kept event (or one for the
// character the procedure passed on) to the Qt control.
#include "platform/win32/ui/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "platform/text/cp1252.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

struct KeyCode {
  UINT vk = 0;
  UINT scan = 0;
  bool extended = false;
};

// Where a character sits on the US layout: its key, and whether Shift types it.
struct LayoutKey {
  KeyCode code;
  bool shifted = false;
};

// The US layout's rows: unshifted and shifted characters, from the first key's scan code.
struct Row {
  const char* plain;
  const char* shifted;
  UINT first_scan;
  const UINT* vks;
};
constexpr UINT kDigitRowVk[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS};
constexpr UINT kTopRowVk[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6};
constexpr UINT kHomeRowVk[] = {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7, VK_OEM_3};
constexpr UINT kBottomRowVk[] = {VK_OEM_5, 'Z', 'X',          'C',           'V',     'B',
                                 'N',      'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2};
constexpr Row kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02, kDigitRowVk},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10, kTopRowVk},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E, kHomeRowVk},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B, kBottomRowVk},
};

std::optional<LayoutKey> LayoutKeyOf(char c) {
  if (c == ' ') return LayoutKey{{VK_SPACE, 0x39, false}, false};
  for (const Row& row : kRows) {
    for (UINT i = 0; row.plain[i]; ++i) {
      if (row.plain[i] == c) return LayoutKey{{row.vks[i], row.first_scan + i, false}, false};
      if (row.shifted[i] == c) return LayoutKey{{row.vks[i], row.first_scan + i, false}, true};
    }
  }
  return std::nullopt;
}

// The scan codes of the keypad's digits 0-9.
constexpr UINT kKeypadScan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

KeyCode CodeOf(int key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
  switch (key) {
    case Qt::Key_Escape: return {VK_ESCAPE, 0x01};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {VK_TAB, 0x0F};
    case Qt::Key_Backspace: return {VK_BACK, 0x0E};
    case Qt::Key_Return: return {VK_RETURN, 0x1C};
    case Qt::Key_Enter: return {VK_RETURN, 0x1C, true};
    case Qt::Key_Insert: return {VK_INSERT, 0x52, !keypad};
    case Qt::Key_Delete: return {VK_DELETE, 0x53, !keypad};
    case Qt::Key_Pause: return {VK_PAUSE, 0x45};
    case Qt::Key_Home: return {VK_HOME, 0x47, !keypad};
    case Qt::Key_End: return {VK_END, 0x4F, !keypad};
    case Qt::Key_Left: return {VK_LEFT, 0x4B, !keypad};
    case Qt::Key_Up: return {VK_UP, 0x48, !keypad};
    case Qt::Key_Right: return {VK_RIGHT, 0x4D, !keypad};
    case Qt::Key_Down: return {VK_DOWN, 0x50, !keypad};
    case Qt::Key_PageUp: return {VK_PRIOR, 0x49, !keypad};
    case Qt::Key_PageDown: return {VK_NEXT, 0x51, !keypad};
    case Qt::Key_Shift: return {VK_SHIFT, 0x2A};
    case Qt::Key_Control: return {VK_CONTROL, 0x1D};
    case Qt::Key_Alt: return {VK_MENU, 0x38};
    case Qt::Key_CapsLock: return {VK_CAPITAL, 0x3A};
    case Qt::Key_NumLock: return {VK_NUMLOCK, 0x45};
    case Qt::Key_ScrollLock: return {VK_SCROLL, 0x46};
    case Qt::Key_F11: return {VK_F1 + 10, 0x57};
    case Qt::Key_F12: return {VK_F12, 0x58};
    default: break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F10) {
    auto n = static_cast<UINT>(key - Qt::Key_F1);
    return {VK_F1 + n, 0x3B + n};
  }
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
      auto n = static_cast<UINT>(key - Qt::Key_0);
      return {VK_NUMPAD0 + n, kKeypadScan[n]};
    }
    switch (key) {
      case Qt::Key_Asterisk: return {VK_MULTIPLY, 0x37};
      case Qt::Key_Plus: return {VK_ADD, 0x4E};
      case Qt::Key_Minus: return {VK_SUBTRACT, 0x4A};
      case Qt::Key_Period: return {VK_DECIMAL, 0x53};
      case Qt::Key_Slash: return {VK_DIVIDE, 0x35, true};
      default: break;
    }
  }
  // Qt names a letter key by its capital; other printable keys by their character.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) key = key - Qt::Key_A + 'a';
  if (key > 0x20 && key < 0x7F)
    if (auto k = LayoutKeyOf(static_cast<char>(key))) return k->code;
  if (key == Qt::Key_Space) return {VK_SPACE, 0x39};
  return {};  // a key the US layout does not have: no code, its character still comes
}

// The characters a key types, as Win32 makes them: the control characters of Backspace,
// Tab, Return and Escape, Ctrl with a letter as 1-26, otherwise Qt's text.
std::u32string CharsOf(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Backspace: return U"\b";
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return U"\t";
    case Qt::Key_Return:
    case Qt::Key_Enter: return U"\r";
    case Qt::Key_Escape: return U"\x1b";
    default: break;
  }
  const Qt::KeyboardModifiers m = e->modifiers();
  if ((m & Qt::ControlModifier) && !(m & Qt::AltModifier)) {
    if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
      return std::u32string(1, U'\x01' + (e->key() - Qt::Key_A));
    return {};
  }
  std::u32string out;
  for (char32_t c : e->text().toStdU32String())
    if (c >= 0x20 && c != 0x7F) out += c;
  return out;
}

// The characters of a virtual key that a program posted itself (no Qt event behind it).
std::u32string CharsOfVk(UINT vk, bool shift) {
  switch (vk) {
    case VK_BACK: return U"\b";
    case VK_TAB: return U"\t";
    case VK_RETURN: return U"\r";
    case VK_ESCAPE: return U"\x1b";
    case VK_SPACE: return U" ";
    default: break;
  }
  for (const Row& row : kRows)
    for (UINT i = 0; row.plain[i]; ++i)
      if (row.vks[i] == vk)
        return std::u32string(1, static_cast<char32_t>(shift ? row.shifted[i] : row.plain[i]));
  return {};
}

// A key message the layer posted, with the Qt event behind it.
struct PendingKey {
  MSG msg;
  std::shared_ptr<QKeyEvent> event;  // null: a character the program made up
  QPointer<QWidget> target;
  bool translated = false;
  bool types = false;  // the event goes to the control with its character (WM_CHAR)
  char32_t character = 0;
  bool replayed = false;
  bool from_keyboard = false;       // a key down or up of the keyboard (not a character made of one)
  HWND focus_when_typed = nullptr;  // the layer's keyboard focus when the key came
  std::uint64_t focus_changes_when_typed = 0;
  bool has_state = false;
  std::array<std::uint8_t, 256> state{};  // the keys just after this one
};

struct KeyboardState {
  // 0x80: down, 0x01: toggled on. keys: as the keyboard is now (GetAsyncKeyState);
  // synced: as of the key message being handled (GetKeyState).
  std::array<std::uint8_t, 256> keys{};
  std::array<std::uint8_t, 256> synced{};
  std::deque<std::shared_ptr<PendingKey>> pending;
  std::vector<std::shared_ptr<PendingKey>> dispatching;
  std::vector<const QEvent*> replaying;
  std::vector<const QObject*> replay_targets;
  bool alt_used = false;                   // a key went down while Alt was held
  std::uint64_t focus_changes = 0;         // every change of the keyboard focus, counted
  std::uint64_t last_change_by_other = 0;  // the last one not made by a key's handling
  bool installed = false;
};

KeyboardState& K() {
  static auto* s = new KeyboardState;
  return *s;
}

bool Same(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

std::shared_ptr<PendingKey> FindPending(const MSG& m) {
  for (auto& p : K().pending)
    if (Same(p->msg, m)) return p;
  return nullptr;
}

void Remember(std::shared_ptr<PendingKey> p) {
  auto& q = K().pending;
  q.push_back(std::move(p));
  // Messages a program never dispatched (dropped, or its window went) are let go.
  while (q.size() > 64) q.pop_front();
}

void SetKey(UINT vk, bool down) {
  std::uint8_t& k = K().keys[vk & 0xFF];
  if (down && !(k & 0x80) && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) k ^= 0x01;
  k = static_cast<std::uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}

void SetModifiers(Qt::KeyboardModifiers m) {
  const bool shift = m & Qt::ShiftModifier, ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier;
  SetKey(VK_SHIFT, shift);
  SetKey(VK_LSHIFT, shift);
  SetKey(VK_CONTROL, ctrl);
  SetKey(VK_LCONTROL, ctrl);
  SetKey(VK_MENU, alt);
  SetKey(VK_LMENU, alt);
}

// The window of the layer a widget belongs to: the nearest with a handle, within its own
// Qt window (a Qt pop-up of a control, such as a combo box's list, keeps its keys).
HWND WindowOfWidget(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    QVariant v = w->property("corvane_hwnd");
    if (v.isValid()) return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v.toULongLong()));
    if (w->isWindow()) return nullptr;
  }
  return nullptr;
}

void PostKey(HWND h, QWidget* target, QKeyEvent* e) {
  const bool press = e->type() == QEvent::KeyPress;
  const KeyCode code = CodeOf(e->key(), e->modifiers());
  const bool alt = (e->modifiers() & Qt::AltModifier) || e->key() == Qt::Key_Alt;
  const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
  const bool was_down = (K().keys[code.vk & 0xFF] & 0x80) != 0 || e->isAutoRepeat();
  // Alt (without Ctrl, which makes it AltGr) and F10 make system keys. Alt let go after
  // another key is a plain key up (alone, it would open the menu).
  bool sys = (alt && !ctrl) || code.vk == VK_F10;
  if (e->key() == Qt::Key_Alt && press) K().alt_used = false;
  if (e->key() != Qt::Key_Alt && press && alt) K().alt_used = true;
  const bool plain_alt_up = e->key() == Qt::Key_Alt && !press && K().alt_used;
  if (plain_alt_up) sys = false;
  auto l = static_cast<LPARAM>(1 | (code.scan << 16));
  if (code.extended) l |= KF_EXTENDED_BIT;
  if (alt && !ctrl && !plain_alt_up) l |= KF_ALTDOWN_BIT;
  if (!press || was_down) l |= KF_REPEAT_BIT;
  if (!press) l |= KF_UP_BIT;

  if (code.vk) SetKey(code.vk, press);
  if (code.vk == VK_SHIFT) SetKey(VK_LSHIFT, press);
  if (code.vk == VK_CONTROL) SetKey(VK_LCONTROL, press);
  if (code.vk == VK_MENU) SetKey(VK_LMENU, press);
  // The modifiers follow their own keys; a key given with modifiers but without their
  // presses (a made-up event) holds them as its event says.
  const bool modifier_key =
      code.vk == VK_SHIFT || code.vk == VK_CONTROL || code.vk == VK_MENU || e->key() == Qt::Key_Meta;
  if (!modifier_key) SetModifiers(e->modifiers());

  auto p = std::make_shared<PendingKey>();
  p->msg.hwnd = h;
  p->msg.message = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  p->msg.wParam = code.vk;
  p->msg.lParam = l;
  p->event.reset(static_cast<QKeyEvent*>(e->clone()));
  p->target = target;
  p->has_state = true;
  p->state = K().keys;
  p->from_keyboard = true;
  p->focus_when_typed = GetFocus();
  p->focus_changes_when_typed = K().focus_changes;
  Remember(p);
  PostMessage(h, p->msg.message, p->msg.wParam, p->msg.lParam);
}

// A window shows where the focus is once the keyboard has been used in it, Tab and the
// arrows included (before, a click leaves no mark): the style draws the focus frame of a
// window that has had a keyboard focus change.
void ShowFocusCues(QWidget* widget) {
  QWidget* window = widget->window();
  if (window->testAttribute(Qt::WA_KeyboardFocusChange)) return;
  window->setAttribute(Qt::WA_KeyboardFocusChange);
  if (QWidget* focus = window->focusWidget()) focus->update();
}

// Where a key of the keyboard goes: the layer's window of the focused widget, or the open
// menu or calendar while one is open (the keyboard is its own). False where the layer does
// not take the key (no window of its own, a message box, which keeps its keys in its Qt
// buttons, a window going away).
bool KeyDestination(QWidget* focused, HWND* h, QWidget** widget) {
  if (!focused) return false;
  *h = WindowOfWidget(focused);
  *widget = focused;
  if (HWND popup = KeyboardPopUp(); popup && *h && TopLevelOf(*h) != popup) {
    *h = popup;
    *widget = Find(popup)->widget;
  }
  Window* w = Find(*h);
  return w && !w->destroying && w->kind != Kind::kMessageBox && *widget;
}

class KeyFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto& replaying = K().replaying;
    if (std::find(replaying.begin(), replaying.end(), event) != replaying.end()) return false;
    // A control that answers its key with another one, to itself, keeps it.
    auto& targets = K().replay_targets;
    if (std::find(targets.begin(), targets.end(), object) != targets.end()) return false;
    HWND h = nullptr;
    QWidget* widget = nullptr;
    if (!KeyDestination(qobject_cast<QWidget*>(object), &h, &widget)) return false;
    if (event->type() == QEvent::KeyPress) ShowFocusCues(widget);
    PostKey(h, widget, static_cast<QKeyEvent*>(event));
    return true;
  }
};

void SendToControl(QWidget* target, QKeyEvent* e) {
  if (!target) return;
  auto& replaying = K().replaying;
  auto& targets = K().replay_targets;
  replaying.push_back(e);
  targets.push_back(target);
  e->setAccepted(true);
  QCoreApplication::sendEvent(target, e);
  replaying.erase(std::find(replaying.begin(), replaying.end(), e));
  targets.erase(std::find(targets.begin(), targets.end(), target));
}

// A key press that types c (in Unicode), for a character other than the key's own.
std::unique_ptr<QKeyEvent> EventTyping(char32_t c, QEvent::Type type) {
  switch (c) {
    case U'\b': return std::make_unique<QKeyEvent>(type, Qt::Key_Backspace, Qt::NoModifier);
    case U'\t': return std::make_unique<QKeyEvent>(type, Qt::Key_Tab, Qt::NoModifier);
    case U'\r': return std::make_unique<QKeyEvent>(type, Qt::Key_Return, Qt::NoModifier);
    case U'\x1b': return std::make_unique<QKeyEvent>(type, Qt::Key_Escape, Qt::NoModifier);
    default: break;
  }
  if (c < 0x20) return nullptr;
  return std::make_unique<QKeyEvent>(type, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
}

// The character of a WM_CHAR in Unicode: a byte of Windows-1252 on the desktop, a UTF-16
// unit on the handheld.
char32_t CharOfMessage(WPARAM w) {
  if (DesktopMode()) return text::ByteToCodePoint(static_cast<std::uint8_t>(w & 0xFF));
  return static_cast<char32_t>(w & 0xFFFF);
}

std::vector<WPARAM> MessageChars(char32_t c) {
  if (DesktopMode()) return {static_cast<WPARAM>(static_cast<std::uint8_t>(text::NarrowCodePoint(c)))};
  if (c < 0x10000) return {static_cast<WPARAM>(c)};
  c -= 0x10000;
  return {static_cast<WPARAM>(0xD800 + (c >> 10)), static_cast<WPARAM>(0xDC00 + (c & 0x3FF))};
}

}  // namespace

void InstallKeyboard() {
  if (K().installed || !QCoreApplication::instance()) return;
  K().installed = true;
  // The application owns its filter, so the filter goes with it.
  auto* filter = new KeyFilter;
  filter->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

BOOL TranslateKey(const MSG* msg) {
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  std::shared_ptr<PendingKey> key = FindPending(*msg);
  std::u32string chars;
  if (key && key->event) {
    if (key->translated) return TRUE;
    key->translated = true;
    chars = CharsOf(key->event.get());
  } else {
    chars = CharsOfVk(static_cast<UINT>(msg->wParam), GetKeyState(VK_SHIFT) < 0);
  }
  const UINT char_message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  std::vector<MSG> made;
  for (char32_t c : chars) {
    for (WPARAM unit : MessageChars(c)) {
      MSG m = *msg;
      m.message = char_message;
      m.wParam = unit;
      made.push_back(m);
      auto p = std::make_shared<PendingKey>();
      p->msg = m;
      p->character = c;
      if (key) {
        p->has_state = key->has_state;
        p->state = key->state;
      }
      if (key && key->event && chars.size() == 1) {
        // The key goes to its control with its character.
        key->types = true;
        p->event = key->event;
        p->target = key->target;
      } else if (key) {
        p->target = key->target;
      }
      Remember(p);
    }
  }
  // The characters come before anything queued after the key (its release, other keys).
  for (auto it = made.rbegin(); it != made.rend(); ++it) PostMessageFront(*it);
  return TRUE;
}

void RouteKeyboardMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP && msg->message != WM_SYSKEYDOWN &&
      msg->message != WM_SYSKEYUP)
    return;
  std::shared_ptr<PendingKey> p = FindPending(*msg);
  // Only a focus moved since the key came, and moved by the handling of keys before it (Return,
  // Tab), changes where it goes: a click or the program moving the focus after the key came
  // leaves it with the control it was typed into, as a click taken in its turn would.
  if (!p || !p->from_keyboard || GetFocus() == p->focus_when_typed ||
      K().last_change_by_other > p->focus_changes_when_typed)
    return;
  // The control with the keyboard focus now, and in it the widget Qt has focused (the line
  // of an editable combo box), else the control's own widget.
  Window* focus = Find(GetFocus());
  QWidget* focused = focus ? focus->widget.data() : nullptr;
  if (!focused) return;
  if (QWidget* f = QApplication::focusWidget(); f && focused->isAncestorOf(f)) focused = f;
  while (focused->focusProxy()) focused = focused->focusProxy();
  HWND h = nullptr;
  QWidget* widget = nullptr;
  if (!KeyDestination(focused, &h, &widget) || h == msg->hwnd) return;
  msg->hwnd = h;
  p->msg.hwnd = h;
  p->target = widget;
}

void NoteFocusChange() {
  KeyboardState& k = K();
  ++k.focus_changes;
  if (k.dispatching.empty()) k.last_change_by_other = k.focus_changes;
}

void DropKeyMessage(const MSG& msg) {
  if (std::shared_ptr<PendingKey> p = FindPending(msg)) {
    auto& q = K().pending;
    q.erase(std::find(q.begin(), q.end(), p));
  }
}

KeyDispatch::KeyDispatch(const MSG& msg) {
  if (msg.message < WM_KEYDOWN || msg.message > WM_SYSCHAR) return;
  std::shared_ptr<PendingKey> p = FindPending(msg);
  if (!p) return;
  auto& q = K().pending;
  q.erase(std::find(q.begin(), q.end(), p));
  K().dispatching.push_back(p);
  if (p->has_state) K().synced = p->state;
  active_ = true;
}

KeyDispatch::~KeyDispatch() {
  if (active_) K().dispatching.pop_back();
}

void DefaultKeyMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  PendingKey* key = K().dispatching.empty() ? nullptr : K().dispatching.back().get();
  if (key && (key->replayed || key->msg.hwnd != w->handle || key->msg.message != message ||
              key->msg.lParam != lParam))
    key = nullptr;
  if (message == WM_CHAR || message == WM_SYSCHAR) {
    QWidget* target = key && key->target ? key->target.data() : w->widget.data();
    if (key) key->replayed = true;
    if (key && key->event && key->msg.wParam == wParam) {
      SendToControl(target, key->event.get());
      return;
    }
    // Another character than the key's (or one the program sent): the control types it.
    // A character beyond UTF-16's first plane comes as two units: it is typed at the first.
    char32_t c = CharOfMessage(wParam);
    if (!DesktopMode() && c >= 0xD800 && c <= 0xDFFF) {
      if (c >= 0xDC00 || !key) return;
      c = key->character;
    }
    if (std::unique_ptr<QKeyEvent> e = EventTyping(c, QEvent::KeyPress)) SendToControl(target, e.get());
    return;
  }
  if (!key || !key->event || key->msg.wParam != wParam) return;
  key->replayed = true;
  // A key that types goes to the control with its character instead.
  if (key->types) return;
  SendToControl(key->target, key->event.get());
}

void ResetKeyboard() {
  KeyboardState& s = K();
  s.keys.fill(0);
  s.synced.fill(0);
  s.pending.clear();
  s.alt_used = false;
  s.focus_changes = s.last_change_by_other = 0;
}

}  // namespace corvane::win32::detail

using namespace corvane::win32::detail;

SHORT GetKeyState(int virtual_key) {
  std::uint8_t k = K().synced[static_cast<std::size_t>(virtual_key) & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtual_key) {
  std::uint8_t k = K().keys[static_cast<std::size_t>(virtual_key) & 0xFF];
  return static_cast<SHORT>((k & 0x80) ? 0x8000 : 0);
}

// Window classes and windows: creation and destruction, the window procedures' defaults,
// visibility, place and size, focus, the window in front, and the screen's metrics.
#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>

#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/keyboard.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/scrollbar.h"
#include "platform/win32/ui/shell.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

// One registered window class. The WNDCLASS is copied with its class name pointer cleared, and the
// name is kept in an owned string, so the caller's name buffer need not outlive the registration.
// builtin marks classes registered inside EnsureBuiltins, which ResetWindows keeps.
struct ClassInfo {
  WNDCLASS wc;
  std::wstring name;
  bool builtin = false;
};

// All window bookkeeping of the process. Classes are keyed by upper-cased name, so lookups ignore
// case. windows owns each Window by handle. top_levels keeps creation order, which FindWindow,
// RaiseTopmost and the owned-window search in DestroyWindow follow.
struct WindowState {
  std::map<std::wstring, ClassInfo> classes;  // key: upper-cased name
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> top_levels;  // creation order
  // Handles start here and step by 4 on each creation, so no handle is null and none repeats an
  // earlier one.
  std::uintptr_t next_handle = 0x10000;
  HWND foreground = nullptr;  // the handheld's window in front
  HWND focus = nullptr;
  bool builtins = false;
  bool registering_builtins = false;
};

// Created on first use and never deleted, so the state is still there for code that runs while the
// program exits.
WindowState& W() {
  static auto* s = new WindowState;
  return *s;
}

// Upper-cases each wide character with towupper, for case-insensitive class names; for example
// "Button" becomes "BUTTON".
std::wstring Upper(const std::wstring& s) {
  std::wstring out = s;
  for (auto& c : out) c = static_cast<wchar_t>(std::towupper(c));
  return out;
}

// Where a desktop window given CW_USEDEFAULT goes (both coordinates).
constexpr int kDesktopDefaultPlace = 32;

void InstallDisabledInputGate();

// Runs once, from the first RegisterClass or CreateWindowEx. The flag is set before
// RegisterBuiltinClasses runs, so its own RegisterClass calls do not enter here again.
// registering_builtins tags those classes as builtin.
void EnsureBuiltins() {
  if (!W().builtins) {
    W().builtins = true;
    W().registering_builtins = true;
    RegisterBuiltinClasses();
    W().registering_builtins = false;
  }
}

}  // namespace

// Returns nullptr for a null or unknown handle. Callers run Find again after sending a message,
// because the window procedure may have destroyed the window and erased it from the map.
Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = W().windows.find(hwnd);
  if (it == W().windows.end()) return nullptr;
  return it->second.get();
}

// Follows parent links only, not owners, up to the root; nullptr when the handle is unknown.
HWND TopLevelOf(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->parent) w = Find(w->parent);
  return w ? w->handle : nullptr;
}

// A snapshot in handle order; each pointer is valid only until DestroyWindow erases that window.
std::vector<Window*> AllWindows() {
  std::vector<Window*> out;
  for (auto& [h, w] : W().windows) out.push_back(w.get());
  return out;
}

const std::vector<HWND>& TopLevelWindows() { return W().top_levels; }

// Deferred screen-wide marks are applied first so they count. Returns the first handle in map
// order that needs painting and is not being destroyed, or nullptr when nothing waits.
HWND NextWindowToPaint() {
  ApplyWaitingMarks();
  for (auto& [h, w] : W().windows)
    if (w->needs_paint && !w->destroying) return h;
  return nullptr;
}

// A child sits in its parent's widget, or gets nullptr if that parent is gone. A top-level goes
// under the desktop parent widget in desktop mode, otherwise under the handheld screen.
QWidget* ParentWidgetFor(Window* w) {
  if (w->parent) {
    Window* p = Find(w->parent);
    return p ? p->widget.data() : nullptr;
  }
  if (DesktopMode()) return DesktopParentWidget(w);
  return HandheldScreen();
}

// rect holds left, top, right and bottom; Qt wants x, y, width and height. For example,
// {10,20,110,70} becomes x 10, y 20, 100 by 50. Desktop top-levels are placed by
// ApplyTopLevelGeometry instead.
void ApplyGeometry(Window* w) {
  if (!w->widget) return;
  if (IsDesktopTopLevel(w)) {
    ApplyTopLevelGeometry(w);
    return;
  }
  w->widget->setGeometry(w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                         w->rect.bottom - w->rect.top);
}

// The focus is cleared before WM_KILLFOCUS goes out, so a handler that calls GetFocus sees
// nullptr. No window receives WM_SETFOCUS.
void DropFocus() {
  HWND old = W().focus;
  W().focus = nullptr;
  if (Window* w = Find(old)) {
    if (w->widget) w->widget->clearFocus();
    Call(w, WM_KILLFOCUS, 0, 0);
  }
}

// Goes in creation order, so the newest topmost window ends up above the older ones and all of
// them above whatever was raised just before.
void RaiseTopmost() {
  for (HWND h : W().top_levels) {
    Window* w = Find(h);
    if (w && (w->ex_style & WS_EX_TOPMOST) && w->widget) TopWidgetOf(w)->raise();
  }
}

QString ToQ(const std::wstring& s) { return QString::fromStdWString(s); }
std::wstring FromQ(const QString& s) { return s.toStdWString(); }

// Removes the handle from every registry except the windows map, which the caller erases
// afterwards. If the window was in front, NextToActivate picks its successor and the task bar is
// redrawn to show it.
void ForgetWindow(HWND h) {
  WindowState& s = W();
  UnpublishWindow(h);
  ForgetDesktopWindow(h);
  ForgetMessagesOf(h);
  s.top_levels.erase(std::remove(s.top_levels.begin(), s.top_levels.end(), h), s.top_levels.end());
  if (s.foreground == h) {
    s.foreground = NextToActivate(h);
    RepaintTaskBar();
  }
  if (s.focus == h) s.focus = nullptr;
  ForgetActivationOf(h);
}

// Top-levels are destroyed newest first from a copy, because DestroyWindow edits top_levels. The
// maps are then cleared, and only builtin classes survive.
void ResetWindows() {
  WindowState& s = W();
  std::vector<HWND> tops = s.top_levels;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (Find(*it)) DestroyWindow(*it);
  // Whatever the destroys left in the map is dropped here with no messages sent.
  s.windows.clear();
  s.top_levels.clear();
  s.foreground = nullptr;
  s.focus = nullptr;
  ResetActivation();
  // erase returns the next iterator, and builtins are stepped over, so only classes the
  // application registered are removed.
  for (auto it = s.classes.begin(); it != s.classes.end();)
    it = it->second.builtin ? std::next(it) : s.classes.erase(it);
}

}  // namespace corvane::win32::detail

using namespace corvane::win32;
using namespace corvane::win32::detail;

// A missing class, name or procedure fails with ERROR_INVALID_PARAMETER. Names compare without
// case, so "button" clashes with the builtin "BUTTON". The returned atom is the class count after
// insertion, so it is never 0 on success; with seven classes already registered it is 8.
ATOM RegisterClass(const WNDCLASS* wc) {
  EnsureBuiltins();
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring key = Upper(wc->lpszClassName);
  if (W().classes.count(key)) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  ClassInfo info;
  info.wc = *wc;
  info.name = wc->lpszClassName;
  info.wc.lpszClassName = nullptr;
  info.builtin = W().registering_builtins;
  W().classes[key] = info;
  return static_cast<ATOM>(W().classes.size());
}

// The instance is ignored. Removes by case-insensitive name, builtins included, and returns FALSE
// when the name is not registered. Existing windows keep the procedure they copied at creation.
BOOL UnregisterClass(LPCWSTR class_name, HINSTANCE) {
  if (!class_name) return FALSE;
  return W().classes.erase(Upper(class_name)) ? TRUE : FALSE;
}

// Steps, in order: look up the class, check the parent, build and register the Window, create its
// hidden widget, send WM_CREATE, then WM_SIZE and WM_MOVE, and only then show it if WS_VISIBLE was
// asked for. Fails with null and a last error for an unknown class or parent handle.
HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID param) {
  EnsureBuiltins();
  if (!class_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto cls = W().classes.find(Upper(class_name));
  if (cls == W().classes.end()) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  Window* parent_window = Find(parent);
  if (parent && !parent_window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // WS_CHILD without a parent yields a top-level window, and a parent without WS_CHILD becomes the
  // owner instead.
  bool child = (style & WS_CHILD) && parent_window;
  auto w = std::make_unique<Window>();
  HWND h = reinterpret_cast<HWND>(W().next_handle);
  W().next_handle += 4;
  w->handle = h;
  w->class_name = cls->second.name;
  w->proc = cls->second.wc.lpfnWndProc;
  w->instance = instance;
  w->background = cls->second.wc.hbrBackground;
  w->parent = child ? parent : nullptr;
  w->owner = child ? nullptr : parent;
  // WS_VISIBLE is held back until the end, so the window is not visible while it handles
  // WM_CREATE, WM_SIZE and WM_MOVE.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->text = title ? title : L"";
  // Only a child takes an id from menu_or_id; a top-level gets 0.
  w->id = child ? static_cast<int>(reinterpret_cast<std::uintptr_t>(menu_or_id)) : 0;
  // CW_USEDEFAULT in x sets both x and y, and in width sets both width and height; children get 0.
  // On the handheld both defaults give x 0, y kTaskBarHeight, width 240 and height 320 minus
  // kTaskBarHeight, so the bottom edge lands at 320, the screen height GetSystemMetrics reports.
  if (x == CW_USEDEFAULT) {
    // The handheld places a new top-level window below the task bar, filling the screen;
    // the desktop near its top left corner.
    x = child ? 0 : DesktopMode() ? kDesktopDefaultPlace : 0;
    y = child ? 0 : DesktopMode() ? kDesktopDefaultPlace : kTaskBarHeight;
  }
  if (width == CW_USEDEFAULT) {
    // On the desktop, three quarters of the screen with integer division; a 1920-wide screen gives
    // 1440.
    width = child ? 0 : DesktopMode() ? GetSystemMetrics(SM_CXSCREEN) * 3 / 4 : 240;
    height = child ? 0 : DesktopMode() ? GetSystemMetrics(SM_CYSCREEN) * 3 / 4 : 320 - kTaskBarHeight;
  }
  w->rect = RECT{x, y, x + width, y + height};
  // The kind follows the class name; any other name leaves the kind a new Window starts with.
  std::wstring upper = Upper(w->class_name);
  if (upper == L"BUTTON") w->kind = Kind::kButton;
  if (upper == L"EDIT") w->kind = Kind::kEdit;
  if (upper == L"STATIC") w->kind = Kind::kStatic;
  if (upper == L"#32770") w->kind = Kind::kDialog;
  if (upper == L"#MESSAGEBOX") w->kind = Kind::kMessageBox;
  if (upper == L"MENU_WORKER") w->kind = Kind::kMenuBar;
  if (upper == L"COMBOBOX") w->kind = Kind::kComboBox;
  Window* raw = w.get();
  // The window is in the map and in its parent's children or in top_levels before its widget
  // exists and before WM_CREATE, so Find and child searches work during both.
  W().windows[h] = std::move(w);
  if (child) {
    parent_window->children.push_back(h);
  } else {
    W().top_levels.push_back(h);
  }
  // The handle is stored as a Qt property so TopLevelWindowOf can map a widget back to its window.
  // The widget stays hidden until ShowWindow.
  raw->widget = CreateWidgetFor(raw, ParentWidgetFor(raw));
  if (raw->widget) {
    InstallKeyboard();
    InstallDisabledInputGate();
    raw->widget->setProperty("corvane_hwnd",
                             QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(h)));
    AdoptTopLevel(raw);
    raw->widget->hide();
    ApplyGeometry(raw);
    if (child) InstallControlColors(raw);
  }
  // The structure carries the position after CW_USEDEFAULT was resolved, but the style as the
  // caller gave it, WS_VISIBLE included.
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu_or_id;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = title;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  // Only plain top-level windows are published; dialogs, message boxes, menu bars and controls are
  // not.
  if (!child && raw->kind == Kind::kWindow) PublishWindow(raw);
  // True only while a visible top-level handles its WM_CREATE, WM_SIZE and WM_MOVE.
  raw->shows_when_created = !child && (style & WS_VISIBLE);
  // -1 from WM_CREATE fails the creation: the window is destroyed and null returned. If the
  // procedure destroyed the window itself, the next check returns null too.
  if (Call(raw, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!Find(h)) return nullptr;
  // MAKELPARAM keeps 16 bits of each value, so an x of -10 arrives as 0xFFF6.
  Call(raw, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  Call(raw, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  raw->shows_when_created = false;
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  // WS_DISABLED is already in the style; only its effect on input is applied here.
  if (style & WS_DISABLED && raw->widget) DisableInputOf(raw, true);
  return h;
}

// Steps, in order: owned top-levels, handing on the desktop activation, hiding, WM_DESTROY parent
// first, then WM_NCDESTROY children first with removal. A second call for a window already being
// destroyed returns TRUE at once.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  // Owned top-level windows go first, as in Win32.
  std::vector<HWND> owned;
  for (HWND t : W().top_levels) {
    Window* o = Find(t);
    if (o && o->owner == hwnd) owned.push_back(t);
  }
  // leaving is set before the owned windows go, while destroying stays false until the activation
  // has moved on.
  w->leaving = true;
  for (HWND o : owned) DestroyWindow(o);
  // A handler in an owned window's destruction may have destroyed this window already.
  if ((w = Find(hwnd)) == nullptr) return TRUE;
  // On the desktop the activation goes elsewhere before the window is taken down.
  if (IsDesktopTopLevel(w)) {
    PassActivation(hwnd);
    if ((w = Find(hwnd)) == nullptr) return TRUE;
  }
  w->destroying = true;
  // The window is hidden directly, with no WM_SHOWWINDOW and no pass through ShowWindow.
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    if (w->widget) w->widget->hide();
    if (w->frame) w->frame->hide();
  }
  // WM_DESTROY parent first, WM_NCDESTROY children first.
  std::function<void(HWND)> send_destroy = [&](HWND h) {
    Window* x = Find(h);
    if (!x) return;
    x->destroying = true;
    Call(x, WM_DESTROY, 0, 0);
    std::vector<HWND> kids = x->children;
    for (HWND k : kids) send_destroy(k);
  };
  // The widget is hidden before setParent(nullptr), since a Qt widget without a parent becomes a
  // window of its own. deleteLater leaves the deletion to the event loop, so an event handler of
  // that widget still on the stack is not cut short.
  std::function<void(HWND)> final_destroy = [&](HWND h) {
    Window* x = Find(h);
    if (!x) return;
    std::vector<HWND> kids = x->children;
    for (HWND k : kids) final_destroy(k);
    Call(x, WM_NCDESTROY, 0, 0);
    ForgetWindow(h);
    if (x->widget) {
      x->widget->hide();
      x->widget->setParent(nullptr);
      x->widget->deleteLater();
    }
    if (x->frame) x->frame->deleteLater();
    if (Window* p = Find(x->parent))
      p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
    // Erasing from the map deletes the Window, so x is not used after this.
    W().windows.erase(h);
  };
  send_destroy(hwnd);
  final_destroy(hwnd);
  return TRUE;
}

// Unknown handles give 0. The marker lives until return, so every message this default sends is
// marked as sent by it.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  InDefWindowProc marked;  // what is sent from here on is marked as sent by DefWindowProc
  switch (message) {
    case WM_SETTEXT:
      // A null text sets an empty string; the result is always TRUE.
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      if (hwnd == W().foreground) RepaintTaskBar();
      if (w->widget) {
        if (IsDesktopTopLevel(w)) TopWidgetOf(w)->setWindowTitle(ToQ(w->text));
        if (w->frame) w->frame->update();  // the drawn caption shows the text
        w->widget->update();
      }
      return TRUE;
    case WM_GETTEXT: {
      // wParam is the buffer size in characters including the terminator. Text "Hello" with wParam
      // 4 copies "Hel", writes the 0 and returns 3. A size of 0 or a null buffer returns 0 and
      // writes nothing.
      if (wParam == 0 || !lParam) return 0;
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
      std::copy(w->text.begin(), w->text.begin() + static_cast<std::ptrdiff_t>(n), buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    // Draws nothing; the BeginPaint and EndPaint pair is all the default does.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Fills the client area with the class brush and returns 1. With no brush it returns 0,
    // leaving the background unerased.
    case WM_ERASEBKGND: {
      HBRUSH brush = w->background;
      if (!brush) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return 1;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_ACTIVATE: DefaultActivate(hwnd, wParam); return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: DefaultKeyMessage(w, message, wParam, lParam); return 0;
    default: return 0;
  }
}

// False while destroying, even though Find still returns the window then.
BOOL IsWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && !w->destroying ? TRUE : FALSE;
}

// Walks up the parents and gives FALSE if any lacks WS_VISIBLE; owners are not looked at. Unknown
// handles and missing parents give FALSE.
BOOL IsWindowVisible(HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = Find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
  }
  return FALSE;
}

// Reads only this window's flag; a disabled parent does not make its child report disabled.
BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

namespace corvane::win32::detail {
namespace {}  // namespace

// The top-level window that a widget belongs to: the first widget up its parents that is a
// window's, then that window's top-level parent. (An owned window's widget is a Qt child
// of its owner's, but a window of its own.)
Window* TopLevelWindowOf(QObject* object) {
  // A widget whose property names a window that is gone, or a window now holding another widget,
  // is passed over, and the search goes on upward.
  for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget()) {
    QVariant handle = widget->property("corvane_hwnd");
    if (!handle.isValid()) continue;
    Window* w = Find(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle.toULongLong())));
    if (!w || w->widget != widget) continue;
    while (Window* p = Find(w->parent)) w = p;
    return w;
  }
  return nullptr;
}

namespace {

// Events that come from the user's mouse, keyboard or touch. FocusIn is handled apart in the gate.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
  }
}

// Drops the user's input to a disabled top-level window and everything in it.
class DisabledInputGate : public QObject {
 public:
  // Installed on the application, so it sees every object's events; returning true swallows one.
  // The disabled state is read from the style each time, so nothing needs undoing on enable.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!object->isWidgetType()) return false;
    if (event->type() == QEvent::FocusIn)
      return KeepsFocusOutOfHeldWindow(static_cast<QWidget*>(object), event, TopLevelWindowOf(object));
    if (!IsUserInput(event->type())) return false;
    Window* top = TopLevelWindowOf(object);
    return top && (top->style & WS_DISABLED);
  }
};

// Installs once per application object. QPointer turns null when that object is destroyed, so a
// later application gets its own gate, and the gate is deleted with its application.
void InstallDisabledInputGate() {
  static QPointer<QCoreApplication> installed_on;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || installed_on == app) return;
  installed_on = app;
  auto* gate = new DisabledInputGate;
  gate->setParent(app);  // goes with the application
  app->installEventFilter(gate);
}

}  // namespace

// For a top-level, enabling does nothing here: once WS_DISABLED is cleared from the style, the
// gate lets the input through.
void DisableInputOf(Window* w, bool disabled) {
  if (!w->widget) return;
  if (w->parent) {
    w->widget->setEnabled(!disabled);  // a control: drawn greyed
    return;
  }
  // A top-level window: Qt's disabling would grey every control in it and in the windows it
  // owns (a box in front of it among them); the gate keeps the input out instead.
  if (disabled) InstallDisabledInputGate();
}

}  // namespace corvane::win32::detail

// Returns the earlier disabled state. The style is changed before DisableInputOf because the gate
// reads it. WM_ENABLE goes out only on a real change; enabling a disabled window compares TRUE
// with FALSE and sends it.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
  }
  if (w->widget) DisableInputOf(w, enable == FALSE);
  if (was_disabled != (enable ? FALSE : TRUE)) Call(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

// Returns the earlier visibility. Any command but SW_HIDE counts as a show. Desktop minimise and
// restore go to ShowDesktopState instead.
BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // On the desktop SW_SHOWNORMAL restores a minimised window, as SW_RESTORE does.
  if (IsDesktopTopLevel(w) && (command == SW_MINIMIZE || command == SW_RESTORE ||
                               (command == SW_SHOWNORMAL && (w->style & WS_MINIMIZE))))
    return ShowDesktopState(w, command == SW_MINIMIZE ? SW_MINIMIZE : SW_RESTORE);
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  if (was != show) {
    // WM_SHOWWINDOW goes out before the style changes; if its handler destroys the window, the old
    // visibility is returned.
    Call(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    w = Find(hwnd);
    if (!w) return was;
    if (show) {
      w->style |= WS_VISIBLE;
    } else {
      w->style &= ~WS_VISIBLE;
    }
    const bool no_activate = command == SW_SHOWNA || command == SW_SHOWNOACTIVATE;
    // A pop-up (a menu, a calendar) never takes the activation from its window.
    const bool popup = !w->parent && IsPopUpList(w);
    // shown_inactive records a top-level shown without activation; SetForegroundWindow clears it.
    if (show && !w->parent) w->shown_inactive = no_activate;
    if (show && IsDesktopTopLevel(w) && w->widget) {
      // A window manager gives a newly mapped window the focus unless told not to.
      TopWidgetOf(w)->setAttribute(Qt::WA_ShowWithoutActivating, no_activate || popup);
    }
    if (show && popup) PopUpOpened(hwnd);
    if (w->widget) w->widget->setVisible(show);
    if (w->frame) w->frame->setVisible(show);
    if (show) {
      // A show queues a full repaint with erase. A top-level also brings up the handheld screen
      // and takes the front unless SW_SHOWNA or SW_SHOWNOACTIVATE was given.
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!w->parent) {
        if (!DesktopMode()) ShowHandheldScreen();
        if (!no_activate) SetForegroundWindow(hwnd);
      }
    } else {
      // A hidden desktop top-level hands its activation on. On the handheld, the window in front
      // is replaced by NextToActivate's choice.
      if (popup) PopUpClosed(hwnd);
      if (IsDesktopTopLevel(w)) {
        PassActivation(hwnd);
      } else if (!w->parent && W().foreground == hwnd) {
        W().foreground = NextToActivate(hwnd);
        RepaintTaskBar();
      }
    }
  }
  return was ? TRUE : FALSE;
}

// FALSE for an unknown handle; otherwise PaintWindowNow paints at once instead of waiting for the
// message loop.
BOOL UpdateWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  PaintWindowNow(hwnd);
  return TRUE;
}

namespace {
// Marks of every window that wait with their repaint (InvalidateRect of no window).
bool g_marks_wait = false;
// Keeps an erase asked for by any deferred screen-wide request until the marks are applied.
bool g_marks_erase = false;

// The client area of w, as GetClientRect gives it.
RECT ClientRectOf(const Window* w) {
  // The client area always starts at 0,0. With WS_VSCROLL, a plain window or dialog loses
  // kVScrollWidth from its width, never going below 0.
  const QSize client = ClientSizeOf(w);
  RECT rect{0, 0, client.width(), client.height()};
  // A window's own vertical scroll bar takes the right edge of it.
  if ((w->style & WS_VSCROLL) && (w->kind == Kind::kWindow || w->kind == Kind::kDialog))
    rect.right = std::max<LONG>(0, rect.right - kVScrollWidth);
  return rect;
}

// Adds a rectangle (null: the whole client area) to the window's update rectangle, clipped
// to its client area; a window with nothing pending starts afresh.
void AddToUpdate(Window* w, const RECT* rect) {
  // Gives the bounding box, not an exact region: {0,0,50,50} pending plus {40,40,100,80} gives
  // {0,0,100,80}. A rectangle outside the client area clips to empty; it then leaves a pending
  // update as it was or sets an empty one.
  const RECT client = ClientRectOf(w);
  RECT r = rect ? *rect : client;
  r.left = std::max(r.left, client.left);
  r.top = std::max(r.top, client.top);
  r.right = std::min(r.right, client.right);
  r.bottom = std::min(r.bottom, client.bottom);
  if (r.right <= r.left || r.bottom <= r.top) r = RECT{};
  RECT& u = w->update;
  bool had = w->needs_paint && u.right > u.left && u.bottom > u.top;
  if (!had) {
    u = r;
  } else if (r.right > r.left) {
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
  }
}
}  // namespace

namespace corvane::win32::detail {
// Turns a deferred screen-wide request into whole-client marks on every window. It runs wherever
// marks are read, such as NextWindowToPaint and GetUpdateRect.
void ApplyWaitingMarks() {
  if (!g_marks_wait) return;
  g_marks_wait = false;
  for (auto& [h, w] : W().windows) {
    AddToUpdate(w.get(), nullptr);
    w->needs_paint = true;
    w->needs_erase = w->needs_erase || g_marks_erase;
  }
  g_marks_erase = false;
}
}  // namespace corvane::win32::detail

// A null handle marks every window. When painting waits for its interval, only flags are set;
// otherwise a pending deferred erase is folded in and every window is marked and painted before
// return. Unknown handles give FALSE.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // Every window on the screen. A repaint that waits for its interval marks the windows
    // only when it is carried out (or when a mark is looked at), and repaints every
    // top-level whole then: hundreds of requests a second cost a flag each.
    if (EveryWindowPaintWaits()) {
      g_marks_wait = true;
      g_marks_erase = g_marks_erase || erase;
      PaintEveryWindowNow();
      return TRUE;
    }
    erase = erase || g_marks_erase;
    g_marks_wait = g_marks_erase = false;
    for (auto& [h, w] : W().windows) {
      AddToUpdate(w.get(), nullptr);
      w->needs_paint = true;
      w->needs_erase = w->needs_erase || erase;
      if (w->widget) w->widget->update();
    }
    RepaintHandheldScreen();
    // The request for every window is carried out before it returns.
    PaintEveryWindowNow();
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  AddToUpdate(w, rect);
  w->needs_paint = true;
  w->needs_erase = w->needs_erase || erase;
  // The widget's update area is the rectangle as passed, not the clipped one.
  if (w->widget && rect)
    w->widget->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  else if (w->widget) w->widget->update();
  return TRUE;
}

// The bounding rectangle of what waits to be painted; erase is not done here.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  ApplyWaitingMarks();
  Window* w = Find(hwnd);
  RECT r{};
  if (w && w->needs_paint) r = w->update;
  if (rect) *rect = r;
  return r.right > r.left && r.bottom > r.top ? TRUE : FALSE;
}

// Never changes the z-order or the activation; repaint FALSE adds SWP_NOREDRAW.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Steps, in order: store and apply the rectangle, WM_SIZE if the size changed, WM_MOVE if the
// place changed, z-order, desktop activation, repaint, then show or hide. The window is looked up
// again after each message. Negative sizes become 0.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  int cw = old.right - old.left, ch = old.bottom - old.top;
  if (flags & SWP_NOMOVE) {
    x = old.left;
    y = old.top;
  }
  if (flags & SWP_NOSIZE) {
    width = cw;
    height = ch;
  }
  width = std::max(width, 0);
  height = std::max(height, 0);
  w->rect = RECT{x, y, x + width, y + height};
  ApplyGeometry(w);
  if (width != cw || height != ch) {
    Call(w, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    if ((w = Find(hwnd)) == nullptr) return TRUE;
  }
  if (x != old.left || y != old.top) {
    Call(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    if ((w = Find(hwnd)) == nullptr) return TRUE;
  }
  // On the handheld the widget is raised, and then the topmost windows over it again.
  if (!(flags & SWP_NOZORDER) && w->widget) {
    if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
    if (IsDesktopTopLevel(w)) {
      if (insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
      ApplyTopLevelFlags(w);
      BringToFront(hwnd);
    } else {
      w->widget->raise();
      RaiseTopmost();
    }
  }
  // On the desktop a visible window moved without SWP_NOACTIVATE becomes active.
  if (IsDesktopTopLevel(w) && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE)) {
    ActivateTopLevel(hwnd, WA_ACTIVE);
    if (!Find(hwnd)) return TRUE;
  }
  if (!(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  // SWP_NOACTIVATE carries over as SW_SHOWNA.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  // A child's place is in its parent's client area.
  POINT origin{w->rect.left, w->rect.top};
  if (Window* p = Find(w->parent)) {
    POINT client = ClientOriginOf(p);
    origin.x += client.x;
    origin.y += client.y;
  }
  *rect = RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
               origin.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = ClientRectOf(w);
  return TRUE;
}

// A child's parent, otherwise a top-level's owner, or nullptr when there is none.
HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

// Searches direct children only and returns the first with a matching id; nullptr when none
// matches.
HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Find(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window* x = Find(c);
    if (x && x->id == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->id : 0;
}

// An unknown index gives 0, and the dialog fields give 0 on windows of other kinds.
LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
    case GWL_USERDATA: return w->user_data;
    case DWL_MSGRESULT: return w->kind == Kind::kDialog ? w->message_result : 0;
    case DWL_USER: return w->kind == Kind::kDialog ? w->dialog_user : 0;
    default: return 0;
  }
}

// Returns the previous value, or 0 with nothing changed for an unknown index. A new style is only
// stored; desktop top-levels then have their flags applied again.
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  LONG old = 0;
  switch (index) {
    // clang-format off
    case GWL_ID: old = w->id; w->id = value; break;
    case GWL_STYLE: old = static_cast<LONG>(w->style); w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: old = static_cast<LONG>(w->ex_style); w->ex_style = static_cast<DWORD>(value); break;
    case GWL_USERDATA: old = w->user_data; w->user_data = value; break;
    case DWL_MSGRESULT: old = w->message_result; w->message_result = value; break;
    case DWL_USER: old = w->dialog_user; w->dialog_user = value; break;
    // clang-format on
    default: break;
  }
  if ((index == GWL_STYLE || index == GWL_EXSTYLE) && IsDesktopTopLevel(w)) ApplyTopLevelFlags(w);
  return old;
}

// Goes through the window procedure as WM_SETTEXT, so a subclass sees the change; null text is
// sent as an empty string.
BOOL SetWindowText(HWND hwnd, LPCWSTR text) {
  if (!Find(hwnd)) return FALSE;
  return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}

// max_count includes the terminator; returns the number of characters copied.
int GetWindowText(HWND hwnd, LPWSTR buffer, int max_count) {
  if (!Find(hwnd) || !buffer || max_count <= 0) return 0;
  return static_cast<int>(
      SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

// Asked of the window procedure, so a procedure may report its own length.
int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// An unknown handle changes nothing and returns the current focus. On the desktop, a control of an
// inactive visible window activates that window first, and old is read again because activating
// may move the focus. Focusing the focused window sends nothing. WM_KILLFOCUS carries the new
// window and WM_SETFOCUS the old one.
HWND SetFocus(HWND hwnd) {
  HWND old = W().focus;
  Window* w = Find(hwnd);
  if (!w) return old;
  if (DesktopMode()) {
    // The focus goes with the activation: a control of another window activates it first.
    Window* top = w;
    while (top->parent) top = Find(top->parent);
    if (top->handle != DesktopActiveWindow() && (top->style & WS_VISIBLE) && !NeverActivates(top)) {
      ActivateTopLevel(top->handle, WA_ACTIVE);
      if (!Find(hwnd)) return old;
      old = W().focus;
    }
  }
  if (old == hwnd) return old;
  if (Window* o = Find(old)) Call(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  W().focus = hwnd;
  NoteFocusChange();
  if ((w = Find(hwnd))) {
    if (w->widget) w->widget->setFocus();
    Call(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus() { return W().focus; }

// The desktop asks its activation tracking; the handheld keeps its own window in front.
HWND GetForegroundWindow() { return DesktopMode() ? DesktopActiveWindow() : W().foreground; }

// Unknown handles go to ForegroundRemote, and a child stands for its top-level. On the desktop an
// invisible window fails. On the handheld the window is raised, then the topmost ones over it,
// then the screen is brought to the front and the task bar redrawn.
BOOL SetForegroundWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return corvane::win32::detail::ForegroundRemote(hwnd);
  while (w->parent) w = Find(w->parent);
  if (DesktopMode()) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    ActivateTopLevel(w->handle, WA_ACTIVE);
    return TRUE;
  }
  // A menu bar or a pop-up comes to the front but does not become the window in front: the
  // task bar goes on showing the window the user works in.
  if (!NeverActivates(w)) W().foreground = w->handle;
  w->shown_inactive = false;
  if (w->widget) w->widget->raise();
  RaiseTopmost();
  BringHandheldScreenToFront();
  RepaintTaskBar();
  return TRUE;
}

// Searches local top-levels in creation order and skips those being destroyed. Class names compare
// without case, titles exactly, and a null argument matches anything. Other processes are asked
// only when both are given.
HWND FindWindow(LPCWSTR class_name, LPCWSTR title) {
  for (HWND h : W().top_levels) {
    Window* w = Find(h);
    if (!w || w->destroying) continue;
    if (class_name && Upper(w->class_name) != Upper(class_name)) continue;
    if (title && w->text != title) continue;
    return h;
  }
  if (class_name && title) return FindRemoteWindow(class_name, title);
  return nullptr;
}

// In desktop mode a non-negative DesktopMetric wins. Otherwise the handheld's fixed 240 by 320
// screen and scroll bar width apply, and any other index gives 0.
int GetSystemMetrics(int index) {
  if (DesktopMode())
    if (int m = DesktopMetric(index); m >= 0) return m;
  switch (index) {
    case SM_CXSCREEN: return 240;
    case SM_CYSCREEN: return 320;
    case SM_CXVSCROLL: return kVScrollWidth;
    default: return 0;
  }
}

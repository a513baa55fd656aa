// Inside the window layer: the record behind every window handle and the helpers the
// layer's units share. Not for programs.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

class QPainter;
class QEvent;
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/types.h"

namespace corvane::win32::detail {

enum class Kind { kWindow, kDialog, kButton, kEdit, kStatic, kMessageBox, kMenuBar, kComboBox };

// Private messages of the layer's own window procedures (never seen by programs), in the
// range 0x7FF0 to 0x7FFF.
constexpr UINT kFirstPrivateMessage = 0x7FF0;
constexpr UINT kLastPrivateMessage = 0x7FFF;
constexpr UINT kMsgStaticClicked = 0x7FF0;
constexpr UINT kMsgBoxAnswer = 0x7FF1;

struct Window {
  HWND handle = nullptr;
  std::wstring class_name;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
  HWND parent = nullptr;  // children: the parent; top-level windows: null
  HWND owner = nullptr;   // top-level windows: the owner
  DWORD style = 0;
  DWORD ex_style = 0;
  std::wstring text;
  int id = 0;
  RECT rect;  // children: parent client coordinates; top-level: screen coordinates
  LONG user_data = 0;
  LONG dialog_user = 0;
  LONG message_result = 0;
  QPointer<QWidget> widget;
  // Desktop windows with a drawn caption: the top-level Qt window that holds the frame, the
  // caption band and the widget (the client area), and what paints the band; plain_caption
  // when that is the layer's own caption without buttons rather than the program's.
  QPointer<QWidget> frame;
  std::function<void(QPainter&, const QRect&)> caption_painter;
  bool plain_caption = false;
  QImage surface;
  bool needs_paint = false;
  bool needs_erase = false;
  bool text_deferred = false;  // text holds a text its widget has not been given yet
  RECT update{};               // what was invalidated since the last paint (client coordinates)
  bool destroying = false;
  std::vector<HWND> children;  // creation order
  // The shape set by SetWindowRgn, in window coordinates.
  bool has_region = false;
  QRegion region;
  // Desktop top-level windows: the control that had the focus when the window was
  // deactivated, and whether DestroyWindow has begun on it (it takes no activation then).
  HWND saved_focus = nullptr;
  bool leaving = false;
  // Shown without activation (SW_SHOWNA, SW_SHOWNOACTIVATE) and not active since: it is not
  // given the activation when the active window leaves.
  bool shown_inactive = false;
  // Created with WS_VISIBLE and not shown yet: its WM_CREATE runs.
  bool shows_when_created = false;

  Kind kind = Kind::kWindow;
  // Dialogs.
  DLGPROC dialog_proc = nullptr;
  bool dialog_ended = false;
  INT_PTR dialog_result = 0;
  int template_id = 0;
  int default_id = 0;  // DM_SETDEFID's button; 0: the first BS_DEFPUSHBUTTON
  // Controls.
  int text_limit = 0;
  HGDIOBJ image = nullptr;
  // Message boxes.
  int box_answer = 0;
  UINT box_type = 0;
  std::wstring box_text;
};

// Windows (windows.cpp).
Window* Find(HWND hwnd);
// The top-level window a window is in (itself for a top-level window); null for no window.
HWND TopLevelOf(HWND hwnd);
std::vector<Window*> AllWindows();  // by handle: oldest first
// Top-level windows in creation order.
const std::vector<HWND>& TopLevelWindows();
// A window waiting for WM_PAINT, if any.
HWND NextWindowToPaint();
QWidget* ParentWidgetFor(Window* w);
// Sets a window's widget to its place and size.
void ApplyGeometry(Window* w);
// The top-level window a widget belongs to, or null.
Window* TopLevelWindowOf(QObject* object);
// The focus leaves the program's windows (the window that had it gets WM_KILLFOCUS).
void DropFocus();
void RaiseTopmost();
// A destroyed window's last traces: its timers, queued messages, published name.
void ForgetWindow(HWND h);
// Destroys every window and forgets the program's window classes.
void ResetWindows();
// Painting at once (paint_now.cpp): a widget (or an area of it) on the display now; a
// window's WM_PAINT if it waits for one, then what it painted of its widget; every window
// that waits, then every shown top-level (on a real display at most every 40 ms; a request
// sooner leaves the windows marked for the next one, or for the message loop).
void PaintWidgetNow(QWidget* widget, const QRect& area = QRect());
void PaintWindowNow(HWND hwnd);
void PaintEveryWindowNow();
// Whether a repaint of every window asked for now would wait for its interval.
bool EveryWindowPaintWaits();
// Marks every window for painting as the repaints that waited asked (windows.cpp); done
// wherever a mark is looked at or a repaint carried out.
void ApplyWaitingMarks();
// While a repaint of every window waits for its interval, a multi-line edit's new text is
// kept in its window and given to its widget only when that repaint is carried out, when
// the edit gets another message, or when the program's loop runs again: a text laid out
// hundreds of times a second would be seen ten times. DeferControlText is true when the
// text waits; ApplyDeferredText gives one window's waiting text to its widget now;
// PaintDeferred gives every waiting text and carries out the waiting repaint.
bool DeferControlText(Window* w);
void ApplyDeferredText(Window* w);
void PaintDeferred();
// Gives text to the control's widget (SetControlText without waiting).
void PushControlText(Window* w, const std::wstring& text);
// Fills the client surface of a window (allocating it at the client size).
QImage* SurfaceOf(Window* w);

// Messages, the queue and timers (messages.cpp).
// Calls the window procedure (through the observers); delivery: MessageDelivery bits.
LRESULT Call(Window* w, UINT message, WPARAM wParam, LPARAM lParam, unsigned delivery = kDeliverySent);
// While one lives, what is sent is marked as sent from within DefWindowProc.
struct InDefWindowProc {
  InDefWindowProc();
  ~InDefWindowProc();
  InDefWindowProc(const InDefWindowProc&) = delete;
  InDefWindowProc& operator=(const InDefWindowProc&) = delete;
};
// The message due now, in the queue's order: posted messages, WM_QUIT, WM_PAINT, WM_TIMER.
bool TakeDueMessage(MSG* out, bool remove);
// Whether anything is queued, to be painted, or timed.
bool MessagesPending();
void ForgetMessagesOf(HWND h);
void ResetMessages();

// Puts a message at the front of the queue (the characters TranslateMessage makes).
void PostMessageFront(const MSG& msg);

// The keyboard (keyboard.cpp).
// Makes Qt's key events for the layer's windows into key messages (once Qt exists).
void InstallKeyboard();
// TranslateMessage of a key message: its characters, at the front of the queue.
BOOL TranslateKey(const MSG* msg);
// While one lives, a key message the layer posted is being dispatched, so that the
// default procedure can hand its Qt event to the control.
class KeyDispatch {
 public:
  explicit KeyDispatch(const MSG& msg);
  ~KeyDispatch();
  KeyDispatch(const KeyDispatch&) = delete;
  KeyDispatch& operator=(const KeyDispatch&) = delete;

 private:
  bool active_ = false;
};
// A key down or up of the keyboard goes to the window that has the keyboard when the message
// is taken from the queue, as the platform's input queue does: keys typed ahead of a key
// that moves the focus (Return, Tab) reach the control it moved to. The characters that
// TranslateMessage makes of a key go where the key went. A focus moved otherwise (a click,
// which Qt hands the layer before the keys queued ahead of it are taken) changes nothing.
void RouteKeyboardMessage(MSG* msg);
// Every change of the keyboard focus (SetFocus), so that a key knows whether the keys before
// it moved the focus or something else did.
void NoteFocusChange();
// A key message taken without being dispatched (a dialog key): its Qt event goes.
void DropKeyMessage(const MSG& msg);
// WM_KEYDOWN, WM_KEYUP, WM_CHAR and their system forms.
constexpr bool IsKeyMessage(UINT m) { return m >= 0x0100 && m <= 0x0106; }
// The default handling of a key message: the Qt widget of the window gets the key.
void DefaultKeyMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
void ResetKeyboard();

// Loops (loops.cpp).
// Takes the next message; wait: wait for one (idle hook, clock); remove: take it out.
bool NextMessage(MSG* out, bool wait, bool remove);
// Runs the message loop until done() is true. False when WM_QUIT ended it (reposted).
bool RunModalLoop(LoopKind kind, HWND window, const std::function<bool()>& done);
void ResetLoops();
// What a modal box or dialog holds for the length of its loop (HeldByModalLoop): its owner's
// top-level window, on the handheld every top-level window further up the owner chain, the
// menu bars of those and every window they own, modeless dialogs included (nothing of them
// takes input); a box or dialog without an owner holds every window of the handheld program.
// Release enables again what it disabled; Restore brings back to the front the window that
// was there before if it can take it, else the owner, else the next that can.
class ModalHold {
 public:
  ModalHold(HWND owner, HWND except);
  ~ModalHold();
  ModalHold(const ModalHold&) = delete;
  ModalHold& operator=(const ModalHold&) = delete;
  // The owner's top-level window (null without an owner).
  HWND top() const { return top_; }
  // The window in front when the loop began.
  HWND front() const { return front_; }
  void Release();
  void Restore() const;

 private:
  HWND top_ = nullptr;
  HWND front_ = nullptr;
  std::vector<HWND> disabled_;
};

// Activation, the window in front and the keyboard (activation.cpp).
// A menu, a calendar or a dropped list: a pop-up tool window without a caption.
bool IsPopUpList(const Window* w);
// A menu bar, a pop-up, or a window that never activates (WS_EX_NOACTIVATE).
bool NeverActivates(const Window* w);
// Whether the window can take the activation (and the handheld's front) now, other than
// `leaving`: visible, enabled, top-level, not going away, not minimised, not one that never
// activates.
bool CanActivate(HWND h, HWND leaving = nullptr);
// Who takes the activation when `leaving` goes: its owner if it can, else the front-most
// window that can and was not shown without activation; null for none.
HWND NextToActivate(HWND leaving);
// What a modal loop over the top-level window `top` (null: no owner) holds, but `except`.
std::vector<HWND> HeldByModalLoop(HWND top, HWND except);
// The open pop-up: opened (it belongs to the window active now; `close` closes a Qt pop-up
// of a control), closed by itself, or closed by the layer (WM_CANCELMODE, then hidden).
void PopUpOpened(HWND popup, std::function<void()> close = {});
void PopUpClosed(HWND popup);
HWND OpenPopUpWindow();
void ClosePopUp();
// The pop-up window that takes the keyboard while it is open, or null.
HWND KeyboardPopUp();
// The activation went to `active` (null: away from the program): a pop-up of another
// window closes.
void ActivationChanged(HWND active);
// A mouse press on the top-level window `clicked_top` (null: none of the layer's): true
// when it closed the open pop-up, which takes the press.
bool ClickClosesPopUp(HWND clicked_top);
void ForgetActivationOf(HWND h);
void ResetActivation();
// A focus change into a window held by a modal loop, by a click: sent back to where the
// focus was. True when the event is taken.
bool KeepsFocusOutOfHeldWindow(QWidget* widget, QEvent* event, Window* top);

// Test seams (test_seams.cpp).
bool IdleHookActs();
void ReportStall(const LoopInfo& loop);
void NotifyObservers(HWND h, UINT message, WPARAM wParam, LPARAM lParam, unsigned delivery);

// The handheld's screen (handheld_screen.cpp): made when first asked for (with Qt).
QWidget* HandheldScreen();
void ShowHandheldScreen();
void HideHandheldScreen();
void RepaintHandheldScreen();
void RepaintTaskBar();
void BringHandheldScreenToFront();

// Other processes' windows found by FindWindow (find_window.cpp).
HWND FindRemoteWindow(const std::wstring& class_name, const std::wstring& title);
BOOL ForegroundRemote(HWND h);
void PublishWindow(Window* w);
void UnpublishWindow(HWND h);

// Built-in window classes.
void RegisterBuiltinClasses();
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogProc(HWND, UINT, WPARAM, LPARAM);
LRESULT MessageBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT MenuBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
QWidget* MakeComboBox(Window* w, QWidget* parent);
// Makes a control ask its parent for its colours (WM_CTLCOLOR*) whenever it paints.
void InstallControlColors(Window* w);
// Makes the Qt widget of a control (by its class) or of a plain window.
QWidget* CreateWidgetFor(Window* w, QWidget* parent);

// The desktop mode (desktop.cpp).
bool DesktopMode();
// The non-client edges of a window: frame and caption; the window rectangle less these is
// the client area. None on the handheld and for children.
struct Frame {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
Frame FrameFor(DWORD style, DWORD ex_style);
Frame FrameOf(const Window* w);
// The size of a window's client area, and where its top left is on the screen.
QSize ClientSizeOf(const Window* w);
POINT ClientOriginOf(const Window* w);
// A top-level window on the desktop.
bool IsDesktopTopLevel(const Window* w);
// The Qt window of a desktop top-level window: its frame when it has a drawn caption, else
// its widget.
QWidget* TopWidgetOf(const Window* w);
// The system caption font for a band of the given height.
QFont CaptionFont(int band_height);
// The top-level Qt window parent of a desktop top-level window: its owner's widget.
QWidget* DesktopParentWidget(const Window* w);
// Makes a desktop top-level window's widget a window of its own, with the frame, caption
// and stacking of its styles; called again when its styles change.
void AdoptTopLevel(Window* w);
void ApplyTopLevelFlags(Window* w);
// A disabled top-level window takes no input but is drawn as it was (its controls are not
// greyed); a disabled control is drawn greyed.
void DisableInputOf(Window* w, bool disabled);
void ApplyTopLevelGeometry(Window* w);
// Activation on the desktop.
HWND DesktopActiveWindow();
// Desktop top-level windows, back to front.
std::vector<HWND> DesktopZOrder();
// The platform moved its focus into a window other than the one the layer asked it to
// activate last: an answer to an earlier request, which the layer does not follow.
bool IsStalePlatformFocus(HWND h);
// The user gave a control of this window the focus: the window takes the activation (a
// menu or drop-down list open elsewhere closes, as after a click).
void ActivateWindowOf(HWND h);
void ActivateTopLevel(HWND h, WORD how);
// The active window is hidden, minimised or destroyed: its owner or the next window in
// front takes the activation, or the program becomes inactive.
void PassActivation(HWND leaving);
void BringToFront(HWND h);
void DefaultActivate(HWND h, WPARAM wParam);    // DefWindowProc's WM_ACTIVATE: the focus
BOOL ShowDesktopState(Window* w, int command);  // SW_MINIMIZE, SW_RESTORE
// GetSystemMetrics on the desktop; -1 for what is the same in both modes.
int DesktopMetric(int index);
void ForgetDesktopWindow(HWND h);
void ResetDesktop();
// A window's shape onto its widget.
void ApplyShape(Window* w);
// Pictures of the desktop: one window's client area (clear outside its shape), and the
// whole screen.
QImage WindowPicture(Window* w);
QImage DesktopPicture();

// Drawing objects behind HBRUSH / HBITMAP / HICON / HFONT / HRGN.
struct GdiObject {
  enum Type { kBrush, kBitmap, kFont, kRegion } type = kBrush;
  bool stock = false;
  bool null_brush = false;
  COLORREF color = 0;
  QImage image;
  QRegion region;
  QFont font;  // kFont
};
GdiObject* FindGdi(HGDIOBJ object);
HGDIOBJ NewGdi(GdiObject object);
QColor ToQColor(COLORREF c);
// WM_SETFONT / WM_GETFONT of a control (font.cpp).
void SetControlFont(Window* w, HFONT font);
HFONT ControlFont(Window* w);

QString ToQ(const std::wstring& s);
std::wstring FromQ(const QString& s);

}  // namespace corvane::win32::detail

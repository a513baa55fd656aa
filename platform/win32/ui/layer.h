// The seams of the window layer for the test kit and for the layer's own tests: the stack
// of running message loops, the hook a scripted user acts through when a loop is idle,
// what happens when a loop waits with nothing scheduled, an observer of every message
// delivered, pictures of windows, and a reset between tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/ui/types.h"

class QWidget;

namespace corvane::win32 {

// The screen the windows are on. The handheld (the default) is one 240 x 320 screen widget
// in which every top-level window is a child at its screen place. On the desktop every
// top-level window is a top-level Qt window of its own, with its frame, caption, shape and
// activation, on a screen of at least 800 x 600. Both share the message queue, the timers,
// the loops and the clock. Chosen before the first window: while any window exists the
// mode stays as it is. ResetWindowSystem returns to the handheld.
enum class ScreenMode { kHandheld, kDesktop };
void SetScreenMode(ScreenMode mode);
ScreenMode GetScreenMode();

enum class LoopKind { kMain, kDialog, kMessageBox };
struct LoopInfo {
  LoopKind kind;
  HWND window;               // the dialog or message box; null for a GetMessage loop
  std::wstring description;  // caption and text, for failure messages
};
// The loops running now, outermost first.
std::vector<LoopInfo> ActiveLoops();

// Called whenever a loop has no message to deliver, before it waits; returns true when it
// did something (the loop then looks for messages again).
using IdleHook = std::function<bool()>;
void SetIdleHook(IdleHook hook);

// Called when a loop on a virtual clock has nothing to deliver and nothing scheduled:
// no user can ever act. The default ends the innermost loop (AbortInnermostLoop).
using StallHandler = std::function<void(const LoopInfo& loop)>;
void SetStallHandler(StallHandler handler);

// Ends the innermost loop: a dialog with IDCANCEL, a message box with its negative answer,
// a GetMessage loop with WM_QUIT.
void AbortInnermostLoop();

// Called for every message that reaches a window procedure (sent or dispatched), before it.
using MessageObserver = std::function<void(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)>;
void SetMessageObserver(MessageObserver observer);

// The same, with how the message was delivered; the layer's private messages to its own
// controls are left out. For message-sequence tests (platform/win32/testkit/sequences.h).
enum MessageDelivery : unsigned {
  kDeliverySent = 1,        // sent: SendMessage, or by the layer itself
  kDeliveryPosted = 2,      // taken from the queue and dispatched (also WM_PAINT and WM_TIMER)
  kDeliveryDefWinProc = 4,  // sent while DefWindowProc was running
  kDeliveryPainting = 8,    // a control's colour question to its parent, sent while Qt paints or
                            // shows the control (so at Qt's paint timing; MessageObserver sees none)
};
struct DeliveredMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  unsigned delivery;  // MessageDelivery bits
};
using DeliveryObserver = std::function<void(const DeliveredMessage& message)>;
void SetDeliveryObserver(DeliveryObserver observer);

struct MessageBoxInfo {
  HWND hwnd;
  std::wstring text;
  std::wstring caption;
  UINT type;
};
// The message box in front, if one is waiting for an answer.
std::optional<MessageBoxInfo> TopMessageBox();
// Answers a waiting message box as a click on the button with that id would.
bool AnswerMessageBox(HWND box, int answer);
// A box's text as the box lays it out, one entry per line.
std::vector<std::wstring> MessageBoxLines(HWND box);

// The dialog template id a dialog was made from (0 for other windows).
int DialogTemplateId(HWND hwnd);
// Visible dialogs, the front one last.
std::vector<HWND> VisibleDialogs();

// Delivers every message that is due now (posted messages, paints, due timers) without
// waiting. Returns how many were delivered.
int PumpMessages();
// When the next window timer falls due, if any.
std::optional<std::uint64_t> NextTimerDue();

// The Qt widget of a window (on the desktop, a top-level window's widget is its client
// area), and the widget of the handheld screen (240 x 320) in which every top-level window
// lives (null on the desktop).
QWidget* WidgetOf(HWND hwnd);
QWidget* ScreenWidget();
// Saves a picture of a window as a PNG file: its client area; a shaped window is clear
// outside its shape. Null: the whole screen; on the desktop, the visible top-level windows
// with their frames and shapes, composed on a picture of the screen's size.
bool SaveWindowImage(HWND hwnd, const std::string& png_path);

// Destroys every window, timer and queued message and forgets the program's window classes
// and registered messages: the state of a fresh process, for the next test.
void ResetWindowSystem();

}  // namespace corvane::win32

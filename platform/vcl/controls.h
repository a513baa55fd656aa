// Controls: TControl (a place on a parent, visibility, colour, font, text, clicks and
// mouse events), TWinControl (a control that is a window of the window layer: it has a
// handle, receives messages through its WndProc and holds other controls),
// TGraphicControl (drawn on its parent's window) and TCustomControl (a window that paints
// itself on its canvas).
//
// As the class library stands on Win32: every windowed control is a window of the layer
// whose procedure is the library's, standard controls (buttons, edits, combo boxes) are
// the layer's own controls with their procedure replaced, notifications to a parent
// (WM_COMMAND, WM_CTLCOLOR*) come back to the child that sent them (CN_COMMAND,
// CN_CTLCOLOR*), and an exception that escapes an event handler is shown by the
// application (Application->HandleException) so that the program goes on.
//
// A control's window is made when it is needed: when its parent's window exists, or for a
// form when it is shown (or its Handle is asked for). Until then its properties are kept
// and given to the window when it is made.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/component.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "platform/win32/ui/types.h"

class QWidget;

namespace corvane::vcl {

// The class library's own messages, above the window system's.
constexpr UINT CM_BASE = 0xB000;
// A dialog key (wParam: VK_RETURN or VK_ESCAPE) offered to every control of a form; a
// default or cancel button takes it (Result 1).
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
// A form's access key (Alt and a letter): wParam the character; 1 when a control took it.
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_RELEASE = CM_BASE + 33;
// Notifications handed back to the control that sent them: CN_BASE + the message.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateValue { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateValue>;
using TMouseEvent =
    std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, int X, int Y)>;
// The key events: the virtual key (OnKeyDown, OnKeyUp) or the typed character in
// Windows-1252 (OnKeyPress: Backspace 8, Tab 9, Return 13, Escape 27), by reference, so that
// the handler can replace it or (with 0) swallow it.
using TKeyEvent = std::function<void(TComponent* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char& Key)>;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TWinControl;
class TControlCanvas;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  // Moves the control onto parent (null: off any), making its window when the parent's
  // exists. A control cannot be its own parent or its child's child (EInvalidOperation).
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  // Negative sizes count as 0.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and on parents that are all visible (a form: shown).
  virtual bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  // The colour; with ParentColor it follows the parent's.
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool value);
  // The font; a change of it ends ParentFont, with which it follows the parent's.
  TFont* Font() { return &font_; }
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool value);

  // The hint: a short text that a hint window shows once the pointer rests on the control.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  // Whether the hint shows: with ParentShowHint (the default) as the parent's does, else
  // the control's own setting, which setting ShowHint gives it.
  bool ShowHint() const;
  void SetShowHint(bool value);
  bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool value) { parent_show_hint_ = value; }

  // Caption and Text are the same text, as in the class library.
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& text) { SetText(text); }
  virtual std::string GetText() const { return text_; }
  virtual void SetText(const std::string& text);
  std::string Text() const { return GetText(); }

  // Paint again later / now.
  virtual void Invalidate();
  void Repaint();
  virtual void Update();

  // The message handled at once by the control, as if the window system had sent it.
  LRESULT Perform(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Every message of the control passes through here: Dispatch, then DefaultHandler for
  // what Dispatch does not take.
  virtual void WndProc(TMessage& message);
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  // Fires OnClick (buttons also end a modal form with their modal result first).
  virtual void Click();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void DblClick();
  // The notifications of a change: by default they repaint (mouse ones fire the events).
  virtual void CMEnabledChanged(TMessage& message);
  virtual void CMColorChanged(TMessage& message);
  virtual void CMFontChanged(TMessage& message);
  virtual void CMTextChanged(TMessage& message);
  virtual void CMMouseEnter(TMessage& message);
  virtual void CMMouseLeave(TMessage& message);

  // Mouse messages of the window system, as the control receives them (client
  // coordinates of the control): the mouse events, and OnClick for a press and release
  // of the left button inside a control whose clicks come from the mouse.
  void HandleMouse(TMessage& message, int x, int y);
  // Whether a press and release of the left button make a click (false for controls whose
  // clicks come from their window: buttons, check boxes, combo boxes).
  bool mouse_clicks_ = true;
  // Cleared when the control is destroyed, so code that ran an event handler can tell.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // The text the control keeps itself, apart from any window: a control without a window
  // reads and writes only this (changing it notifies CM_TEXTCHANGED).
  const std::string& KeptText() const { return text_; }
  void SetKeptText(const std::string& text);

  // The parent's colour or font was changed or given.
  void ParentColorChanged();
  void ParentFontChanged();

 private:
  friend class TWinControl;
  friend class TControlCanvas;
  friend class TForm;

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  bool parent_color_ = false;
  TFont font_;
  bool parent_font_ = true;
  bool font_from_parent_ = false;  // the font is being copied from the parent
  std::string text_;
  std::string hint_;
  bool show_hint_ = false;
  bool parent_show_hint_ = true;
  bool left_pressed_ = false;  // the left button went down in the control
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The window, made (with its parents') when it does not exist yet. Raises
  // EInvalidOperation for a child control without a parent window.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { Handle(); }
  // The control of a window of this program, or null.
  static TWinControl* FindControl(HWND hwnd);

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }
  // The child that takes the mouse at p (client coordinates): the last visible one there
  // (windowed children get their own messages, so only graphic ones count).
  TControl* ControlAtPos(TPoint p) const;

  bool Focused() const;
  virtual bool CanFocus() const;
  virtual void SetFocus();
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool value);
  // The place among the parent's windowed controls that Tab follows (the order they were
  // placed on it unless changed); -1 without a parent.
  int TabOrder() const;
  void SetTabOrder(int value);

  void SetBounds(int left, int top, int width, int height) override;
  std::string GetText() const override;
  void SetText(const std::string& text) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void Invalidate() override;
  void Update() override;
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  // From WM_KEYDOWN, WM_CHAR and WM_KEYUP of the control's window; the form's own come
  // first when it has KeyPreview.
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

 protected:
  // The key events (they fire OnKeyDown, OnKeyPress, OnKeyUp); a key set to 0 goes no
  // further, a changed one goes on in its place.
  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void KeyUp(WORD& key, TShiftState shift);
  // Which of the dialog keys the control keeps (DLGC_* bits) when key goes down: a
  // standard control as its window says, the library's own windows none.
  virtual LRESULT DialogCode(WORD key);
  struct TCreateParams {
    std::wstring class_name;  // empty: the class library's own window class
    DWORD style = 0;
    DWORD ex_style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
  };
  virtual void CreateParams(TCreateParams& params);
  // The height the window is made with for a control of the given height (a combo box
  // adds its drop-down list).
  virtual int WindowHeight(int height) const { return height; }
  // Makes the window from CreateParams and then the windows of the child controls.
  virtual void CreateWnd();
  // After the window is made: gives it what the control kept (texts, items, checks).
  virtual void InitializeWnd() {}
  // Before the window goes: keeps from it what the control must remember.
  virtual void SaveWndState() {}
  void DestroyHandle();
  // Paints the window's own face (TCustomControl: its Paint); graphic children follow.
  virtual void PaintWindow(HDC dc);
  // Whether the window is the class library's own (painted by the library) rather than
  // a standard control of the layer.
  bool OwnWindow() const { return own_window_; }
  // Colours a standard control asks its parent for: the brush of the control's colour,
  // the text in its font's colour. Null: the control's own colours.
  virtual HBRUSH CtlColor(HDC dc);
  HBRUSH ColorBrush();
  virtual void CNCommand(TMessage& message) { (void)message; }
  void CMFontChanged(TMessage& message) override;
  void CMColorChanged(TMessage& message) override;
  // The Qt widget of the window (fonts and the few looks Win32 has no call for).
  QWidget* Widget() const;

 private:
  friend class TControl;
  friend class TControlCanvas;
  friend class TForm;
  friend LRESULT VclWindowProc(HWND, UINT, WPARAM, LPARAM);
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  // The key messages: the key events, then the form's dialog keys. True: swallowed.
  bool HandleKey(TMessage& m);
  bool DialogKey(WORD key, TShiftState shift);
  void Bind(HWND hwnd, WNDPROC default_proc);
  void Paint(HDC dc);
  void PaintControls(HDC dc);
  void ApplyFont();

  HWND handle_ = nullptr;
  WNDPROC default_proc_ = nullptr;
  bool own_window_ = true;
  std::vector<TControl*> controls_;     // z-order: later ones on top
  std::vector<TWinControl*> tab_list_;  // the windowed controls in tab order
  bool tab_stop_ = false;
  HBRUSH brush_ = nullptr;
  TColor brush_color_ = 0;
  HDC paint_dc_ = nullptr;  // while WM_PAINT runs
  RECT paint_rect_{};       // what that paint covers (empty: the whole client area)
  bool destroying_ = false;
};

// The canvas of a control: the control's window (a graphic control: the part of its
// parent's window it covers). While the window paints it draws into the paint; at other
// times straight into the window.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl& control) : control_(control) {}

 protected:
  bool Begin(Target* target) override;
  void End() override;

 private:
  TControl& control_;
  HWND dc_window_ = nullptr;
  HDC dc_ = nullptr;  // from GetDC, released at End
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  TCanvas* Canvas() { return canvas_.get(); }

 protected:
  friend class TWinControl;
  // Draws the control on its canvas (called while the parent paints).
  virtual void Paint() {}

 private:
  std::unique_ptr<TControlCanvas> canvas_;
};

class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  TCanvas* Canvas() { return canvas_.get(); }

 protected:
  // Draws the window's face on its canvas (the background is already erased in Color).
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;

 private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// The window procedure of every window of the class library (its own class and the
// standard controls it makes).
LRESULT VclWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Where an exception that escapes a message of a control goes: the application shows it;
// without an application it goes on to the caller of the message loop.
void HandleControlException(TComponent* sender);
using ExceptionHandler = std::function<void(TComponent* sender)>;
void SetControlExceptionHandler(ExceptionHandler handler);

// Whether `key` is the access key of `caption`: the character after its '&' ("&&" is an '&'
// of the text), in either case.
bool IsAccel(char key, const std::string& caption);

}  // namespace corvane::vcl

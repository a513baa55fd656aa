// Inside the window layer: the record behind every window handle and the helpers the
// layer's units share. Not for programs.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/types.h"

namespace corvane::win32::detail {

enum class Kind { kWindow, kDialog, kButton, kEdit, kStatic, kMessageBox, kMenuBar, kComboBox };

// Private messages of the layer's own window procedures (never seen by programs).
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
  QImage surface;
  bool needs_paint = false;
  bool needs_erase = false;
  bool destroying = false;
  std::vector<HWND> children;  // creation order

  Kind kind = Kind::kWindow;
  // Dialogs.
  DLGPROC dialog_proc = nullptr;
  bool dialog_ended = false;
  INT_PTR dialog_result = 0;
  int template_id = 0;
  // Controls.
  int text_limit = 0;
  HGDIOBJ image = nullptr;
  // Message boxes.
  int box_answer = 0;
  UINT box_type = 0;
  std::wstring box_text;
};

Window* Find(HWND hwnd);
// Calls the window procedure (through the observer).
LRESULT Call(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the message loop until done() is true. False when WM_QUIT ended it (reposted).
bool RunModalLoop(LoopKind kind, HWND window, const std::function<bool()>& done);
QWidget* ParentWidgetFor(Window* w);
void ForgetWindow(HWND h);
// Other processes' windows found by FindWindow.
BOOL ForegroundRemote(HWND h);
void PublishWindow(Window* w);
void UnpublishWindow(HWND h);
// Fills the client surface of a window (allocating it at the client size).
QImage* SurfaceOf(Window* w);
void RaiseTopmost();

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

// Drawing objects behind HBRUSH / HBITMAP / HICON / HFONT.
struct GdiObject {
  enum Type { kBrush, kBitmap, kFont } type = kBrush;
  bool stock = false;
  bool null_brush = false;
  COLORREF color = 0;
  QImage image;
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

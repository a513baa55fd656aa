// Dialogs from resource templates: modal (DialogBox, with its own nested message loop) and
// modeless (CreateDialog); the dialog class's default handling; dialog item calls.
//
// Dialog units: a dialog in the handheld's own dialog font (8-point Tahoma) uses the
// handheld's base units (161 units are the screen's 240 pixels). A dialog that names
// another font is laid out in that font's units, as the platform computes them: the
// horizontal base unit is the font's average width of "A".."Z" "a".."z", the vertical one
// its height; 4 horizontal and 8 vertical units are one base unit each.
#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <functional>

#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/resources.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

bool ReturnsValueDirectly(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return true;
    default: return false;
  }
}

constexpr const wchar_t* kHandheldDialogFont = L"Tahoma";
constexpr int kHandheldDialogPoints = 8;

// The font a template names, as its dialog shows it.
QFont TemplateFont(const DialogResource& t) {
  // Tahoma, the handheld's narrow dialog font, is not on Linux; its condensed stand-in
  // keeps the form's long labels inside the screen's width.
  static const bool substituted = (QFont::insertSubstitution("Tahoma", "DejaVu Sans Condensed"), true);
  (void)substituted;
  QFont f(ToQ(t.font_name));
  f.setPixelSize(std::max(8, t.font_points * 4 / 3));
  return f;
}

// units * numerator / denominator, rounded half away from zero.
int MulDivRounded(int units, int numerator, int denominator) {
  const long long p = static_cast<long long>(units) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(p >= 0 ? (p + half) / denominator : -((-p + half) / denominator));
}

// Pixels of a template's dialog units.
class DialogUnits {
 public:
  explicit DialogUnits(const DialogResource* t) {
    if (!t || !t->font_name ||
        (std::wstring(t->font_name) == kHandheldDialogFont && t->font_points == kHandheldDialogPoints))
      return;
    const QFontMetrics m(TemplateFont(*t));
    const int letters =
        m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    base_x_ = std::max(1, (letters / 26 + 1) / 2);
    base_y_ = std::max(1, m.height());
  }
  int X(int units) const { return base_x_ ? MulDivRounded(units, base_x_, 4) : DialogUnitsToPixelsX(units); }
  int Y(int units) const { return base_y_ ? MulDivRounded(units, base_y_, 8) : DialogUnitsToPixelsY(units); }

 private:
  int base_x_ = 0;  // 0: the handheld's base units
  int base_y_ = 0;
};

HWND CreateFromTemplate(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogResource* t = FindDialogResource(instance, name);
  if (!t) {
    SetLastError(1812);  // ERROR_RESOURCE_DATA_NOT_FOUND
    return nullptr;
  }
  const DialogUnits units(t);
  int cx = units.X(t->cx);
  int cy = units.Y(t->cy);
  int x = units.X(t->x);
  int y = units.Y(t->y);
  bool child = (t->style & WS_CHILD) != 0;
  if (!child) {
    if (t->style & DS_CENTER) {
      x = (GetSystemMetrics(SM_CXSCREEN) - cx) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
    } else {
      RECT o{0, 26, 0, 0};
      if (owner) GetWindowRect(owner, &o);
      x += o.left;
      y += o.top;
    }
  }
  HWND dlg = CreateWindowEx(t->ex_style, L"#32770", t->caption ? t->caption : L"", t->style & ~WS_VISIBLE, x,
                            y, cx, cy, owner, nullptr, instance, nullptr);
  Window* w = Find(dlg);
  if (!w) return nullptr;
  w->template_id = t->id;
  w->dialog_proc = proc;
  if (t->font_name && w->widget) w->widget->setFont(TemplateFont(*t));
  HWND first_tab = nullptr;
  for (const auto& item : t->items) {
    // Controls of a template are visible children, as the resource compiler makes them.
    HWND c = CreateWindowEx(
        item.ex_style, item.class_name, item.text ? item.text : L"", item.style | WS_CHILD | WS_VISIBLE,
        units.X(item.x), units.Y(item.y), units.X(item.cx), units.Y(item.cy), dlg,
        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(static_cast<unsigned>(item.id))), instance,
        nullptr);
    Window* cw = Find(c);
    if (!cw) continue;
    if (cw->kind == Kind::kStatic && (item.style & SS_TYPEMASK) == SS_BITMAP && item.text && *item.text) {
      // A bitmap static names its picture by its text.
      if (HBITMAP b = LoadBitmap(instance, item.text))
        SendMessage(c, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b));
    }
    if (!first_tab && (item.style & WS_TABSTOP)) first_tab = c;
  }
  if (t->font_name) SendMessage(dlg, WM_SETFONT, 0, FALSE);
  if (!Find(dlg)) return nullptr;
  LRESULT focus = SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first_tab), param);
  if (!Find(dlg)) return nullptr;
  if (focus && first_tab && IsWindow(first_tab)) SetFocus(first_tab);
  return dlg;
}

// The dialog's default push button: DM_SETDEFID's, else the first BS_DEFPUSHBUTTON.
HWND DefaultButton(HWND dialog) {
  Window* d = Find(dialog);
  if (!d) return nullptr;
  if (d->default_id) return GetDlgItem(dialog, d->default_id);
  for (HWND c : d->children)
    if (Window* w = Find(c); w && w->kind == Kind::kButton && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return c;
  return nullptr;
}

}  // namespace

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (w->dialog_proc) {
    w->message_result = 0;
    INT_PTR r = w->dialog_proc(hwnd, message, wParam, lParam);
    w = Find(hwnd);
    if (!w) return r;
    if (r) return ReturnsValueDirectly(message) ? r : w->message_result;
  }
  return DefDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace corvane::win32::detail

using namespace corvane::win32;
using namespace corvane::win32::detail;

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(dialog);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE:
      PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND: {
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      if (!brush) brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      RECT rc;
      GetClientRect(dialog, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return 0;
    case DM_GETDEFID: {
      HWND b = DefaultButton(dialog);
      return b ? static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(GetDlgCtrlID(b)), DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID: w->default_id = static_cast<int>(wParam); return TRUE;
    default: return DefWindowProc(dialog, message, wParam, lParam);
  }
}

INT_PTR DialogBox(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, template_name, owner, proc, 0);
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc, LPARAM param) {
  // The owner is the top-level window of the given one; it and its menu bars take no input
  // meanwhile.
  ModalHold hold(owner, nullptr);
  HWND dlg = CreateFromTemplate(instance, template_name, hold.top(), proc, param);
  if (!dlg) return -1;
  Window* w = Find(dlg);
  if (w && !w->dialog_ended) ShowWindow(dlg, SW_SHOW);
  RunModalLoop(LoopKind::kDialog, dlg, [dlg]() {
    Window* x = Find(dlg);
    return !x || x->dialog_ended;
  });
  w = Find(dlg);
  INT_PTR result = w ? w->dialog_result : IDCANCEL;
  hold.Release();
  if (w) DestroyWindow(dlg);
  hold.Restore();
  return result;
}

HWND CreateDialog(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, template_name, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc, LPARAM param) {
  HWND dlg = CreateFromTemplate(instance, template_name, owner, proc, param);
  if (!dlg) return nullptr;
  const DialogResource* t = FindDialogResource(instance, template_name);
  if (t && (t->style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOW);
  return dlg;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* w = Find(dialog);
  if (!w || w->kind != Kind::kDialog) return FALSE;
  w->dialog_ended = true;
  w->dialog_result = result;
  ShowWindow(dialog, SW_HIDE);
  PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the dialog's loop
  return TRUE;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int max_count) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (buffer && max_count > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowText(c, buffer, max_count));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, message, wParam, lParam) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  if (!Find(dialog)) return FALSE;
  for (int id = first_id; id <= last_id; ++id)
    SendDlgItemMessage(dialog, id, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!rect) return FALSE;
  // The units of the dialog's own template.
  const DialogResource* t = nullptr;
  if (Window* w = Find(dialog); w && w->kind == Kind::kDialog && w->template_id)
    t = FindDialogResource(w->instance, MAKEINTRESOURCE(w->template_id));
  const DialogUnits units(t);
  rect->left = units.X(rect->left);
  rect->right = units.X(rect->right);
  rect->top = units.Y(rect->top);
  rect->bottom = units.Y(rect->bottom);
  return TRUE;
}

// The dialog keys.

namespace {

bool IsWithin(HWND dialog, HWND h) {
  for (Window* w = Find(h); w; w = Find(w->parent))
    if (w->handle == dialog) return true;
  return false;
}

// The dialog's control that h is or lies in.
HWND ItemOf(HWND dialog, HWND h) {
  for (Window* w = Find(h); w; w = Find(w->parent))
    if (w->parent == dialog) return w->handle;
  return nullptr;
}

bool CanTakeFocus(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// The item after (or before) at in items, going round; null when no other one qualifies.
HWND Cycle(const std::vector<HWND>& items, HWND at, bool previous, const std::function<bool(HWND)>& ok) {
  const auto n = static_cast<std::ptrdiff_t>(items.size());
  if (n == 0) return nullptr;
  std::ptrdiff_t i = std::find(items.begin(), items.end(), at) - items.begin();
  if (i == n) i = previous ? 0 : n - 1;
  for (std::ptrdiff_t k = 1; k <= n; ++k) {
    std::ptrdiff_t j = ((previous ? i - k : i + k) % n + n) % n;
    if (ok(items[static_cast<std::size_t>(j)])) return items[static_cast<std::size_t>(j)];
  }
  return nullptr;
}

// The focus moves to a control by a dialog key: a field's text is selected, a radio
// button is checked.
void FocusItem(HWND item, LRESULT code, bool by_arrow) {
  SetFocus(item);
  if (code & DLGC_HASSETSEL) SendMessage(item, EM_SETSEL, 0, -1);
  if (by_arrow && (code & DLGC_RADIOBUTTON) &&
      (GetWindowLong(item, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
    SendMessage(item, BM_CLICK, 0, 0);
}

// A dialog key that was handled instead of dispatched.
BOOL Taken(const MSG& msg) {
  DropKeyMessage(msg);
  return TRUE;
}

void PressButton(HWND dialog, int id) {
  HWND b = GetDlgItem(dialog, id);
  if (b && !IsWindowEnabled(b)) return;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(b));
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  Window* d = Find(dialog);
  if (!d) return nullptr;
  HWND at = ItemOf(dialog, control);
  HWND next = Cycle(d->children, at, previous != FALSE,
                    [](HWND h) { return (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) && CanTakeFocus(h); });
  return next ? next : at;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  Window* d = Find(dialog);
  if (!d) return nullptr;
  HWND at = ItemOf(dialog, control);
  // The group: from the control with WS_GROUP at or before at, to the next one.
  const std::vector<HWND>& all = d->children;
  auto pos = std::find(all.begin(), all.end(), at);
  if (pos == all.end()) return at;
  auto first = pos;
  while (first != all.begin() && !(GetWindowLong(*first, GWL_STYLE) & WS_GROUP)) --first;
  auto last = pos + 1;
  while (last != all.end() && !(GetWindowLong(*last, GWL_STYLE) & WS_GROUP)) ++last;
  std::vector<HWND> group(first, last);
  HWND next = Cycle(group, at, previous != FALSE, CanTakeFocus);
  return next ? next : at;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !Find(dialog) || !IsWithin(dialog, msg->hwnd)) return FALSE;
  const bool key_down = msg->message == WM_KEYDOWN;
  const bool key_char = msg->message == WM_CHAR;
  if (key_down || key_char) {
    const auto vk = static_cast<UINT>(msg->wParam);
    const LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    {
      HWND focus = GetFocus();
      if (key_down && vk == VK_TAB && !(code & DLGC_WANTTAB)) {
        if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0); next && next != focus)
          FocusItem(next, SendMessage(next, WM_GETDLGCODE, 0, 0), false);
        return Taken(*msg);
      }
      if (key_down && (vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN) &&
          !(code & DLGC_WANTARROWS)) {
        HWND next = GetNextDlgGroupItem(dialog, focus, vk == VK_LEFT || vk == VK_UP);
        if (next && next != focus) FocusItem(next, SendMessage(next, WM_GETDLGCODE, 0, 0), true);
        return Taken(*msg);
      }
      if (key_down && vk == VK_RETURN && !(code & DLGC_WANTALLKEYS)) {
        // The focused push button, else the default one, else IDOK.
        int id = IDOK;
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
          id = GetDlgCtrlID(msg->hwnd);
        } else if (LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0); HIWORD(def) == DC_HASDEFID) {
          id = LOWORD(def);
        }
        PressButton(dialog, id);
        return Taken(*msg);
      }
      if (key_down && vk == VK_ESCAPE && !(code & DLGC_WANTALLKEYS)) {
        PressButton(dialog, IDCANCEL);
        return Taken(*msg);
      }
      // The characters of the keys taken above go nowhere.
      if (key_char && vk == '\t' && !(code & DLGC_WANTTAB)) return Taken(*msg);
      if (key_char && (vk == '\r' || vk == '\x1b') && !(code & DLGC_WANTALLKEYS)) return Taken(*msg);
    }
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

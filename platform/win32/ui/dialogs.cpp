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
    default: return DefWindowProc(dialog, message, wParam, lParam);
  }
}

INT_PTR DialogBox(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, template_name, owner, proc, 0);
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc, LPARAM param) {
  // The owner is the top-level window of the given one; it takes no input meanwhile.
  HWND top = owner;
  while (Window* o = Find(top)) {
    if (!o->parent) break;
    top = o->parent;
  }
  bool disabled = false;
  if (top && IsWindowEnabled(top)) {
    EnableWindow(top, FALSE);
    disabled = true;
  }
  HWND dlg = CreateFromTemplate(instance, template_name, top, proc, param);
  if (!dlg) {
    if (disabled) EnableWindow(top, TRUE);
    return -1;
  }
  Window* w = Find(dlg);
  if (w && !w->dialog_ended) ShowWindow(dlg, SW_SHOW);
  RunModalLoop(LoopKind::kDialog, dlg, [dlg]() {
    Window* x = Find(dlg);
    return !x || x->dialog_ended;
  });
  w = Find(dlg);
  INT_PTR result = w ? w->dialog_result : IDCANCEL;
  if (disabled) EnableWindow(top, TRUE);
  if (w) DestroyWindow(dlg);
  if (top && IsWindow(top)) SetForegroundWindow(top);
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

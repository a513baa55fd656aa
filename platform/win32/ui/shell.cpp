// The Pocket PC shell: the menu bar at the foot of the screen, the dialog initialisation
// that sizes a dialog to the screen, and the recorded full-screen and Done button calls.
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <map>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/resources.h"
#include "platform/win32/ui/shell.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32 {
namespace {

std::vector<ShellCall>& Calls() {
  static std::vector<ShellCall> calls;
  return calls;
}

struct BarInfo {
  const MenuBarResource* bar;
  const MenuResource* menu;
};
std::map<HWND, BarInfo>& Bars() {
  static std::map<HWND, BarInfo> bars;
  return bars;
}

// A drop-down menu of the bar as the handheld draws it: its items in the screen's narrow
// font, as wide as the longest needs (no column for icons or check marks), black on white in
// a black frame, the item under the pointer white on dark blue.
void StyleMenu(QMenu* menu) {
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
  f.setPixelSize(12);
  menu->setFont(f);
  menu->setStyleSheet(
      "QMenu { background: white; color: black; border: 1px solid black; padding: 1px; }"
      "QMenu::item { padding: 3px 6px; }"
      "QMenu::item:selected { background: rgb(0, 0, 128); color: white; }"
      "QMenu::separator { height: 1px; background: black; margin: 2px 0px; }");
}

// Where a menu opened from a bar button goes: above the button, its left edge at the
// button's, moved left and down as far as it takes to stay inside the screen; a menu wider
// than the screen is cut to its width.
QPoint MenuPlace(QMenu* menu, QToolButton* button) {
  const QWidget* screen = button->window();
  const QRect inside(screen->mapToGlobal(QPoint(0, 0)), screen->size());
  QSize size = menu->sizeHint();
  if (size.width() > inside.width()) {
    menu->setFixedWidth(inside.width());
    size.setWidth(inside.width());
  }
  const QPoint at = button->mapToGlobal(QPoint(0, 0));
  const int x = std::clamp(at.x(), inside.left(), inside.right() + 1 - size.width());
  const int y = std::clamp(at.y() - size.height(), inside.top(), inside.bottom() + 1 - size.height());
  return QPoint(x, y);
}

class MenuBarWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 128));
  }
};

}  // namespace

const std::vector<ShellCall>& ShellCalls() { return Calls(); }
void ClearShellCalls() { Calls().clear(); }

std::vector<MenuBarCommand> MenuBarCommands(HWND menu_bar) {
  std::vector<MenuBarCommand> out;
  auto it = Bars().find(menu_bar);
  if (it == Bars().end() || !detail::Find(menu_bar)) return out;
  for (const auto& b : it->second.bar->buttons) {
    if (b.popup >= 0 && it->second.menu && b.popup < static_cast<int>(it->second.menu->popups.size())) {
      for (const auto& item : it->second.menu->popups[static_cast<std::size_t>(b.popup)].items)
        if (item.text) out.push_back({item.text, item.command});
    } else {
      out.push_back({b.text, b.command});
    }
  }
  return out;
}

namespace detail {
LRESULT MenuBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) Bars().erase(hwnd);
  return DefWindowProc(hwnd, message, wParam, lParam);
}
}  // namespace detail

}  // namespace corvane::win32

using namespace corvane::win32;
using namespace corvane::win32::detail;

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  if (!info || !info->hwndParent || !Find(info->hwndParent)) return FALSE;
  const MenuBarResource* bar = FindMenuBarResource(info->hInstRes, static_cast<int>(info->nToolBarId));
  if (!bar) return FALSE;
  const MenuResource* menu = FindMenuResource(info->hInstRes, bar->menu_id);
  int top = GetSystemMetrics(SM_CYSCREEN) - kMenuBarHeight;
  HWND h = CreateWindowEx(0, L"menu_worker", L"", WS_POPUP, 0, top, GetSystemMetrics(SM_CXSCREEN),
                          kMenuBarHeight, info->hwndParent, nullptr, info->hInstRes, nullptr);
  Window* w = Find(h);
  if (!w) return FALSE;
  Bars()[h] = BarInfo{bar, menu};
  HWND parent = info->hwndParent;
  auto* widget = new MenuBarWidget(ParentWidgetFor(w));
  widget->setProperty("corvane_hwnd", QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(h)));
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(0);
  for (const auto& b : bar->buttons) {
    auto* button = new QToolButton(widget);
    button->setText(ToQ(b.text));
    button->setAutoRaise(true);
    // The bar's own colours in every state: the style's panel of an item under the pointer
    // (or pressed) is light, and the white text on it left a blank box over the item.
    button->setStyleSheet(
        "QToolButton { color: white; font-weight: bold; padding: 2px 4px; border: none; background: transparent; }"
        "QToolButton:pressed { background: rgb(0, 0, 255); }");
    if (b.popup >= 0 && menu && b.popup < static_cast<int>(menu->popups.size())) {
      auto* popup = new QMenu(button);
      StyleMenu(popup);
      for (const auto& item : menu->popups[static_cast<std::size_t>(b.popup)].items) {
        if (!item.text) {
          popup->addSeparator();
          continue;
        }
        UINT command = item.command;
        QObject::connect(popup->addAction(ToQ(item.text)), &QAction::triggered, popup, [parent, command]() {
          PostMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
        });
      }
      QObject::connect(button, &QToolButton::clicked, button, [button, popup]() {
        // The bar sits at the foot of the screen: its menus open upwards.
        popup->popup(MenuPlace(popup, button));
      });
    } else {
      UINT command = b.command;
      QObject::connect(button, &QToolButton::clicked, button, [parent, command]() {
        PostMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
      });
    }
    layout->addWidget(button);
  }
  layout->addStretch();
  w->widget = widget;
  widget->setGeometry(w->rect.left, w->rect.top, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
  ShowWindow(h, SW_SHOWNA);
  info->hwndMB = h;
  return TRUE;
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info) return FALSE;
  Calls().push_back(ShellCall{"SHInitDialog", info->hDlg, info->dwFlags});
  Window* w = Find(info->hDlg);
  if (!w || w->parent || DesktopMode() || !(info->dwMask & SHIDIM_FLAGS)) return TRUE;
  // The shell sizes the dialog to the screen below the task bar: without a menu bar down to
  // the screen's foot, else down to the menu bar. In front, it covers the menu bar where it
  // takes the bar's place; the bar shows again when the dialog goes.
  const DWORD flags = info->dwFlags;
  int bottom = GetSystemMetrics(SM_CYSCREEN);
  if (!(flags & SHIDIF_FULLSCREENNOMENUBAR)) {
    if (!(flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN))) return TRUE;
    bottom -= kMenuBarHeight;
  }
  SetWindowPos(info->hDlg, HWND_TOP, 0, kTaskBarHeight, GetSystemMetrics(SM_CXSCREEN),
               bottom - kTaskBarHeight, SWP_NOACTIVATE);
  return TRUE;
}

BOOL SHFullScreen(HWND hwnd, DWORD state) {
  Calls().push_back(ShellCall{"SHFullScreen", hwnd, state});
  return TRUE;
}

BOOL SHDoneButton(HWND hwnd, DWORD state) {
  Calls().push_back(ShellCall{"SHDoneButton", hwnd, state});
  return TRUE;
}

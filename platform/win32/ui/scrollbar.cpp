// A window's own vertical scroll bar (WS_VSCROLL) as a QScrollBar on the right edge of the
// window, and the scroll calls. The bar shows what the program set; a user's action on it
// is posted to the window as WM_VSCROLL and moves nothing until the program sets the new
// position, as in Win32.
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <map>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/scrollbar.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

// The state holds the program's SCROLLINFO as last set, the widget, and whether the user is
// dragging the thumb. The QPointer reads null once Qt deletes the widget.
struct BarState {
  SCROLLINFO info;
  QPointer<QScrollBar> bar;
  bool tracking = false;
};
// The map is allocated once and never destroyed; this file never removes its entries.
std::map<HWND, BarState>& Bars() {
  static auto* m = new std::map<HWND, BarState>;
  return *m;
}

// The position travels in the high word of wParam, cut to 16 bits. For example, 70000 arrives as
// 4464.
void PostScroll(HWND h, WORD code, int pos = 0) {
  PostMessage(h, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// Shows the program's values on the widget without letting it move by itself.
void Show(BarState& s) {
  if (!s.bar) return;
  // Blocking signals stops these changes made by the program from emitting the slider's signals.
  QSignalBlocker block(s.bar);
  const SCROLLINFO& i = s.info;
  int page = static_cast<int>(i.nPage);
  // The slider's maximum is the last position at which a whole page still fits, and it is never
  // below nMin. For example, range 0..99 with page 10 gives 0..90.
  int top = std::max(i.nMin, i.nMax - std::max(page - 1, 0));
  s.bar->setRange(i.nMin, top);
  s.bar->setPageStep(std::max(page, 1));
  s.bar->setSingleStep(1);
  // While a drag is under way, the thumb stays under the pointer instead of jumping back to nPos.
  if (!s.tracking) s.bar->setSliderPosition(std::clamp(i.nPos, i.nMin, top));
  s.bar->setEnabled(i.nMax > i.nMin);
}

// Windows without WS_VSCROLL get null. With create false, missing state is not made. The widget is
// created once the window has one. Each call places it again along the client area's right edge,
// kVScrollWidth wide, and raises it above the children.
BarState* BarOf(HWND hwnd, bool create) {
  Window* w = Find(hwnd);
  if (!w || !(w->style & WS_VSCROLL)) return nullptr;
  auto it = Bars().find(hwnd);
  if (it == Bars().end()) {
    if (!create) return nullptr;
    it = Bars().emplace(hwnd, BarState{}).first;
  }
  BarState& s = it->second;
  if (!s.bar && w->widget) {
    auto* bar = new QScrollBar(Qt::Vertical, w->widget);
    s.bar = bar;
    HWND h = hwnd;
    // Each user action becomes a posted WM_VSCROLL code. The handler looks the window up again and
    // does nothing if its state is gone.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [h, bar](int action) {
      auto found = Bars().find(h);
      if (found == Bars().end()) return;
      BarState& st = found->second;
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub: PostScroll(h, SB_LINEUP); break;
        case QAbstractSlider::SliderSingleStepAdd: PostScroll(h, SB_LINEDOWN); break;
        case QAbstractSlider::SliderPageStepSub: PostScroll(h, SB_PAGEUP); break;
        case QAbstractSlider::SliderPageStepAdd: PostScroll(h, SB_PAGEDOWN); break;
        case QAbstractSlider::SliderToMinimum: PostScroll(h, SB_TOP); break;
        case QAbstractSlider::SliderToMaximum: PostScroll(h, SB_BOTTOM); break;
        // A drag records the track position for SIF_TRACKPOS and posts SB_THUMBTRACK without
        // snapping back, so the thumb follows the pointer.
        case QAbstractSlider::SliderMove:
          st.tracking = true;
          st.info.nTrackPos = bar->sliderPosition();
          PostScroll(h, SB_THUMBTRACK, bar->sliderPosition());
          return;
        default: return;
      }
      // The bar stays where the program put it until the program moves it.
      bar->setSliderPosition(std::clamp(st.info.nPos, bar->minimum(), bar->maximum()));
      PostScroll(h, SB_ENDSCROLL);
    });
    // Release ends tracking and posts SB_THUMBPOSITION with the final thumb position, then
    // SB_ENDSCROLL. nPos is unchanged until the program sets it.
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [h, bar]() {
      auto found = Bars().find(h);
      if (found == Bars().end()) return;
      found->second.tracking = false;
      PostScroll(h, SB_THUMBPOSITION, bar->sliderPosition());
      PostScroll(h, SB_ENDSCROLL);
    });
  }
  if (s.bar) {
    QSize client = ClientSizeOf(w);
    s.bar->setGeometry(std::max(0, client.width() - kVScrollWidth), 0, kVScrollWidth, client.height());
    s.bar->show();
    s.bar->raise();
  }
  return &s;
}

}  // namespace
}  // namespace corvane::win32::detail

using namespace corvane::win32::detail;

// Only the vertical bar is handled; any other bar returns 0. Only the fields named in fMask are
// copied. The clamped position is returned. For example, range 0..99, page 10 and nPos 95 store
// 90.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (bar != SB_VERT || !info) return 0;
  BarState* s = BarOf(hwnd, true);
  if (!s) return 0;
  if (info->fMask & SIF_RANGE) {
    s->info.nMin = info->nMin;
    s->info.nMax = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s->info.nPage = info->nPage;
  if (info->fMask & SIF_POS) s->info.nPos = info->nPos;
  // The position stays inside the range, as Win32 keeps it.
  int top = std::max(s->info.nMin, s->info.nMax - std::max(static_cast<int>(s->info.nPage) - 1, 0));
  s->info.nPos = std::clamp(s->info.nPos, s->info.nMin, top);
  // A position set by the program ends any drag, so Show moves the thumb to it.
  if (info->fMask & SIF_POS) s->tracking = false;
  (void)redraw;
  Show(*s);
  return s->info.nPos;
}

// No state is created here. Fields outside fMask are left as the caller had them. SIF_TRACKPOS
// reports the drag position only while tracking, and nPos otherwise.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (bar != SB_VERT || !info) return FALSE;
  BarState* s = BarOf(hwnd, false);
  if (!s) return FALSE;
  UINT mask = info->fMask;
  if (mask & SIF_RANGE) {
    info->nMin = s->info.nMin;
    info->nMax = s->info.nMax;
  }
  if (mask & SIF_PAGE) info->nPage = s->info.nPage;
  if (mask & SIF_POS) info->nPos = s->info.nPos;
  if (mask & SIF_TRACKPOS) info->nTrackPos = s->tracking ? s->info.nTrackPos : s->info.nPos;
  return TRUE;
}

// The position before the change is returned (0 with no state yet), not the clamped new one.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  BarState* s = BarOf(hwnd, false);
  int old = s ? s->info.nPos : 0;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

// The clip and scroll rectangles and the region are ignored. The reported update rectangle is
// always the whole client area.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT*, const RECT*, HRGN, RECT* update_rect, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  RECT client;
  GetClientRect(hwnd, &client);
  if (!w->surface.isNull() && (dx || dy)) {
    // The picture moves; what it uncovers is white until it is painted again.
    QImage moved(w->surface.size(), w->surface.format());
    moved.fill(Qt::white);
    QPainter p(&moved);
    p.drawImage(dx, dy, w->surface);
    p.end();
    w->surface = moved;
    if (w->widget) w->widget->update();
  }
  if (flags & SW_SCROLLCHILDREN) {
    // Children keep their size and z-order, and each move skips its own redraw.
    for (HWND c : w->children) {
      Window* cw = Find(c);
      if (!cw) continue;
      SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
  }
  if (update_rect) *update_rect = client;
  if (flags & SW_INVALIDATE) InvalidateRect(hwnd, nullptr, (flags & SW_ERASE) ? TRUE : FALSE);
  return 2;  // SIMPLEREGION
}

/*
 * Lays out and paints a tab strip, and shows one page at a time. Each TTabSheet joins or leaves a
 * TPageControl through SetPageControl, which calls the control's private InsertPage and RemovePage
 * to keep pages_ in order. The control holds the active page and an optional focus page. It sizes
 * every page to DisplayRect and measures tabs from their captions. WM_PAINT reaches Dispatch,
 * which draws each visible tab either itself or through CN_DRAWITEM.
 */
#include "platform/vcl/comctrls.h"

#include <QFontMetrics>
#include <algorithm>

#include "platform/text/cp1252.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl {

// Tab sheets.

TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner) { SetVisible(false); }

// Leaving the page control here means its pages_ no longer holds this sheet once the sheet is
// gone, and another page becomes active if this one was.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

// The sheet leaves the old control before the field changes. InsertPage appends it, so it becomes
// the last page. Setting the same control again does nothing, so the sheet does not move to the
// end.
void TTabSheet::SetPageControl(TPageControl* page_control) {
  if (page_control == page_control_) return;
  if (page_control_) page_control_->RemovePage(this);
  page_control_ = page_control;
  if (page_control_) page_control_->InsertPage(this);
}

// Hiding or showing a tab renumbers the tab indexes of the sheets after it. The page itself stays
// active if it was, and its TabIndex then reads -1.
void TTabSheet::SetTabVisible(bool value) {
  if (value == tab_visible_) return;
  tab_visible_ = value;
  if (page_control_) {
    page_control_->PlacePages();
    page_control_->Invalidate();
  }
}

int TTabSheet::PageIndex() const {
  if (!page_control_) return -1;
  const auto& p = page_control_->pages_;
  auto it = std::find(p.begin(), p.end(), this);
  return it == p.end() ? -1 : static_cast<int>(it - p.begin());
}

// Counts the visible tabs before this sheet. With pages A (visible), B (hidden), C (visible), C
// gives 1 and B gives -1.
int TTabSheet::TabIndex() const {
  if (!page_control_ || !tab_visible_) return -1;
  int k = 0;
  for (TTabSheet* s : page_control_->pages_) {
    if (s == this) return k;
    if (s->tab_visible_) ++k;
  }
  return -1;
}

// Page controls.

TPageControl::TPageControl(TComponent* owner) : TCustomControl(owner) {}

TPageControl::~TPageControl() {
  // The sheets are child windows and go with the control (the window control's
  // destructor frees them); they forget it first.
  for (TTabSheet* s : pages_) s->page_control_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

// An index out of range gives null rather than throwing.
TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<std::size_t>(index)];
}

// Only the first page inserted becomes active and visible. Later pages stay hidden, as the sheet's
// constructor left them.
void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  page->SetParent(this);
  if (!active_) {
    active_ = page;
    page->SetVisible(true);
  }
  PlacePages();
  Invalidate();
}

// When the active page leaves, the first remaining page becomes active directly, without CanChange
// or Change. The parent is cleared only if it is still this control.
void TPageControl::RemovePage(TTabSheet* page) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
  if (focus_ == page) focus_ = nullptr;
  if (active_ == page) {
    active_ = nullptr;
    page->SetVisible(false);
    if (!pages_.empty()) {
      active_ = pages_.front();
      active_->SetVisible(true);
    }
  }
  if (page->Parent() == this) page->SetParent(nullptr);
  PlacePages();
  Invalidate();
}

// A page of another control is ignored, and CanChange may veto the switch. The new page is shown
// before the old one is hidden. A switch also moves the focus back to the selected tab.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->page_control_ != this) return;
  if (page == active_) return;
  if (!CanChange()) return;
  TTabSheet* old = active_;
  active_ = page;
  focus_ = nullptr;
  if (page) page->SetVisible(true);
  if (old) old->SetVisible(false);
  Invalidate();
  Change();
}

// With no usable current page, the start is set so that the first step lands on index 0 (forward)
// or n-1 (back). For n = 4 and current at index 3, forward gives index 0. After n steps the search
// is back at the current page, so that page is returned only when no other page qualifies.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool forward, bool only_visible) const {
  int n = PageCount();
  if (n == 0) return nullptr;
  int start = current ? current->PageIndex() : -1;
  if (start < 0) start = forward ? n - 1 : 0;
  int i = start;
  for (int step = 0; step < n; ++step) {
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    TTabSheet* s = pages_[static_cast<std::size_t>(i)];
    if (!only_visible || s->tab_visible_) return s;
  }
  return nullptr;
}

void TPageControl::SetTabPosition(TTabPosition value) {
  if (value == tab_position_) return;
  tab_position_ = value;
  PlacePages();
  Invalidate();
}

void TPageControl::SetStyle(TTabStyle value) {
  if (value == style_) return;
  style_ = value;
  PlacePages();
  Invalidate();
}

// Drawing style does not change the layout, so the pages are not placed again here.
void TPageControl::SetOwnerDraw(bool value) {
  owner_draw_ = value;
  Invalidate();
}

int TPageControl::TabCount() const {
  return static_cast<int>(
      std::count_if(pages_.begin(), pages_.end(), [](TTabSheet* s) { return s->tab_visible_; }));
}

// A focus page whose tab has since been hidden falls back to the selected tab.
int TPageControl::TabFocus() const {
  if (focus_ && focus_->TabIndex() >= 0) return focus_->TabIndex();
  return TabIndex();
}

// Moving the focus onto the selected tab's page stores null, which means the focus is on the
// selected tab.
void TPageControl::SetTabFocus(int tab_index) {
  TTabSheet* s = PageOfTab(tab_index);
  if (!s) return;
  if (style_ == tsTabs) {
    SelectTab(tab_index);
    return;
  }
  focus_ = s == active_ ? nullptr : s;
  Invalidate();
}

// With tabs A, B (hidden), C, tab index 1 gives C.
TTabSheet* TPageControl::PageOfTab(int tab_index) const {
  if (tab_index < 0) return nullptr;
  int k = 0;
  for (TTabSheet* s : pages_) {
    if (!s->tab_visible_) continue;
    if (k == tab_index) return s;
    ++k;
  }
  return nullptr;
}

// The caption is converted from Windows-1252 to wide text and measured in the control's font, plus
// 12 pixels. A caption 50 pixels wide gives 62.
int TPageControl::TabLength(int tab_index) {
  TTabSheet* s = PageOfTab(tab_index);
  if (!s) return 0;
  return QFontMetrics(Font()->ToQFont())
             .horizontalAdvance(QString::fromStdWString(text::ToWide(s->Caption()))) +
         12;
}

// Tabs are laid end to end from offset 2, so each call measures every earlier tab. With lengths 50
// and 60 and a tab height of 20, tab 1 at tpTop is (52, 2, 112, 22).
TRect TPageControl::TabRect(int tab_index) {
  if (tab_index < 0 || tab_index >= TabCount()) return TRect{};
  int along = 2;
  for (int i = 0; i < tab_index; ++i) along += TabLength(i);
  int len = TabLength(tab_index), h = tab_height_;
  switch (tab_position_) {
    case tpTop: return Rect(along, 2, along + len, 2 + h);
    case tpBottom: return Rect(along, Height() - 2 - h, along + len, Height() - 2);
    case tpLeft: return Rect(2, along, 2 + h, along + len);
    case tpRight: return Rect(Width() - 2 - h, along, Width() - 2, along + len);
  }
  return TRect{};
}

// Returns the first tab whose rectangle holds the point, or -1.
int TPageControl::IndexOfTabAt(int x, int y) {
  for (int i = 0, n = TabCount(); i < n; ++i)
    if (TabRect(i).Contains(x, y)) return i;
  return -1;
}

// For a 200 x 100 control with tabs at the top and a tab height of 20: (4, 26, 196, 96). The
// clamps keep width and height from going negative on a very small control.
TRect TPageControl::DisplayRect() {
  int h = tab_height_ + 2;
  int w = Width(), ht = Height();
  TRect r = Rect(4, 4, w - 4, ht - 4);
  switch (tab_position_) {
    case tpTop: r.Top += h; break;
    case tpBottom: r.Bottom -= h; break;
    case tpLeft: r.Left += h; break;
    case tpRight: r.Right -= h; break;
  }
  r.Right = std::max(r.Left, r.Right);
  r.Bottom = std::max(r.Top, r.Bottom);
  return r;
}

// Every page, hidden or not, gets the same bounds, so switching pages needs no new layout.
void TPageControl::PlacePages() {
  TRect r = DisplayRect();
  for (TTabSheet* s : pages_) s->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TPageControl::SetBounds(int left, int top, int width, int height) {
  TCustomControl::SetBounds(left, top, width, height);
  PlacePages();
}

void TPageControl::CreateWnd() { TCustomControl::CreateWnd(); }

void TPageControl::DestroyWnd() { DestroyHandle(); }

// Without a window nothing happens. The window is made again at once only when the parent has one;
// otherwise a later Handle call makes it.
void TPageControl::RecreateWnd() {
  if (!HandleAllocated()) return;
  DestroyWnd();
  if (Parent() && Parent()->HandleAllocated()) HandleNeeded();
}

// Goes through SetActivePage, so CanChange and Change apply to clicks and keys alike.
void TPageControl::SelectTab(int tab_index) {
  if (TTabSheet* s = PageOfTab(tab_index)) SetActivePage(s);
}

// The base MouseDown still runs after a tab is selected, so OnMouseDown sees every press.
void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    int tab = IndexOfTabAt(x, y);
    if (tab >= 0 && tab != TabIndex()) SelectTab(tab);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

// The selected tab is filled with the face color and the others with the shadow color. bsClear
// keeps the caption from painting a background, and bsSolid is restored afterwards.
void TPageControl::DrawTab(int tab_index, const TRect& rect, bool selected, TDcCanvas* canvas) {
  TTabSheet* s = PageOfTab(tab_index);
  canvas->Brush()->SetColor(selected ? clBtnFace : clBtnShadow);
  canvas->FillRect(rect);
  canvas->Brush()->SetColor(clBlack);
  canvas->FrameRect(rect);
  canvas->Brush()->SetStyle(bsClear);
  if (s) canvas->TextOut(rect.Left + 6, rect.Top + 3, s->Caption());
  canvas->Brush()->SetStyle(bsSolid);
}

void TPageControl::WndProc(TMessage& m) {
  // Painting and erasing go through Dispatch, so a page control that paints itself can
  // take them there.
  if (m.Msg == WM_PAINT || m.Msg == WM_ERASEBKGND) {
    Dispatch(m);
    return;
  }
  TCustomControl::WndProc(m);
}

// Only the tabs are painted on this path; neither PaintWindow nor PaintControls runs.
void TPageControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    if (!HandleAllocated()) return;
    PAINTSTRUCT ps;
    HWND h = Handle();
    HDC dc = BeginPaint(h, &ps);
    // The canvas is bound to the paint's device context and detached again before EndPaint.
    TDcCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Font()->Assign(*Font());
    int current = TabIndex();
    for (int i = 0, n = TabCount(); i < n; ++i) {
      TRect r = TabRect(i);
      bool selected = i == current;
      // The selected tab of the tab style grows 2 pixels along its edge on each side and 2 pixels
      // outward at the top or bottom, so that it stands out.
      if (selected && style_ == tsTabs) {
        r.Left -= 2;
        r.Right += 2;
        if (tab_position_ == tpTop) r.Top -= 2;
        if (tab_position_ == tpBottom) r.Bottom += 2;
      }
      if (owner_draw_) {
        // The structure lives on the stack, so its pointer is valid only during the Perform call.
        TDrawItemStruct dis;
        dis.itemID = i;
        dis.itemState = selected ? ODS_SELECTED : 0;
        dis.hDC = dc;
        dis.rcItem = r;
        Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      } else {
        DrawTab(i, r, selected, &canvas);
      }
    }
    canvas.SetHandle(nullptr);
    EndPaint(h, &ps);
    m.Result = 0;
    return;
  }
  if (m.Msg == WM_ERASEBKGND) {
    TCustomControl::WndProc(m);
    return;
  }
  TCustomControl::Dispatch(m);
}

}  // namespace corvane::vcl

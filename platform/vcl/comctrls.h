// The page control and its tab sheets: a row of tabs along one edge, one page (a tab
// sheet) shown below the selected tab. The tabs are laid out and hit-tested here; a
// control that draws its own tabs (OwnerDraw) gets CN_DRAWITEM for each, with the tab's
// rectangle, its state and the paint's device context.
//
// Tab indexes count only the pages whose TabVisible is true; page indexes count every page.
#pragma once

#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/dc_canvas.h"

namespace corvane::vcl {

// The reflected owner-draw notification and what it carries (lParam points at it).
constexpr UINT CN_DRAWITEM = CN_BASE + 0x002B;
constexpr UINT ODS_SELECTED = 0x0001;
struct TDrawItemStruct {
  int itemID = -1;  // tab index
  UINT itemState = 0;
  HDC hDC = nullptr;
  TRect rcItem;
};

// clang-format off
enum TOwnerDrawStateValue { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive };
// clang-format on
using TOwnerDrawState = TSet<TOwnerDrawStateValue>;

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

class TPageControl;

class TTabSheet : public TCustomControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return page_control_; }
  // Moves the sheet onto a page control (its last page) or off any (null).
  void SetPageControl(TPageControl* page_control);
  bool TabVisible() const { return tab_visible_; }
  void SetTabVisible(bool value);
  // Its place among all pages, -1 off a page control.
  int PageIndex() const;
  // Its place among the visible tabs, -1 when its tab is hidden.
  int TabIndex() const;
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index) { image_index_ = index; }

 private:
  friend class TPageControl;
  TPageControl* page_control_ = nullptr;
  bool tab_visible_ = true;
  int image_index_ = -1;
};

class TPageControl : public TCustomControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return active_; }
  // Shows the page (null: none) when CanChange allows; Change follows a change.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }
  // The next page from current, forward or back, wrapping; with only_visible the hidden
  // tabs are passed over. Null without pages.
  TTabSheet* FindNextPage(TTabSheet* current, bool forward, bool only_visible) const;

  TTabPosition TabPosition() const { return tab_position_; }
  void SetTabPosition(TTabPosition value);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle value);
  bool MultiLine() const { return multi_line_; }
  void SetMultiLine(bool value) { multi_line_ = value; }
  bool HotTrack() const { return hot_track_; }
  void SetHotTrack(bool value) { hot_track_ = value; }
  bool OwnerDraw() const { return owner_draw_; }
  void SetOwnerDraw(bool value);
  int TabHeight() const { return tab_height_; }
  // The width of a tab along its edge for its caption (side tabs: its height).
  virtual int TabLength(int tab_index);

  // The tab control's view: the number of tabs, the selected tab (-1 none), a tab's
  // rectangle (empty for a tab that does not exist), the tab at a point (-1 none).
  int TabCount() const;
  int TabIndex() const { return active_ ? active_->TabIndex() : -1; }
  // The tab with the focus: the selected one, unless buttons moved it elsewhere. Setting
  // it selects that tab, except in the button styles, where it only moves the focus.
  int TabFocus() const;
  void SetTabFocus(int tab_index);
  TRect TabRect(int tab_index);
  int IndexOfTabAt(int x, int y);
  // The page of a tab index, and back; null / -1 when there is none.
  TTabSheet* PageOfTab(int tab_index) const;
  // The area the pages fill.
  TRect DisplayRect();

  // Makes the window again (styles read at creation apply).
  void RecreateWnd();
  void SetBounds(int left, int top, int width, int height) override;
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;

 protected:
  virtual bool CanChange() { return true; }
  virtual void Change() {}
  virtual void DestroyWnd();
  // A tab drawn without OwnerDraw: a frame and the caption.
  virtual void DrawTab(int tab_index, const TRect& rect, bool selected, TDcCanvas* canvas);
  void CreateWnd() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void PlacePages();
  void SelectTab(int tab_index);

  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
  TTabSheet* focus_ = nullptr;  // null: the focus is on the selected tab
  TTabPosition tab_position_ = tpTop;
  TTabStyle style_ = tsTabs;
  bool multi_line_ = false;
  bool hot_track_ = false;
  bool owner_draw_ = false;
  int tab_height_ = 20;
};

}  // namespace corvane::vcl

/*
 * Implements an owner-drawn page control and its tab sheets, with hover highlighting, a flashing
 * hot tab, image lists of glyphs for four states, sounds, and sheet backgrounds made from a tiled
 * or stretched picture or from what lies under the control. A process-wide unit lists the live
 * page controls and keeps a 10 ms one-shot thread timer that arms itself again; each tick calls
 * UpdateHighlighted on every listed control to step the hot tab's flash cycle. Mouse messages pick
 * the hot tab and restart the cycle, and each step invalidates the tab so that its owner-drawn
 * paint shows the next phase. Each sheet keeps a background buffer the size of the control, reused
 * until EmptyBuffer or a size change; QD_CHANGEVIEW, broadcast through the window tree, empties
 * these buffers.
 */
#include "components/qdpage/qd_page.h"

#include <algorithm>

#include "platform/vcl/dib.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/user.h"

namespace corvane::components {
namespace {

using vcl::TColor;
using vcl::TRect;

// The unit's state. The lock and the list exist from first use to the end of the process,
// so a page control made before the start-up, or freed after the shut-down, still finds
// them; the tick runs only between start-up and shut-down.
struct Unit {
  // Held by the tick's walk, by the page control's constructor and destructor while they change
  // the list, and by the mouse handlers while they change the hover state.
  TQDCriticalSection lock;
  // Every live page control, in creation order; each tick calls UpdateHighlighted on each of them.
  std::vector<TQDPageControl*> controls;
  UINT_PTR timer = 0;  // the armed tick; 0 none, all bits while a tick runs
  // Set by TLocalStarter's constructor and cleared by its destructor; while it is false, a tick
  // ends without arming the next one.
  bool running = false;
  std::uint64_t ticks = 0;
};

Unit& U() {
  static auto* u = new Unit;  // never freed: page controls may outlive the shut-down
  return *u;
}

// Marks the timer field while a tick runs. That tick's id is already killed, so the destructors
// must not kill it again, and a constructor that sees this value does not arm a second timer,
// because the tick arms the next one when it ends.
constexpr UINT_PTR kTicking = static_cast<UINT_PTR>(0xFFFFFFFFu);

void HighlightTimerProc(HWND, UINT, UINT_PTR id, DWORD);

// A thread timer with no window; the id that SetTimer returns is kept so that the shut-down or the
// last control's destructor can kill it.
void Arm() { U().timer = SetTimer(nullptr, 0, 10, HighlightTimerProc); }

// One tick: a one-shot that arms the next after the walk, so ticks come 10 ms apart plus
// the walk's time, while page controls are listed. It runs on the user-interface thread (a thread timer of
// the window layer), where the controls' windows may be touched.
void HighlightTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  Unit& u = U();
  // Killing the timer first turns the periodic system timer into a one-shot; the next one is armed
  // only after the walk, so a slow walk never piles up ticks.
  KillTimer(nullptr, id);
  u.timer = kTicking;
  if (!u.running) {
    u.timer = 0;
    return;
  }
  ++u.ticks;
  u.lock.Enter();
  try {
    // Each control steps its own flash countdown; a control that is not flashing returns at once.
    for (std::size_t i = 0; i < u.controls.size(); ++i) u.controls[i]->UpdateHighlighted();
  } catch (...) {
    // If a control throws, the lock is released and the next tick is armed before the exception
    // moves on, so the flashing does not stop for good.
    u.lock.Leave();
    Arm();
    throw;
  }
  u.lock.Leave();
  // If the list emptied during the walk or the unit stopped, the field goes back to 0, so the next
  // constructor or start-up arms the timer again.
  if (u.running && !u.controls.empty()) Arm();
  else u.timer = 0;
}

class Lock {
 public:
  Lock() { U().lock.Enter(); }
  ~Lock() { U().lock.Leave(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

// The unit.

TLocalStarter::TLocalStarter() {
  Unit& u = U();
  if (u.running) return;
  u.running = true;
  // Controls made before the start-up are already listed; with none, arming waits for the first
  // constructor.
  if (!u.controls.empty()) Arm();
}

TLocalStarter::~TLocalStarter() {
  Unit& u = U();
  Lock lock;
  u.running = false;
  // An armed timer is killed. kTicking means a tick is running whose id is already gone; that tick
  // then finds running false and clears the field itself.
  if (u.timer != 0 && u.timer != kTicking) KillTimer(nullptr, u.timer);
  u.timer = 0;
}

bool QDPageUnitRunning() { return U().running; }
std::uint64_t QDPageTicks() { return U().ticks; }
int QDPageControlCount() {
  Lock lock;
  return static_cast<int>(U().controls.size());
}

// The page control.

TQDPageControl::TQDPageControl(vcl::TComponent* owner)
    : vcl::TPageControl(owner), canvas_(std::make_unique<vcl::TDcCanvas>()) {
  SetColor(vcl::clWindow);
  SetParentColor(true);
  SetOwnerDraw(true);
  // Four image lists, one for each glyph state 0 to 3, as GlyphList indexes them.
  for (auto& l : lists_) {
    l = std::make_unique<vcl::TImageList>();
    l->SetSize(16, 16);
  }
  // 16x16 work bitmaps in which UpdateGlyphs makes greyed and brightened glyphs.
  grey_work_.SetSize(16, 16);
  bright_work_.SetSize(16, 16);
  image_work_.SetSize(16, 16);
  mask_work_.SetSize(16, 16);
  shadow_work_.SetSize(16, 16);
  // One 32-bit value for each of the 256 pixels of a 16x16 work bitmap, as FilterWork reads and
  // writes them.
  pixels_.resize(256);
  Lock lock;
  Unit& u = U();
  u.controls.push_back(this);
  // The tick walks the listed controls: with none it has nothing to do and rests, so that
  // an idle program is not woken 100 times a second.
  if (u.running && u.timer == 0) Arm();
}

TQDPageControl::~TQDPageControl() {
  {
    Lock lock;
    Unit& u = U();
    auto& c = u.controls;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    // When the last control goes, an armed timer is stopped; a tick that is running (kTicking)
    // finds the list empty and does not arm again.
    if (c.empty() && u.timer != 0 && u.timer != kTicking) {
      KillTimer(nullptr, u.timer);
      u.timer = 0;
    }
  }
  // The sheets go with the control's windows; they must not find it half gone.
  for (int i = 0; i < PageCount(); ++i)
    if (auto* s = dynamic_cast<TQDTabSheet*>(Pages(i))) s->EmptyBuffer();
}

vcl::TImageList* TQDPageControl::GlyphList(int state) const {
  return state >= 0 && state < 4 ? lists_[state].get() : nullptr;
}

void TQDPageControl::SetTabStyles(TQDTabStyles value) {
  if (value == styles_) return;
  styles_ = value;
  // Right-justified tabs need several rows, so this style forces multi-line, and the window is
  // made again.
  if (styles_.Contains(tabRightJustify)) SetMultiLine(true);
  RecreateWnd();
}

void TQDPageControl::SetShowGlyphs(bool value) {
  if (value == show_glyphs_) return;
  show_glyphs_ = value;
  RecreateWnd();
}

// Each setter made by this macro skips equal values, so setting a property to the value it already
// has causes no repaint.
#define QD_SETTER(Name, field, Type)           \
  void TQDPageControl::Set##Name(Type value) { \
    if (value == (field)) return;              \
    (field) = value;                           \
    Invalidate();                              \
  }
QD_SETTER(TabColorization, tab_colorization_, TTabColorization)
QD_SETTER(CloudColorization, cloud_colorization_, TCloudColorization)
QD_SETTER(ColorUnselected, color_unselected_, TColor)
QD_SETTER(ColorSelected, color_selected_, TColor)
QD_SETTER(HotTrackColor, hot_track_color_, TColor)
QD_SETTER(HotTrackCloudColor, hot_track_cloud_color_, TColor)
QD_SETTER(GrayInactive, gray_inactive_, bool)
QD_SETTER(HighlightGlyphts, highlight_glyphs_, bool)
QD_SETTER(HotTrackTextStyle, hot_track_text_style_, TDrawStyle)
QD_SETTER(HotTrackGlyphtStyle, hot_track_glyph_style_, TDrawStyle)
#undef QD_SETTER

void TQDPageControl::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Invalidate();
  // Besides the repaint, every window under the parent gets QD_CHANGEVIEW, which makes transparent
  // sheets rebuild their buffers.
  ViewChange();
}

void TQDPageControl::SetSound(TQDCustomSound*& field, TQDCustomSound* value) {
  if (field == value) return;
  TQDCustomSound* old = field;
  // The slot is replaced before the check, so the old sound is looked for only in the other slots.
  // A sound set as both the highlight and the pulse sound, then replaced as the highlight sound,
  // keeps its notification for the pulse slot.
  field = value;
  // A sound still held in another slot keeps its notification.
  if (old && old != highlight_sound_ && old != pulse_sound_ && old != select_sound_)
    old->RemoveFreeNotification(this);
  // The notification lets Notification clear every slot that still holds the sound when it is
  // removed.
  if (value) value->FreeNotification(this);
}
void TQDPageControl::SetHighlightSound(TQDCustomSound* value) { SetSound(highlight_sound_, value); }
void TQDPageControl::SetPulseSound(TQDCustomSound* value) { SetSound(pulse_sound_, value); }
void TQDPageControl::SetSelectSound(TQDCustomSound* value) { SetSound(select_sound_, value); }

void TQDPageControl::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TPageControl::Notification(component, operation);
  if (operation != vcl::opRemove) return;
  if (component == highlight_sound_) highlight_sound_ = nullptr;
  if (component == pulse_sound_) pulse_sound_ = nullptr;
  if (component == select_sound_) select_sound_ = nullptr;
}

TQDTabSheet* TQDPageControl::GetPage(int Index) const { return dynamic_cast<TQDTabSheet*>(Pages(Index)); }

// Counts only pages whose tab is visible; UpdateGlyphs compares this count with TabCount.
int TQDPageControl::GetPageCount() const {
  int n = 0;
  for (int i = 0; i < PageCount(); ++i)
    if (Pages(i)->TabVisible()) ++n;
  return n;
}

TQDTabSheet* TQDPageControl::SheetOfTab(int tab_index) const {
  return dynamic_cast<TQDTabSheet*>(PageOfTab(tab_index));
}

void TQDPageControl::Invalidate() {
  // The cached parent picture is dropped on every repaint request, so transparent parts are copied
  // from the parent again.
  parent_image_valid_ = false;
  vcl::TPageControl::Invalidate();
  // The erase flag is TRUE, so the window also gets WM_ERASEBKGND.
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

int TQDPageControl::TabLength(int tab_index) {
  int n = vcl::TPageControl::TabLength(tab_index);
  // A base length of 60 with glyphs shown gives 60 + 16 + 4 = 80 for 16-pixel glyphs; a length of
  // zero or less stays as it is.
  return n > 0 && show_glyphs_ ? n + lists_[0]->Width() + 4 : n;
}

bool TQDPageControl::HasTransparentcy() const {
  // True if the control or any QD sheet is transparent; scrolling then forces a full repaint.
  if (transparent_) return true;
  for (int i = 0; i < PageCount(); ++i)
    if (TQDTabSheet* s = GetPage(i); s && s->Transparent()) return true;
  return false;
}

void TQDPageControl::InvalidateBorder() {
  if (Style() != vcl::tsTabs) return;
  TQDTabSheet* s = GetPage(ActivePageIndex());
  if (s) s->InvalidateParentBorder();
}

namespace {
// Depth first: each child gets QD_CHANGEVIEW before its own children do, down the whole tree.
void Broadcast(vcl::TWinControl* parent) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    vcl::TControl* c = parent->Controls(i);
    c->Perform(QD_CHANGEVIEW, 0, 0);
    if (auto* w = dynamic_cast<vcl::TWinControl*>(c)) Broadcast(w);
  }
}
}  // namespace

void TQDPageControl::ViewChange() {
  if (Parent()) {
    // With a parent, the whole tree under the parent gets the message, not only this control's own
    // children.
    Broadcast(Parent());
  } else {
    Perform(QD_CHANGEVIEW, 0, 0);
    Broadcast(this);
  }
}

// Hover, flashing and sounds.

void TQDPageControl::InvalidateTab(int tab_index, bool shrink_top) {
  // A window that does not exist (not made yet, or being made again) has nothing to
  // repaint; it is never made from here.
  if (!HandleAllocated() || tab_index < 0 || tab_index >= TabCount()) return;
  TRect r = TabRect(tab_index);
  // Worked example: 2 pixels come off each side, and with shrink_top 2 more come off the bottom
  // and, unless the tab has the focus, off the top. A tab at (10,2)-(70,24) that flashes without
  // focus invalidates (12,4)-(68,22).
  r.Left += 2;
  r.Right -= 2;
  if (shrink_top) {
    r.Bottom -= 2;
    if (TabFocus() != tab_index) r.Top += 2;
  }
  RECT rc = ToRECT(r);
  // No erase is asked for, only WM_PAINT for that rectangle.
  InvalidateRect(Handle(), &rc, FALSE);
}

void TQDPageControl::UpdateHighlighted() {
  if (!flashing_) return;
  // Counts ticks: the 12 that hover changes set hold back the first flash for 12 ticks, each at
  // least 10 ms apart.
  if (tick_countdown_ > 0) {
    --tick_countdown_;
    return;
  }
  // A hot tab that a page removal took away is no hot tab.
  if (hot_tab_ >= TabCount()) hot_tab_ = -1;
  // Hover changes clear painted_, so the cycle waits until painted_ is set again.
  if (hot_tab_ == -1 || !painted_) return;
  // The phase runs 0, 1, 2, 3 and back to 0. Phases 1 and 3 then wait flashing_delay_ ticks, phase
  // 0 waits unflashed_delay_ and phase 2 waits flashed_delay_.
  if (++flash_phase_ > 3) flash_phase_ = 0;
  tick_countdown_ = flashing_delay_;
  if (flash_phase_ == 0) tick_countdown_ = unflashed_delay_;
  if (flash_phase_ == 2) {
    tick_countdown_ = flashed_delay_;
    // The pulse sound plays at phase 2, except once right after a highlight or select sound has
    // set sound_played_.
    if (!sound_played_) PlayPulseWave();
    sound_played_ = false;
  }
  InvalidateTab(hot_tab_, true);
}

void TQDPageControl::WMMouseMove(vcl::TMessage& m) {
  // mouse_inside_ is set by CM_MOUSEENTER in Dispatch and cleared by CMMouseLeave, so moves that
  // come before an enter are ignored.
  if (!HotTrack() || designing_ || !mouse_inside_) return;
  Lock lock;
  int x = static_cast<int>(m.LParam & 0xFFFF), y = static_cast<int>((m.LParam >> 16) & 0xFFFF);
  int tab = IndexOfTabAt(x, y);
  // A hot tab beyond the tab count, left behind by a page removal, is dropped before the
  // comparison.
  if (hot_tab_ >= TabCount()) hot_tab_ = -1;
  if (tab == hot_tab_) return;
  // Both the old and the new hot tab are invalidated, so one loses the hot look and the other
  // gains it.
  if (hot_tab_ != -1) InvalidateTab(hot_tab_, false);
  hot_tab_ = tab;
  if (tab != -1) {
    InvalidateTab(tab, false);
    if (HaveHighlightWave()) {
      // Marked as played, so the first phase-2 pulse after this stays silent.
      sound_played_ = true;
      PlayHighlightWave();
    }
  }
  // Every change of hot tab restarts the cycle: phase 0, not yet painted, and 12 ticks before the
  // first flash.
  flash_phase_ = 0;
  painted_ = false;
  tick_countdown_ = 12;
}

void TQDPageControl::CMMouseLeave(vcl::TMessage& m) {
  {
    Lock lock;
    mouse_inside_ = false;
    if (hot_tab_ != -1) {
      int old = hot_tab_;
      hot_tab_ = -1;
      painted_ = false;
      InvalidateTab(old, false);
    }
    hot_tab_ = -1;
    flash_phase_ = 0;
    painted_ = false;
    tick_countdown_ = 12;
  }
  vcl::TPageControl::CMMouseLeave(m);
}

bool TQDPageControl::CanChange() {
  // Switching pages restarts the flash cycle with the 12-tick wait, before the base decides.
  flash_phase_ = 0;
  tick_countdown_ = 12;
  return vcl::TPageControl::CanChange();
}

void TQDPageControl::Change() {
  parent_image_valid_ = false;
  flash_phase_ = 0;
  tick_countdown_ = 12;
  vcl::TPageControl::Change();
  InvalidateBorder();
  // Marked before playing, as in WMMouseMove, so the next phase-2 pulse is skipped.
  sound_played_ = true;
  PlaySelectWave();
}

namespace {
// Audible needs a sound that has content; the control's own highlight and pulse sounds are played
// as fallbacks as soon as they are set.
bool Audible(TQDCustomSound* s) { return s && !s->Empty(); }
}  // namespace

void TQDPageControl::PlayHighlightWave() {
  // With sounds disabled or no hot tab, nothing plays; otherwise the hot tab's sheet takes
  // precedence over the control.
  if (!enable_sounds_ || hot_tab_ == -1) return;
  TQDTabSheet* sheet = SheetOfTab(hot_tab_);
  if (sheet && Audible(sheet->HighlightSound())) sheet->HighlightSound()->Play();
  else if (highlight_sound_) highlight_sound_->Play();
}

void TQDPageControl::PlayPulseWave() {
  if (!enable_sounds_ || hot_tab_ == -1) return;
  TQDTabSheet* sheet = SheetOfTab(hot_tab_);
  if (sheet && Audible(sheet->PulseSound())) sheet->PulseSound()->Play();
  else if (pulse_sound_) pulse_sound_->Play();
}

void TQDPageControl::PlaySelectWave() {
  if (!enable_sounds_ || hot_tab_ == -1) return;
  // Order: the sheet's select sound, then the control's select sound, then the pulse sound as
  // PlayPulseWave picks it.
  TQDTabSheet* sheet = SheetOfTab(hot_tab_);
  if (sheet && Audible(sheet->SelectSound())) sheet->SelectSound()->Play();
  else if (Audible(select_sound_)) select_sound_->Play();
  else PlayPulseWave();
}

bool TQDPageControl::HaveHighlightWave() {
  // With no hot tab, only the control's sound counts; WMMouseMove asks after it sets the new hot
  // tab, so the sheet's sound is taken into account.
  if (hot_tab_ == -1) return Audible(highlight_sound_);
  TQDTabSheet* sheet = SheetOfTab(hot_tab_);
  if (sheet && Audible(sheet->HighlightSound())) return true;
  return Audible(highlight_sound_);
}

bool TQDPageControl::HaveSelectWave() {
  if (hot_tab_ == -1) return Audible(select_sound_);
  TQDTabSheet* sheet = SheetOfTab(hot_tab_);
  if (sheet && Audible(sheet->SelectSound())) return true;
  return Audible(select_sound_);
}

// Glyphs.

void TQDPageControl::FilterWork(vcl::TBitmap& work, bool grey) {
  // Reads the 16x16 work bitmap as 256 32-bit values, with blue in the low byte.
  vcl::GetDIBRows(work, pixels_);
  for (auto& p : pixels_) {
    std::uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
    if (grey) {
      // The weights 29, 150 and 77 add up to 256, so white stays 255; pure red 255 gives
      // (77*255)>>8 = 76.
      std::uint32_t y = (29 * b + 150 * g + 77 * r) >> 8;
      p = y | (y << 8) | (y << 16);
    } else {
      // Each channel gains a quarter, capped at 255, and zero becomes 50: 100 gives 125, 220 gives
      // 255 and 0 gives 50.
      auto up = [](std::uint32_t c) { return c == 0 ? 50u : std::min(255u, c + c / 4); };
      p = up(b) | (up(g) << 8) | (up(r) << 16);
    }
  }
  vcl::SetDIBRows(work, pixels_);
}

void TQDPageControl::UpdateGlyphs() {
  // Glyph indexes follow the visible pages one to one, so the lists are not built while the counts
  // differ; the posted WM_SIZE with WParam 0 calls back here from Dispatch.
  if (TabCount() != GetPageCount()) {
    // The tabs catch up later; one request stands for many.
    if (HandleAllocated() && !resize_posted_) {
      // Cleared again when Dispatch handles WM_SIZE, so only one request is waiting at any time.
      resize_posted_ = true;
      PostMessage(Handle(), WM_SIZE, 0, 0);
    }
    return;
  }
  // All four lists are emptied and rebuilt together; k indexes the same glyph in each list.
  for (auto& l : lists_) {
    l->Clear();
    l->SetSize(16, 16);
  }
  int k = 0;
  for (int i = 0; i < PageCount(); ++i) {
    vcl::TTabSheet* page = Pages(i);
    if (!page->TabVisible()) continue;
    auto* sheet = dynamic_cast<TQDTabSheet*>(page);
    if (sheet && !sheet->GlyphCopy(0)) continue;  // a sheet being freed has no images
    if (!sheet) {
      // Not a QD sheet: an empty glyph keeps the indexes in step.
      vcl::TBitmap black;
      black.SetSize(16, 16);
      // Masked on black, the all-black bitmap adds a fully transparent image to each list.
      for (auto& l : lists_) l->AddMasked(&black, vcl::clBlack);
      page->SetImageIndex(k++);
      continue;
    }
    // Each glyph's transparent colour is its bottom-left pixel.
    auto bottom_left = [](vcl::TBitmap* b) { return b->Canvas()->Pixel(0, b->Height() - 1); };
    vcl::TBitmap* copy = sheet->GlyphCopy(0);
    lists_[0]->AddMasked(copy, bottom_left(copy));
    // The state-0 mask is fetched once, and states 1 to 3 reuse it whenever they are made from the
    // filter.
    lists_[0]->GetImages(k, &image_work_, &mask_work_);
    if (sheet->GlyphUnselected()->Empty()) {
      grey_work_.Canvas()->Draw(0, 0, copy);
      // Without a picture of its own, state 1 is the state-0 glyph in grey.
      FilterWork(grey_work_, true);
      lists_[1]->Add(&grey_work_, &mask_work_);
    } else {
      lists_[1]->AddMasked(sheet->GlyphCopy(1), bottom_left(sheet->GlyphCopy(1)));
    }
    if (sheet->GlyphSelectedHighlighted()->Empty()) {
      bright_work_.Canvas()->Draw(0, 0, copy);
      // Without a picture of its own, state 3 is the state-0 glyph brightened.
      FilterWork(bright_work_, false);
      lists_[3]->Add(&bright_work_, &mask_work_);
    } else {
      lists_[3]->AddMasked(sheet->GlyphCopy(3), bottom_left(sheet->GlyphCopy(3)));
    }
    if (sheet->GlyphHighlighted()->Empty()) {
      // Without a picture of its own, state 2 brightens the state-1 picture if one is set,
      // otherwise the state-0 glyph; the greyed copy is never used.
      bright_work_.Canvas()->Draw(0, 0, sheet->GlyphUnselected()->Empty() ? copy : sheet->GlyphCopy(1));
      FilterWork(bright_work_, false);
      lists_[2]->Add(&bright_work_, &mask_work_);
    } else {
      lists_[2]->AddMasked(sheet->GlyphCopy(2), bottom_left(sheet->GlyphCopy(2)));
    }
    // The image index is the sheet's position among the glyphs added, not among all pages.
    page->SetImageIndex(k++);
  }
  // New image indexes repaint the tabs, as the tab control does when they are set.
  if (HandleAllocated()) vcl::TPageControl::Invalidate();
}

// Windows and messages.

void TQDPageControl::CreateWnd() {
  SetOwnerDraw(true);  // every tab through CN_DRAWITEM; the tab control's own hot tracking never runs
  vcl::TPageControl::CreateWnd();
  // Runs after the window exists, because UpdateGlyphs compares with the window's TabCount and may
  // post to it.
  UpdateGlyphs();
}

void TQDPageControl::DestroyWnd() {
  if (!MultiLine()) styles_ >> tabRightJustify;
  vcl::TPageControl::DestroyWnd();
}

void TQDPageControl::ValidateBtnRect(const TRect& rect) {
  vcl::TCanvas* c = Canvas();
  if (transparent_) {
    ValidateParentImage();
    // The same rectangle is copied from the cached parent picture, so the area shows what lies
    // beneath the control.
    c->CopyRect(rect, parent_image_.Canvas(), rect);
  } else {
    c->FillRect(rect);
  }
}

void TQDPageControl::PaintParent(vcl::TCanvas* canvas) {
  // What the parent shows under the control: its window's picture at the control's place.
  vcl::TWinControl* p = Parent();
  if (!p || !p->HandleAllocated()) return;
  HWND h = p->Handle();
  // The DC is borrowed: the canvas handle is detached before ReleaseDC.
  HDC dc = GetDC(h);
  vcl::TDcCanvas parent;
  parent.SetHandle(dc);
  // The control's rectangle, in the parent's coordinates, lands at (0,0) of the target.
  canvas->CopyRect(vcl::Rect(0, 0, Width(), Height()), &parent,
                   vcl::Bounds(Left(), Top(), Width(), Height()));
  parent.SetHandle(nullptr);
  ReleaseDC(h, dc);
}

void TQDPageControl::ValidateParentImage() {
  // Stays valid until Invalidate or Change clears the flag.
  if (parent_image_valid_) return;
  if (Width() <= 0 || Height() <= 0) return;
  parent_image_.SetSize(Width(), Height());
  // The parent's colour is filled first, so any part the copy leaves untouched shows that colour;
  // with no parent, the control's own colour is used.
  parent_image_.Canvas()->Brush()->SetColor(Parent() ? Parent()->Color() : Color());
  parent_image_.Canvas()->FillRect(vcl::Rect(0, 0, Width(), Height()));
  PaintParent(parent_image_.Canvas());
  parent_image_valid_ = true;
}

void TQDPageControl::Dispatch(vcl::TMessage& m) {
  switch (m.Msg) {
    case WM_MOVE:
      // A move changes what lies under the control, so the parent picture and the buffers of
      // transparent sheets, which were built from it, are dropped.
      Invalidate();
      for (int i = 0; i < PageCount(); ++i)
        if (TQDTabSheet* s = GetPage(i); s && s->Transparent()) s->EmptyBuffer();
      if (TQDTabSheet* a = GetPage(ActivePageIndex()); a && a->Transparent()) a->Invalidate();
      vcl::TPageControl::Dispatch(m);
      return;
    case WM_SIZE:
      vcl::TPageControl::Dispatch(m);
      // Handled after the base, so TabCount is current; clearing the flag lets the next count
      // mismatch post again.
      resize_posted_ = false;
      // WParam 0 is both the value UpdateGlyphs posts and SIZE_RESTORED.
      if (m.WParam == 0) UpdateGlyphs();
      Invalidate();
      if (ActivePage()) ActivePage()->Invalidate();
      return;
    case WM_PAINT:
      WMPaint(m);
      vcl::TPageControl::Dispatch(m);
      return;
    // Erasing is handled entirely by WMEraseBkgnd; the base never sees it.
    case WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      vcl::TPageControl::Dispatch(m);
      // With any transparency, scrolled tabs need the whole control repainted.
      if (HasTransparentcy()) Invalidate();
      return;
    case WM_MOUSEMOVE:
      vcl::TPageControl::Dispatch(m);
      WMMouseMove(m);
      return;
    case vcl::CM_COLORCHANGED:
      Invalidate();
      vcl::TPageControl::Dispatch(m);
      return;
    case vcl::CM_MOUSEENTER: {
      {
        // Set under the lock, because WMMouseMove reads this flag and CMMouseLeave clears it under
        // the lock.
        Lock lock;
        mouse_inside_ = true;
      }
      vcl::TPageControl::Dispatch(m);
      return;
    }
    // Tabs are drawn only by CNDrawItem; the base never gets CN_DRAWITEM.
    case vcl::CN_DRAWITEM: CNDrawItem(m); return;
    case QD_CHANGEVIEW:
      vcl::TPageControl::Dispatch(m);
      // The repaint also drops the parent picture.
      Invalidate();
      return;
    default: vcl::TPageControl::Dispatch(m);
  }
}

// The tab sheet.

TQDTabSheet::TQDTabSheet(vcl::TComponent* owner)
    : vcl::TTabSheet(owner), canvas_(std::make_unique<vcl::TDcCanvas>()) {
  SetColor(vcl::clWindow);
  SetParentColor(true);
  // Each of the four states has a glyph that can be set and a 16x16 copy that starts all black;
  // the change handler keeps the copy and the control's lists up to date.
  for (int i = 0; i < 4; ++i) {
    glyphs_[i] = std::make_unique<vcl::TBitmap>();
    glyphs_[i]->OnChange = [this, i] { TheChangeGlypht(i); };
    copies_[i] = std::make_unique<vcl::TBitmap>();
    copies_[i]->SetSize(16, 16);
    vcl::TCanvas* c = copies_[i]->Canvas();
    c->SetCopyMode(vcl::cmSrcCopy);
    c->Pen()->SetColor(vcl::clBlack);
    c->Brush()->SetColor(vcl::clBlack);
    // The black pen and brush stay on the copy's canvas, so TheChangeGlypht's Rectangle paints an
    // emptied glyph black again.
    c->Rectangle(0, 0, 16, 16);
  }
  background_.OnChange = [this] {
    EmptyBuffer();
    InvalidateFull();
  };
}

TQDTabSheet::~TQDTabSheet() {
  for (int i = 0; i < 4; ++i) {
    // The handlers are cleared before the bitmaps go, so freeing the bitmaps cannot call back into
    // a half-freed sheet.
    glyphs_[i]->OnChange = nullptr;
    copies_[i].reset();
    glyphs_[i].reset();
  }
  background_.OnChange = nullptr;
  // The copies are already gone at this point; UpdateGlyphs skips a sheet whose GlyphCopy(0) is
  // null.
  SetPageControl(nullptr);
}

TQDPageControl* TQDTabSheet::QDPageControl() const { return dynamic_cast<TQDPageControl*>(PageControl()); }

void TQDTabSheet::SetGlyphAt(int state, const vcl::TBitmap* value) {
  if (!value) {
    // A null glyph empties the bitmap and updates the copy directly; an assigned glyph goes
    // through the bitmap's change handler.
    glyphs_[state]->SetSize(0, 0);
    TheChangeGlypht(state);
    return;
  }
  glyphs_[state]->Assign(*value);
}

void TQDTabSheet::TheChangeGlypht(int state) {
  vcl::TBitmap* glyph = glyphs_[state].get();
  vcl::TBitmap* copy = copies_[state].get();
  if (!glyph || !copy) return;
  if (glyph->Empty()) {
    // An empty glyph paints the copy black again with the canvas's black pen and brush.
    copy->Canvas()->Rectangle(0, 0, copy->Width(), copy->Height());
  } else {
    copy->Canvas()->SetCopyMode(vcl::cmSrcCopy);
    // Only the top-left 16x16 of a larger glyph is used.
    copy->Canvas()->CopyRect(vcl::Rect(0, 0, 16, 16), glyph->Canvas(), vcl::Rect(0, 0, 16, 16));
  }
  // Every glyph change rebuilds all four lists of the page control.
  if (TQDPageControl* pc = QDPageControl()) pc->UpdateGlyphs();
}

void TQDTabSheet::SetBackgroundBitmap(const vcl::TBitmap* value) {
  if (value) {
    background_.Assign(*value);  // its change handler empties the buffer and repaints
  } else {
    background_.SetSize(0, 0);
  }
  // Also covers the null path, which sets no picture through Assign.
  EmptyBuffer();
  InvalidateFull();
}

void TQDTabSheet::SetHotTrackCloudColor(vcl::TColor value) {
  if (value == hot_track_cloud_color_) return;
  hot_track_cloud_color_ = value;
  InvalidateFull();
}

void TQDTabSheet::SetSound(TQDCustomSound*& field, TQDCustomSound* value) {
  if (field == value) return;
  TQDCustomSound* old = field;
  field = value;
  if (old && old != highlight_sound_ && old != pulse_sound_ && old != select_sound_)
    old->RemoveFreeNotification(this);
  if (value) value->FreeNotification(this);
}
void TQDTabSheet::SetHighlightSound(TQDCustomSound* value) { SetSound(highlight_sound_, value); }
void TQDTabSheet::SetPulseSound(TQDCustomSound* value) { SetSound(pulse_sound_, value); }
void TQDTabSheet::SetSelectSound(TQDCustomSound* value) { SetSound(select_sound_, value); }

void TQDTabSheet::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TTabSheet::Notification(component, operation);
  if (operation != vcl::opRemove) return;
  if (component == highlight_sound_) highlight_sound_ = nullptr;
  if (component == pulse_sound_) pulse_sound_ = nullptr;
  if (component == select_sound_) select_sound_ = nullptr;
}

void TQDTabSheet::SetBackgroundStyle(TBackgroundStyle value) {
  if (value == background_style_) return;
  background_style_ = value;
  EmptyBuffer();
  InvalidateFull();
}

void TQDTabSheet::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  EmptyBuffer();
  InvalidateFull();
}

void TQDTabSheet::SetTransparentLevel(int value) {
  // Clamped to 1 to 100: 0 becomes 1 and 150 becomes 100.
  value = std::clamp(value, 1, 100);
  if (value == transparent_level_) return;
  transparent_level_ = value;
  // The level matters only for a transparent sheet, so other sheets skip the rebuild.
  if (transparent_) {
    EmptyBuffer();
    InvalidateFull();
  }
}

void TQDTabSheet::InvalidateFull() {
  // Repaints the sheet and the control around it, and through ViewChange every window under the
  // control's parent.
  Invalidate();
  if (PageControl()) PageControl()->Invalidate();
  ViewChange();
}

void TQDTabSheet::ViewChange() {
  if (TQDPageControl* pc = QDPageControl()) pc->ViewChange();
}

void TQDTabSheet::DrawPicture(vcl::TBitmap& target) {
  int w = target.Width(), h = target.Height();
  vcl::TCanvas* c = target.Canvas();
  c->SetCopyMode(vcl::cmSrcCopy);
  // bgsTailed tiles the picture from (0,0); every other style stretches it.
  if (background_style_ == bgsTailed) {
    // An empty picture would never step forward.
    if (background_.Width() <= 0 || background_.Height() <= 0) return;
    // An 8x8 tile on a 400x180 target draws 50 columns of 23 rows, and the last row is cut off at
    // the bottom.
    for (int x = 0; x < w; x += background_.Width())
      for (int y = 0; y < h; y += background_.Height()) c->Draw(x, y, &background_);
  } else {
    // The stretch keeps a 2-pixel margin; a target of 4 pixels or less on either side gets no
    // picture.
    if (w > 4 && h > 4) c->StretchDraw(vcl::Rect(2, 2, w - 2, h - 2), &background_);
  }
}

vcl::TBitmap* TQDTabSheet::RefreshBuffer() {
  TQDPageControl* pc = QDPageControl();
  // With no picture, and unless the sheet is transparent inside a QD control, there is nothing to
  // buffer; a null result makes DrawBkg draw nothing from a buffer.
  if (background_.Empty() && !(transparent_ && pc)) return nullptr;
  // The buffer covers the whole page control, not just the sheet.
  int w = pc ? pc->Width() : Width(), h = pc ? pc->Height() : Height();
  if (w <= 0 || h <= 0) return nullptr;
  // A buffer of the right size is kept as it is; any change of content needs EmptyBuffer to force
  // a rebuild.
  if (!buffer_.Empty() && buffer_.Width() == w && buffer_.Height() == h) return &buffer_;
  buffer_.SetSize(w, h);
  if (transparent_ && pc) {
    pc->ValidateParentImage();
    buffer_.Canvas()->SetCopyMode(vcl::cmSrcCopy);
    buffer_.Canvas()->Draw(0, 0, pc->ParentImage());
    // At level 100 the parent picture is used unchanged.
    if (transparent_level_ < 100) ProcessTransparentLevel();
  } else {
    DrawPicture(buffer_);
  }
  return &buffer_;
}

void TQDTabSheet::ProcessTransparentLevel() {
  // k is the share of the sheet's own picture or colour on a scale of 0 to 255: level 50 gives
  // 127, level 1 gives 252 and level 100 gives 0.
  std::uint32_t k = static_cast<std::uint32_t>((100 - transparent_level_) * 255 / 100);
  std::vector<std::uint32_t> rows, with;
  vcl::GetDIBRows(buffer_, rows);
  if (background_.Empty()) {
    // With no picture, the sheet's colour is used; the byte at bits 16 to 23 moves to the low byte
    // and the low byte moves to bits 16 to 23, to match the rows' byte order.
    TColor c = vcl::ColorToRGB(Color());
    std::uint32_t cb = (static_cast<std::uint32_t>(c) >> 16) & 0xFF,
                  cg = (static_cast<std::uint32_t>(c) >> 8) & 0xFF, cr = static_cast<std::uint32_t>(c) & 0xFF;
    with.assign(rows.size(), cb | (cg << 8) | (cr << 16));
  } else {
    vcl::TBitmap temp;
    temp.SetSize(buffer_.Width(), buffer_.Height());
    DrawPicture(temp);
    vcl::GetDIBRows(temp, with);
  }
  // For each channel, k = 127 keeps 129/256 of the parent's value and adds 127/256 of the sheet's:
  // 200 and 100 give 100 + 49 = 149.
  auto mix = [k](std::uint32_t o, std::uint32_t n) { return o * (256 - k) / 256 + n * k / 256; };
  // Stops at the shorter of the two sets of rows; the top byte of each result is zero.
  for (std::size_t i = 0; i < rows.size() && i < with.size(); ++i) {
    std::uint32_t o = rows[i], n = with[i];
    rows[i] = mix(o & 0xFF, n & 0xFF) | (mix((o >> 8) & 0xFF, (n >> 8) & 0xFF) << 8) |
              (mix((o >> 16) & 0xFF, (n >> 16) & 0xFF) << 16);
  }
  vcl::SetDIBRows(buffer_, rows);
}

void TQDTabSheet::InvalidateParentBorder() {
  vcl::TPageControl* pc = PageControl();
  // Only for the tabs style, and only when the control has a window to invalidate.
  if (!pc || pc->Style() != vcl::tsTabs || !pc->HandleAllocated()) return;
  int L = Left(), T = Top(), W = Width(), H = Height(), PW = pc->Width();
  int a = pc->TabPosition() == vcl::tpBottom ? 2 : 0;
  HWND h = pc->Handle();
  auto inv = [h](int l, int t, int r, int b) {
    RECT rc{l, t, r, b};
    InvalidateRect(h, &rc, TRUE);
  };
  // Two-pixel strips around the sheet, in the control's window: the left one unless tabs are on
  // the left, the right one unless tabs are on the right, the top one always, and the bottom one
  // unless tabs are at the bottom. With tabs at the bottom, the side and top strips sit 2 pixels
  // higher.
  if (pc->TabPosition() != vcl::tpLeft) inv(L - 2, T - 2 - a, L, T + H + 2 - a);
  if (pc->TabPosition() != vcl::tpRight) inv(L + W, T - 2, PW - 2, T + H + 2 - a);
  inv(L - 2, T - 2 - a, PW - 2, T);
  if (pc->TabPosition() != vcl::tpBottom) inv(L - 2, T + H, PW - 2, T + H + 2);
}

void TQDTabSheet::DrawBkg(HDC dc) {
  // The sheet's canvas borrows the DC only for this call and is detached at the end.
  canvas_->SetHandle(dc);
  if (!background_.Empty() || (transparent_ && Parent())) {
    if (vcl::TBitmap* b = RefreshBuffer()) {
      canvas_->SetCopyMode(vcl::cmSrcCopy);
      // Drawn at minus the sheet's position, so the sheet shows its own part of the control-sized
      // buffer.
      canvas_->Draw(-Left(), -Top(), b);
    }
  } else {
    // The brush colour is put back afterwards, leaving canvas_ as it was.
    TColor keep = canvas_->Brush()->Color();
    canvas_->Brush()->SetColor(Color());
    canvas_->FillRect(vcl::Rect(0, 0, Width(), Height()));
    canvas_->Brush()->SetColor(keep);
  }
  canvas_->SetHandle(nullptr);
}

void TQDTabSheet::WndProc(vcl::TMessage& m) {
  // Painting and erasing go through Dispatch, where the sheet keeps the page control's
  // border around it fresh and paints its background.
  if (m.Msg == WM_ERASEBKGND || m.Msg == WM_PAINT) {
    Dispatch(m);
    return;
  }
  vcl::TTabSheet::WndProc(m);
}

void TQDTabSheet::Dispatch(vcl::TMessage& m) {
  switch (m.Msg) {
    case WM_MOVE:
      // A move matters only when there is a picture; a transparent sheet also rebuilds its buffer.
      if (!background_.Empty()) {
        if (transparent_) EmptyBuffer();
        Invalidate();
      }
      vcl::TTabSheet::Dispatch(m);
      return;
    case WM_SIZE:
      if (!background_.Empty()) Invalidate();
      vcl::TTabSheet::Dispatch(m);
      return;
    case WM_PAINT:
      InvalidateParentBorder();
      vcl::TTabSheet::WndProc(m);
      return;
    case WM_ERASEBKGND:
      // The control's border around the sheet is refreshed on every erase and paint; the result 1
      // tells Windows that the background has been erased.
      InvalidateParentBorder();
      DrawBkg(reinterpret_cast<HDC>(m.WParam));
      m.Result = 1;
      return;
    case vcl::CM_COLORCHANGED:
      if (transparent_) EmptyBuffer();
      InvalidateFull();
      vcl::TTabSheet::Dispatch(m);
      return;
    case QD_CHANGEVIEW:
      // A view change can change the parent's picture, so the buffer is rebuilt on the next paint.
      EmptyBuffer();
      vcl::TTabSheet::Dispatch(m);
      Invalidate();
      return;
    default: vcl::TTabSheet::Dispatch(m);
  }
}

// The editor.

std::string TQDPageControlEditor::GetVerb(int Index) const {
  // Verb 0 adds a page, verb 1 steps forward, and any other index steps back.
  if (Index == 0) return "New (QD)page";
  if (Index == 1) return "Next page";
  return "Previous page";
}

void TQDPageControlEditor::ExecuteVerb(int Index) {
  TQDPageControl* pc = nullptr;
  // Works from a QD sheet, through its control, or from the control itself; anything else, or no
  // designer, does nothing.
  if (auto* sheet = dynamic_cast<TQDTabSheet*>(component_))
    pc = dynamic_cast<TQDPageControl*>(sheet->PageControl());
  else pc = dynamic_cast<TQDPageControl*>(component_);
  if (!pc || !designer_) return;
  vcl::TTabSheet* page = nullptr;
  if (Index == 0) {
    // Owned by the designer's root; if naming or attaching throws, the sheet is freed before the
    // exception moves on.
    auto* sheet = new TQDTabSheet(designer_->Root());
    try {
      sheet->SetName(designer_->UniqueName("TQDTabSheet"));
      sheet->SetPageControl(pc);
    } catch (...) {
      vcl::Free(sheet);
      throw;
    }
    pc->SetActivePage(sheet);
    page = sheet;
  } else {
    // Index 1 searches forward and other indexes search backward; if the result is already the
    // active page, nothing is switched.
    page = pc->FindNextPage(pc->ActivePage(), Index == 1, false);
    if (page && page != pc->ActivePage()) pc->SetActivePage(page);
  }
  // The page found, which may be null, is selected, and the design is marked as modified.
  designer_->SelectComponent(page);
  designer_->Modified();
}

// Registration.

const QDPageRegistration& QDPageRegistrationData() {
  // clang-format off
  static const QDPageRegistration r{{"TQDTabSheet"}, "Tessaly", {"TQDPageControl"}, "TQDPageControlEditor",
                                    {"TQDPageControl", "TQDTabSheet"}};
  // clang-format on
  return r;
}

void RegisterQDPage() {
  const QDPageRegistration& r = QDPageRegistrationData();
  // Only the palette page and the palette classes of the registration data are used here.
  vcl::RegisterComponents(r.palette_page, r.palette_classes);
}

}  // namespace corvane::components

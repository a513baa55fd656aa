// The QD page control: a page control whose tabs it paints itself, each with a 16 x 16
// glyph in four states (normal, unselected, highlighted, selected and highlighted), per-page
// colours and backgrounds, and under the mouse a radial colour cloud that pulses in four
// phases; sounds mark hovering, pulsing and page changes, and the control can paint itself
// see-through over its parent. Its pages are QD tab sheets; the unit also holds their
// design-time editor.
//
// The unit keeps one list of page controls and one 10 ms tick (TLocalStarter starts it
// with the program and stops it at exit). The tick runs on the user-interface thread, as
// a thread timer of the window layer, so it may touch the controls' windows; it walks the
// list under the unit lock and gives each control one flash step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QImage>

#include "components/qdwave/qd_custom_sound.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dc_canvas.h"
#include "platform/vcl/imglist.h"

namespace corvane::components {

// The unit's own message that a control's look has changed (wParam 0, lParam 0).
constexpr UINT QD_CHANGEVIEW = 0xE000;

// One lock, entered and left (it may be entered again by the thread that holds it).
class TQDCriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// The unit's start-up and shut-down: constructing it arms the 10 ms tick, destroying it
// stops the tick. The desktop program holds one for the whole of its run.
class TLocalStarter {
 public:
  TLocalStarter();
  ~TLocalStarter();
  TLocalStarter(const TLocalStarter&) = delete;
  TLocalStarter& operator=(const TLocalStarter&) = delete;
};

// What the unit shows of itself: whether its tick runs, how many ticks it has made, how
// many page controls it lists.
bool QDPageUnitRunning();
std::uint64_t QDPageTicks();
int QDPageControlCount();

enum TQDTabStyle { tabRightJustify, tabCenterText, tabLabelLeft, tabOwnerDraw };
using TQDTabStyles = vcl::TSet<TQDTabStyle>;
enum TTabColorization { tcNone, tcPage, tcActive, tcActivePage };
enum TCloudColorization { ccNone, ccPage, ccMain };
enum TDrawStyle { dsNormal, dsRaised, dsInset, dsShadow };
enum TBackgroundStyle { bgsStretched, bgsTailed };

using TDrawItemEvent = std::function<void(vcl::TWinControl* Control, int Index, const vcl::TRect& Rect,
                                          vcl::TOwnerDrawState State)>;

class TQDTabSheet;

// The three sounds of a page control or of a tab sheet. The owner hears when a sound it
// holds is freed, for as long as any of its slots holds that sound.
struct TQDSoundSlots {
  TQDCustomSound* highlight = nullptr;
  TQDCustomSound* pulse = nullptr;
  TQDCustomSound* select = nullptr;

  // Puts value into slot (one of the three) on behalf of owner.
  void Set(vcl::TComponent* owner, TQDCustomSound*& slot, TQDCustomSound* value);
  // Empties every slot that holds component, which is being freed.
  void Forget(const vcl::TComponent* component);
};

// Drawings on a tab buffer kept for their repeats: the key names what was drawn and how,
// the buffer's pixels before it are compared whole, and a repeat takes the pixels that
// came out. A hot tab repaints the same cloud and caption relief many times a second.
class TabPaintMemo {
 public:
  // True (and the buffer holds the stored result) when key was drawn on these pixels with
  // these pictures (a glyph's image and mask) as its other inputs.
  bool Replay(vcl::TBitmap& buffer, const std::string& key, const std::vector<QImage>& inputs = {});
  void Record(std::string key, QImage before, QImage after, std::vector<QImage> inputs = {});

 private:
  struct Entry {
    std::string key;
    QImage before, after;
    std::vector<QImage> inputs;
  };
  static constexpr std::size_t kEntries = 16;  // four phases of a few tabs
  std::vector<Entry> entries_;                 // the latest first
};

class TQDPageControl : public vcl::TPageControl {
 public:
  explicit TQDPageControl(vcl::TComponent* owner);
  ~TQDPageControl() override;

  TQDTabStyles Styles() const { return styles_; }
  void SetTabStyles(TQDTabStyles value);
  TDrawItemEvent OnDrawItem;
  bool ShowGlyphs() const { return show_glyphs_; }
  void SetShowGlyphs(bool value);
  TTabColorization TabColorization() const { return tab_colorization_; }
  void SetTabColorization(TTabColorization value);
  TCloudColorization CloudColorization() const { return cloud_colorization_; }
  void SetCloudColorization(TCloudColorization value);
  vcl::TColor ColorUnselected() const { return color_unselected_; }
  void SetColorUnselected(vcl::TColor value);
  vcl::TColor ColorSelected() const { return color_selected_; }
  void SetColorSelected(vcl::TColor value);
  vcl::TColor HotTrackColor() const { return hot_track_color_; }
  void SetHotTrackColor(vcl::TColor value);
  vcl::TColor HotTrackCloudColor() const { return hot_track_cloud_color_; }
  void SetHotTrackCloudColor(vcl::TColor value);
  bool GrayInactive() const { return gray_inactive_; }
  void SetGrayInactive(bool value);
  bool HighlightGlyphts() const { return highlight_glyphs_; }
  void SetHighlightGlyphts(bool value);
  bool Flashing() const { return flashing_; }
  void SetFlashing(bool value) { flashing_ = value; }
  int FlashedDelay() const { return flashed_delay_; }
  void SetFlashedDelay(int value) { flashed_delay_ = value < 10 ? 10 : value; }
  int FlashingDelay() const { return flashing_delay_; }
  void SetFlashingDelay(int value) { flashing_delay_ = value < 10 ? 10 : value; }
  int UnFlashedDelay() const { return unflashed_delay_; }
  void SetUnFlashedDelay(int value) { unflashed_delay_ = value < 10 ? 10 : value; }
  bool EnableSounds() const { return enable_sounds_; }
  void SetEnableSounds(bool value) { enable_sounds_ = value; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  TQDCustomSound* HighlightSound() const { return sounds_.highlight; }
  void SetHighlightSound(TQDCustomSound* value);
  TQDCustomSound* PulseSound() const { return sounds_.pulse; }
  void SetPulseSound(TQDCustomSound* value);
  TQDCustomSound* SelectSound() const { return sounds_.select; }
  void SetSelectSound(TQDCustomSound* value);
  TDrawStyle HotTrackTextStyle() const { return hot_track_text_style_; }
  void SetHotTrackTextStyle(TDrawStyle value);
  TDrawStyle HotTrackGlyphtStyle() const { return hot_track_glyph_style_; }
  void SetHotTrackGlyphtStyle(TDrawStyle value);
  // In the form designer: no hover, no cloud relief.
  bool Designing() const { return designing_; }
  void SetDesigning(bool value) { designing_ = value; }

  // The page at a page index when it is a QD tab sheet, else null.
  TQDTabSheet* GetPage(int Index) const;
  // The pages whose tab is visible.
  int GetPageCount() const;
  virtual void UpdateGlyphs();
  virtual void DrawItem(int Index, const vcl::TRect& Rect, vcl::TOwnerDrawState State);
  // One flash step; the unit's tick calls it.
  void UpdateHighlighted();
  void PlaySelectWave();
  void PlayPulseWave();
  void PlayHighlightWave();
  bool HaveHighlightWave();
  bool HaveSelectWave();
  void ValidateParentImage();
  void ValidateBtnRect(const vcl::TRect& rect);
  void InvalidateBorder();
  bool HasTransparentcy() const;
  void ViewChange();
  void Invalidate() override;
  void Dispatch(vcl::TMessage& message) override;
  // With glyphs a tab holds its image too, as a tab control with an image list does.
  int TabLength(int tab_index) override;

  // The hover and flash state (for those who watch it).
  int HotTabIndex() const { return hot_tab_; }
  int FlashPhase() const { return flash_phase_; }
  int TickCountdown() const { return tick_countdown_; }
  bool Painted() const { return painted_; }
  vcl::TImageList* GlyphList(
      int state) const;  // 0 normal, 1 unselected, 2 highlighted, 3 selected-highlighted
  vcl::TBitmap* ParentImage() { return &parent_image_; }
  // Repeated cloud, glyph and caption drawings come from a memo (on by default); off, every
  // tab is drawn afresh (to compare against, or to measure). What the memo holds stays
  // valid: each drawing is kept with all its inputs.
  void SetTabPaintMemo(bool on);

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  bool CanChange() override;
  void Change() override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  friend class TQDTabSheet;
  // The QD sheet of a tab index (hidden tabs skipped), null when there is none.
  TQDTabSheet* SheetOfTab(int tab_index) const;
  void InvalidateTab(int tab_index, bool shrink_top);
  void PaintParent(vcl::TCanvas* canvas);
  void CNDrawItem(vcl::TMessage& message);
  void WMEraseBkgnd(vcl::TMessage& message);
  void WMPaint(vcl::TMessage& message);
  void WMMouseMove(vcl::TMessage& message);
  void CMMouseLeave(vcl::TMessage& message) override;
  void DrawGlyphtShadow(int offset, int x, int y);
  void FilterWork(vcl::TBitmap& work, bool grey);

  TQDTabStyles styles_;
  bool show_glyphs_ = true;
  TTabColorization tab_colorization_ = tcPage;
  TCloudColorization cloud_colorization_ = ccMain;
  vcl::TColor color_unselected_ = vcl::clBtnShadow;
  vcl::TColor color_selected_ = vcl::clBtnFace;
  vcl::TColor hot_track_color_ = vcl::clHighlight;
  vcl::TColor hot_track_cloud_color_ = 65535;
  bool gray_inactive_ = true;
  bool highlight_glyphs_ = true;
  bool flashing_ = true;
  int flashed_delay_ = 6;
  int flashing_delay_ = 6;
  int unflashed_delay_ = 200;
  bool enable_sounds_ = true;
  bool transparent_ = false;
  TQDSoundSlots sounds_;
  TDrawStyle hot_track_text_style_ = dsRaised;
  TDrawStyle hot_track_glyph_style_ = dsRaised;
  bool designing_ = false;

  int hot_tab_ = -1;
  int flash_phase_ = 0;
  int tick_countdown_ = 0;
  bool painted_ = false;
  bool sound_played_ = false;
  bool mouse_inside_ = false;
  bool resize_posted_ = false;
  vcl::TBitmap parent_image_;
  bool parent_image_valid_ = false;
  std::unique_ptr<vcl::TDcCanvas> canvas_;
  std::unique_ptr<vcl::TImageList> lists_[4];
  vcl::TBitmap tab_buffer_, erase_buffer_;
  bool memo_on_ = true;
  TabPaintMemo cloud_memo_, glyph_memo_, caption_memo_;
  vcl::TBitmap grey_work_, bright_work_;
  vcl::TBitmap image_work_, mask_work_, shadow_work_;
  std::vector<std::uint32_t> pixels_;
};

class TQDTabSheet : public vcl::TTabSheet {
 public:
  explicit TQDTabSheet(vcl::TComponent* owner);
  ~TQDTabSheet() override;

  vcl::TBitmap* Glyph() { return glyphs_[0].get(); }
  void SetGlyph(const vcl::TBitmap* value) { SetGlyphAt(0, value); }
  vcl::TBitmap* GlyphUnselected() { return glyphs_[1].get(); }
  void SetGlyphUnselected(const vcl::TBitmap* value) { SetGlyphAt(1, value); }
  vcl::TBitmap* GlyphHighlighted() { return glyphs_[2].get(); }
  void SetGlyphHighlighted(const vcl::TBitmap* value) { SetGlyphAt(2, value); }
  vcl::TBitmap* GlyphSelectedHighlighted() { return glyphs_[3].get(); }
  void SetGlyphSelectedHighlighted(const vcl::TBitmap* value) { SetGlyphAt(3, value); }
  // The 16 x 16 copy of a glyph (0 to 3 as above); null once the sheet is going.
  vcl::TBitmap* GlyphCopy(int state) { return copies_[state].get(); }
  vcl::TBitmap* BackgroundBitmap() { return &background_; }
  void SetBackgroundBitmap(const vcl::TBitmap* value);
  vcl::TColor HotTrackCloudColor() const { return hot_track_cloud_color_; }
  void SetHotTrackCloudColor(vcl::TColor value);
  TQDCustomSound* HighlightSound() const { return sounds_.highlight; }
  void SetHighlightSound(TQDCustomSound* value);
  TQDCustomSound* PulseSound() const { return sounds_.pulse; }
  void SetPulseSound(TQDCustomSound* value);
  TQDCustomSound* SelectSound() const { return sounds_.select; }
  void SetSelectSound(TQDCustomSound* value);
  TBackgroundStyle BackgroundStyle() const { return background_style_; }
  void SetBackgroundStyle(TBackgroundStyle value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  int TransparentLevel() const { return transparent_level_; }
  void SetTransparentLevel(int value);

  // The page-control-sized background, or null without picture and transparency.
  vcl::TBitmap* RefreshBuffer();
  void InvalidateFull();
  void ViewChange();
  void InvalidateParentBorder();
  // Drops the background buffer, so the next RefreshBuffer composes it again.
  void EmptyBuffer() { buffer_.SetSize(0, 0); }
  void Dispatch(vcl::TMessage& message) override;
  void WndProc(vcl::TMessage& message) override;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  void SetGlyphAt(int state, const vcl::TBitmap* value);
  void TheChangeGlypht(int state);
  void DrawPicture(vcl::TBitmap& target);
  void ProcessTransparentLevel();
  void DrawBkg(HDC dc);
  TQDPageControl* QDPageControl() const;

  std::unique_ptr<vcl::TDcCanvas> canvas_;
  std::unique_ptr<vcl::TBitmap> glyphs_[4];
  std::unique_ptr<vcl::TBitmap> copies_[4];
  vcl::TBitmap background_;
  vcl::TBitmap buffer_;
  vcl::TColor hot_track_cloud_color_ = 65535;
  TQDSoundSlots sounds_;
  TBackgroundStyle background_style_ = bgsStretched;
  bool transparent_ = false;
  int transparent_level_ = 100;
};

// What the design-time editor needs of the form designer.
class TQDDesigner {
 public:
  virtual ~TQDDesigner() = default;
  // The component that owns what is designed (the form).
  virtual vcl::TComponent* Root() = 0;
  // A name no component of the form has yet, derived from a class name.
  virtual std::string UniqueName(const std::string& class_name) = 0;
  // Makes component (null: nothing) the designer's selection.
  virtual void SelectComponent(vcl::TComponent* component) = 0;
  // The form was changed.
  virtual void Modified() = 0;
};

// The design-time editor of QD page controls and their sheets: three verbs.
class TQDPageControlEditor {
 public:
  TQDPageControlEditor(vcl::TComponent* component, TQDDesigner* designer)
      : component_(component), designer_(designer) {}
  int GetVerbCount() const { return 3; }
  std::string GetVerb(int Index) const;
  void ExecuteVerb(int Index);

 private:
  vcl::TComponent* component_;
  TQDDesigner* designer_;
};

// What the unit registers: one class for streaming, one on the palette page, one editor
// for two classes.
struct QDPageRegistration {
  std::vector<std::string> streamed_classes;
  std::string palette_page;
  std::vector<std::string> palette_classes;
  std::string editor;
  std::vector<std::string> edited_classes;
};
const QDPageRegistration& QDPageRegistrationData();
void RegisterQDPage();

// Draws the cloud gradient of 51 ellipses on bitmap: from the start colour (r, g, b),
// changing by (dr, dg, db), in the rectangle, shaped by the phase.
void DrawCloudGradient(vcl::TBitmap& bitmap, int r, int g, int b, int dr, int dg, int db,
                       const vcl::TRect& rect, int phase);
// Mixes the cloud colour (raw value) into bitmap through the gradient mask laid from
// (cx, cy) to the bitmap's bottom-right corner; pixels outside the bitmap are passed over.
void BlendCloud(vcl::TBitmap& bitmap, int cx, int cy, vcl::TColor cloud, int phase);

}  // namespace corvane::components

// How a QD page control paints: each tab composed off screen (background colour or the
// page's picture, the hot tab's cloud, the glyph and the caption with their hover relief,
// captions turned for side tabs), the whole background on erasing, and the frames that
// flat buttons leave out. Every piece goes to the screen in one copy.
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "components/qdpage/qd_page.h"
#include "platform/vcl/dib.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/user.h"

namespace corvane::components {

using vcl::TBitmap;
using vcl::TCanvas;
using vcl::TColor;
using vcl::TFontStyle;
using vcl::TRect;

namespace {

// A colour's red is its low byte, green the next byte and blue the third, so 0x00336699 gives red
// 0x99, green 0x66 and blue 0x33.
int Red(TColor c) { return static_cast<int>(static_cast<std::uint32_t>(c) & 0xFF); }
int Green(TColor c) { return static_cast<int>((static_cast<std::uint32_t>(c) >> 8) & 0xFF); }
int Blue(TColor c) { return static_cast<int>((static_cast<std::uint32_t>(c) >> 16) & 0xFF); }

// new = old x (256 - m) / 256 + with x m / 256, each term divided on its own.
std::uint32_t Mix(std::uint32_t old, std::uint32_t with, std::uint32_t m) {
  // Each term is divided by itself, so the result can fall a little below the exact blend. For
  // example, old 100, with 200 and m 128 give 50 + 100 = 150. An m of 0 keeps old.
  return old * (256 - m) / 256 + with * m / 256;
}

// A memo key: numbers as their bytes, texts with their length first.
class Key {
 public:
  // Reserving 256 bytes up front spares regrowth for the long caption keys.
  Key() { s_.reserve(256); }
  // Every number takes its eight raw bytes whatever type it came as (a char such as 'B' as well),
  // so neighbouring numbers can never run together into another key.
  Key& operator<<(long long v) {
    s_.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
  }
  // The length goes first so that "ab" then "c" and "a" then "bc" make different keys.
  Key& operator<<(const std::string& text) {
    *this << static_cast<long long>(text.size());
    s_ += text;
    return *this;
  }
  Key& operator<<(const TRect& r) { return *this << r.Left << r.Top << r.Right << r.Bottom; }
  // The text is moved out, which leaves this Key empty.
  std::string Take() { return std::move(s_); }

 private:
  std::string s_;
};

// Pixel by pixel the same (a picture shared by both is compared no further).
bool SamePixels(const QImage& a, const QImage& b) {
  // Two images sharing one pixel store are the same without a scan.
  if (a.constBits() == b.constBits()) return true;
  if (a.size() != b.size() || a.format() != b.format()) return false;
  std::size_t row = static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.depth() / 8);
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0) return false;
  return true;
}

}  // namespace

bool TabPaintMemo::Replay(TBitmap& buffer, const std::string& key, const std::vector<QImage>& inputs) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    // A hit needs the same key, equal input pictures, and stored before-pixels equal to what the
    // buffer holds now. That is why a key need not name the background it was drawn on.
    if (it->key != key || it->inputs != inputs || !SamePixels(it->before, buffer.Image())) continue;
    buffer.SetImage(it->after);
    // The hit moves to the front and the entries ahead of it move back one, so the back always
    // holds the entry least recently used.
    std::rotate(entries_.begin(), it, it + 1);
    return true;
  }
  return false;
}

void TabPaintMemo::Record(std::string key, QImage before, QImage after, std::vector<QImage> inputs) {
  // A drawing without both pictures is not kept.
  if (before.isNull() || after.isNull()) return;
  // Once 16 are held, the least recently used entry at the back gives way.
  if (entries_.size() >= kEntries) entries_.pop_back();
  entries_.insert(entries_.begin(),
                  Entry{std::move(key), std::move(before), std::move(after), std::move(inputs)});
}

void TQDPageControl::SetTabPaintMemo(bool on) { memo_on_ = on; }

// Fifty-one filled ellipses are drawn, each inset further than the last and painted over it, so
// the colour runs from the start colour at the rim to start plus change in the middle.
void DrawCloudGradient(TBitmap& bitmap, int r, int g, int b, int dr, int dg, int db, const TRect& rect,
                       int phase) {
  // The phase sets how far the rectangle grows and how fast the ellipses shrink. Phase 2 grows it
  // by half its size on each side, phases 1 and 3 by a third, and any other phase keeps it.
  int L = rect.Left, T = rect.Top, Rt = rect.Right, Bt = rect.Bottom;
  int W0 = Rt - L, H0 = Bt - T;
  int Wd, Hd, q;
  // For example, a rectangle of (0,0,100,40) becomes (-50,-20,150,60) with Wd 200 and q 175.
  // Ellipse 50 is then inset 200*50/175 = 57, from x 7 to 93.
  if (phase == 2) {
    L -= W0 / 2;
    Rt += W0 / 2;
    T -= H0 / 2;
    Bt += H0 / 2;
    Wd = Rt - L;
    Hd = Bt - T;
    q = 175;
  } else if (phase == 1 || phase == 3) {
    L -= W0 / 3;
    T -= H0 / 3;
    Rt += W0 / 3;
    Bt += H0 / 3;
    Wd = Rt - L;
    Hd = Bt - T;
    q = 100;
  } else {
    // With q 50 and half the width, ellipse 50 is inset half the width from each side. A 100-wide
    // rectangle ends at x1 = x2 = 50, and that ellipse is skipped.
    Wd = W0 / 2;
    Hd = H0 / 2;
    q = 50;
  }
  vcl::PaintBitmap(bitmap, [&](QPainter& p) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i <= 50; ++i) {
      // Ellipse i takes i/50 of the change, masked to a byte. A start of 0 with a change of 255
      // gives 127 at i = 25.
      int cr = (r + dr * i / 50) & 0xFF, cg = (g + dg * i / 50) & 0xFF, cb = (b + db * i / 50) & 0xFF;
      int x1 = L + Wd * i / q, y1 = T + Hd * i / q, x2 = Rt - Wd * i / q, y2 = Bt - Hd * i / q;
      // The corners are put in order, and an ellipse with no width or height draws nothing.
      if (x2 < x1) std::swap(x1, x2);
      if (y2 < y1) std::swap(y1, y2);
      if (x2 == x1 || y2 == y1) continue;
      p.setBrush(QColor(cr, cg, cb));
      // As the canvas draws an ellipse: right and bottom edges outside.
      p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    }
  });
}

// The mask is as large as the stretch from (cx, cy) to the bitmap's bottom-right corner, so a
// negative cx or cy makes it larger than the bitmap.
void BlendCloud(TBitmap& bitmap, int cx, int cy, TColor cloud, int phase) {
  int bw = bitmap.Width(), bh = bitmap.Height();
  int mw = bw - cx, mh = bh - cy;
  // An empty bitmap, or a start at or beyond its right or bottom edge, leaves the bitmap as it is.
  if (bw <= 0 || bh <= 0 || mw <= 0 || mh <= 0) return;
  TBitmap mask;
  mask.SetSize(mw, mh);
  // The mask runs from black at its rim to white in the middle. Its grey level then weighs the
  // cloud colour against the pixel.
  DrawCloudGradient(mask, 0, 0, 0, 255, 255, 255, vcl::Rect(0, 0, mw, mh), phase);
  std::vector<std::uint32_t> m, rows;
  vcl::GetDIBRows(mask, m);
  vcl::GetDIBRows(bitmap, rows);
  std::uint32_t cr = static_cast<std::uint32_t>(Red(cloud)), cg = static_cast<std::uint32_t>(Green(cloud)),
                cb = static_cast<std::uint32_t>(Blue(cloud));
  // The mask starts left of or above the bitmap for side tabs: only its part over the
  // bitmap is mixed.
  for (int y = std::max(0, -cy); y < mh && cy + y < bh; ++y) {
    for (int x = std::max(0, -cx); x < mw && cx + x < bw; ++x) {
      // The mask is drawn grey, so its second byte serves as the weight for all three channels.
      std::uint32_t a =
          (m[static_cast<std::size_t>(y) * static_cast<std::size_t>(mw) + static_cast<std::size_t>(x)] >> 8) &
          0xFF;
      std::uint32_t& p = rows[static_cast<std::size_t>(cy + y) * static_cast<std::size_t>(bw) +
                              static_cast<std::size_t>(cx + x)];
      // The pixel's low byte takes the cloud's blue and its third byte the cloud's red, the
      // reverse of the colour value's order. The pixel's top byte comes out zero.
      p = Mix(p & 0xFF, cb, a) | (Mix((p >> 8) & 0xFF, cg, a) << 8) | (Mix((p >> 16) & 0xFF, cr, a) << 16);
    }
  }
  vcl::SetDIBRows(bitmap, rows);
}

void TQDPageControl::CNDrawItem(vcl::TMessage& m) {
  auto* dis = reinterpret_cast<vcl::TDrawItemStruct*>(m.LParam);
  // The result is 1 even for a message without a draw structure.
  m.Result = 1;
  if (!dis) return;
  vcl::TOwnerDrawState state;
  // Each of the low eight bits of the item state goes into the set as the state value with that
  // bit's number.
  for (int bit = 0; bit < 8; ++bit)
    if (dis->itemState & (1u << bit)) state << static_cast<vcl::TOwnerDrawStateValue>(bit);
  // The canvas borrows the system's drawing context for this one item only. It is released on both
  // the normal path and the exception path, so it never keeps a context after the message.
  canvas_->SetHandle(dis->hDC);
  canvas_->Font()->Assign(*Font());
  canvas_->Brush()->SetColor(Color());
  canvas_->Brush()->SetStyle(vcl::bsSolid);
  try {
    if (dis->itemID >= 0) DrawItem(dis->itemID, dis->rcItem, state);
    else canvas_->FillRect(dis->rcItem);
  } catch (...) {
    canvas_->SetHandle(nullptr);
    throw;
  }
  canvas_->SetHandle(nullptr);
}

// This expects image_work_'s brush to hold the outline colour and shadow_work_ to hold the glyph
// mask, as DrawItem's outline step sets them. The coloured copy is cut to the glyph shape, then
// laid on the tab buffer three times, at one offset to the right and down, to the right only, and
// down only.
void TQDPageControl::DrawGlyphtShadow(int offset, int x, int y) {
  image_work_.Canvas()->SetCopyMode(vcl::cmSrcCopy);
  image_work_.Canvas()->FillRect(vcl::Rect(0, 0, 16, 16));
  shadow_work_.Canvas()->SetCopyMode(vcl::cmSrcErase);
  shadow_work_.Canvas()->Draw(0, 0, &image_work_);
  shadow_work_.Canvas()->SetCopyMode(vcl::cmSrcCopy);
  TCanvas* bc = tab_buffer_.Canvas();
  vcl::TCopyMode keep = bc->CopyMode();
  const int places[3][2] = {{x + offset, y + offset}, {x, y + offset}, {x + offset, y}};
  // AND with the mask, then OR with the coloured shape, puts the colour only where the glyph is
  // and keeps the buffer elsewhere.
  bc->SetCopyMode(vcl::cmSrcAnd);
  for (auto& p : places) bc->Draw(p[0], p[1], &mask_work_);
  bc->SetCopyMode(vcl::cmSrcPaint);
  for (auto& p : places) bc->Draw(p[0], p[1], &shadow_work_);
  bc->SetCopyMode(keep);
}

void TQDPageControl::DrawItem(int Index, const TRect& Rect, vcl::TOwnerDrawState State) {
  TRect R = Rect;
  // dy lifts the content vertically, tx is where the text starts, and off is the caption's offset
  // past the glyph (4 when no glyph is drawn first).
  int dy = 0, tx = 0, off = 4;
  // Index is a tab index; with hidden tabs before it, its page lies further on.
  vcl::TTabSheet* tab_page = PageOfTab(Index);
  TQDTabSheet* page = dynamic_cast<TQDTabSheet*>(tab_page);
  bool selected = State.Contains(vcl::odSelected);
  vcl::TTabPosition pos = TabPosition();
  painted_ = true;

  // Button styles widen the tab by 2 on each side and lift it. Bottom tabs that are not selected
  // are moved up 2 with dy -4.
  if (Style() != vcl::tsTabs) {
    R.Left -= 2;
    R.Right += 2;
    dy = selected ? -1 : -2;
  } else if (pos == vcl::tpBottom) {
    if (selected) {
      R.Bottom += 2;
    } else {
      R.Top -= 2;
      R.Bottom -= 2;
      dy = -4;
    }
  } else if (pos == vcl::tpLeft) {
    R.Right += 2;
  } else if (pos == vcl::tpRight) {
    R.Left -= 2;
    if (!selected) dy = -3;
  }
  // A handler replaces all of the painting below and gets the adjusted rectangle.
  if (OnDrawItem) {
    OnDrawItem(this, Index, R, State);
    return;
  }

  // The buffer is 2 rows taller than the rectangle. A selected tab is narrowed by 2 on each side;
  // for instance, an 80 by 20 selected tab gives a 76 by 20 buffer placed at R.Left + 2.
  int bw = R.Width(), bh = R.Height() + 2;
  int xo = 0;
  if (selected) {
    xo = 2;
    bw -= 4;
    bh -= 2;
  }
  // A tab too small to hold a picture paints nothing.
  if (bw <= 0 || bh <= 0) return;
  tab_buffer_.SetSize(bw, bh);
  TCanvas* bc = tab_buffer_.Canvas();
  bc->Font()->Assign(*canvas_->Font());
  bc->Brush()->Assign(*canvas_->Brush());
  bc->SetCopyMode(vcl::cmSrcCopy);

  TBitmap* P = nullptr;
  switch (tab_colorization_) {
    case tcNone: break;
    case tcPage:
      if (page) {
        bc->Brush()->SetColor(page->Color());
        P = page->RefreshBuffer();
      }
      break;
    case tcActive:
    case tcActivePage:
      if (selected) {
        bc->Brush()->SetColor(tab_colorization_ == tcActivePage && page ? page->Color() : color_selected_);
        if (page) P = page->RefreshBuffer();
      } else {
        bc->Brush()->SetColor(color_unselected_);
      }
      break;
  }

  TRect B = vcl::Rect(0, 0, bw, bh);
  if (P && !P->Empty()) {
    // The picture comes from the page-sized buffer at the tab's own place in the control, so the
    // tab's picture lines up with the page's.
    bc->CopyRect(B, P->Canvas(), vcl::Rect(R.Left + xo, R.Top, R.Left + xo + bw, R.Top + bh));
  } else {
    bc->FillRect(B);
  }

  bool hot = Index == hot_tab_;
  if (cloud_colorization_ != ccNone && hot) {
    // For example, an unselected top tab in tab style with bw 80 and bh 22 gives e 4 and a cloud
    // rectangle of (2,4,74,20).
    int v = pos == vcl::tpBottom ? 2 : 0;
    int e;
    if (Style() != vcl::tsTabs) e = selected ? 6 : 2;
    else e = !selected ? 4 : (pos == vcl::tpLeft ? -2 : 0);
    TColor cloud = hot_track_cloud_color_;
    if (cloud_colorization_ == ccPage && page) cloud = page->HotTrackCloudColor();
    TRect C;
    if (pos == vcl::tpLeft) C = vcl::Rect(dy, 2, bw + dy + e, bh - 2);
    else if (pos == vcl::tpRight) C = vcl::Rect(4 - e, 2, bw + dy, bh - 6);
    else C = vcl::Rect(2, dy + v + 4, bw - 6, bh + dy + e - 6);
    // Without flashing, the cloud holds still at phase 1.
    int phase = flashing_ ? flash_phase_ : 1;
    // Over a picture or a see-through page, the cloud is blended into the pixels already there.
    // Otherwise the gradient paints solid from the brush colour.
    bool blend = page && (!page->BackgroundBitmap()->Empty() || page->Transparent());
    TColor start = vcl::ColorToRGB(bc->Brush()->Color());
    std::string key;
    // A blend key needs only the mask's origin. The mask reaches to the buffer's corner, and the
    // buffer's size and pixels are checked by the before comparison.
    if (blend) key = (Key() << 'B' << C.Left << C.Top << cloud << phase).Take();
    else key = (Key() << 'G' << start << cloud << C << phase).Take();
    if (!memo_on_ || !cloud_memo_.Replay(tab_buffer_, key)) {
      QImage before = tab_buffer_.Image();
      if (blend) {
        BlendCloud(tab_buffer_, C.Left, C.Top, cloud, phase);
      } else {
        DrawCloudGradient(tab_buffer_, Red(start), Green(start), Blue(start), Red(cloud) - Red(start),
                          Green(cloud) - Green(start), Blue(cloud) - Blue(start), C, phase);
      }
      if (memo_on_) cloud_memo_.Record(std::move(key), std::move(before), tab_buffer_.Image());
    }
  }

  std::string text = tab_page ? tab_page->Caption() : std::string();
  int w = bc->TextWidth(text);
  // For example, a width of 80, text of 40 and glyphs shown give a start of (80 - 40 - 20) / 2 =
  // 10.
  if (styles_.Contains(tabCenterText)) tx = (bw - w - (show_glyphs_ ? 20 : 0)) / 2;

  if (show_glyphs_) {
    vcl::TImageList* list;
    // With hot tracking outside the designer, a hot tab takes the highlighted lists. Otherwise an
    // unselected tab takes the grey list only when greying is on.
    if (HotTrack() && !designing_) {
      if (hot && highlight_glyphs_) list = selected ? lists_[3].get() : lists_[2].get();
      else list = selected ? lists_[0].get() : (gray_inactive_ ? lists_[1].get() : lists_[0].get());
    } else {
      list = gray_inactive_ && !selected ? lists_[1].get() : lists_[0].get();
    }
    int gx;
    // With the label on the left, the glyph follows the text after 8 pixels. Otherwise it leads,
    // and the caption moves past the glyph's width plus 4.
    if (styles_.Contains(tabLabelLeft)) {
      gx = tx + w + 8;
    } else {
      gx = tx + 2;
      off = lists_[0]->Width() + 4;
    }
    int gy = dy + 4;
    int X = gx, Y = gy;
    // Side tabs swap the axes. On left tabs the position along the tab is measured up from the
    // bottom, so it is the height minus gx minus the glyph's 16.
    if (pos == vcl::tpLeft) {
      X = gy;
      Y = (R.Bottom - R.Top) - gx - 16;
      if (selected) {
        off += 3;
        Y -= 3;
        X -= 1;
        dy -= 1;
      }
    } else if (pos == vcl::tpRight) {
      X = gy;
      Y = gx;
      if (selected) {
        off += 3;
        Y += 3;
      }
    }
    // The glyph with its outline, drawn or taken from the memo by its pictures.
    TBitmap glyph, glyph_mask;
    if (list->GetImages(Index, &glyph, &glyph_mask)) {
      bool outlined = hot && hot_track_glyph_style_ != dsNormal;
      // The system colours are part of the key because the outline uses them. The glyph pictures
      // themselves go in as inputs that are compared pixel by pixel.
      std::string key = (Key() << X << Y << (outlined ? hot_track_glyph_style_ : -1)
                               << vcl::ColorToRGB(vcl::clBtnHighlight) << vcl::ColorToRGB(vcl::clBtnShadow))
                            .Take();
      std::vector<QImage> inputs{glyph.Image(), glyph_mask.Image()};
      if (!memo_on_ || !glyph_memo_.Replay(tab_buffer_, key, inputs)) {
        QImage before = tab_buffer_.Image();
        // The outlines go down first so that the glyph is drawn over them.
        if (outlined && list->GetImages(Index, &image_work_, &mask_work_)) {
          auto outline = [&](TColor colour, int offset) {
            shadow_work_.Canvas()->SetCopyMode(vcl::cmSrcCopy);
            shadow_work_.Canvas()->Draw(0, 0, &mask_work_);
            image_work_.Canvas()->Brush()->SetColor(colour);
            DrawGlyphtShadow(offset, X, Y);
          };
          // Raised puts light up-left and dark down-right, inset swaps the two, and shadow keeps
          // only the dark one down-right.
          if (hot_track_glyph_style_ == dsRaised) {
            outline(vcl::clBtnHighlight, -1);
            outline(vcl::clBtnShadow, 1);
          } else if (hot_track_glyph_style_ == dsInset) {
            outline(vcl::clBtnShadow, -1);
            outline(vcl::clBtnHighlight, 1);
          } else {
            outline(vcl::clBtnShadow, 1);
          }
        }
        list->Draw(bc, X, Y, Index);
        if (memo_on_)
          glyph_memo_.Record(std::move(key), std::move(before), tab_buffer_.Image(), std::move(inputs));
      }
    }
  }

  bc->Brush()->SetStyle(vcl::bsClear);
  int angle = pos == vcl::tpLeft ? 900 : pos == vcl::tpRight ? 2700 : 0;
  int TX, TY;
  if (pos == vcl::tpLeft) {
    TX = dy + 4;
    TY = (R.Bottom - R.Top) - (tx + off);
  } else if (pos == vcl::tpRight) {
    TX = (R.Right - R.Left) - 6 - dy;
    TY = tx + off;
  } else {
    TX = tx + off;
    TY = dy + 4;
  }
  // The caption's drawings in order (the relief first), then drawn or taken from the memo.
  struct Draw {
    int x, y;
    TColor colour;
  };
  std::vector<Draw> draws;
  TColor colour = Font()->Color();
  if (hot) {
    TColor hi = vcl::clBtnHighlight, lo = vcl::clBtnShadow;
    if (hot_track_text_style_ == dsInset) std::swap(hi, lo);
    if (hot_track_text_style_ == dsRaised || hot_track_text_style_ == dsInset) {
      // The relief consists of three light copies up-left and three dark copies down-right, with
      // the caption itself drawn last on top.
      draws = {{TX - 1, TY - 1, hi}, {TX - 1, TY, hi}, {TX, TY - 1, hi},
               {TX + 1, TY + 1, lo}, {TX + 1, TY, lo}, {TX, TY + 1, lo}};
    } else if (hot_track_text_style_ == dsShadow) {
      draws = {{TX + 1, TY + 1, vcl::clBtnShadow}};
    }
    colour = hot_track_color_;
  }
  draws.push_back({TX, TY, colour});
  Key caption_key;
  const vcl::TFont* f = bc->Font();
  // The key holds every input of the text drawing: text, font name, height, angle, the four style
  // flags, and each copy's place and resolved colour.
  caption_key << text << f->Name() << f->Height() << angle;
  for (TFontStyle fs : {vcl::fsBold, vcl::fsItalic, vcl::fsUnderline, vcl::fsStrikeOut})
    caption_key << static_cast<long long>(f->Style().Contains(fs));
  for (const Draw& d : draws) caption_key << d.x << d.y << vcl::ColorToRGB(d.colour);
  std::string key = caption_key.Take();
  if (!memo_on_ || !caption_memo_.Replay(tab_buffer_, key)) {
    QImage before = tab_buffer_.Image();
    for (const Draw& d : draws) {
      bc->Font()->SetColor(d.colour);
      if (angle == 0) bc->TextOut(d.x, d.y, text);
      else vcl::TextOutAngle(tab_buffer_, d.x, d.y, text, *bc->Font(), angle);
    }
    if (memo_on_) caption_memo_.Record(std::move(key), std::move(before), tab_buffer_.Image());
  } else {
    // A replay leaves the font colour where a fresh drawing would have left it.
    bc->Font()->SetColor(colour);
  }

  canvas_->SetCopyMode(vcl::cmSrcCopy);
  // The composed tab reaches the screen in a single copy.
  canvas_->Draw(R.Left + xo, R.Top, &tab_buffer_);
  // The clear brush was needed only for the text.
  bc->Brush()->SetStyle(vcl::bsSolid);
}

void TQDPageControl::WMEraseBkgnd(vcl::TMessage& m) {
  // A result of 1 reports the background as erased, even when nothing is drawn.
  m.Result = 1;
  int Wc = Width(), Hc = Height();
  if (Wc <= 0 || Hc <= 0) return;
  erase_buffer_.SetSize(Wc, Hc);
  int current = TabIndex();
  // The erase message brings its drawing context in wParam.
  canvas_->SetHandle(reinterpret_cast<HDC>(m.WParam));
  TCanvas* ec = erase_buffer_.Canvas();
  ec->SetCopyMode(vcl::cmSrcCopy);
  ec->Brush()->SetColor(Color());
  ec->Brush()->SetStyle(vcl::bsSolid);
  ec->FillRect(vcl::Rect(0, 0, Wc, Hc));
  // A see-through control first lays its parent's picture under everything.
  if (transparent_) PaintParent(ec);
  auto paint = [ec](const TRect& r, TBitmap* P) {
    if (P && !P->Empty()) ec->CopyRect(r, P->Canvas(), r);
    else ec->FillRect(r);
  };
  if (current >= 0 && current < TabCount()) {
    TRect tab = TabRect(current);
    TQDTabSheet* cp = SheetOfTab(current);
    TBitmap* P = nullptr;
    if (tab_colorization_ == tcPage || tab_colorization_ == tcActivePage) {
      if (cp) {
        ec->Brush()->SetColor(cp->Color());
        P = cp->RefreshBuffer();
      }
    } else {
      ec->Brush()->SetColor(color_selected_);
    }
    // Only tab style gets the page body painted; with top tabs it runs from the tab's bottom to 2
    // pixels short of the edges.
    if (tab_colorization_ != tcNone && Style() == vcl::tsTabs) {
      TRect body;
      switch (TabPosition()) {
        case vcl::tpTop: body = vcl::Rect(2, tab.Bottom, Wc - 2, Hc - 2); break;
        case vcl::tpBottom: body = vcl::Rect(2, 2, Wc - 2, tab.Top - 2); break;
        case vcl::tpLeft: body = vcl::Rect(tab.Right, 2, Wc - 2, Hc - 2); break;
        case vcl::tpRight: body = vcl::Rect(2, 2, tab.Left, Hc - 2); break;
      }
      paint(body, P);
    }
    if (tab_colorization_ != tcNone) {
      for (int i = 0, n = TabCount(); i < n; ++i) {
        TRect r = TabRect(i);
        // Tabs with any negative edge are passed over.
        if (r.Left < 0 || r.Top < 0 || r.Right < 0 || r.Bottom < 0) continue;
        r.Left += 2;
        r.Right -= 4;
        r.Top += 2;
        // Tabs that reach the control's right edge are passed over too.
        if (r.Left >= r.Right + 10 || r.Right >= Wc) continue;
        TQDTabSheet* s = SheetOfTab(i);
        TBitmap* pic = nullptr;
        if (tab_colorization_ == tcPage) {
          if (s) {
            ec->Brush()->SetColor(s->Color());
            pic = s->RefreshBuffer();
          }
        } else if (i == current) {
          ec->Brush()->SetColor(tab_colorization_ == tcActivePage && s ? s->Color() : color_selected_);
          if (s) pic = s->RefreshBuffer();
        } else {
          ec->Brush()->SetColor(color_unselected_);
        }
        paint(r, pic);
      }
    }
  }
  canvas_->SetCopyMode(vcl::cmSrcCopy);
  // The whole background reaches the screen in a single copy, and then the context is released.
  canvas_->Draw(0, 0, &erase_buffer_);
  canvas_->SetHandle(nullptr);
}

void TQDPageControl::WMPaint(vcl::TMessage&) {
  // Only flat buttons get this work.
  if (Style() != vcl::tsFlatButtons) return;
  int current = TabIndex();
  // The parent's picture is readied before any strip is handled.
  if (transparent_) ValidateParentImage();
  for (int i = 0, n = TabCount(); i < n; ++i) {
    if (i == current) continue;
    TRect r = TabRect(i);
    // Each unselected button's rectangle is grown by 2, and four 4-pixel strips along its sides
    // are passed on; a tab of (10,2,60,22) gives a left strip of (8,0,12,24).
    r.Left -= 2;
    r.Top -= 2;
    r.Right += 2;
    r.Bottom += 2;
    Canvas()->Brush()->SetColor(Color());
    ValidateBtnRect(vcl::Rect(r.Left, r.Top, r.Left + 4, r.Bottom));
    ValidateBtnRect(vcl::Rect(r.Right - 4, r.Top, r.Right, r.Bottom));
    ValidateBtnRect(vcl::Rect(r.Left, r.Top, r.Right, r.Top + 4));
    ValidateBtnRect(vcl::Rect(r.Left, r.Bottom - 4, r.Right, r.Bottom));
  }
}

}  // namespace corvane::components

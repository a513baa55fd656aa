/*
 * TPopupMenu holds captions and handlers. Popup measures the captions in Tahoma, then sizes and
 * places one TPopupMenuWindow, made at the first call and kept. That window maps the pointer and
 * keys to item indices through ItemRect and ItemAt, then calls back Run, which hides it before the
 * item's handler runs. TVrFormShape cuts its picture into one-pixel-high runs of pixels that are
 * not the mask colour, and ApplyShape joins those runs into the owner form's window region.
 * SetPopupMenu hooks the form's right-button release to open the menu at that screen point.
 */
#include "platform/vcl/packs/form_shape.h"

#include <algorithm>

#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/input.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl::packs {

// The handler runs without closing any open window, unlike Run. The first item with the caption
// wins, so of duplicate captions only the first can be chosen.
bool TPopupMenu::Choose(const std::string& caption) {
  for (const Item& item : items_) {
    if (item.caption == caption && caption != "-") {
      if (item.on_click) item.on_click(this);
      return true;
    }
  }
  return false;
}

TPopupMenu::~TPopupMenu() = default;  // the window goes with the owned components

namespace {
// Each '&' is dropped and the character after it kept, so "Sa&ve" gives "Save" and "&&" a single
// "&"; a trailing '&' stays.
std::string WithoutPrefix(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}
constexpr WPARAM kEscapeKey = 0x1B;  // the Escape key's virtual-key code
bool IsSeparator(const TPopupMenu::Item& item) { return item.caption == "-"; }
}  // namespace

TPopupMenuWindow::TPopupMenuWindow(TPopupMenu* menu) : TForm(menu), menu_(menu) {
  SetBorderStyle(bsNone);
  SetBorderIcons({});
  SetPosition(poDesigned);
  SetFormStyle(fsStayOnTop);
  SetColor(clSilver);
  // Moving over a separator or the frame gives -1, which clears the highlight.
  OnMouseMove = [this](TComponent*, TShiftState, int, int y) { Highlight(ItemAt(y)); };
  OnMouseUp = [this](TComponent*, TMouseButton button, TShiftState, int x, int y) {
    // A release beyond the client's width is ignored; a release on a separator or the frame gets
    // -1 from ItemAt and runs nothing.
    if (button != mbLeft || x < 0 || x >= ClientWidth()) return;
    const int index = ItemAt(y);
    if (index >= 0) menu_->Run(index);
  };
}

void TPopupMenuWindow::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  p.ex_style |= WS_EX_TOOLWINDOW;
}

// Rows stack down from kFrame, 9 px for a separator and 20 px for an item. For items "Open", "-",
// "Quit", Quit's row starts at 2 + 20 + 9 = 31. An index outside the list gives an empty
// rectangle.
TRect TPopupMenuWindow::ItemRect(int index) const {
  int top = kFrame;
  const auto& items = menu_->Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const int h = IsSeparator(items[i]) ? kSeparatorHeight : kItemHeight;
    if (i == index) return Rect(kFrame, top, ClientWidth() - kFrame, top + h);
    top += h;
  }
  return Rect(0, 0, 0, 0);
}

int TPopupMenuWindow::ItemAt(int y) const {
  const auto& items = menu_->Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const TRect r = ItemRect(i);
    // A y inside a separator's row gives -1, so separators can never be highlighted or run.
    if (y >= r.Top && y < r.Bottom) return IsSeparator(items[i]) ? -1 : i;
  }
  return -1;
}

void TPopupMenuWindow::Highlight(int index) {
  // Mouse moves arrive often; repainting only on a change of row keeps the window from redrawing
  // on every move.
  if (index == highlighted_) return;
  highlighted_ = index;
  Invalidate();
}

void TPopupMenuWindow::Paint() {
  TCanvas* c = Canvas();
  const TRect all = ClientRect();
  c->Brush()->SetColor(clSilver);
  c->FillRect(all);
  // A raised frame: light top and left, dark bottom and right.
  c->Pen()->SetColor(clWhite);
  c->MoveTo(0, all.Bottom - 1);
  c->LineTo(0, 0);
  c->LineTo(all.Right - 1, 0);
  c->Pen()->SetColor(clGray);
  c->LineTo(all.Right - 1, all.Bottom - 1);
  c->LineTo(0, all.Bottom - 1);
  c->Font()->SetName("Tahoma");
  c->Font()->SetHeight(-11);
  const auto& items = menu_->Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    TRect r = ItemRect(i);
    if (IsSeparator(items[i])) {
      // The groove is drawn at the separator's middle: a gray line with a white line just below
      // it.
      const int y = r.Top + kSeparatorHeight / 2;
      c->Pen()->SetColor(clGray);
      c->MoveTo(r.Left + 1, y);
      c->LineTo(r.Right - 1, y);
      c->Pen()->SetColor(clWhite);
      c->MoveTo(r.Left + 1, y + 1);
      c->LineTo(r.Right - 1, y + 1);
      continue;
    }
    const bool lit = i == highlighted_;
    c->Brush()->SetColor(lit ? clNavy : clSilver);
    c->FillRect(r);
    c->Font()->SetColor(lit ? clWhite : clBlack);
    // The text is inset 18 px on the left and 8 px on the right. Popup adds 18 + 24 to the widest
    // caption, so the text fits inside this inset.
    TRect text = Rect(r.Left + 18, r.Top, r.Right - 8, r.Bottom);
    c->DrawText(items[i].caption, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
}

void TPopupMenuWindow::MoveHighlight(bool down) {
  const auto& items = menu_->Items();
  const int n = static_cast<int>(items.size());
  int at = highlighted_;
  for (int k = 0; k < n; ++k) {
    // Example: with n = 3 and at = 0, going up gives ((-1) % 3 + 3) % 3 = 2, so it wraps to the
    // last item. With nothing highlighted it starts at the first or last item. At most n tries are
    // made, so a menu of only separators keeps its highlight.
    at = at < 0 ? (down ? 0 : n - 1) : ((down ? at + 1 : at - 1) % n + n) % n;
    if (!IsSeparator(items[static_cast<std::size_t>(at)])) return Highlight(at);
  }
}

void TPopupMenuWindow::WndProc(TMessage& message) {
  // Closed by the window layer: a click outside, or its window lost the activation.
  if (message.Msg == WM_CANCELMODE || (message.Msg == WM_KEYDOWN && message.WParam == kEscapeKey)) {
    // Both Escape and cancel-mode only hide the window; no item's handler runs.
    if (Visible()) Hide();
    return;
  }
  if (message.Msg == WM_KEYDOWN && (message.WParam == VK_DOWN || message.WParam == VK_UP)) {
    MoveHighlight(message.WParam == VK_DOWN);
    return;
  }
  if (message.Msg == WM_KEYDOWN && message.WParam == VK_RETURN) {
    if (highlighted_ >= 0) menu_->Run(highlighted_);
    return;
  }
  // The first non-separator item whose caption passes IsAccel for the typed character runs. Any
  // other character is swallowed here and never reaches TForm.
  if (message.Msg == WM_CHAR || message.Msg == WM_SYSCHAR) {
    const auto& items = menu_->Items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
      if (!IsSeparator(items[static_cast<std::size_t>(i)]) &&
          IsAccel(static_cast<char>(message.WParam), items[static_cast<std::size_t>(i)].caption))
        return menu_->Run(i);
    return;
  }
  // The highlight is cleared when the pointer leaves, and the message still goes on to TForm.
  if (message.Msg == WM_MOUSELEAVE) Highlight(-1);
  TForm::WndProc(message);
}

void TPopupMenu::Popup(int x, int y) {
  if (!window_) window_ = new TPopupMenuWindow(this);
  // The height starts with the top and bottom frames; each row's height is added in the loop.
  int width = 0, height = 2 * TPopupMenuWindow::kFrame;
  // A 1x1 bitmap gives a canvas set to the same font as Paint, for measuring caption widths
  // without the '&' marks.
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->SetName("Tahoma");
  scratch.Canvas()->Font()->SetHeight(-11);
  for (const Item& item : items_) {
    if (item.caption == "-") {
      height += TPopupMenuWindow::kSeparatorHeight;
      continue;
    }
    height += TPopupMenuWindow::kItemHeight;
    width = std::max(width, scratch.Canvas()->TextWidth(WithoutPrefix(item.caption)));
  }
  // Besides the widest caption, this adds 18 px before the text, 24 after it, and both frames.
  width += 18 + 24 + 2 * TPopupMenuWindow::kFrame;
  int left = right_aligned_ ? x - width : x;
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  // This keeps the menu on the screen. Example: screen 1024 wide, width 150, x 1000 gives left
  // 874; a right-aligned menu at x 100 would start at -50 and becomes 0.
  left = std::max(0, std::min(left, screen_w - width));
  const int top = std::max(0, std::min(y, screen_h - height));
  window_->SetBounds(left, top, width, height);
  window_->SetClientSize(width, height);
  // Every opening starts with nothing highlighted, even when an open menu is only moved.
  window_->Highlight(-1);
  if (!window_->Visible()) window_->Show();
  window_->Invalidate();
}

void TPopupMenu::CloseUp() {
  if (window_ && window_->Visible()) window_->Hide();
}

void TPopupMenu::Run(int index) {
  // The window is hidden before the handler runs, so the handler may open the menu again.
  CloseUp();
  // The handler may change the menu: run a copy.
  TNotifyEvent handler = items_[static_cast<std::size_t>(index)].on_click;
  if (handler) handler(this);
}

TVrFormShape::TVrFormShape(TComponent* owner) : TComponent(owner) {}

void TVrFormShape::SetPopupMenu(TPopupMenu* menu) {
  popup_ = menu;
  auto* form = dynamic_cast<TForm*>(Owner());
  // With an owner that is not a form, the menu is stored but no mouse handler is installed. With a
  // form owner, any OnMouseUp it had is replaced.
  if (!form) return;
  form->OnMouseUp = [this, form](TComponent*, TMouseButton button, TShiftState, int x, int y) {
    // popup_ is read at each release, so a later null menu stops the menu opening.
    if (button != mbRight || !popup_) return;
    POINT p{x, y};
    ClientToScreen(form->Handle(), &p);
    popup_->Popup(p.x, p.y);
  };
}

std::vector<TRect> TVrFormShape::ShapeRects() const {
  std::vector<TRect> rects;
  const QImage& img = picture_.Image();
  if (img.isNull()) return rects;
  // The low byte of mask_color_ is taken as red, the next as green and the third as blue. The
  // comparisons below drop the alpha byte on both sides.
  QRgb mask = qRgb(mask_color_ & 0xFF, (mask_color_ >> 8) & 0xFF, (mask_color_ >> 16) & 0xFF);
  bool any_mask = false;
  // A first pass only looks for any mask pixel; a picture with none gets a single rectangle over
  // the whole image.
  for (int y = 0; y < img.height() && !any_mask; ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (mask & 0xFFFFFF)) {
        any_mask = true;
        break;
      }
  if (!any_mask) return {Rect(0, 0, img.width(), img.height())};
  for (int y = 0; y < img.height(); ++y) {
    int x = 0;
    while (x < img.width()) {
      while (x < img.width() && (img.pixel(x, y) & 0xFFFFFF) == (mask & 0xFFFFFF)) ++x;
      int start = x;
      while (x < img.width() && (img.pixel(x, y) & 0xFFFFFF) != (mask & 0xFFFFFF)) ++x;
      if (x > start) rects.push_back(Rect(start, y, x, y + 1));
    }
  }
  return rects;
}

void TVrFormShape::ApplyShape() {
  auto* form = dynamic_cast<TForm*>(Owner());
  // Without a form owner or with an empty picture, the window's region is left as it is.
  if (!form || picture_.Empty()) return;
  std::vector<TRect> rects = ShapeRects();
  // Starting from an empty region, each row run is ORed in; every temporary part is deleted once
  // combined.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (const TRect& r : rects) {
    HRGN part = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  SetWindowRgn(form->Handle(), region, TRUE);
}

void TVrFormShape::Draw(TCanvas* canvas) const {
  // The picture is drawn at the origin, the same origin the region's rectangles use.
  if (!picture_.Empty()) canvas->Draw(0, 0, &picture_);
}

}  // namespace corvane::vcl::packs

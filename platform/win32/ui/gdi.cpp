// The little drawing the windows need so far: paint cycles on a window's surface, brushes,
// stock objects and rectangle fills.
#include <QPainter>
#include <map>
#include <memory>

#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/gdi_qt.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

// The state behind an HDC. The handle is this record's own address, and its painter draws on the
// window's surface while the context is open.
struct DeviceContext {
  HWND hwnd = nullptr;
  QPainter painter;
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  HGDIOBJ selected_bitmap = nullptr;  // memory contexts: the bitmap drawn from
  QRect area;                         // a paint's area (empty: the whole window)
};

// Allocated once and never freed, so the table is not destroyed at program exit.
std::map<HGDIOBJ, std::unique_ptr<GdiObject>>& Objects() {
  static auto* m = new std::map<HGDIOBJ, std::unique_ptr<GdiObject>>;
  return *m;
}
std::map<HDC, std::unique_ptr<DeviceContext>>& Contexts() {
  static auto* m = new std::map<HDC, std::unique_ptr<DeviceContext>>;
  return *m;
}

// A closed or never-made context is not in the table and gives null, so every drawing call below
// turns it down.
DeviceContext* FindDc(HDC dc) {
  auto it = Contexts().find(dc);
  return it == Contexts().end() ? nullptr : it->second.get();
}

// SurfaceOf allocates the surface at the client size if needed, and the painter stays begun on it
// until CloseDc.
HDC OpenDc(Window* w) {
  auto dc = std::make_unique<DeviceContext>();
  dc->hwnd = w->handle;
  QImage* surface = SurfaceOf(w);
  dc->painter.begin(surface);
  HDC h = reinterpret_cast<HDC>(dc.get());
  Contexts()[h] = std::move(dc);
  return h;
}

// The painter is ended before the widget is updated, so the repaint shows finished drawing. An
// empty area updates the whole widget; otherwise only the paint's area is updated.
void CloseDc(HDC h) {
  DeviceContext* dc = FindDc(h);
  if (!dc) return;
  dc->painter.end();
  if (Window* w = Find(dc->hwnd)) {
    if (w->widget && dc->area.isEmpty()) w->widget->update();
    else if (w->widget) w->widget->update(dc->area);
  }
  Contexts().erase(h);
}

}  // namespace

GdiObject* FindGdi(HGDIOBJ object) {
  auto it = Objects().find(object);
  return it == Objects().end() ? nullptr : it->second.get();
}

// The handle is the object's heap address, which stays fixed for as long as the table owns the
// object.
HGDIOBJ NewGdi(GdiObject object) {
  auto p = std::make_unique<GdiObject>(std::move(object));
  HGDIOBJ h = p.get();
  Objects()[h] = std::move(p);
  return h;
}

// The colour's red, green and blue, fully opaque.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace corvane::win32::detail

using namespace corvane::win32::detail;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  // This runs first, so that repaints waiting for their interval show up in needs_paint and update
  // before they are read.
  ApplyWaitingMarks();
  Window* w = Find(hwnd);
  if (!w || !ps) return nullptr;
  // The paint covers what was invalidated, and the device context is clipped to it: what
  // lies outside keeps its pixels. A surface that has changed size is painted whole.
  RECT client{};
  GetClientRect(hwnd, &client);
  const RECT& u = w->update;
  const bool part =
      w->needs_paint && u.right > u.left && u.bottom > u.top && w->surface.size() == ClientSizeOf(w);
  ps->rcPaint = part ? u : client;
  HDC dc = OpenDc(w);
  if (part)
    if (DeviceContext* d = FindDc(dc)) {
      d->area = QRect(u.left, u.top, u.right - u.left, u.bottom - u.top);
      d->painter.setClipRect(d->area);
    }
  bool erase = w->needs_erase;
  // The marks are cleared before WM_ERASEBKGND is sent, so anything invalidated by its handler
  // stays marked for another paint.
  w->needs_paint = false;
  w->needs_erase = false;
  w->update = RECT{};
  ps->hdc = dc;
  ps->fErase = FALSE;
  // fErase is TRUE when the handler returns zero (background not erased), which leaves the erasing
  // to the WM_PAINT code.
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  CloseDc(ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? OpenDc(w) : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
  if (!FindDc(dc)) return 0;
  CloseDc(dc);
  return 1;
}

// Each known index gets one object, made on first request and returned again after that. An
// unknown index gives null and is not cached.
HGDIOBJ GetStockObject(int object) {
  static std::map<int, HGDIOBJ> stock;
  auto it = stock.find(object);
  if (it != stock.end()) return it->second;
  GdiObject g;
  g.stock = true;
  switch (object) {
    case WHITE_BRUSH: g.color = RGB(255, 255, 255); break;
    case LTGRAY_BRUSH: g.color = RGB(192, 192, 192); break;
    case GRAY_BRUSH: g.color = RGB(128, 128, 128); break;
    case DKGRAY_BRUSH: g.color = RGB(64, 64, 64); break;
    case BLACK_BRUSH: g.color = RGB(0, 0, 0); break;
    case NULL_BRUSH: g.null_brush = true; break;
    default: return nullptr;
  }
  HGDIOBJ h = NewGdi(g);
  stock[object] = h;
  return h;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  GdiObject g;
  g.color = color;
  return static_cast<HBRUSH>(NewGdi(g));
}

// Stock objects report success but stay in the table. Any other object is destroyed, and its
// handle is unknown to every call afterwards.
BOOL DeleteObject(HGDIOBJ object) {
  GdiObject* g = FindGdi(object);
  if (!g) return FALSE;
  if (g->stock) return TRUE;
  Objects().erase(object);
  return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* d = FindDc(dc);
  GdiObject* g = FindGdi(brush);
  // Bitmaps, fonts and regions are refused as brushes.
  if (!d || !rect || !g || g->type != GdiObject::kBrush) return 0;
  // The null brush paints nothing but still counts as success. Right and bottom are exclusive:
  // {0,0,10,5} fills 10 x 5 pixels.
  if (!g->null_brush)
    d->painter.fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
                        ToQColor(g->color));
  return 1;
}

// Returns the previous colour, or 0 for an unknown context.
COLORREF SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0;
  COLORREF old = d->text_color;
  d->text_color = color;
  return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0;
  COLORREF old = d->bk_color;
  d->bk_color = color;
  return old;
}

int SetBkMode(HDC dc, int mode) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0;
  int old = d->bk_mode;
  d->bk_mode = mode;
  return old;
}

// The argument is ignored. The context has no window and no painter begun, so PainterOfDc gives
// null for it and it can only be a StretchBlt source.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<DeviceContext>();
  HDC h = reinterpret_cast<HDC>(dc.get());
  Contexts()[h] = std::move(dc);
  return h;
}

// Only the context goes. A bitmap selected into it stays until DeleteObject.
BOOL DeleteDC(HDC dc) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  if (d->painter.isActive()) d->painter.end();
  Contexts().erase(dc);
  return TRUE;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  // Only single-plane 24-bit bitmaps are accepted.
  if (width <= 0 || height <= 0 || planes != 1 || bits_per_pixel != 24) return nullptr;
  GdiObject g;
  g.type = GdiObject::kBitmap;
  g.image = QImage(width, height, QImage::Format_RGB32);
  if (g.image.isNull()) return nullptr;
  // 24-bit rows of blue, green, red, each row padded to an even byte count.
  const auto* p = static_cast<const BYTE*>(bits);
  // Width 5 needs 15 bytes, padded to 16; width 4 needs 12, which is already even.
  std::size_t stride = (static_cast<std::size_t>(width) * 3 + 1) & ~std::size_t{1};
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(g.image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Without bits, the bitmap starts black.
      if (!p) {
        line[x] = qRgb(0, 0, 0);
        continue;
      }
      const BYTE* q = p + y * stride + x * 3;
      line[x] = qRgb(q[2], q[1], q[0]);
    }
  }
  return static_cast<HBITMAP>(NewGdi(std::move(g)));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = FindDc(dc);
  GdiObject* g = FindGdi(object);
  if (!d || !g) return nullptr;
  // Brushes and fonts are handed back unchanged and are not recorded.
  if (g->type != GdiObject::kBitmap) return object;  // brushes and fonts are taken per call
  if (d->hwnd) return nullptr;                       // only memory contexts hold a bitmap
  HGDIOBJ old = d->selected_bitmap;
  d->selected_bitmap = object;
  // A memory context starts with a 1 x 1 stock bitmap; hand back something restorable.
  return old ? old : GetStockObject(BLACK_BRUSH);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                int sheight, DWORD rop) {
  DeviceContext* d = FindDc(dest);
  DeviceContext* s = FindDc(src);
  // The destination must be a window context that is still open. The source must be a context
  // holding a bitmap.
  if (!d || !s || rop != SRCCOPY || !d->painter.isActive()) return FALSE;
  GdiObject* g = FindGdi(s->selected_bitmap);
  if (!g || g->type != GdiObject::kBitmap) return FALSE;
  // The source rectangle is scaled into the destination rectangle, and the clip set by BeginPaint
  // still applies.
  d->painter.drawImage(QRect(x, y, width, height), g->image, QRect(sx, sy, swidth, sheight));
  return TRUE;
}

namespace corvane::win32 {

QPainter* PainterOfDc(HDC dc) {
  detail::DeviceContext* d = detail::FindDc(dc);
  // Only an open window context gives its painter.
  return d && d->hwnd && d->painter.isActive() ? &d->painter : nullptr;
}

}  // namespace corvane::win32

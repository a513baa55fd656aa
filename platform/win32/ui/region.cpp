// Regions as QRegion, and a window's shape (SetWindowRgn), which becomes its widget's mask.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

// Coordinates are kept in a range that bounds the work of building a region, whatever the
// program passes. Curved and polygon regions are built row by row (a pixel belongs to the
// region when its centre does), which costs one pass over their rows.
constexpr int kCoordinateLimit = 32767;

int Clamp(int v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }

QRect Box(int left, int top, int right, int bottom) {
  left = Clamp(left);
  top = Clamp(top);
  right = Clamp(right);
  bottom = Clamp(bottom);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return QRect(left, top, right - left, bottom - top);
}

// Collects a region row by row, top to bottom; rows with the same spans become one band.
class RowBuilder {
 public:
  using Spans = std::vector<std::pair<int, int>>;  // [from, to) in x, sorted, apart
  void Row(int y, Spans spans) {
    if (band_h_ > 0 && band_y_ + band_h_ == y && spans == band_) {
      ++band_h_;
      return;
    }
    Flush();
    band_ = std::move(spans);
    band_y_ = y;
    band_h_ = 1;
  }
  QRegion Finish() {
    Flush();
    QRegion r;
    if (!rects_.empty()) r.setRects(rects_.data(), static_cast<int>(rects_.size()));
    return r;
  }

 private:
  void Flush() {
    for (const auto& [from, to] : band_) rects_.push_back(QRect(from, band_y_, to - from, band_h_));
    band_.clear();
    band_h_ = 0;
  }
  Spans band_;
  int band_y_ = 0;
  int band_h_ = 0;
  std::vector<QRect> rects_;
};

// Pixels whose centres lie in [a, b).
std::pair<int, int> PixelSpan(double a, double b) {
  return {static_cast<int>(std::ceil(a - 0.5)), static_cast<int>(std::ceil(b - 0.5))};
}

void AddSpan(RowBuilder::Spans& spans, std::pair<int, int> span) {
  if (span.second <= span.first) return;
  if (!spans.empty() && span.first <= spans.back().second) {
    spans.back().second = std::max(spans.back().second, span.second);
    return;
  }
  spans.push_back(span);
}

// The ellipse inscribed in a box, or the four corners of a rounded rectangle (corner: the
// size of the ellipse whose quarters round it; the box itself for an ellipse).
QRegion Rounded(const QRect& box, int corner_w, int corner_h) {
  RowBuilder rows;
  double rx = corner_w / 2.0, ry = corner_h / 2.0;
  double left = box.left(), right = box.left() + box.width();
  double top = box.top(), bottom = box.top() + box.height();
  for (int y = box.top(); y < box.top() + box.height(); ++y) {
    double yc = y + 0.5;
    double dy = 0;
    if (yc < top + ry) dy = (top + ry - yc) / ry;
    if (yc > bottom - ry) dy = (yc - (bottom - ry)) / ry;
    double inset = dy > 0 ? rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy)) : 0;
    RowBuilder::Spans spans;
    AddSpan(spans, PixelSpan(left + inset, right - inset));
    rows.Row(y, std::move(spans));
  }
  return rows.Finish();
}

struct Edge {
  double x0, y0, x1, y1;
  int direction;  // +1 downwards, -1 upwards
};

QRegion Polygon(const std::vector<QPoint>& points, bool winding) {
  std::vector<Edge> edges;
  int top = kCoordinateLimit, bottom = -kCoordinateLimit;
  for (std::size_t i = 0; i < points.size(); ++i) {
    QPoint a = points[i], b = points[(i + 1) % points.size()];
    top = std::min(top, a.y());
    bottom = std::max(bottom, a.y());
    if (a.y() == b.y()) continue;
    edges.push_back(a.y() < b.y() ? Edge{double(a.x()), double(a.y()), double(b.x()), double(b.y()), 1}
                                  : Edge{double(b.x()), double(b.y()), double(a.x()), double(a.y()), -1});
  }
  // Edges by their top; the active ones are those the row's centre line crosses.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<const Edge*> active;
  std::size_t next = 0;
  RowBuilder rows;
  std::vector<std::pair<double, int>> crossings;
  for (int y = top; y < bottom; ++y) {
    double yc = y + 0.5;
    while (next < edges.size() && edges[next].y0 <= yc) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [yc](const Edge* e) { return e->y1 <= yc; }),
                 active.end());
    crossings.clear();
    for (const Edge* e : active)
      if (e->y0 <= yc)
        crossings.push_back({e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->direction});
    std::sort(crossings.begin(), crossings.end());
    RowBuilder::Spans spans;
    int count = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      count += winding ? crossings[i].second : 1;
      bool inside = winding ? count != 0 : (count % 2) != 0;
      if (inside) AddSpan(spans, PixelSpan(crossings[i].first, crossings[i + 1].first));
    }
    rows.Row(y, std::move(spans));
  }
  return rows.Finish();
}

HRGN NewRegion(const QRegion& region) {
  GdiObject g;
  g.type = GdiObject::kRegion;
  g.region = region;
  return static_cast<HRGN>(NewGdi(std::move(g)));
}

GdiObject* FindRegion(HRGN region) {
  GdiObject* g = FindGdi(region);
  return g && g->type == GdiObject::kRegion ? g : nullptr;
}

int KindOf(const QRegion& region) {
  if (region.isEmpty()) return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace
}  // namespace corvane::win32::detail

using namespace corvane::win32::detail;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return NewRegion(QRegion(Box(left, top, right, bottom)));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  QRect box = Box(left, top, right, bottom);
  return NewRegion(box.isEmpty() ? QRegion() : Rounded(box, box.width(), box.height()));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  QRect box = Box(left, top, right, bottom);
  if (box.isEmpty()) return NewRegion(QRegion());
  int cw = std::clamp(width, 0, box.width());
  int ch = std::clamp(height, 0, box.height());
  if (cw < 2 || ch < 2) return NewRegion(QRegion(box));
  return NewRegion(Rounded(box, cw, ch));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode) {
  if ((!points && count > 0) || count < 0 || (fill_mode != ALTERNATE && fill_mode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (count < 3) return NewRegion(QRegion());
  std::vector<QPoint> polygon;
  polygon.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) polygon.push_back(QPoint(Clamp(points[i].x), Clamp(points[i].y)));
  return NewRegion(Polygon(polygon, fill_mode == WINDING));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  GdiObject* d = FindRegion(dest);
  GdiObject* a = FindRegion(src1);
  GdiObject* b = mode == RGN_COPY ? nullptr : FindRegion(src2);
  if (!d || !a || (mode != RGN_COPY && !b)) return RGN_ERROR;
  QRegion result;
  switch (mode) {
    case RGN_AND: result = a->region & b->region; break;
    case RGN_OR: result = a->region | b->region; break;
    case RGN_XOR: result = a->region ^ b->region; break;
    case RGN_DIFF: result = a->region - b->region; break;
    case RGN_COPY: result = a->region; break;
    default: return RGN_ERROR;
  }
  d->region = result;
  return KindOf(result);
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  Window* w = Find(hwnd);
  GdiObject* g = FindRegion(region);
  if (!w || (region && !g)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (g) {
    // The window takes the region over: its handle is gone from here on.
    w->has_region = true;
    w->region = g->region;
    DeleteObject(region);
  } else {
    w->has_region = false;
    w->region = QRegion();
  }
  ApplyShape(w);
  if (redraw && w->widget) w->widget->update();
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  Window* w = Find(hwnd);
  GdiObject* g = FindRegion(region);
  if (!w || !g || !w->has_region) return RGN_ERROR;
  g->region = w->region;
  return KindOf(g->region);
}

// Resource tables per instance, and the calls that load from them.
#include <QImage>
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/resources.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32 {
namespace {

// The map is a function-local static, so it is built on first use and is ready even for a
// registration made before main runs.
std::map<HINSTANCE, const ResourceTable*>& Tables() {
  static std::map<HINSTANCE, const ResourceTable*> t;
  return t;
}

// An integer name matches by id and skips bitmaps with id 0, which are known by name only; a
// string name is compared with wcscmp against bitmaps that have a name. The first match in table
// order wins. A null name or an instance with no table gives null.
const BitmapResource* FindBitmap(HINSTANCE instance, LPCWSTR name) {
  const ResourceTable* t = FindResources(instance);
  if (!t || !name) return nullptr;
  for (const auto& b : t->bitmaps) {
    if (IS_INTRESOURCE(name)) {
      if (b.id != 0 && b.id == static_cast<int>(reinterpret_cast<std::uintptr_t>(name))) return &b;
    } else if (b.name && std::wcscmp(b.name, name) == 0) {
      return &b;
    }
  }
  return nullptr;
}

// The image is as wide as the longest row and as tall as the row count, each times the scale (at
// least 1), and never smaller than 1x1. For example, rows of 3, 5 and 4 characters at scale 2 give
// a 10x6 image.
QImage Render(const BitmapResource& b) {
  int cols = 0;
  for (const char* r : b.rows) cols = std::max<int>(cols, static_cast<int>(std::strlen(r)));
  int scale = std::max(1, b.scale);
  QImage img(std::max(1, cols * scale), std::max(1, static_cast<int>(b.rows.size()) * scale),
             QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (std::size_t y = 0; y < b.rows.size(); ++y) {
    // Each row ends at its own terminator, so shorter rows leave their right part transparent. A
    // character missing from the palette also stays transparent.
    for (int x = 0; b.rows[y][x]; ++x) {
      char key = b.rows[y][x];
      auto it = std::find_if(b.palette.begin(), b.palette.end(),
                             [key](const PaletteEntry& e) { return e.key == key; });
      if (it == b.palette.end()) continue;
      QColor c = detail::ToQColor(it->color);
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          img.setPixelColor(x * scale + dx, static_cast<int>(y) * scale + dy, c);
    }
  }
  return img;
}

}  // namespace

// The table is kept by pointer, not copied. A second registration for the same instance replaces
// the first.
void RegisterResources(HINSTANCE instance, const ResourceTable* table) { Tables()[instance] = table; }

const ResourceTable* FindResources(HINSTANCE instance) {
  auto it = Tables().find(instance);
  return it == Tables().end() ? nullptr : it->second;
}

// Dialogs are found by integer id only; a string name gives null.
const DialogResource* FindDialogResource(HINSTANCE instance, LPCWSTR name) {
  const ResourceTable* t = FindResources(instance);
  if (!t || !IS_INTRESOURCE(name)) return nullptr;
  int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
  for (const auto& d : t->dialogs)
    if (d.id == id) return &d;
  return nullptr;
}

const MenuResource* FindMenuResource(HINSTANCE instance, int id) {
  const ResourceTable* t = FindResources(instance);
  if (!t) return nullptr;
  for (const auto& m : t->menus)
    if (m.id == id) return &m;
  return nullptr;
}

const MenuBarResource* FindMenuBarResource(HINSTANCE instance, int id) {
  const ResourceTable* t = FindResources(instance);
  if (!t) return nullptr;
  for (const auto& m : t->menu_bars)
    if (m.id == id) return &m;
  return nullptr;
}

// 161 dialog units are 240 pixels across; 8 units are 13 pixels down.
int DialogUnitsToPixelsX(int units) { return (units * 240 + 80) / 161; }
// Adding half the divisor before dividing rounds to the nearest pixel. For example, 10 units give
// (130 + 4) / 8 = 16, since the exact value is 16.25.
int DialogUnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

}  // namespace corvane::win32

using namespace corvane::win32;

// The name is ignored, and every call returns the same fixed handle.
HINSTANCE GetModuleHandle(LPCWSTR) {
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
}

// The buffer is cleared before the table lookup, so a missing table or id leaves an empty string.
// At most max_count - 1 characters are copied, and the return value leaves out the terminator. For
// example, "Upload" with max_count 4 gives "Upl" and 3.
int LoadString(HINSTANCE instance, UINT id, LPWSTR buffer, int max_count) {
  const ResourceTable* t = FindResources(instance);
  if (!buffer || max_count <= 0) return 0;
  buffer[0] = 0;
  if (!t) return 0;
  for (const auto& s : t->strings) {
    if (s.id != id) continue;
    std::size_t n = std::min<std::size_t>(std::wcslen(s.text), static_cast<std::size_t>(max_count - 1));
    std::wmemcpy(buffer, s.text, n);
    buffer[n] = 0;
    return static_cast<int>(n);
  }
  return 0;
}

// Icons share the bitmap table and loader; the icon handle is the bitmap handle reinterpreted.
HICON LoadIcon(HINSTANCE instance, LPCWSTR name) {
  return reinterpret_cast<HICON>(LoadBitmap(instance, name));
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name) {
  const BitmapResource* b = FindBitmap(instance, name);
  // A string name that is not found directly and starts with '#' is tried again as a base-10 id.
  // Text that is not a number parses as 0, which finds no bitmap.
  if (!b && !IS_INTRESOURCE(name) && name && name[0] == L'#') {
    // "#138" names the bitmap with id 138.
    b = FindBitmap(instance, MAKEINTRESOURCE(static_cast<int>(std::wcstol(name + 1, nullptr, 10))));
  }
  if (!b) return nullptr;
  // Every load renders a fresh image into a new GDI object; repeated loads share nothing.
  detail::GdiObject g;
  g.type = detail::GdiObject::kBitmap;
  g.image = Render(*b);
  return static_cast<HBITMAP>(detail::NewGdi(g));
}

namespace {
HCURSOR g_cursor = nullptr;
}

// Nothing is loaded: the handle is the name pointer itself.
HCURSOR LoadCursor(HINSTANCE, LPCWSTR name) { return reinterpret_cast<HCURSOR>(const_cast<wchar_t*>(name)); }

// Only the current cursor is recorded, and the previous one is returned (null before the first
// call).
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g_cursor;
  g_cursor = cursor;
  return old;
}

// Does nothing and reports success.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }

/*
 * Turns a LOGFONT into a font object in the shared GDI table, and gives such objects to a
 * control's Qt widget. The handle is kept as a widget property so that ControlFont can hand it
 * back later. ControlFont checks the handle against the table again, so a font deleted since then
 * reads back as null.
 */
#include "platform/win32/ui/font.h"

#include <QWidget>
#include <cwchar>
#include <string>

#include "platform/win32/ui/internal.h"

namespace corvane::win32::detail {

void SetControlFont(Window* w, HFONT font) {
  GdiObject* g = FindGdi(font);
  if (!w->widget) return;
  // A handle that is not a font puts the widget back on Qt's default font and records a null
  // handle, so WM_GETFONT then answers null.
  if (g && g->type == GdiObject::kFont) {
    w->widget->setFont(g->font);
  } else {
    w->widget->setFont(QFont());  // a null font: the system font again
    font = nullptr;
  }
  w->widget->setProperty("corvane_hfont",
                         QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(font)));
}

HFONT ControlFont(Window* w) {
  if (!w->widget) return nullptr;
  auto h = reinterpret_cast<HFONT>(
      static_cast<std::uintptr_t>(w->widget->property("corvane_hfont").toULongLong()));
  // A font deleted with DeleteObject after it was set is no longer in the table, so the control
  // reports no font.
  return FindGdi(h) ? h : nullptr;
}

}  // namespace corvane::win32::detail

using namespace corvane::win32::detail;

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  GdiObject g;
  g.type = GdiObject::kFont;
  std::size_t n = 0;
  while (n < LF_FACESIZE && font->lfFaceName[n]) ++n;
  QString face = ToQ(std::wstring(font->lfFaceName, n));
  if (!face.isEmpty()) g.font.setFamilies({face});
  // Both -12 and 12 give pixel size 12. A height of 0 keeps Qt's default size, and anything above
  // 1000 is taken as 1000.
  LONG height = font->lfHeight < 0 ? -font->lfHeight : font->lfHeight;
  if (height > 0) g.font.setPixelSize(static_cast<int>(std::min<LONG>(height, 1000)));
  // For example, a weight of 700 or more is bold, while 600 is not.
  g.font.setBold(font->lfWeight >= FW_BOLD);
  g.font.setItalic(font->lfItalic != 0);
  return static_cast<HFONT>(NewGdi(std::move(g)));
}

bool GetFontInfo(HFONT font, FontInfo* info) {
  GdiObject* g = FindGdi(font);
  if (!g || g->type != GdiObject::kFont || !info) return false;
  info->face = g->font.families().isEmpty() ? std::wstring() : FromQ(g->font.families().front());
  // A font whose size is not in pixels has pixelSize -1, which is reported as 0.
  info->pixel_height = g->font.pixelSize() > 0 ? g->font.pixelSize() : 0;
  info->bold = g->font.bold();
  return true;
}

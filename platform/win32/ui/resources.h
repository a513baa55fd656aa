// Resources as C++ tables. A program describes its strings, menus, menu bars, dialog
// templates, icons and bitmaps in one table and registers it for its instance handle;
// LoadString, DialogBox, CreateDialog, SHCreateMenuBar, LoadIcon and LoadBitmap find them
// there by their ids (or names).
#pragma once

#include <string>
#include <vector>

#include "platform/win32/ui/types.h"

namespace corvane::win32 {

struct StringResource {
  UINT id;
  const wchar_t* text;
};

// One item of a drop-down menu; a null text is a separator.
struct MenuItemResource {
  const wchar_t* text;
  UINT command;
};
struct PopupMenuResource {
  const wchar_t* text;
  std::vector<MenuItemResource> items;
};
struct MenuResource {
  int id;
  std::vector<PopupMenuResource> popups;
};

// A button of the Pocket PC menu bar: a text button with a command, or (popup >= 0) a
// drop-down button that opens that popup of the bar's menu.
struct MenuBarButtonResource {
  const wchar_t* text;
  UINT command;
  int popup = -1;
};
struct MenuBarResource {
  int id;
  int menu_id;  // the menu whose popups the drop-down buttons open
  std::vector<MenuBarButtonResource> buttons;
};

// A control of a dialog template; place and size in dialog units.
struct DialogItemResource {
  const wchar_t* class_name;  // L"BUTTON", L"EDIT", L"STATIC" or a registered class
  const wchar_t* text;
  int id;
  int x, y, cx, cy;
  DWORD style;
  DWORD ex_style = 0;
};
struct DialogResource {
  int id;
  DWORD style;
  DWORD ex_style;
  const wchar_t* caption;
  const wchar_t* font_name;
  int font_points;
  int x, y, cx, cy;  // dialog units
  std::vector<DialogItemResource> items;
};

// A picture drawn as rows of characters, each character a colour of the palette
// (' ' transparent unless the palette names it); every cell is scale x scale pixels.
struct PaletteEntry {
  char key;
  COLORREF color;
};
struct BitmapResource {
  int id;               // 0 when the picture is known by name only
  const wchar_t* name;  // null when known by id only
  int scale;
  std::vector<PaletteEntry> palette;
  std::vector<const char*> rows;
};

struct ResourceTable {
  std::vector<StringResource> strings;
  std::vector<MenuResource> menus;
  std::vector<MenuBarResource> menu_bars;
  std::vector<DialogResource> dialogs;
  std::vector<BitmapResource> bitmaps;  // bitmaps and icons
};

// Makes the table the resources of an instance (the table must outlive its use).
void RegisterResources(HINSTANCE instance, const ResourceTable* table);
const ResourceTable* FindResources(HINSTANCE instance);
const DialogResource* FindDialogResource(HINSTANCE instance, LPCWSTR name);
const MenuResource* FindMenuResource(HINSTANCE instance, int id);
const MenuBarResource* FindMenuBarResource(HINSTANCE instance, int id);

// Dialog units of the handheld: a dialog 161 units wide is 240 pixels wide.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

}  // namespace corvane::win32

// The window layout: the picture 3 pixels from the left of the client area at its designed
// top, the buttons below it as wide as the picture, 4 pixels under the picture for the
// first button and the menu's gap between buttons, and a client area 1 pixel wider than
// the picture on its right and 4 pixels taller than the last button.
//
//   picture 200 x 60 at top 2, buttons 30, 30, 40 high, gap 5:
//   button tops 66, 101, 136; client area 204 x 180.
#pragma once

#include <vector>

namespace corvane::automenu {

constexpr int kPictureLeft = 3;
// Window coordinates are 16-bit: a menu of huge buttons makes a client area no larger.
constexpr int kMaxClientSize = 32767;
constexpr int kPictureTop = 2;  // 1/48 inch at 96 dots per inch

struct MenuLayout {
  int button_left = 0;
  int button_width = 0;
  std::vector<int> button_tops;
  int client_width = 0;
  int client_height = 0;
};

// heights: of the visible buttons, first to last (none: a menu without buttons). Whatever
// the menu's numbers, the client area holds at least the picture and its margin below: a
// negative gap or height that moves the last button's bottom above the picture's gives the
// client area of a menu without buttons, never an empty one.
MenuLayout LayOutMenu(int picture_left, int picture_top, int picture_width, int picture_height,
                      const std::vector<int>& heights, int gap);

// Where a window of this outer size is centred on a screen of that size.
int CentredOrigin(int screen_size, int window_size);

// The window's place: centred on the screen, and no larger than the screen, so that its
// caption and close box are always on it (a menu of huge buttons shows its top part).
struct WindowPlace {
  int left = 0, top = 0, width = 0, height = 0;
};
WindowPlace PlaceOnScreen(int screen_width, int screen_height, int window_width, int window_height);

}  // namespace corvane::automenu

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

// heights: of the visible buttons, first to last (none: a menu without buttons).
MenuLayout LayOutMenu(int picture_left, int picture_top, int picture_width, int picture_height,
                      const std::vector<int>& heights, int gap);

// Where a window of this outer size is centred on a screen of that size.
int CentredOrigin(int screen_size, int window_size);

}  // namespace corvane::automenu

/*
 * Computes the menu window's client area from the picture's box, the button heights and the gap,
 * and centres a window clamped to the screen size.
 */
#include "automenu/layout.h"

#include <algorithm>

namespace corvane::automenu {

MenuLayout LayOutMenu(int picture_left, int picture_top, int picture_width, int picture_height,
                      const std::vector<int>& heights, int gap) {
  MenuLayout out;
  out.button_left = picture_left;
  out.button_width = picture_width;
  // The first button starts 4 pixels below the picture; bottom starts at the picture's bottom, so
  // a menu with no buttons keeps that extent (picture 60 high at top 2, no buttons: height 66).
  int top = picture_top + picture_height + 4;
  int bottom = picture_top + picture_height;
  for (int h : heights) {
    out.button_tops.push_back(top);
    bottom = top + h;
    top = bottom + gap;
  }
  out.client_width = std::clamp(picture_width + 4, 0, kMaxClientSize);
  // The max with the picture's bottom stops a negative gap or height from shrinking the client
  // area above the picture.
  out.client_height = std::clamp(std::max(bottom, picture_top + picture_height) + 4, 0, kMaxClientSize);
  return out;
}

int CentredOrigin(int screen_size, int window_size) { return (screen_size - window_size) / 2; }

WindowPlace PlaceOnScreen(int screen_width, int screen_height, int window_width, int window_height) {
  WindowPlace p;
  p.width = std::clamp(window_width, 0, std::max(0, screen_width));
  p.height = std::clamp(window_height, 0, std::max(0, screen_height));
  p.left = CentredOrigin(screen_width, p.width);
  p.top = CentredOrigin(screen_height, p.height);
  return p;
}

}  // namespace corvane::automenu

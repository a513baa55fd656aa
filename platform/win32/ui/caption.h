// A desktop window whose frame and caption the program draws: the window's top-level Qt
// window is frameless and holds the fixed frame, the caption band above the client area
// and the client area itself. The window manager's title bar is not used. Dragging the
// band with the left button moves the window. A caption that no window manager gives is
// drawn so as well, by the layer, in the caption colours: one without a system menu (no
// buttons), and one with a system menu but no minimise or maximise box (the close box
// alone). The close box, drawn over the band of every window with a system menu, posts
// WM_CLOSE when the left button is let go over it.
#pragma once

#include <functional>

#include "platform/win32/ui/types.h"

class QPainter;
class QRect;

namespace corvane::win32 {

// Paints the caption band (window coordinates); the painter's font is the system caption
// font.
using CaptionPainter = std::function<void(QPainter& painter, const QRect& band)>;

// Gives a desktop top-level window with a caption a drawn caption (paint), or gives it back
// (an empty paint) to the window manager, or to the layer when it has no system menu.
// Nothing happens on the handheld, for a child or for a window without a caption.
void SetDrawnCaption(HWND hwnd, CaptionPainter paint);
// Repaints the frame and the caption band of a window with a drawn caption.
void RedrawCaption(HWND hwnd);

}  // namespace corvane::win32

// Frames from a video device turned into the driver's frames: 3 bytes a pixel in the order
// of the screen's 24-bit bitmaps (blue, green, red), rows one after another, row 0 first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::camera {

struct BgrFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3
};

// YUYV 4:2:2 (Y0 U Y1 V for each pair of pixels, ITU-R BT.601 studio range) of width x
// height with bytes_per_line bytes a row (at least width * 2). False, with nothing changed,
// when the width is odd or not positive or the data are shorter than the frame.
bool YuyvToBgr(const std::uint8_t* data, std::size_t size, int width, int height, int bytes_per_line,
               BgrFrame* out);

// One Motion-JPEG frame (a JPEG image; the Huffman tables may be left out, as cameras do).
// False with a reason when the data are no JPEG image or are cut short; nothing is changed
// then. Frames larger than max_pixels are refused.
bool MjpegToBgr(const std::uint8_t* data, std::size_t size, BgrFrame* out, std::string* error,
                std::size_t max_pixels = 4096u * 4096u);

// The frame stretched to width x height (nearest pixel) into out (width * height * 3 bytes).
void ScaleBgr(const BgrFrame& in, int width, int height, std::uint8_t* out);

}  // namespace corvane::camera

// Frames made in the tests: YUYV of a given colour and Motion-JPEG images compressed here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace corvane::camera::testing {

// A YUYV frame of one colour (Y, U, V) with bytes_per_line bytes a row.
inline std::vector<std::uint8_t> YuyvFrame(int width, int height, std::uint8_t y, std::uint8_t u,
                                           std::uint8_t v, int bytes_per_line = 0) {
  if (bytes_per_line == 0) bytes_per_line = width * 2;
  std::vector<std::uint8_t> f(static_cast<std::size_t>(bytes_per_line) * height, 0xEE);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; x += 2) {
      std::uint8_t* p = f.data() + static_cast<std::size_t>(row) * bytes_per_line + x * 2;
      p[0] = y, p[1] = u, p[2] = y, p[3] = v;
    }
  return f;
}

// A JPEG image of width x height whose pixel (x, y) is rgb(x, y) (3 bytes: red, green, blue).
template <typename Rgb>
std::vector<std::uint8_t> JpegFrame(int width, int height, Rgb rgb, int quality = 95) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < width; ++x) {
      const auto c = rgb(x, static_cast<int>(info.next_scanline));
      row[static_cast<std::size_t>(x) * 3] = c[0];
      row[static_cast<std::size_t>(x) * 3 + 1] = c[1];
      row[static_cast<std::size_t>(x) * 3 + 2] = c[2];
    }
    JSAMPROW r[1] = {row.data()};
    jpeg_write_scanlines(&info, r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// The same image without its Huffman tables (DHT segments), as cameras send Motion-JPEG.
inline std::vector<std::uint8_t> WithoutHuffmanTables(const std::vector<std::uint8_t>& jpeg) {
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // SOI
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    const std::uint8_t marker = jpeg[i + 1];
    const std::size_t length = static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
    if (marker == 0xDA) break;  // start of scan: the rest is the image data
    if (marker != 0xC4)
      out.insert(out.end(), jpeg.begin() + static_cast<long>(i),
                 jpeg.begin() + static_cast<long>(i + 2 + length));
    i += 2 + length;
  }
  out.insert(out.end(), jpeg.begin() + static_cast<long>(i), jpeg.end());
  return out;
}

}  // namespace corvane::camera::testing

/*
 * Converts Video4Linux2 frames to 3-byte blue-green-red frames and scales them to the size the
 * driver was asked for. YUYV goes through a fixed-point BT.601 conversion, pixel pair by pixel
 * pair. MJPEG is decoded with libjpeg, whose fatal errors are turned into a false return through
 * setjmp and longjmp. Its warnings are counted so that a damaged frame is refused. ScaleBgr picks
 * the nearest source pixel for each target pixel and fills black when the source is empty.
 */
#include "platform/camera/frame_convert.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace corvane::camera {
namespace {

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// BT.601 studio range to full-range RGB, in 8.8 fixed point.
void YuvToBgr(int y, int u, int v, std::uint8_t* bgr) {
  // Luma is shifted from studio range with a rounding 128 added. For example, y = 16 with u = v =
  // 128 gives c = 128, which becomes 0 (black). y = 235 gives 65390 >> 8 = 255 (white).
  const int c = 298 * (y - 16) + 128;
  const int d = u - 128, e = v - 128;
  bgr[0] = Clamp((c + 516 * d) >> 8);
  bgr[1] = Clamp((c - 100 * d - 208 * e) >> 8);
  bgr[2] = Clamp((c + 409 * e) >> 8);
}

// manager must stay the first member: libjpeg keeps only a pointer to it, and OnJpegError casts
// that pointer back to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  // libjpeg's error_exit must not return, so control jumps back to the setjmp in MjpegToBgr.
  std::longjmp(e->back, 1);
}

// Warnings (a frame cut short, damaged data) are counted and dropped; traces are dropped.
void CountJpegWarning(j_common_ptr info, int level) {
  // libjpeg calls emit_message with level -1 for warnings and with higher levels for traces.
  if (level < 0) ++info->err->num_warnings;
}

}  // namespace

bool YuyvToBgr(const std::uint8_t* data, std::size_t size, int width, int height, int bytes_per_line,
               BgrFrame* out) {
  // An odd width is refused because each 4-byte group carries two pixels.
  if (!data || width <= 0 || height <= 0 || width % 2 != 0 || bytes_per_line < width * 2) return false;
  const std::size_t line = static_cast<std::size_t>(bytes_per_line);
  // The last row needs only its own pixels, not the padding after them.
  if (size < line * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width) * 2) return false;
  out->width = width;
  out->height = height;
  out->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* p = data + line * static_cast<std::size_t>(row);
    std::uint8_t* q =
        out->pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 3;
    for (int x = 0; x < width; x += 2, p += 4, q += 6) {
      // Both pixels of a pair share U (p[1]) and V (p[3]), and each has its own Y (p[0] and p[2]).
      YuvToBgr(p[0], p[1], p[3], q);
      YuvToBgr(p[2], p[1], p[3], q + 3);
    }
  }
  return true;
}

bool MjpegToBgr(const std::uint8_t* data, std::size_t size, BgrFrame* out, std::string* error,
                std::size_t max_pixels) {
  // jpeg_mem_src takes an unsigned long length, so sizes beyond 32 bits are refused.
  if (!data || size < 4 || size > 0xFFFFFFFFu) {
    if (error) *error = "no JPEG data";
    return false;
  }
  jpeg_decompress_struct info;
  JpegError e;
  info.err = jpeg_std_error(&e.manager);
  e.manager.error_exit = OnJpegError;
  e.manager.emit_message = CountJpegWarning;
  e.message[0] = 0;
  // Decoded into a frame of our own first: a failure half-way leaves *out as it was.
  BgrFrame frame;
  std::vector<std::uint8_t> row;
  // setjmp returns non-zero when OnJpegError jumps back. The decoder is destroyed and the
  // library's formatted message becomes the error.
  if (setjmp(e.back)) {
    jpeg_destroy_decompress(&info);
    if (error) *error = e.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // RGB is requested and swapped into blue-green-red order per pixel in the loop below.
  info.out_color_space = JCS_RGB;
  // The size is checked after the header but before jpeg_start_decompress, so an oversized frame
  // is refused before any pixel memory is allocated.
  if (static_cast<std::size_t>(info.image_width) * info.image_height > max_pixels) {
    jpeg_destroy_decompress(&info);
    if (error) *error = "frame too large";
    return false;
  }
  jpeg_start_decompress(&info);
  frame.width = static_cast<int>(info.output_width);
  frame.height = static_cast<int>(info.output_height);
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 3);
  row.resize(static_cast<std::size_t>(frame.width) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const std::size_t y = info.output_scanline;
    // A scanline that cannot be read ends the loop. The whole check below then fails because
    // output_scanline is short of output_height.
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    std::uint8_t* q = frame.pixels.data() + y * row.size();
    for (std::size_t i = 0; i < row.size(); i += 3) {
      q[i] = row[i + 2];
      q[i + 1] = row[i + 1];
      q[i + 2] = row[i];
    }
  }
  // A frame cut short makes the library warn and fill the rest; only a whole frame counts.
  const bool whole = info.output_scanline == info.output_height && e.manager.num_warnings == 0;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (!whole) {
    if (error) *error = "the frame is cut short or damaged";
    return false;
  }
  *out = std::move(frame);
  return true;
}

void ScaleBgr(const BgrFrame& in, int width, int height, std::uint8_t* out) {
  // A target size that is not positive writes nothing.
  if (width <= 0 || height <= 0) return;
  if (in.width <= 0 || in.height <= 0) {
    // An empty input frame makes the whole target black.
    std::memset(out, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    return;
  }
  for (int y = 0; y < height; ++y) {
    // The product is taken in long long so it cannot overflow int. For example, in.height 480 and
    // height 240 map target row 1 to source row 2.
    const int sy = static_cast<int>(static_cast<long long>(y) * in.height / height);
    const std::uint8_t* src =
        in.pixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(in.width) * 3;
    std::uint8_t* dst = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * in.width / width);
      std::memcpy(dst + static_cast<std::size_t>(x) * 3, src + static_cast<std::size_t>(sx) * 3, 3);
    }
  }
}

}  // namespace corvane::camera

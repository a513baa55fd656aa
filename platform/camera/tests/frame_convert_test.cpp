// The conversions of a video device's frames into the driver's blue-green-red frames,
// against frames made here.
#include "platform/camera/frame_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "platform/camera/tests/test_frames.h"

namespace corvane::camera {
namespace {

using testing::JpegFrame;
using testing::WithoutHuffmanTables;
using testing::YuyvFrame;

// Reads the three bytes of pixel (x, y) from a frame packed at width * 3 bytes a row with no
// padding; for example, (3, 1) in a 4-wide frame starts at (1 * 4 + 3) * 3 = 21. Byte 0 is blue,
// which is why red is expected as {0, 0, 255} below.
std::array<int, 3> BgrAt(const BgrFrame& f, int x, int y) {
  const std::uint8_t* p = f.pixels.data() + (static_cast<std::size_t>(y) * f.width + x) * 3;
  return {p[0], p[1], p[2]};
}

// Checks each byte on its own, so a failure names the case and which of blue, green or red is off.
void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, int tolerance, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " byte " << i;
}

TEST(YuyvToBgr, StudioRangeColoursBecomeFullRangeBlueGreenRed) {
  struct Case {
    const char* name;
    std::uint8_t y, u, v;
    std::array<int, 3> bgr;
  };
  // Luma 16 to 235 with neutral chroma (128) must stretch to 0 to 255. The colour cases allow 2
  // either way because the expected values are rounded.
  const Case cases[] = {
      {"black", 16, 128, 128, {0, 0, 0}},
      {"white", 235, 128, 128, {255, 255, 255}},
      {"below black is clamped", 0, 128, 128, {0, 0, 0}},
      {"above white is clamped", 255, 128, 128, {255, 255, 255}},
      {"red", 81, 90, 240, {0, 0, 255}},
      {"green", 145, 54, 34, {0, 255, 0}},
      {"blue", 41, 240, 110, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    // The default row length is width * 2, so this 4 x 2 frame is 16 bytes with rows of 8, the
    // same 8 passed as the line length below.
    const auto f = YuyvFrame(4, 2, c.y, c.u, c.v);
    BgrFrame out;
    ASSERT_TRUE(YuyvToBgr(f.data(), f.size(), 4, 2, 8, &out)) << c.name;
    ASSERT_EQ(out.pixels.size(), 4u * 2 * 3);
    // The first and the last pixel together cover both rows and both YUYV pairs of a row.
    ExpectNear(BgrAt(out, 0, 0), c.bgr, 2, c.name);
    ExpectNear(BgrAt(out, 3, 1), c.bgr, 2, c.name);
  }
}

TEST(YuyvToBgr, RowsWithPaddingAndPairsWithTheirOwnLuma) {
  // 4 x 2 with 4 bytes of padding a row; the second pixel of each pair is brighter.
  std::vector<std::uint8_t> f(12 * 2, 0xEE);
  // Each row has 8 bytes of pixels followed by 4 bytes of 0xEE padding.
  for (int row = 0; row < 2; ++row)
    for (int pair = 0; pair < 2; ++pair) {
      std::uint8_t* p = f.data() + row * 12 + pair * 4;
      // One YUYV group is Y0 U Y1 V: pixel 0 gets luma 16 (black) and pixel 1 gets luma 235
      // (white), and both share the neutral chroma.
      p[0] = 16, p[1] = 128, p[2] = 235, p[3] = 128;
    }
  BgrFrame out;
  // The last row needs no padding after it.
  ASSERT_TRUE(YuyvToBgr(f.data(), 12 + 8, 4, 2, 12, &out));
  // Row 1 starts at byte 12. A converter stepping rows by width * 2 = 8 would read the 0xEE
  // padding here, and a converter averaging the pair's luma would give grey, not black and white.
  ExpectNear(BgrAt(out, 0, 1), {0, 0, 0}, 0, "first of a pair");
  ExpectNear(BgrAt(out, 1, 1), {255, 255, 255}, 0, "second of a pair");
  // Pixel 2 comes from the second group at bytes 4 to 7, before the padding at bytes 8 to 11.
  ExpectNear(BgrAt(out, 2, 0), {0, 0, 0}, 0, "the padding is no pixel");
}

TEST(YuyvToBgr, FramesThatDoNotFitAreRefusedAndChangeNothing) {
  const auto f = YuyvFrame(4, 2, 100, 128, 128);
  BgrFrame out;
  // Width is set to 7 beforehand so any write to out on a refused frame shows up.
  out.width = 7;
  struct Case {
    const char* name;
    std::size_t size;
    int width, height, line;
  };
  // The frame is 16 bytes. An odd width leaves half a pair, a line of 6 is shorter than 4 pixels *
  // 2 bytes, and 3 rows need 8 * 2 + 8 = 24 bytes.
  for (const Case& c : {Case{"one byte short", f.size() - 1, 4, 2, 8}, Case{"odd width", f.size(), 3, 2, 8},
                        Case{"no width", f.size(), 0, 2, 8}, Case{"no height", f.size(), 4, 0, 8},
                        Case{"rows shorter than their pixels", f.size(), 4, 2, 6},
                        Case{"more rows than data", f.size(), 4, 3, 8}}) {
    EXPECT_FALSE(YuyvToBgr(f.data(), c.size, c.width, c.height, c.line, &out)) << c.name;
    EXPECT_EQ(out.width, 7) << c.name;
  }
  EXPECT_FALSE(YuyvToBgr(nullptr, 16, 4, 2, 8, &out));
}

// Quadrants red, green, blue and white.
std::array<std::uint8_t, 3> Quadrant(int x, int y) {
  // The top half (y < 24) is red on the left and green on the right, and the bottom half is blue
  // and white. Values are red, green, blue.
  if (y < 24) return x < 32 ? std::array<std::uint8_t, 3>{255, 0, 0} : std::array<std::uint8_t, 3>{0, 255, 0};
  return x < 32 ? std::array<std::uint8_t, 3>{0, 0, 255} : std::array<std::uint8_t, 3>{255, 255, 255};
}

TEST(MjpegToBgr, DecodesWithAndWithoutHuffmanTables) {
  const auto jpeg = JpegFrame(64, 48, Quadrant);
  const auto bare = WithoutHuffmanTables(jpeg);
  // A shorter copy proves DHT segments were really removed, so the second pass decodes a frame
  // that has none.
  ASSERT_LT(bare.size(), jpeg.size()) << "the tables were taken out";
  for (const auto* frame : {&jpeg, &bare}) {
    BgrFrame out;
    std::string error;
    ASSERT_TRUE(MjpegToBgr(frame->data(), frame->size(), &out, &error)) << error;
    EXPECT_EQ(out.width, 64);
    EXPECT_EQ(out.height, 48);
    // Samples sit 8 pixels inside each quadrant, away from edges that lossy compression blurs, and
    // allow 6 either way.
    ExpectNear(BgrAt(out, 8, 8), {0, 0, 255}, 6, "red");
    ExpectNear(BgrAt(out, 56, 8), {0, 255, 0}, 6, "green");
    ExpectNear(BgrAt(out, 8, 40), {255, 0, 0}, 6, "blue");
    ExpectNear(BgrAt(out, 56, 40), {255, 255, 255}, 6, "white");
  }
}

TEST(MjpegToBgr, DamagedCutOrOversizedFramesAreRefusedAndChangeNothing) {
  const auto jpeg = JpegFrame(64, 48, Quadrant);
  std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  std::vector<std::uint8_t> noise(jpeg.size());
  // The noise is the same on every run: byte i is (i * 37 + 11) mod 256.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
  std::vector<std::uint8_t> no_start = jpeg;
  no_start[1] = 0x00;  // not a start of image
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* data;
    std::size_t max_pixels;
  };
  // clang-format off
  for (const Case& c : {Case{"cut in half", &cut, 1u << 24}, Case{"noise", &noise, 1u << 24},
                        Case{"no start of image", &no_start, 1u << 24}, Case{"larger than allowed", &jpeg, 64u * 47}}) {
    // clang-format on
    BgrFrame out;
    out.width = 7;
    std::string error;
    EXPECT_FALSE(MjpegToBgr(c.data->data(), c.data->size(), &out, &error, c.max_pixels)) << c.name;
    // Each refusal must explain itself in error, and must leave out untouched.
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(out.width, 7) << c.name;
  }
  BgrFrame out;
  // Three bytes cannot hold an image. A null error pointer must still give a plain false.
  EXPECT_FALSE(MjpegToBgr(jpeg.data(), 3, &out, nullptr));
}

TEST(ScaleBgr, StretchesToTheAskedSizeByTheNearestPixel) {
  BgrFrame in;
  in.width = 4;
  in.height = 2;
  // Pixel i has blue byte i and zeros elsewhere, so each output's blue byte names its source
  // pixel.
  for (int i = 0; i < 8; ++i) in.pixels.insert(in.pixels.end(), {static_cast<std::uint8_t>(i), 0, 0});
  std::vector<std::uint8_t> out(2 * 1 * 3);
  ScaleBgr(in, 2, 1, out.data());
  EXPECT_EQ(out[0], 0);
  // Output pixel 1 of 2 takes source x = 1 * 4 / 2 = 2, in row 0.
  EXPECT_EQ(out[3], 2);
  std::vector<std::uint8_t> up(8 * 4 * 3);
  ScaleBgr(in, 8, 4, up.data());
  // When enlarging, output (7, 0) maps to source x = 7 * 4 / 8 = 3 (rounded down). Output (0, 3)
  // maps to source y = 3 * 2 / 4 = 1, which is pixel 4.
  EXPECT_EQ(up[(0 * 8 + 7) * 3], 3);
  EXPECT_EQ(up[(3 * 8 + 0) * 3], 4);
  EXPECT_EQ(up[(3 * 8 + 7) * 3], 7);
}

}  // namespace
}  // namespace corvane::camera

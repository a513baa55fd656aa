// The autorun menu as a user meets it on a real X display, bare and under openbox: its
// caption with the close box alone, drawn as the display shows it, and closed by a real
// click on that box; and menu files with hostile numbers, each of which gives a window on
// the screen that the user can see and close, or the menu's message and an end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/display/display_fixture.h"
#include "tests/display/display_kit.h"

using corvane::display::Process;
using corvane::display::Rect;
using corvane::display::Rgb;
using corvane::display::Screen;
using corvane::display::WaitFor;
using corvane::display::Xvfb;
using namespace std::chrono_literals;

namespace {

constexpr auto kAppear = 30s;
constexpr auto kAnswer = 10s;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
// The menu's tool window: a 3-pixel frame and a 15-pixel caption; the band inside them is
// 14 pixels high, the close box 10 x 10 at its right end.
constexpr int kEdge = 3, kBandHeight = 14;

bool Navy(const Rgb& c) { return c.r < 16 && c.g < 16 && c.b > 100 && c.b < 160; }
bool Grey(const Rgb& c) { return c.r == 128 && c.g == 128 && c.b == 128; }
bool Silver(const Rgb& c) { return c.r == 192 && c.g == 192 && c.b == 192; }
bool Dark(const Rgb& c) { return c.r < 64 && c.g < 64 && c.b < 64; }
bool Green(const Rgb& c) { return c.r < 40 && c.g > 200 && c.b < 40; }

// The caption band of a menu window at that place, left of the close box.
Rect Band(const Rect& w) {
  return Rect{w.x + kEdge, w.y + kEdge, w.width - 2 * kEdge - kBandHeight, kBandHeight};
}
Rect CloseBox(const Rect& w) {
  return Rect{w.x + w.width - kEdge - kBandHeight + 1, w.y + kEdge + 2, 10, 10};
}

// A 24-bit BMP of one colour, as the menu's logo.
void WriteBmp(const std::string& path, int width, int height, std::uint8_t r, std::uint8_t g,
              std::uint8_t b) {
  const int row = (width * 3 + 3) / 4 * 4;
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * height);
  std::vector<std::uint8_t> out(size, 0);
  auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
      out[at] = b, out[at + 1] = g, out[at + 2] = r;
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), size);
}

class MenuDisplay : public corvane::display::DisplayTest {
 protected:
  // The visible window named exactly `name`, once it has a size.
  std::optional<std::pair<std::string, Rect>> WaitWindow(const std::string& name) {
    std::optional<std::pair<std::string, Rect>> found;
    WaitFor(
        [&] {
          for (const std::string& id : x_->FindWindows("^" + name + "$"))
            if (auto g = x_->Geometry(id); g && g->width > 1 && g->height > 1) {
              found = std::make_pair(id, *g);
              return true;
            }
          return false;
        },
        kAppear);
    return found;
  }

  // lumbrel copied into a program folder of its own, as it sits on a medium, with this menu
  // as "Lumbrel.ini" and a green logo of 120 x 40 pixels.
  Process StartMenu(const std::string& menu) {
    const std::string folder = corvane::display::MakeFolder("medium") + "/cd";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(CORVANE_MENU_PROGRAM, folder + "/lumbrel");
    std::ofstream(folder + "/Lumbrel.ini", std::ios::binary) << menu;
    WriteBmp(folder + "/logo.bmp", 120, 40, 0, 255, 0);
    return x_->Start({folder + "/lumbrel"}, Env(), folder);
  }

  // The window's caption as the display shows it: the band in the caption colour with the
  // title, and the close box at its right end; nothing of it off the screen.
  void ExpectCaptionWithCloseBoxAlone(const Rect& w) {
    EXPECT_GE(w.x, 0);
    EXPECT_GE(w.y, 0);
    EXPECT_LE(w.x + w.width, kScreenWidth);
    EXPECT_LE(w.y + w.height, kScreenHeight);
    std::optional<Screen> s;
    const Rect band = Band(w);
    const bool drawn = WaitFor(
        [&] {
          s = x_->Read();
          return s && s->Count(band, [](const Rgb& c) { return Navy(c) || Grey(c); }) >
                          band.width * band.height / 2;
        },
        kAnswer);
    ASSERT_TRUE(drawn) << "no caption band at " << band.x << "," << band.y << " " << band.width << "x"
                       << band.height;
    EXPECT_GT(s->Count(band, [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 10)
        << "no title";
    const Rect box = CloseBox(w);
    EXPECT_GT(s->Count(box, Silver), 40) << "no close box";
    EXPECT_GT(s->Count(box, Dark), 6) << "no cross in the close box";
  }

  // A real click on the close box ends the program, and well.
  void CloseByItsCloseBox(Process& p, const Rect& w) {
    const Rect box = CloseBox(w);
    x_->Click(box.x + box.width / 2, box.y + box.height / 2);
    EXPECT_TRUE(WaitFor([&] { return !x_->Running(p); }, kAnswer))
        << "the click on the close box did nothing";
    x_->Xdotool({"mousemove", "--sync", "1023", "767"});  // the pointer is drawn: off the next window
    if (x_->Running(p)) x_->Stop(p);
    EXPECT_EQ(x_->ExitStatus(p), 0) << Xvfb::Output(p);
  }
};

// The demo medium's menu has no exit button: its close box is the way out, bare and under a
// window manager, which adds no title bar (with minimise and maximise boxes) of its own.
TEST_F(MenuDisplay, DemoMenuHasACaptionWithTheCloseBoxAloneAndItsClickEndsTheMenu) {
  for (const bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "under openbox" : "no window manager");
    if (manager && !x_->StartWindowManager()) {
      GTEST_SKIP() << "openbox (and xprop) are not installed";
    }
    auto env = Env();
    env["CORVANE_MENU_DEMO"] = corvane::display::MakeFolder("demo") + "/medium";
    Process p =
        x_->Start({"/bin/bash", CORVANE_SOURCE_DIR "/scripts/run-menu.sh", CORVANE_BUILD_DIR}, env, home_);
    auto menu = WaitWindow("Corvane install medium");
    ASSERT_TRUE(menu) << "no demo menu; it wrote:\n" << Xvfb::Output(p);
    if (manager) {
      EXPECT_EQ(x_->FrameExtents(menu->first), "0, 0, 0, 0") << "the window manager framed the menu";
    }
    ExpectCaptionWithCloseBoxAlone(menu->second);
    CloseByItsCloseBox(p, menu->second);
  }
}

// Menu files whose numbers are hostile: a negative, zero or huge button gap or height, a value
// beyond 16 bits, too many buttons. Each gives a window on the screen with its logo (where the
// load got that far), its caption and close box, closed by a click; or the menu's message,
// whose OK ends the program. Never a window nobody sees, which would also keep the next
// start from showing anything ("another instance").
TEST_F(MenuDisplay, HostileNumbersGiveAWindowTheUserCanSeeAndClose) {
  auto menu = [](const std::string& gap, const std::vector<std::string>& heights) {
    std::string m = "Lumbrel menu definition\r\nhostile\r\nHostile menu\r\nlogo.bmp\r\n" + gap +
                    "\r\n-\r\n-\r\n0\r\n0\r\nno reminder\r\n1\r\n1\r\n-\r\n";
    for (std::size_t i = 0; i < heights.size(); ++i)
      m += "Button " + std::to_string(i + 1) + "\r\n" + heights[i] + "\r\n\r\n\r\n0\r\n";
    return m;
  };
  const std::vector<std::string> three = {"25", "25", "25"};
  struct Case {
    const char* what;
    std::string menu;
    bool logo;  // the load reached the logo
    bool too_many = false;
  } cases[] = {
      {"gap -10000", menu("-10000", three), true},
      {"gap -32768", menu("-32768", three), true},
      {"heights -5", menu("6", {"-5", "-5", "-5"}), true},
      {"heights and gap 0", menu("0", {"0", "0", "0"}), true},
      {"heights and gap -32768", menu("-32768", {"-32768", "-32768"}), true},
      {"heights and gap 32767", menu("32767", {"32767", "32767", "32767"}), true},
      {"gap beyond 16 bits", menu("40000", three), false},
      {"21 buttons", menu("6", std::vector<std::string>(21, "25")), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Process p = StartMenu(c.menu);
    if (c.too_many) {
      auto box = WaitWindow("Lumbrel");
      ASSERT_TRUE(box) << "no message; it wrote:\n" << Xvfb::Output(p);
      x_->Key(box->first, "Return");
      EXPECT_TRUE(WaitFor([&] { return !x_->Running(p); }, kAnswer)) << "OK did not end the program";
      if (x_->Running(p)) x_->Stop(p);
      EXPECT_EQ(x_->ExitStatus(p), 0);
      continue;
    }
    auto window = WaitWindow("Hostile menu");
    ASSERT_TRUE(window) << "no window the user can see; it wrote:\n" << Xvfb::Output(p);
    const Rect& w = window->second;
    ExpectCaptionWithCloseBoxAlone(w);
    if (c.logo) {
      const Rect client{w.x + kEdge, w.y + kEdge + 15, w.width - 2 * kEdge, w.height - 2 * kEdge - 15};
      std::optional<Screen> s;
      EXPECT_TRUE(WaitFor(
          [&] {
            s = x_->Read();
            return s && s->Count(client, Green) == 120 * 40;
          },
          kAnswer))
          << "the logo is not shown whole: " << (s ? s->Count(client, Green) : -1) << " of its pixels";
    }
    CloseByItsCloseBox(p, w);
  }
}

}  // namespace

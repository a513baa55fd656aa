// The autorun menu as a user meets it on a real X display, bare and under openbox: its
// caption with the close box alone, drawn as the display shows it, and closed by a real
// click on that box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The caption band of a menu window at that place, left of the close box.
Rect Band(const Rect& w) {
  return Rect{w.x + kEdge, w.y + kEdge, w.width - 2 * kEdge - kBandHeight, kBandHeight};
}
Rect CloseBox(const Rect& w) {
  return Rect{w.x + w.width - kEdge - kBandHeight + 1, w.y + kEdge + 2, 10, 10};
}

class MenuDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    x_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(x_->Available()) << "Xvfb did not start; see " << x_->Folder();
    x_->Xdotool({"mousemove", "--sync", "1023", "767"});
    home_ = corvane::display::MakeFolder("home");
    ::mkdir((home_ + "/run").c_str(), 0700);
  }
  void TearDown() override {
    if (!HasFailure() || !x_ || !x_->Available()) return;
    if (auto s = x_->Read()) {
      s->SavePpm(x_->Folder() + "/failure.ppm");
      std::fprintf(stderr, "screen at the failure: %s/failure.ppm\n", x_->Folder().c_str());
    }
  }

  std::map<std::string, std::string> Env() const {
    return {{"HOME", home_},
            {"XDG_CONFIG_HOME", home_ + "/config"},
            {"XDG_RUNTIME_DIR", home_ + "/run"},
            {"CORVANE_SETTINGS", ""},
            {"SDL_AUDIODRIVER", "dummy"}};
  }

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

  std::unique_ptr<Xvfb> x_;
  std::string home_;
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

}  // namespace

// The status window on a real display while a long operation runs: the screen is read back
// from the server every few milliseconds, as a person would watch it, during the handheld's
// Download and camera countdown and the desktop's start-up. The program blocks in each of
// them (database calls, sleeps), so what is seen there was painted before it blocked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "handheld/queues/record_lines.h"
#include "handheld/testing/sample_line.h"
#include "platform/base/files.h"
#include "tests/display/display_fixture.h"
#include "tests/display/display_kit.h"

using corvane::display::Process;
using corvane::display::Rect;
using corvane::display::Rgb;
using corvane::display::Screen;
using corvane::display::WaitFor;
using corvane::display::WaitForFirstLine;
using corvane::display::Xvfb;
using namespace std::chrono_literals;

namespace {

constexpr auto kAppear = 30s;
constexpr auto kAnswer = 10s;

bool Dark(const Rgb& c) { return c.r < 64 && c.g < 64 && c.b < 64; }
bool Navy(const Rgb& c) { return c.r < 16 && c.g < 16 && c.b > 100 && c.b < 160; }
bool Silver(const Rgb& c) { return c.r == 192 && c.g == 192 && c.b == 192; }

// One area of the screen as it stood from `at` (ms after the recording began) for `lasted` ms.
struct Picture {
  std::vector<Rgb> pixels;
  Rect area;
  long at = 0, lasted = 0;
  Rgb At(int x, int y) const {  // screen coordinates
    return pixels[static_cast<size_t>(y - area.y) * area.width + (x - area.x)];
  }
  bool Same(const Picture& o) const {
    if (pixels.size() != o.pixels.size()) return false;
    for (size_t i = 0; i < pixels.size(); ++i)
      if (pixels[i].r != o.pixels[i].r || pixels[i].g != o.pixels[i].g || pixels[i].b != o.pixels[i].b)
        return false;
    return true;
  }
  int Count(const Rect& r, bool (*match)(const Rgb&)) const {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) n += match(At(x, y)) ? 1 : 0;
    return n;
  }
};

Picture Take(const Screen& s, const Rect& area) {
  Picture p;
  p.area = area;
  p.pixels.reserve(static_cast<size_t>(area.width) * area.height);
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x) p.pixels.push_back(s.At(x, y));
  return p;
}

// The ink of a text: which pixels are dark, and the columns it spans.
struct Ink {
  std::vector<bool> dark;
  Rect area;
  int left = -1, right = -1;
  bool At(int x, int y) const {
    if (x < area.x || x >= area.x + area.width) return false;
    return dark[static_cast<size_t>(y - area.y) * area.width + (x - area.x)];
  }
  int Width() const { return left < 0 ? 0 : right - left + 1; }
};

Ink InkOf(const Picture& p, const Rect& r) {
  Ink ink;
  ink.area = r;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) {
      bool d = Dark(p.At(x, y));
      ink.dark.push_back(d);
      if (d) {
        if (ink.left < 0 || x < ink.left) ink.left = x;
        if (x > ink.right) ink.right = x;
      }
    }
  return ink;
}

bool SameInk(const Ink& a, const Ink& b) {
  return a.left == b.left && a.right == b.right && a.dark == b.dark;
}

// Share of the columns [from, from + width) of `b` whose ink is `a`'s shifted by dx.
double Agreement(const Ink& a, const Ink& b, int from, int width, int dx) {
  int same = 0, all = 0;
  for (int y = b.area.y; y < b.area.y + b.area.height; ++y)
    for (int x = from; x < from + width; ++x) {
      bool ib = b.At(x, y), ia = a.At(x + dx, y);
      if (!ib && !ia) continue;
      ++all;
      same += ib == ia ? 1 : 0;
    }
  return all ? static_cast<double>(same) / all : 0.0;
}

class StatusWindowOnDisplay : public corvane::display::DisplayTest {
 protected:
  bool Run(const std::vector<std::string>& argv) {
    Process p = x_->Start(argv, Env(), home_);
    if (!WaitFor([&] { return !x_->Running(p); }, kAnswer) || x_->ExitStatus(p) != 0) {
      ADD_FAILURE() << argv.front() << " wrote:\n" << Xvfb::Output(p);
      return false;
    }
    return true;
  }

  std::optional<Rect> WaitWindow(const std::string& name) {
    std::optional<Rect> found;
    WaitFor(
        [&] {
          for (const std::string& id : x_->FindWindows("^" + name + "$"))
            if (auto g = x_->Geometry(id); g && g->width > 1) found = g;
          return found.has_value();
        },
        kAppear);
    return found;
  }

  // Reads `area` of the screen as fast as the server's file allows, from the start until
  // `done` holds (or `limit` passes): each picture that differs from the one before, with
  // how long it stood.
  std::vector<Picture> Record(const Rect& area, const std::function<void()>& start,
                              const std::function<bool(const std::vector<Picture>&)>& done,
                              std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    std::vector<Picture> seen;
    const auto begin = Clock::now();
    auto ms = [&] {
      return static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
    };
    start();
    while (Clock::now() - begin < limit) {
      auto s = x_->Read(area);
      if (!s) continue;
      Picture p = Take(*s, area);
      const long now = ms();
      if (seen.empty() || !seen.back().Same(p)) {
        p.at = now;
        seen.push_back(std::move(p));
      }
      seen.back().lasted = now - seen.back().at;
      if (done(seen)) break;
      std::this_thread::sleep_for(2ms);
    }
    return seen;
  }

  // The handheld on a demo device with the demo database, registered through its first-run
  // dialog with real input: the form in front.
  std::optional<Rect> StartHandheld(Process* program) {
    root_ = home_ + "/device";
    const std::string db = root_ + "/CorvaneDB.sqlite";
    if (!Run({CORVANE_DEMO_DEVICE_PROGRAM, root_, home_ + "/tag.bin"}) ||
        !Run({CORVANE_DB_PROGRAM, "create", "--sqlite", db, "--demo"}) ||
        !Run({CORVANE_DB_PROGRAM, "attach-handheld", "--root", root_, "--sqlite", db}))
      return std::nullopt;
    auto env = Env();
    env["CORVANE_DEVICE_ROOT"] = root_;
    *program = x_->Start({CORVANE_HANDHELD_PROGRAM}, env, home_);
    auto screen = WaitWindow("Corvane handheld");
    if (!screen) return std::nullopt;
    const Rect& s = *screen;
    auto navy_title = [&] {
      auto shot = x_->Read();
      return shot && shot->Count(Rect{s.x, s.y, s.width, 20}, Navy) > 200;
    };
    if (!WaitFor(navy_title, kAppear)) return std::nullopt;  // the registration dialog
    x_->Click(s.x + 145, s.y + 72);
    x_->Xdotool({"type", "i"});
    x_->Click(s.x + 178, s.y + 101);
    x_->Xdotool({"type", "42"});
    x_->Click(s.x + 119, s.y + 171);
    std::this_thread::sleep_for(1s);
    x_->MoveTo(1023, 767);
    return screen;
  }

  // Whether a message box (its navy title band) stands in the middle of the handheld screen.
  static bool BoxShown(const Picture& p, const Rect& s) {
    for (int y = s.y + 40; y < s.y + s.height - 40; ++y)
      if (p.Count(Rect{s.x + 20, y, s.width - 40, 1}, Navy) == s.width - 40) return true;
    return false;
  }

  // Where the handheld's status window writes its text: centred on the screen.
  static Rect StatusText(const Rect& s) { return Rect{s.x + 12, s.y + 132, s.width - 24, 56}; }

  std::string root_;
};

TEST_F(StatusWindowOnDisplay, HandheldDownloadShowsItsStepsUntilTheResult) {
  Process p;
  auto screen = StartHandheld(&p);
  ASSERT_TRUE(screen) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& s = *screen;
  x_->Click(s.x + 24, s.y + 306);  // File
  std::this_thread::sleep_for(500ms);
  x_->Click(s.x + 100, s.y + 196);  // "Download Device, Mfr and Owners"
  std::optional<Screen> shot;
  auto box = [&] {
    shot = x_->Read();
    return shot && BoxShown(Take(*shot, s), s);
  };
  ASSERT_TRUE(WaitFor(box, kAnswer)) << "no question before the download";

  // Yes, then watch until the result's box has stood for a second.
  auto seen = Record(
      s, [&] { x_->Click(s.x + 77, s.y + 195); },
      [&](const std::vector<Picture>& v) {
        return v.size() > 1 && BoxShown(v.back(), s) && v.back().lasted > 1000;
      },
      30s);
  ASSERT_TRUE(!seen.empty() && BoxShown(seen.back(), s)) << "the download gave no result";
  // Between the question and the result: the status window with its texts, each step's
  // text standing while the step runs (the list loads wait 250 ms each). Unpainted, the
  // answered question stood until the result replaced it. On a loaded machine a short step
  // can pass between two readings of the screen, so one step seen is the proof.
  std::vector<const Picture*> steps;
  for (const Picture& pic : seen)
    if (!BoxShown(pic, s) && pic.lasted >= 100 && pic.Count(StatusText(s), Dark) > 40) steps.push_back(&pic);
  EXPECT_GE(steps.size(), 1u) << "the status window was not seen during the download; " << seen.size()
                              << " pictures in " << seen.back().at << " ms";
  x_->Click(s.x + 120, s.y + 208);  // OK
  EXPECT_TRUE(x_->Running(p));
}

// A long upload: its count is seen changing on the screen while the lines go in, though the
// program never returns to its loop meanwhile.
TEST_F(StatusWindowOnDisplay, HandheldUploadCountsItsReportsOnTheScreen) {
  Process p;
  auto screen = StartHandheld(&p);
  ASSERT_TRUE(screen) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& s = *screen;
  std::string queue;
  for (int i = 0; i < 16000; ++i)
    queue += corvane::queues::InspectionRecordLine(corvane::testing::SampleInspection(200000 + i));
  ASSERT_TRUE(corvane::base::WriteFileAtomic(root_ + "/Corvane/TagDatabase.csv", queue));
  x_->Click(s.x + 24, s.y + 306);  // File
  std::this_thread::sleep_for(500ms);
  x_->Click(s.x + 100, s.y + 218);  // "Upload Inspection Reports"
  std::optional<Screen> shot;
  auto box = [&] {
    shot = x_->Read();
    return shot && BoxShown(Take(*shot, s), s);
  };
  ASSERT_TRUE(WaitFor(box, kAnswer)) << "no question before the upload";
  auto seen = Record(
      s, [&] { x_->Click(s.x + 77, s.y + 195); },
      [&](const std::vector<Picture>& v) {
        return v.size() > 1 && BoxShown(v.back(), s) && v.back().lasted > 500;
      },
      90s);
  ASSERT_TRUE(!seen.empty() && BoxShown(seen.back(), s)) << "the upload gave no result";
  struct stat st {};
  EXPECT_NE(::stat((root_ + "/Corvane/TagDatabase.csv").c_str(), &st), 0) << "the queue is still there";
  // The status window's text between the question and the result: one count after another.
  std::vector<const Picture*> counts;
  for (const Picture& pic : seen)
    if (!BoxShown(pic, s) && pic.Count(StatusText(s), Dark) > 40) counts.push_back(&pic);
  EXPECT_GE(counts.size(), 4u) << "the count was not seen changing during the upload; " << seen.size()
                               << " pictures in " << seen.back().at << " ms";
  x_->Xdotool({"key", "Return"});
  EXPECT_TRUE(x_->Running(p));
}

TEST_F(StatusWindowOnDisplay, HandheldCameraCountsDownOnTheScreen) {
  Process p;
  auto screen = StartHandheld(&p);
  ASSERT_TRUE(screen) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& s = *screen;
  x_->Click(s.x + 115, s.y + 306);  // Take Picture, no tag read: the warning first
  std::optional<Screen> shot;
  ASSERT_TRUE(WaitFor(
      [&] {
        shot = x_->Read();
        return shot && BoxShown(Take(*shot, s), s);
      },
      kAnswer))
      << "no warning before the camera";
  x_->Click(s.x + 77, s.y + 195);       // Yes
  std::this_thread::sleep_for(1500ms);  // the preview starts
  x_->MoveTo(1023, 767);

  const std::string picture = root_ + "/Corvane/0.jpg";
  auto seen = Record(
      s, [&] { x_->Click(s.x + 62, s.y + 268); },  // the dialog's "Take Picture"
      [&](const std::vector<Picture>&) {
        struct stat st {};
        return ::stat(picture.c_str(), &st) == 0;
      },
      20s);
  struct stat st {};
  ASSERT_EQ(::stat(picture.c_str(), &st), 0) << "no picture was taken";
  // Three seconds of countdown: three texts of a second each, the same line but for its
  // last character ("Taking Picture In - 3", "- 2", "- 1").
  std::vector<Ink> texts;
  for (const Picture& pic : seen) {
    if (pic.lasted < 300) continue;
    Ink ink = InkOf(pic, StatusText(s));
    if (ink.Width() > 40 && (texts.empty() || !SameInk(texts.back(), ink))) texts.push_back(ink);
  }
  ASSERT_GE(texts.size(), 3u) << "the countdown was not seen; " << seen.size() << " pictures";
  for (size_t i = 1; i < texts.size(); ++i) {
    EXPECT_NEAR(texts[i].left, texts[0].left, 2) << "text " << i << " is not the same line";
    const int last_char = texts[i].right - 10;
    EXPECT_GT(Agreement(texts[0], texts[i], texts[i].left, last_char - texts[i].left, 0), 0.95)
        << "text " << i << " differs before its last character";
    EXPECT_LT(Agreement(texts[i - 1], texts[i], last_char, texts[i].right - last_char + 1, 0), 0.9)
        << "text " << i << " shows the same number as the one before";
  }
  EXPECT_TRUE(x_->Running(p));
}

TEST_F(StatusWindowOnDisplay, DesktopStartUpShowsTheReaderStepBeforeTheDatabase) {
  const std::string db = home_ + "/CorvaneDB.sqlite";
  ASSERT_TRUE(Run({CORVANE_DEMO_DEVICE_PROGRAM, home_ + "/device", home_ + "/tag.bin"}));
  ASSERT_TRUE(Run({CORVANE_DEMO_DESKTOP_PROGRAM}));
  ASSERT_TRUE(Run({CORVANE_DB_PROGRAM, "create", "--sqlite", db, "--demo"}));
  ASSERT_TRUE(Run({CORVANE_DB_PROGRAM, "attach-desktop", "--sqlite", db, "--replace"}));
  auto env = Env();
  // The coupler answers at 1200 baud: the reader's step lasts a while, as on a slow line.
  Process coupler = x_->Start({CORVANE_COUPLER_SIM_PROGRAM, "--model", "S001", "--tag", home_ + "/tag.bin",
                               "--pace=1200", "--ignore-stdin"},
                              env, home_);
  std::string port;
  ASSERT_TRUE(WaitForFirstLine(coupler, kAnswer, &port));
  env["CORVANE_COM1"] = port;
  // Under a window manager a new window is shown only once the manager has framed it.
  Process manager;
  if (access("/usr/bin/openbox", X_OK) == 0) {
    manager = x_->Start({"/usr/bin/openbox"}, env, home_);
    ASSERT_TRUE(WaitFor(
        [&] {
          return x_->Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                 std::string::npos;
        },
        kAnswer))
        << "openbox did not start:\n"
        << Xvfb::Output(manager);
  }

  // The status window stands in the middle of the screen; its face is silver.
  const Rect band{0, 768 / 2 - 80, 1024, 160};
  auto client = [&](const Picture& pic) -> std::optional<Rect> {
    for (int y = band.y; y < band.y + band.height; ++y) {
      int run = 0;
      for (int x = band.x; x < band.x + band.width; ++x) {
        run = Silver(pic.At(x, y)) ? run + 1 : 0;
        if (run == 400) return Rect{x - 399, y, 455, 89};
      }
    }
    return std::nullopt;
  };
  Process program;
  bool shown = false;
  auto seen = Record(
      band, [&] { program = x_->Start({CORVANE_DESKTOP_PROGRAM}, env, home_); },
      [&](const std::vector<Picture>& v) {
        bool now = client(v.back()).has_value();
        shown = shown || now;
        return shown && !now;  // come and gone: the start-up is over
      },
      kAppear);
  ASSERT_TRUE(shown) << "no status window; the program wrote:\n" << Xvfb::Output(program);
  // Its texts in order: "Connecting To Tag Reader...", then "Connecting To Database...".
  std::vector<Ink> texts;
  for (const Picture& pic : seen)
    if (auto c = client(pic)) {
      Ink ink = InkOf(pic, Rect{c->x + 41, c->y + 36, 373, 42});
      if (ink.Width() > 40 && (texts.empty() || !SameInk(texts.back(), ink))) texts.push_back(ink);
    }
  std::string pictures;
  for (const Picture& pic : seen) {
    auto c = client(pic);
    pictures +=
        "\n  at " + std::to_string(pic.at) + " ms for " + std::to_string(pic.lasted) + " ms: " +
        (c ? "text " + std::to_string(InkOf(pic, Rect{c->x + 41, c->y + 36, 373, 42}).Width()) + " wide"
           : std::string("no status window"));
  }
  ASSERT_GE(texts.size(), 2u) << "one text only: the reader's step was never seen; the pictures:" << pictures;
  EXPECT_GT(texts[0].Width(), texts[1].Width()) << "the first text is not the longer reader step";
  // Both begin with the same words: the second's start is the first's, shifted by half of
  // what the first is longer (both are centred).
  double best = 0;
  for (int dx = -2; dx <= 2; ++dx)
    best =
        std::max(best, Agreement(texts[0], texts[1], texts[1].left, 60, texts[0].left - texts[1].left + dx));
  EXPECT_GT(best, 0.9) << "the first two texts do not begin alike";
  x_->Stop(program);
  x_->Stop(coupler);
  if (manager.pid > 0) x_->Stop(manager);
}

}  // namespace

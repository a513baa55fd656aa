// The programs started as a user starts them, on a private X display: their first message
// boxes must be drawn enabled (black text, the icon the program asks for) as the display
// shows them, and answer a real click, after which the program goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

#include "records/tag_record.h"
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

namespace TagAt = corvane::records::offsets::tag;

constexpr auto kAppear = 30s;  // a program's first window, on a loaded machine
constexpr auto kAnswer = 10s;  // what follows a click

bool Dark(const Rgb& c) { return c.r < 64 && c.g < 64 && c.b < 64; }
bool Red(const Rgb& c) { return c.r > 180 && c.g < 60 && c.b < 60; }
bool Navy(const Rgb& c) { return c.r < 16 && c.g < 16 && c.b > 100 && c.b < 160; }

// The box's body below its title band, inside its border: enabled text is black there,
// disabled text grey.
Rect Body(const Rect& box) { return Rect{box.x + 2, box.y + 24, box.width - 4, box.height - 26}; }
// The icon's place, left of the text.
Rect IconArea(const Rect& box) { return Rect{box.x + 8, box.y + 30, 32, 32}; }
// The centre of the single button, centred in the row at the bottom.
std::pair<int, int> ButtonCentre(const Rect& box) {
  return {box.x + box.width / 2, box.y + box.height - 8 - 15};
}

class RealDisplay : public corvane::display::DisplayTest {
 protected:
  // The visible window named exactly `name`, once it shows something.
  std::optional<std::pair<std::string, Rect>> WaitWindow(const std::string& name) {
    std::optional<std::pair<std::string, Rect>> found;
    WaitFor(
        [&] {
          for (const std::string& id : x_->FindWindows("^" + name + "$"))
            if (auto g = x_->Geometry(id); g && g->width > 1) {
              found = std::make_pair(id, *g);
              return true;
            }
          return false;
        },
        kAppear);
    return found;
  }

  // Waits until the display shows the box drawn (its title band), then reads the screen.
  Screen ShownBox(const Rect& box) {
    std::optional<Screen> s;
    WaitFor(
        [&] {
          s = x_->Read();
          return s && s->Count(Rect{box.x, box.y, box.width, 20}, Navy) > box.width * 10;
        },
        kAppear);
    EXPECT_TRUE(s) << "no frame buffer in " << x_->Folder();
    return s ? *s : Screen{};
  }

  // A box as the display shows it, drawn enabled with a stop icon or none; then OK clicked.
  void ExpectEnabledBoxAndClickOk(const Rect& box, bool stop_icon) {
    Screen s = ShownBox(box);
    ExpectDrawnEnabled(s, box);
    if (stop_icon) {
      EXPECT_GT(s.Count(IconArea(box), Red), 300) << "no stop icon";
    } else {
      EXPECT_EQ(s.Count(IconArea(box), Red), 0) << "this box asks for no icon";
    }
    auto [x, y] = ButtonCentre(box);
    x_->Click(x, y);
  }

  void ExpectDrawnEnabled(const Screen& s, const Rect& box) {
    // Its text and its button's label in black: a disabled box draws them grey.
    EXPECT_GT(s.Count(Body(box), Dark), 150) << "the box is drawn disabled";
  }

  // The desktop on the demo set-up (simulated S001 with the demo tag, the SQLite demo
  // database as its data source), once its start is over: the main window.
  std::optional<std::pair<std::string, Rect>> StartDemoDesktop(Process* program) {
    auto main = LaunchDemoDesktop(program);
    if (!main) return std::nullopt;
    // The start is over when the status window has come and gone.
    bool status_seen = false;
    if (!WaitFor(
            [&] {
              bool shown = !OtherWindows(main->first).empty();
              status_seen = status_seen || shown;
              return status_seen && !shown;
            },
            kAppear))
      return std::nullopt;
    return main;
  }

  // The same set-up, the main window as soon as it is shown (the start-up still runs).
  // `coupler` adds options of the simulated coupler; `lists_sql` runs on the database
  // before the program starts.
  std::optional<std::pair<std::string, Rect>> LaunchDemoDesktop(Process* program,
                                                                const std::vector<std::string>& coupler = {},
                                                                const std::string& lists_sql = "") {
    auto env = Env();
    const std::string db = home_ + "/CorvaneDB.sqlite";
    std::vector<std::vector<std::string>> steps = {
        {CORVANE_DEMO_DEVICE_PROGRAM, home_ + "/device", home_ + "/tag.bin"},
        {CORVANE_DEMO_DESKTOP_PROGRAM},
        {CORVANE_DB_PROGRAM, "create", "--sqlite", db, "--demo"},
        {CORVANE_DB_PROGRAM, "attach-desktop", "--sqlite", db, "--replace"}};
    if (!lists_sql.empty()) steps.push_back({"/usr/bin/env", "sqlite3", db, lists_sql});
    for (const auto& step : steps) {
      Process p = x_->Start(step, env, home_);
      if (!WaitFor([&] { return !x_->Running(p); }, kAnswer) || x_->ExitStatus(p) != 0) {
        ADD_FAILURE() << step.front() << " " << step[1] << " wrote:\n" << Xvfb::Output(p);
        return std::nullopt;
      }
    }
    std::vector<std::string> sim = {CORVANE_COUPLER_SIM_PROGRAM, "--model",       "S001", "--tag",
                                    home_ + "/tag.bin",          "--ignore-stdin"};
    sim.insert(sim.end(), coupler.begin(), coupler.end());
    Process coupler_sim = x_->Start(sim, env, home_);
    std::string port;
    if (!WaitForFirstLine(coupler_sim, kAnswer, &port)) return std::nullopt;
    env["CORVANE_COM1"] = port;
    *program = x_->Start({CORVANE_DESKTOP_PROGRAM}, env, home_);
    return WaitWindow("Corvane");
  }

  // Waits until the status window shows, or until it does not: its silver face in the middle
  // of the screen, read from the display every few milliseconds (the list load follows the
  // start-up's end within 100 ms).
  bool WaitStatusWindow(bool shown, std::chrono::milliseconds limit = kAppear) {
    const Rect row{(1024 - 400) / 2, 768 / 2, 400, 1};
    auto silver = [](const Rgb& c) { return c.r == 192 && c.g == 192 && c.b == 192; };
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto s = x_->Read(row); s && (s->Count(row, silver) == row.width) == shown) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(5ms);
    }
  }

  // Every shown window but `except`, with its place.
  std::vector<std::pair<std::string, Rect>> OtherWindows(const std::string& except) const {
    std::vector<std::pair<std::string, Rect>> out;
    for (const std::string& id : x_->AllWindows())
      if (auto g = x_->Geometry(id); g && id != except) out.emplace_back(id, *g);
    return out;
  }

  // The main window's right-click menu, opened by a real right click on its face.
  std::optional<Rect> OpenMainMenu(const std::pair<std::string, Rect>& main) {
    const Rect& m = main.second;
    std::optional<Rect> menu;
    auto menu_shown = [&] {
      for (const auto& [id, g] : OtherWindows(main.first))
        if (g.height < 200) menu = g;
      return menu.has_value();
    };
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {  // a click may be lost to the X server
      x_->MoveTo(m.x + 390, m.y + 517);
      x_->Xdotool({"click", "3"});
      WaitFor(menu_shown, 2s);
    }
    return menu;
  }

  // The handheld on the demo set-up (coupler-sim with the demo tag, the demo lists), once
  // its first-run registration has been answered by real input: the screen's place.
  std::optional<Rect> StartDemoHandheld(Process* program) {
    auto env = Env();
    const std::string root = home_ + "/device", tag = home_ + "/tag.bin";
    Process setup = x_->Start({CORVANE_DEMO_DEVICE_PROGRAM, root, tag}, env, home_);
    if (!WaitFor([&] { return !x_->Running(setup); }, kAnswer) || x_->ExitStatus(setup) != 0) {
      ADD_FAILURE() << "make-demo-device wrote:\n" << Xvfb::Output(setup);
      return std::nullopt;
    }
    Process coupler =
        x_->Start({CORVANE_COUPLER_SIM_PROGRAM, "--model", "S011", "--pace", "--tag", tag, "--ignore-stdin"},
                  env, home_);
    std::string port;
    if (!WaitForFirstLine(coupler, kAnswer, &port)) return std::nullopt;
    env["CORVANE_DEVICE_ROOT"] = root;
    env["CORVANE_COM8"] = port;
    *program = x_->Start({CORVANE_HANDHELD_PROGRAM}, env, home_);
    auto screen = WaitWindow("Corvane handheld");
    if (!screen) return std::nullopt;
    const Rect at = screen->second;
    // "Application Registration...": its white face under the task bar, then the role
    // letter, the number and OK.
    if (!WaitFor(
            [&] {
              auto s = x_->Read();
              return s && IsWhite(s->At(at.x + 120, at.y + 150)) && Settled(at);
            },
            kAppear))
      return std::nullopt;
    registration_screen_ = x_->Read();
    x_->Click(at.x + 144, at.y + 71);
    x_->Xdotool({"type", "i"});
    x_->Click(at.x + 178, at.y + 100);
    x_->Xdotool({"type", "42"});
    if (!ClickUntil(at.x + 119, at.y + 171, [&] { return FormShown(at); })) {
      ADD_FAILURE() << "the form did not come after the registration";
      return std::nullopt;
    }
    return at;
  }
  // Clicks there until `done` holds (a click may be lost to the X server), at most 3 times.
  bool ClickUntil(int x, int y, const std::function<bool()>& done) const {
    for (int attempt = 0; attempt < 3; ++attempt) {
      x_->Click(x, y);
      if (WaitFor(done, attempt < 2 ? 4s : kAnswer)) return true;
    }
    return false;
  }
  static bool IsWhite(const Rgb& c) { return c.r > 240 && c.g > 240 && c.b > 240; }
  static bool IsBlue(const Rgb& c) { return c.r < 16 && c.g < 16 && c.b > 240; }
  // The form's Read Tag button (bright blue) shows at the top of the screen.
  bool FormShown(const Rect& at) const {
    auto s = x_->Read();
    return s && IsBlue(s->At(at.x + 112, at.y + 60)) && IsBlue(s->At(at.x + 60, at.y + 45));
  }
  // Two reads of the screen 300 ms apart show the same.
  bool Settled(const Rect& at) const {
    auto a = x_->Read();
    std::this_thread::sleep_for(300ms);
    auto b = x_->Read();
    if (!a || !b) return false;
    for (int y = at.y; y < at.y + at.height; ++y)
      for (int x = at.x; x < at.x + at.width; ++x)
        if (a->At(x, y).r != b->At(x, y).r || a->At(x, y).g != b->At(x, y).g ||
            a->At(x, y).b != b->At(x, y).b)
          return false;
    return true;
  }
  // A box's title band across the middle of the handheld screen, as its row; -1: none.
  static int BoxBand(const Screen& s, const Rect& at) {
    for (int y = at.y + 40; y < at.y + at.height - 40; ++y)
      if (s.Count(Rect{at.x + 20, y, at.width - 40, 1}, Navy) == at.width - 40) return y;
    return -1;
  }
  // The smallest rectangle of `area` holding every pixel for which `hit` holds; none when
  // none does.
  static std::optional<Rect> Bounds(const Rect& area, const std::function<bool(int x, int y)>& hit) {
    int left = area.x + area.width, right = -1, top = area.y + area.height, bottom = -1;
    for (int y = area.y; y < area.y + area.height; ++y)
      for (int x = area.x; x < area.x + area.width; ++x)
        if (hit(x, y)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
  }
  // What changed between two reads of the display above the handheld's menu bar, as the
  // smallest rectangle holding it (pixels that change by themselves, in `noise`, left out).
  static std::optional<Rect> Changed(const Screen& before, const Screen& after, const Screen& noise,
                                     const Rect& area) {
    auto same = [](const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    return Bounds(area, [&](int x, int y) {
      return !same(before.At(x, y), after.At(x, y)) && same(before.At(x, y), noise.At(x, y));
    });
  }

  // The form's dropped list as the display shows it: the smallest rectangle holding its
  // rows' green, anywhere on the display; none while no list is dropped.
  static bool ListGreen(const Rgb& c) { return c.r < 40 && c.g > 100 && c.g < 150 && c.b < 40; }
  static std::optional<Rect> DroppedList(const Screen& s) {
    return Bounds(Rect{0, 0, s.width(), s.height()}, [&](int x, int y) { return ListGreen(s.At(x, y)); });
  }

  std::optional<Screen> registration_screen_;  // the handheld's first run, as it asked for the role
};

TEST_F(RealDisplay, DesktopNotConfiguredBoxAnswersAClickAndTheConfigurationFollows) {
  Process p = x_->Start({CORVANE_DESKTOP_PROGRAM}, Env(), home_);
  auto box = WaitWindow("Error!!!");
  ASSERT_TRUE(box) << "no box; the program wrote:\n" << Xvfb::Output(p);
  ExpectEnabledBoxAndClickOk(box->second, false);
  // The next step of the start: the reader configuration, and the box gone.
  EXPECT_TRUE(WaitFor([&] { return !x_->FindWindows("^Reader Configuration...$").empty(); }, kAnswer))
      << "the click on OK did not reach the box";
  EXPECT_TRUE(x_->FindWindows("^Error!!!$").empty());
  EXPECT_TRUE(x_->Running(p));
}

TEST_F(RealDisplay, DesktopReaderErrorBoxShowsItsStopIconAndTakesTheClick) {
  auto env = Env();
  Process setup = x_->Start({CORVANE_DEMO_DESKTOP_PROGRAM}, env, home_);
  ASSERT_TRUE(WaitFor([&] { return !x_->Running(setup); }, kAnswer));
  ASSERT_EQ(x_->ExitStatus(setup), 0);
  env["CORVANE_COM1"] = home_ + "/no-such-port";  // the configured port does not open
  Process p = x_->Start({CORVANE_DESKTOP_PROGRAM}, env, home_);
  auto box = WaitWindow("Error!!!");
  ASSERT_TRUE(box) << "no box; the program wrote:\n" << Xvfb::Output(p);
  ExpectEnabledBoxAndClickOk(box->second, true);
  EXPECT_TRUE(WaitFor([&] { return x_->FindWindows("^Error!!!$").empty(); }, kAnswer))
      << "the click on OK did not reach the box";
}

TEST_F(RealDisplay, MenuNotFoundBoxShowsItsIconAndOkEndsTheProgram) {
  Process p = x_->Start({CORVANE_MENU_PROGRAM, "nomenu"}, Env(), home_);
  auto box = WaitWindow("Lumbrel");
  ASSERT_TRUE(box) << "no box; the program wrote:\n" << Xvfb::Output(p);
  ExpectEnabledBoxAndClickOk(box->second, true);
  EXPECT_TRUE(WaitFor([&] { return !x_->Running(p); }, kAnswer)) << "the click on OK did not reach the box";
  EXPECT_EQ(x_->ExitStatus(p), 0);
}

// The status window behind the database's error box keeps its message, drawn as before.
TEST_F(RealDisplay, StatusWindowKeepsItsMessageBehindTheDatabaseErrorBox) {
  auto env = Env();
  Process tag = x_->Start({CORVANE_DEMO_DEVICE_PROGRAM, home_ + "/device", home_ + "/tag.bin"}, env, home_);
  Process setup = x_->Start({CORVANE_DEMO_DESKTOP_PROGRAM}, env, home_);
  ASSERT_TRUE(WaitFor([&] { return !x_->Running(tag) && !x_->Running(setup); }, kAnswer));
  ASSERT_EQ(x_->ExitStatus(tag), 0);
  ASSERT_EQ(x_->ExitStatus(setup), 0);
  Process coupler = x_->Start(
      {CORVANE_COUPLER_SIM_PROGRAM, "--model", "S001", "--tag", home_ + "/tag.bin", "--ignore-stdin"}, env,
      home_);
  std::string port;
  ASSERT_TRUE(WaitForFirstLine(coupler, kAnswer, &port));
  env["CORVANE_COM1"] = port;  // the reader starts; the database (no data source) does not
  Process p = x_->Start({CORVANE_DESKTOP_PROGRAM}, env, home_);
  auto box = WaitWindow("Error");
  ASSERT_TRUE(box) << "no box; the program wrote:\n" << Xvfb::Output(p);
  // Its client area (455 x 89) in a 3-pixel frame with a 19-pixel caption.
  std::optional<Rect> status;
  for (const std::string& id : x_->AllWindows())
    if (auto g = x_->Geometry(id); g && g->width == 455 + 6 && g->height == 89 + 6 + 19) status = g;
  ASSERT_TRUE(status) << "no status window";
  // The user moves the box off it.
  x_->Xdotool({"windowmove", "--sync", box->first, "0", "0"});
  const Rect message{status->x + 3 + 41, status->y + 3 + 19 + 36, 373, 42};
  std::optional<Screen> s;
  EXPECT_TRUE(WaitFor(
      [&] {
        s = x_->Read();
        return s && s->Count(message, Dark) > 100;
      },
      kAnswer))
      << "the status message is not drawn black";
  auto silver = [](const Rgb& c) { return c.r == 192 && c.g == 192 && c.b == 192; };
  EXPECT_GT(s->Count(message, silver), message.width * message.height / 2) << "not on its silver ground";
}

// The reader configuration opened from the main window's right-click menu: activation and
// focus settle, the program idles, and a click is answered at once.
TEST_F(RealDisplay, ConfigurationFromTheMenuIdlesAndAnswersAClick) {
  Process p;
  auto main = StartDemoDesktop(&p);
  ASSERT_TRUE(main) << "the desktop did not come up; it wrote:\n" << Xvfb::Output(p);
  auto menu = OpenMainMenu(*main);
  ASSERT_TRUE(menu) << "no menu";
  x_->Click(menu->x + menu->width / 2, menu->y + 12);  // its first item, "Config Reader"
  auto dialog = WaitWindow("Reader Configuration...");
  ASSERT_TRUE(dialog) << "no dialog";

  std::this_thread::sleep_for(1s);  // what the opening itself costs is not counted
  const long before = corvane::display::CpuTicks(p.pid);
  std::this_thread::sleep_for(4s);
  const long used = corvane::display::CpuTicks(p.pid) - before;
  // Idle: handing the activation to and fro took 70% of a core and more. Quiet, the program
  // uses about 1% behind the dialog (the main window's 250 ms scanner tick goes on); the bound
  // is 10%, so that a loaded two-core machine does not fail it.
  EXPECT_LT(used, 40 * sysconf(_SC_CLK_TCK) / 100) << "ticks used in 4 s with the dialog open: " << used;

  // COM Port #3: its radio button gets its dot when the click has been taken.
  // The dialog's window is its drawn frame (3 pixels) and caption (19) around the client area.
  const Rect& w = dialog->second;
  const Rect d{w.x + 3, w.y + 3 + 19, w.width - 6, w.height - 3 - 19 - 3};
  const Rect radio{d.x + 33, d.y + 98, 11, 11};
  auto s = x_->Read();
  ASSERT_TRUE(s);
  const int before_click = s->Count(radio, Dark);
  x_->Click(d.x + 38, d.y + 103);
  EXPECT_TRUE(WaitFor(
      [&] {
        s = x_->Read();
        return s && s->Count(radio, Dark) > before_click + 4;
      },
      2s))
      << "the click was not answered at once; the dialog at " << d.x << "," << d.y << " " << d.width << "x"
      << d.height;

  // Its caption as the display shows it: the gradient's start colour at the band's first
  // column, its stop colour at the last; a drag on the caption moves the dialog.
  s = x_->Read();
  ASSERT_TRUE(s);
  const Rgb start = s->At(w.x + 3, w.y + 3), stop = s->At(w.x + w.width - 4, w.y + 3);
  EXPECT_TRUE(start.r == 0x67 && start.g == 0x27 && start.b == 0x69)
      << start.r << "," << start.g << "," << start.b;
  EXPECT_TRUE(stop.r == 0xC8 && stop.g == 0x9C && stop.b == 0xEF) << stop.r << "," << stop.g << "," << stop.b;
  const int gx = w.x + w.width - 60, gy = w.y + 12;  // right of the caption text
  x_->Xdotool({"mousemove", "--sync", std::to_string(gx), std::to_string(gy)});
  x_->Xdotool({"mousedown", "1"});
  x_->Xdotool({"mousemove", "--sync", std::to_string(gx - 50), std::to_string(gy + 40)});
  x_->Xdotool({"mouseup", "1"});
  EXPECT_TRUE(WaitFor(
      [&] {
        auto g = x_->Geometry(dialog->first);
        return g && g->x == w.x - 50 && g->y == w.y + 40;
      },
      kAnswer))
      << "the drag on the caption did not move the dialog";
}

// Real key presses (XTEST, as a keyboard sends them): Return answers the first box, Escape
// closes the main window's pop-up menu and cancels the reader configuration.
TEST_F(RealDisplay, KeysAnswerTheBoxCloseTheMenuAndCancelTheDialog) {
  {
    Process first = x_->Start({CORVANE_DESKTOP_PROGRAM}, Env(), home_);
    auto box = WaitWindow("Error!!!");
    ASSERT_TRUE(box) << "no box; the program wrote:\n" << Xvfb::Output(first);
    x_->Key(box->first, "Return");
    EXPECT_TRUE(WaitFor([&] { return !x_->FindWindows("^Reader Configuration...$").empty(); }, kAnswer))
        << "Return did not answer the box";
    x_->Stop(first);
  }
  Process p;
  auto main = StartDemoDesktop(&p);
  ASSERT_TRUE(main) << "the desktop did not come up; it wrote:\n" << Xvfb::Output(p);
  auto menu = OpenMainMenu(*main);
  ASSERT_TRUE(menu) << "no menu";
  x_->Xdotool({"key", "Escape"});
  EXPECT_TRUE(WaitFor([&] { return OtherWindows(main->first).empty(); }, kAnswer))
      << "Escape left the menu open";

  menu = OpenMainMenu(*main);
  ASSERT_TRUE(menu) << "no menu the second time";
  x_->Click(menu->x + menu->width / 2, menu->y + 12);  // "Config Reader"
  auto dialog = WaitWindow("Reader Configuration...");
  ASSERT_TRUE(dialog) << "no dialog";
  x_->Key(dialog->first, "Escape");
  EXPECT_TRUE(WaitFor([&] { return x_->FindWindows("^Reader Configuration...$").empty(); }, kAnswer))
      << "Escape did not cancel the dialog";
  EXPECT_TRUE(x_->Running(p));
}

// The main window's right-click menu and a field's drop-down list are pop-ups of the
// display (override-redirect: no window manager frames or decorates them), the menu where the
// program opens it, the list right below its field; Escape closes each, a click chooses.
TEST_F(RealDisplay, MenuAndDropDownListArePopUpsWhereThePlatformPlacesThem) {
  Process p;
  auto main = StartDemoDesktop(&p);
  ASSERT_TRUE(main) << "the desktop did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& m = main->second;
  auto popup = [&](std::optional<std::pair<std::string, Rect>>& found) {
    return [&] {
      auto others = OtherWindows(main->first);
      found.reset();
      if (!others.empty()) found = others.front();
      return found.has_value();
    };
  };
  auto gone = [&] { return OtherWindows(main->first).empty(); };

  // The device name's field: its list drops below it.
  const Rect field{m.x + 254, m.y + 147, 197, 20};
  const Rect text{field.x + 4, field.y + 4, field.width - 26, field.height - 8};
  std::optional<std::pair<std::string, Rect>> list;
  auto drop = [&] {
    for (int attempt = 0; attempt < 3 && !list; ++attempt) {  // a click may be lost to the X server
      x_->Click(field.x + field.width - 9, field.y + 10);
      WaitFor(popup(list), 2s);
    }
  };
  auto before = x_->Read();
  ASSERT_TRUE(before);
  drop();
  ASSERT_TRUE(list) << "no drop-down list";
  std::optional<bool> unmanaged = x_->OverrideRedirect(list->first);
  ASSERT_TRUE(unmanaged) << "xwininfo (x11-utils) could not tell";
  EXPECT_TRUE(*unmanaged) << "the list is a window the window manager handles";
  x_->Click(list->second.x + 30, list->second.y + list->second.height - 6);  // its last name shown
  EXPECT_TRUE(WaitFor(gone, kAnswer)) << "the click did not close the list";
  std::optional<Screen> after;
  auto changed = [&] {
    after = x_->Read();
    if (!after || after->Count(text, Dark) < 30) return false;
    for (int y = text.y; y < text.y + text.height; ++y)
      for (int x = text.x; x < text.x + text.width; ++x)
        if (Dark(after->At(x, y)) != Dark(before->At(x, y))) return true;
    return false;
  };
  EXPECT_TRUE(WaitFor(changed, kAnswer)) << "the field does not show the name chosen";

  // With a name chosen the list still drops below the field, not over it.
  list.reset();
  drop();
  ASSERT_TRUE(list) << "no drop-down list the second time";
  EXPECT_EQ(list->second.x, field.x);
  EXPECT_EQ(list->second.y, field.y + field.height) << "not right below its field";
  EXPECT_EQ(list->second.width, field.width);
  x_->Xdotool({"key", "Escape"});
  EXPECT_TRUE(WaitFor(gone, kAnswer)) << "Escape did not close the list";

  // The menu: its right edge and top at the pointer, as the program asks.
  const int at_x = m.x + 390, at_y = m.y + 517;
  std::optional<std::pair<std::string, Rect>> menu;
  auto open_menu = [&] {
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      x_->MoveTo(at_x, at_y);
      x_->Xdotool({"click", "3"});
      WaitFor(popup(menu), 2s);
    }
  };
  open_menu();
  ASSERT_TRUE(menu) << "no menu";
  unmanaged = x_->OverrideRedirect(menu->first);
  ASSERT_TRUE(unmanaged) << "xwininfo (x11-utils) could not tell";
  EXPECT_TRUE(*unmanaged) << "the menu is a window the window manager handles";
  EXPECT_EQ(menu->second.x + menu->second.width, at_x);
  EXPECT_EQ(menu->second.y, at_y);
  x_->Xdotool({"key", "Escape"});
  EXPECT_TRUE(WaitFor(gone, kAnswer)) << "Escape did not close the menu";

  menu.reset();
  open_menu();
  ASSERT_TRUE(menu) << "no menu the second time";
  x_->Click(menu->second.x + menu->second.width / 2, menu->second.y + 12);  // "Config Reader"
  EXPECT_TRUE(WaitWindow("Reader Configuration...")) << "the click did not choose the item";
}

// Under a window manager the about box has the fixed frame and the caption of its own,
// without caption buttons (the manager adds no frame of its own), and closing it with
// Alt+F4 ends it as its OK does: the request loop goes on and a read finds the tag.
TEST_F(RealDisplay, AboutBoxUnderAWindowManagerHasNoCaptionButtonsAndAltF4LeavesTheLoopRunning) {
  if (!x_->StartWindowManager()) GTEST_SKIP() << "openbox (and xprop) are not installed";
  Process p;
  auto main = StartDemoDesktop(&p);
  ASSERT_TRUE(main) << "the desktop did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& m = main->second;
  auto menu = OpenMainMenu(*main);
  ASSERT_TRUE(menu) << "no menu";
  x_->Click(menu->x + menu->width / 2, menu->y + 32);  // its second item, "Help"
  auto about = WaitWindow("About This Software...");
  ASSERT_TRUE(about) << "no about box";
  // The client area (402 x 188) in a 3-pixel frame with a 19-pixel caption.
  const Rect& a = about->second;
  EXPECT_EQ(a.width, 402 + 6);
  EXPECT_EQ(a.height, 188 + 6 + 19);
  EXPECT_EQ(x_->FrameExtents(about->first), "0, 0, 0, 0") << "the window manager framed the box";
  // The right end of the caption band, where buttons would stand, is the caption colour.
  const Rect right_end{a.x + a.width - 80, a.y + 5, 76, 15};
  std::optional<Screen> s;
  EXPECT_TRUE(WaitFor(
      [&] {
        s = x_->Read();
        return s && s->Count(right_end, Navy) == right_end.width * right_end.height;
      },
      kAnswer))
      << "buttons or no caption at the band's right end";

  // The State Number field is empty until a read fills it.
  const Rect state_number{m.x + 254 + 3, m.y + 101 + 3, 142 - 6, 21 - 6};
  s = x_->Read();
  ASSERT_TRUE(s);
  EXPECT_LT(s->Count(state_number, Dark), 5);
  x_->Xdotool({"key", "alt+F4"});
  EXPECT_TRUE(WaitFor([&] { return x_->FindWindows("^About This Software...$").empty(); }, kAnswer))
      << "Alt+F4 did not close the about box";
  x_->Click(m.x + 364 + 68, m.y + 567 + 13);  // READ TAG DATA
  EXPECT_TRUE(WaitFor(
      [&] {
        s = x_->Read();
        return s && s->Count(state_number, Dark) > 30;
      },
      kAnswer))
      << "the read did not find the tag: the request loop stayed paused";
  EXPECT_TRUE(x_->Running(p));
}

// What the user does while the desktop starts is not lost, though the start-up blocks the
// window's thread: the reader answers on a slow line, then the look-up lists (100,000 names
// each) load while the status window shows again.
class DesktopStartUpInput : public RealDisplay {
 protected:
  void SetUp() override {
    RealDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!x_->StartWindowManager()) GTEST_SKIP() << "openbox (and xprop) are not installed";
    std::string lists;
    for (const char* table : {"DeviceNames", "DeviceManufacturers", "DeviceOwners"})
      lists +=
          std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) ") +
          "INSERT INTO " + table + "(Name) SELECT 'NAME ' || i FROM n;";
    main_ = LaunchDemoDesktop(&program_, {"--pace=300"}, lists);
    ASSERT_TRUE(main_) << "the desktop did not come up; it wrote:\n" << Xvfb::Output(program_);
  }
  // Whether the status window shows: the start-up, or the lists' load, still runs.
  bool Busy() { return WaitStatusWindow(true, 0ms); }
  // A text field of the record as the tag holds it (the user area ends the chip's image),
  // from its offset to the next field's.
  std::string TagField(size_t offset, size_t next) const {
    std::ifstream in(home_ + "/tag.bin", std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), {});
    if (image.size() != 256) return "?";
    std::string f = image.substr(image.size() - corvane::records::kTagUserAreaSize + offset, next - offset);
    return f.substr(0, f.find('\0'));
  }
  std::string Capacity() const { return TagField(TagAt::Capacity, TagAt::Speed); }
  std::string Speed() const { return TagField(TagAt::Speed, TagAt::DateInspected); }
  std::string StateNumber() const { return TagField(TagAt::StateNumber, TagAt::DatedTagNumber); }
  Process program_;
  std::optional<std::pair<std::string, Rect>> main_;
};

// A click and keys at once reach the field clicked, and the keys typed after the start-up's
// end (without a click) go on there; during the lists' load keys typed without a click reach
// the focused field, and a click there and keys reach another one. Written to the tag, the
// fields hold what was typed.
TEST_F(DesktopStartUpInput, KeysReachTheFieldTheUserChose) {
  const Rect& m = main_->second;
  ASSERT_TRUE(WaitStatusWindow(true)) << "no status window in the start-up";
  x_->Click(m.x + 254 + 70, m.y + 216 + 10);  // Capacity
  x_->Xdotool({"type", "--delay", "20", "AB"});
  const bool in_start_up = Busy();
  ASSERT_TRUE(WaitStatusWindow(false)) << "the start-up did not end";
  x_->Xdotool({"type", "C"});
  ASSERT_TRUE(WaitStatusWindow(true))
      << "the lists' load did not show the status window; the program wrote:\n"
      << Xvfb::Output(program_);
  x_->Xdotool({"type", "D"});
  x_->Click(m.x + 574 + 70, m.y + 101 + 10);  // Speed
  x_->Xdotool({"type", "--delay", "20", "EF"});
  const bool in_load = Busy();
  ASSERT_TRUE(WaitStatusWindow(false)) << "the lists' load did not end";

  x_->Click(m.x + 627 + 68, m.y + 567 + 13);  // WRITE TAG DATA
  EXPECT_TRUE(WaitFor([&] { return Capacity() == "ABCD" && Speed() == "EF"; }, kAnswer))
      << "capacity \"" << Capacity() << "\", speed \"" << Speed() << "\", state number \"" << StateNumber()
      << "\"";
  EXPECT_EQ(StateNumber(), "") << "keys reached the field the start-up gives the focus";
  EXPECT_TRUE(in_start_up && in_load)
      << "the input came too late to show the fault (start-up " << in_start_up << ", load " << in_load << ")";
  EXPECT_TRUE(x_->Running(program_));
}

// A right click at once opens the menu, and it stays open through the start-up's end and the
// lists' load (the status window coming and going); Escape closes it.
TEST_F(DesktopStartUpInput, TheMenuOpenedMeanwhileStaysOpen) {
  const Rect& m = main_->second;
  ASSERT_TRUE(WaitStatusWindow(true)) << "no status window in the start-up";
  x_->MoveTo(m.x + 390, m.y + 517);
  x_->Xdotool({"click", "3"});
  const bool in_start_up = Busy();
  // The menu is 73 px high, the status window 114 px.
  auto menu_shown = [&] {
    for (const auto& [id, g] : OtherWindows(main_->first))
      if (g.height < 100) return true;
    return false;
  };
  // Once the menu has stood alone for two seconds, the start-up and the lists' load (which
  // follows 100 ms after it) are over.
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> alone_since;
  bool seen = false, closed = false;
  int misses = 0;  // a window that goes while xdotool lists the windows can empty one listing
  WaitFor(
      [&] {
        const bool shown = menu_shown();
        misses = seen && !shown ? misses + 1 : 0;
        closed = misses >= 3;
        seen = seen || shown;
        if (closed) return true;
        if (!shown || OtherWindows(main_->first).size() != 1) {
          alone_since.reset();
          return false;
        }
        if (!alone_since) alone_since = Clock::now();
        return Clock::now() - *alone_since > 2s;
      },
      kAppear);
  ASSERT_TRUE(seen) << "the menu did not open";
  ASSERT_FALSE(closed) << "the menu closed by itself; the program wrote:\n" << Xvfb::Output(program_);
  ASSERT_EQ(OtherWindows(main_->first).size(), 1u) << "the start-up did not end";
  x_->Key(OtherWindows(main_->first).front().first, "Escape");
  EXPECT_TRUE(WaitFor([&] { return OtherWindows(main_->first).empty(); }, kAnswer)) << "Escape left the menu";
  EXPECT_TRUE(in_start_up) << "the right click came too late to show the fault";
  EXPECT_TRUE(x_->Running(program_));
}

// A freshly opened configuration dialog shows no focus mark; once Tab is pressed, the control
// it moved to shows its mark (the radio button of the port, in its group).
TEST_F(RealDisplay, TabShowsTheFocusMarkInTheConfigurationDialog) {
  Process p;
  auto main = StartDemoDesktop(&p);
  ASSERT_TRUE(main) << "the desktop did not come up; it wrote:\n" << Xvfb::Output(p);
  auto menu = OpenMainMenu(*main);
  ASSERT_TRUE(menu) << "no menu";
  x_->Click(menu->x + menu->width / 2, menu->y + 12);  // "Config Reader"
  auto dialog = WaitWindow("Reader Configuration...");
  ASSERT_TRUE(dialog) << "no dialog";
  // The group of the four ports, inside the drawn frame (3 pixels) and caption (19).
  const Rect& w = dialog->second;
  const Rect group{w.x + 3 + 16, w.y + 3 + 19 + 15, 157, 141};
  auto mark = [](const Rgb& c) { return c.b > c.r + 25 && c.b > 150; };  // the focus frame's blue
  std::optional<Screen> s;
  ASSERT_TRUE(WaitFor(
      [&] {
        s = x_->Read();
        return s && s->Count(group, Dark) > 100;  // the group is drawn
      },
      kAnswer));
  EXPECT_EQ(s->Count(group, mark), 0) << "a focus mark before the keyboard was used";
  x_->Key(dialog->first, "Tab");
  EXPECT_TRUE(WaitFor(
      [&] {
        s = x_->Read();
        return s && s->Count(group, mark) > 40;
      },
      kAnswer))
      << "Tab moved the focus without its mark";
  EXPECT_TRUE(x_->Running(p));
}

// Return in a field moves the focus to the next tab stop, as Tab does: from Compliance Date
// past its date picker's button (no tab stop, no typing) to Comments, so what is typed next
// is not lost. Real keys; written to the tag, the fields hold what was typed.
TEST_F(RealDisplay, ReturnInComplianceDateMovesOnToCommentsAsTabDoes) {
  Process p;
  auto main = StartDemoDesktop(&p);
  ASSERT_TRUE(main) << "the desktop did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& m = main->second;
  auto tag_field = [&](size_t offset, size_t next) {
    std::ifstream in(home_ + "/tag.bin", std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), {});
    if (image.size() != 256) return std::string("?");
    std::string f = image.substr(image.size() - corvane::records::kTagUserAreaSize + offset, next - offset);
    return f.substr(0, f.find('\0'));
  };
  x_->Click(m.x + 574 + 70, m.y + 147 + 10);  // Compliance Date
  x_->Xdotool({"type", "--delay", "20", "12/31/2026"});
  x_->Xdotool({"key", "Return"});
  x_->Xdotool({"type", "--delay", "20", "typed after return"});
  x_->Click(m.x + 627 + 68, m.y + 567 + 13);  // WRITE TAG DATA
  auto compliance = [&] { return tag_field(TagAt::ComplianceDate, TagAt::Checklist); };
  auto comments = [&] { return tag_field(TagAt::Comments, TagAt::ClearanceDate); };
  EXPECT_TRUE(
      WaitFor([&] { return compliance() == "12/31/2026" && comments() == "typed after return"; }, kAnswer))
      << "compliance date \"" << compliance() << "\", comments \"" << comments() << "\"";
  EXPECT_TRUE(x_->Running(p));
}

// --- which window is active, in front and has the keyboard ---------------------------------

class ActivationOnTheDisplay : public RealDisplay {
 protected:
  // The main window's Active LED, which the request loop turns every 250 ms while it runs:
  // its picture changes within four seconds (a sanitizer build is slow).
  bool LedBlinks(const Rect& m) {
    const Rect led{m.x + 788 + 3, m.y + 1 + 3, 5, 5};
    std::optional<Screen> first;
    const auto until = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < until) {
      auto s = x_->Read(led);
      if (!s) return false;
      if (!first) first = s;
      for (int y = led.y; y < led.y + led.height; ++y)
        for (int x = led.x; x < led.x + led.width; ++x)
          if (s->At(x, y).r != first->At(x, y).r) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // The date picker beside Compliance Date, clicked until its calendar shows.
  std::optional<std::pair<std::string, Rect>> DropCalendar(const std::pair<std::string, Rect>& main) {
    std::optional<std::pair<std::string, Rect>> calendar;
    for (int attempt = 0; attempt < 3 && !calendar; ++attempt) {
      x_->Click(main.second.x + 695 + 10, main.second.y + 147 + 10);
      WaitFor(
          [&] {
            for (const auto& w : OtherWindows(main.first))
              if (w.second.height > 100) calendar = w;
            return calendar.has_value();
          },
          2s);
    }
    return calendar;
  }
  // While the right-click menu or the calendar is open, the main window stays the active one:
  // the request loop goes on.
  void LoopGoesOnUnderPopUps() {
    Process p;
    auto main = StartDemoDesktop(&p);
    ASSERT_TRUE(main) << "the desktop did not come up; it wrote:\n" << Xvfb::Output(p);
    const Rect& m = main->second;
    // The user works in the main window: a click on its face makes it the active one where
    // the window manager has not given it the focus yet.
    x_->Click(m.x + 100, m.y + 300);
    ASSERT_TRUE(LedBlinks(m)) << "the request loop does not run";
    ASSERT_TRUE(OpenMainMenu(*main)) << "no menu";
    EXPECT_TRUE(LedBlinks(m)) << "the request loop stopped under the menu";
    EXPECT_FALSE(OtherWindows(main->first).empty()) << "the menu closed by itself";
    x_->Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitFor([&] { return OtherWindows(main->first).empty(); }, kAnswer))
        << "Escape left the menu";
    ASSERT_TRUE(DropCalendar(*main)) << "no calendar";
    EXPECT_TRUE(LedBlinks(m)) << "the request loop stopped under the calendar";
    EXPECT_FALSE(OtherWindows(main->first).empty()) << "the calendar closed by itself";
    // A click outside the calendar closes it.
    x_->Click(m.x + 100, m.y + 300);
    EXPECT_TRUE(WaitFor([&] { return OtherWindows(main->first).empty(); }, kAnswer))
        << "a click outside left the calendar open";
    EXPECT_TRUE(x_->Running(p));
  }
  // The menu answers its access keys, the arrows and Return; the configuration dialog Alt and
  // an access key; the calendar its arrows and Return.
  void MenusDialogsAndCalendarAnswerTheKeyboard() {
    Process p;
    auto main = StartDemoDesktop(&p);
    ASSERT_TRUE(main) << "the desktop did not come up; it wrote:\n" << Xvfb::Output(p);
    const Rect& m = main->second;
    auto dialog_shown = [&] { return !x_->FindWindows("^Reader Configuration...$").empty(); };
    auto closed = [&] { return OtherWindows(main->first).empty(); };

    ASSERT_TRUE(OpenMainMenu(*main)) << "no menu";
    x_->Xdotool({"key", "Down", "Return"});  // the first item, "&Config Reader"
    auto dialog = WaitWindow("Reader Configuration...");
    ASSERT_TRUE(dialog) << "Down and Return in the menu did not choose Config Reader";
    // Alt+A: "&Auto Config" searches the ports, which its status list shows.
    const Rect& w = dialog->second;
    const Rect memo{w.x + 3 + 192 + 3, w.y + 3 + 19 + 30 + 3, 324 - 6, 126 - 6};
    std::optional<Screen> s;
    ASSERT_TRUE(WaitFor([&] { return Settled(w); }, kAnswer));
    s = x_->Read();
    ASSERT_TRUE(s);
    const int before = s->Count(memo, Dark);
    x_->Xdotool({"key", "alt+a"});
    EXPECT_TRUE(WaitFor(
        [&] {
          s = x_->Read();
          return s && s->Count(memo, Dark) > before + 50;
        },
        kAppear))
        << "Alt+A did not press Auto Config";
    x_->Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitFor([&] { return !dialog_shown() && closed(); }, kAppear)) << "the dialog stayed";

    ASSERT_TRUE(OpenMainMenu(*main)) << "no menu the second time";
    x_->Xdotool({"key", "c"});
    EXPECT_TRUE(WaitFor(dialog_shown, kAnswer)) << "C in the menu did not choose Config Reader";
    x_->Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitFor([&] { return !dialog_shown() && closed(); }, kAnswer));

    // The calendar: Right moves the day on, Return takes it into Compliance Date.
    const Rect field{m.x + 574 + 3, m.y + 147 + 3, 118, 14};
    std::this_thread::sleep_for(500ms);  // the dialog's place repainted
    auto field_before = x_->Read();
    ASSERT_TRUE(field_before);
    ASSERT_TRUE(DropCalendar(*main)) << "no calendar";
    x_->Xdotool({"key", "Right", "Return"});
    EXPECT_TRUE(WaitFor(closed, kAnswer)) << "Return did not take the day";
    auto changed = [&] {
      auto now = x_->Read();
      if (!now || now->Count(field, Dark) < 20) return false;
      for (int y = field.y; y < field.y + field.height; ++y)
        for (int x = field.x; x < field.x + field.width; ++x)
          if (Dark(now->At(x, y)) != Dark(field_before->At(x, y))) return true;
      return false;
    };
    EXPECT_TRUE(WaitFor(changed, kAnswer)) << "Compliance Date does not show the day chosen by the keys";

    // X: "E&xit".
    ASSERT_TRUE(OpenMainMenu(*main)) << "no menu the last time";
    x_->Xdotool({"key", "x"});
    EXPECT_TRUE(WaitFor([&] { return !x_->Running(p); }, kAnswer)) << "X in the menu did not end the program";
  }
};

TEST_F(ActivationOnTheDisplay, RequestLoopGoesOnUnderTheMenuAndTheCalendar) { LoopGoesOnUnderPopUps(); }

TEST_F(ActivationOnTheDisplay, RequestLoopGoesOnUnderTheMenuAndTheCalendarUnderAWindowManager) {
  if (!x_->StartWindowManager()) GTEST_SKIP() << "openbox (and xprop) are not installed";
  LoopGoesOnUnderPopUps();
}

TEST_F(ActivationOnTheDisplay, MenuDialogAndCalendarAnswerTheKeyboard) {
  MenusDialogsAndCalendarAnswerTheKeyboard();
}

TEST_F(ActivationOnTheDisplay, MenuDialogAndCalendarAnswerTheKeyboardUnderAWindowManager) {
  if (!x_->StartWindowManager()) GTEST_SKIP() << "openbox (and xprop) are not installed";
  MenusDialogsAndCalendarAnswerTheKeyboard();
}

// After an upload (a question, the status window, the result) the main window is in front
// again: the task bar shows its caption, as it did before.
TEST_F(ActivationOnTheDisplay, HandheldTaskBarShowsTheMainWindowAfterAnUpload) {
  Process p;
  auto at = StartDemoHandheld(&p);
  ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& a = *at;
  const Rect caption{a.x + 6, a.y + 4, 120, 18};
  auto white = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
  auto start = x_->Read();
  ASSERT_TRUE(start);
  ASSERT_GT(start->Count(caption, white), 40) << "no caption in the task bar at the start";

  // File, then its second item, "Upload Inspection Reports".
  const int bar_top = a.y + 294;
  auto noise = x_->Read();
  x_->Click(a.x + 22, a.y + 306);
  std::optional<Rect> menu;
  ASSERT_TRUE(WaitFor(
      [&] {
        auto now = x_->Read();
        menu = now ? Changed(*start, *now, *noise, Rect{0, 0, now->width(), bar_top}) : std::nullopt;
        return menu && menu->height > 50 && Settled(a);
      },
      kAnswer))
      << "no File menu";
  x_->Click(menu->x + menu->width / 2, menu->y + menu->height * 3 / 10);
  // Every box of the upload answered with Return, until none comes any more.
  bool any_box = false;
  for (int i = 0; i < 6; ++i) {
    bool box = WaitFor(
        [&] {
          auto s = x_->Read();
          return s && BoxBand(*s, a) >= 0 && Settled(a);
        },
        i == 0 ? kAppear : 5s);
    if (!box) break;
    any_box = true;
    x_->Xdotool({"key", "Return"});
    std::this_thread::sleep_for(500ms);
  }
  ASSERT_TRUE(any_box) << "the upload asked nothing";
  ASSERT_TRUE(WaitFor([&] { return FormShown(a) && Settled(a); }, kAppear)) << "the form did not come back";
  auto end = x_->Read();
  ASSERT_TRUE(end);
  int differ = 0;
  for (int y = caption.y; y < caption.y + caption.height; ++y)
    for (int x = caption.x; x < caption.x + caption.width; ++x)
      differ += white(end->At(x, y)) != white(start->At(x, y)) ? 1 : 0;
  EXPECT_EQ(differ, 0) << "the task bar does not show the main window's caption after the upload ("
                       << end->Count(caption, white) << " caption pixels, " << start->Count(caption, white)
                       << " at the start)";
  EXPECT_TRUE(x_->Running(p));
}

// The first run asks for the role over the form, painted: between the registration dialog
// and the menu bar the screen shows the form, not black.
TEST_F(ActivationOnTheDisplay, HandheldRegistrationStandsOverThePaintedForm) {
  Process p;
  auto at = StartDemoHandheld(&p);
  ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  ASSERT_TRUE(registration_screen_);
  const Rect& a = *at;
  // The dialog (161 x 120 dialog units) ends 195 pixels below the task bar; the bar begins
  // at 294.
  const Rect below{a.x + 10, a.y + 26 + 195 + 10, a.width - 20, 294 - 26 - 195 - 20};
  auto black = [](const Rgb& c) { return c.r < 8 && c.g < 8 && c.b < 8; };
  EXPECT_LT(registration_screen_->Count(below, black), below.width * below.height / 2)
      << "the screen below the registration dialog is black";
  EXPECT_TRUE(x_->Running(p));
}

// A question box keeps the keyboard after a tap on the form beside it: Tab and Return answer
// No, and the box goes.
TEST_F(ActivationOnTheDisplay, HandheldQuestionBoxKeepsTheKeyboardAfterATapOnTheForm) {
  Process p;
  auto at = StartDemoHandheld(&p);
  ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& a = *at;
  auto box_shown = [&] {
    auto s = x_->Read();
    return s && BoxBand(*s, a) >= 0;
  };
  ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
  x_->Click(a.x + 116, a.y + 306);  // Take Picture, before a tag was read: a question
  ASSERT_TRUE(WaitFor([&] { return box_shown() && Settled(a); }, kAnswer)) << "no question";
  auto s = x_->Read();
  ASSERT_TRUE(s);
  ASSERT_GT(BoxBand(*s, a), a.y + 70) << "the box covers the form's Read Tag button";
  x_->Click(a.x + 112, a.y + 60);  // Read Tag, beside the box
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(box_shown()) << "the tap on the form answered the box";
  x_->Xdotool({"key", "Tab", "Return"});  // from Yes to No, and No pressed
  EXPECT_TRUE(WaitFor([&] { return !box_shown() && Settled(a); }, kAnswer))
      << "the box no longer answers the keyboard after a tap on the form";
  EXPECT_TRUE(x_->Running(p));
}

// `make run-menu`: the script hands lumbrel no build folder as a menu name.
TEST_F(RealDisplay, RunMenuScriptShowsTheDemoMenu) {
  auto env = Env();
  env["CORVANE_MENU_DEMO"] = home_ + "/medium";
  Process p =
      x_->Start({"/bin/bash", CORVANE_SOURCE_DIR "/scripts/run-menu.sh", CORVANE_BUILD_DIR}, env, home_);
  auto menu = WaitWindow("Corvane install medium");
  EXPECT_TRUE(menu) << "no demo menu; the script wrote:\n" << Xvfb::Output(p);
  EXPECT_TRUE(x_->FindWindows("^Lumbrel$").empty()) << "a box instead of the menu";
}

TEST_F(RealDisplay, HandheldMissingListBoxAnswersAClickAndTheFormFollows) {
  std::string root = home_ + "/device";
  Process setup = x_->Start({CORVANE_DEMO_DEVICE_PROGRAM, root, home_ + "/tag.bin"}, Env(), home_);
  ASSERT_TRUE(WaitFor([&] { return !x_->Running(setup); }, kAnswer));
  ASSERT_EQ(x_->ExitStatus(setup), 0);
  ASSERT_EQ(std::remove((root + "/Corvane/DeviceNames.csv").c_str()), 0);
  auto env = Env();
  env["CORVANE_DEVICE_ROOT"] = root;
  Process p = x_->Start({CORVANE_HANDHELD_PROGRAM}, env, home_);
  auto screen = WaitWindow("Corvane handheld");
  ASSERT_TRUE(screen) << "no handheld screen; the program wrote:\n" << Xvfb::Output(p);
  const Rect& at = screen->second;
  // The box stands in the middle of the screen: find its title band there.
  auto band = [&](const Screen& s) {
    for (int y = at.y + 40; y < at.y + at.height - 40; ++y)
      if (s.Count(Rect{at.x + 20, y, at.width - 40, 1}, Navy) == at.width - 40) return y;
    return -1;
  };
  std::optional<Screen> s;
  ASSERT_TRUE(WaitFor(
      [&] {
        s = x_->Read();
        return s && band(*s) >= 0;
      },
      kAppear))
      << "no box on the handheld screen";
  int top = band(*s);
  while (top > at.y && Navy(s->At(at.x + 20, top - 1))) --top;
  int bottom = top + 22;
  // Down to its border, left of where its text begins.
  while (bottom < at.y + at.height && !Dark(s->At(at.x + 11, bottom))) ++bottom;
  Rect box{at.x + 8, top, at.width - 16, bottom - top + 1};
  ExpectDrawnEnabled(*s, box);

  auto [x, y] = ButtonCentre(box);
  x_->Click(x, y);
  // The next list opens fine: the box goes and the form shows.
  EXPECT_TRUE(WaitFor(
      [&] {
        s = x_->Read();
        return s && band(*s) < 0;
      },
      kAnswer))
      << "the click on OK did not reach the box";
  EXPECT_TRUE(x_->Running(p));
}

}  // namespace

namespace {

// The handheld's modal boxes and dialogs hold the whole program, its menu bar included: taps
// on the bar under them are lost. The sequence that once left Read Tag dead for the rest of
// the session (Read Tag, OK, Take Picture, Take Picture tapped again over the camera's own
// button, Escape, Escape) leaves it working; three taps on Take Picture before a tag was read
// give one question, not three; File, Exit under the About dialog does not end the program.
TEST_F(RealDisplay, HandheldModalBoxesAndDialogsHoldTheMenuBarAndReadTagStaysAlive) {
  Process p;
  auto at = StartDemoHandheld(&p);
  ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& a = *at;
  const int bar = a.y + 306;  // the menu bar's row of texts
  auto tap_take_picture = [&] { x_->Click(a.x + 116, bar); };
  auto box_shown = [&] {
    auto s = x_->Read();
    return s && BoxBand(*s, a) >= 0;
  };

  // Three taps on Take Picture before any tag was read: one question; No ends it.
  for (int i = 0; i < 3; ++i) {
    tap_take_picture();
    if (i == 0) {
      ASSERT_TRUE(WaitFor(box_shown, kAnswer)) << "no question after Take Picture";
    }
    std::this_thread::sleep_for(300ms);
  }
  std::this_thread::sleep_for(500ms);
  x_->Xdotool({"key", "Tab", "Return"});  // from Yes to No, and No pressed
  EXPECT_TRUE(WaitFor([&] { return !box_shown() && Settled(a); }, kAnswer));
  EXPECT_FALSE(box_shown()) << "another question stood under the one answered";

  // About, then File and Exit tapped under it: the program goes on; Escape closes About.
  x_->Click(a.x + 212, bar);
  ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
  x_->Click(a.x + 212, a.y + 283);  // its one item, "About"
  ASSERT_TRUE(WaitFor([&] { return !FormShown(a) && Settled(a); }, kAnswer)) << "About did not open";
  x_->Click(a.x + 22, bar);  // File
  std::this_thread::sleep_for(500ms);
  x_->Click(a.x + 22, a.y + 283);  // where Exit would be
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(x_->Running(p)) << "File, Exit under the About dialog ended the program";
  x_->Xdotool({"key", "Escape"});
  ASSERT_TRUE(WaitFor([&] { return FormShown(a); }, kAnswer)) << "Escape did not close About";

  // Read Tag, OK on the INSPECTION TAG notice.
  auto read_tag = [&] {
    x_->Click(a.x + 112, a.y + 60);
    if (!WaitFor([&] { return !FormShown(a) && Settled(a); }, kAnswer)) return false;
    return ClickUntil(a.x + 120, a.y + 216, [&] { return FormShown(a); });  // the notice's OK
  };
  ASSERT_TRUE(read_tag()) << "the first Read Tag did not read the tag";
  // Take Picture: the camera's preview; Take Picture tapped again on the bar, under the
  // dialog's own button; Escape, Escape.
  tap_take_picture();
  ASSERT_TRUE(WaitFor([&] { return !FormShown(a) && Settled(a); }, kAnswer)) << "no camera dialog";
  tap_take_picture();
  std::this_thread::sleep_for(1s);
  x_->Xdotool({"key", "Escape"});
  ASSERT_TRUE(WaitFor([&] { return FormShown(a); }, kAnswer)) << "Escape did not close the camera";
  x_->Xdotool({"key", "Escape"});
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(read_tag()) << "Read Tag does nothing after the camera";
  EXPECT_TRUE(x_->Running(p));
}

// The menu bar's menus stay on the 240-pixel screen, as wide as their items need: File from
// the bar's left end, Help moved left to fit. A drop-down list shows the accents over the
// capitals of "BRÄUNING FAHRGESCHÄFTE", as its field does.
TEST_F(RealDisplay, HandheldMenusStayOnTheScreenAndListsShowTheirAccents) {
  Process p;
  auto at = StartDemoHandheld(&p);
  ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& a = *at;
  const int bar_top = a.y + 294;
  auto ink = [](const Rgb& c) { return c.r < 128 && c.g < 128 && c.b < 128; };

  struct MenuCase {
    const char* name;
    int button_x;  // where the bar's button is tapped, from the screen's left
  };
  for (const MenuCase& c : {MenuCase{"File", 22}, MenuCase{"Help", 212}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
    auto before = x_->Read();
    std::this_thread::sleep_for(600ms);
    auto noise = x_->Read();
    x_->Click(a.x + c.button_x, a.y + 306);
    std::optional<Rect> menu;
    const Rect above{0, 0, x_->Read()->width(), bar_top};
    ASSERT_TRUE(WaitFor(
        [&] {
          auto now = x_->Read();
          menu = now ? Changed(*before, *now, *noise, above) : std::nullopt;
          return menu && menu->height > 15 && Settled(a);
        },
        kAnswer))
        << "no menu";
    auto s = x_->Read();
    menu = Changed(*before, *s, *noise, above);
    ASSERT_TRUE(menu);
    EXPECT_GE(menu->x, a.x) << "the menu runs off the screen's left edge";
    EXPECT_LE(menu->x + menu->width, a.x + a.width)
        << "the menu runs off the screen: " << menu->x - a.x << ".." << menu->x - a.x + menu->width;
    EXPECT_EQ(menu->y + menu->height, bar_top) << "not right above the bar";
    // Its items' text ends near its right edge: not wider than they need.
    int text_right = -1;
    for (int y = menu->y + 2; y < menu->y + menu->height - 2; ++y)
      for (int x = menu->x + 2; x < menu->x + menu->width - 2; ++x)
        if (ink(s->At(x, y))) text_right = std::max(text_right, x);
    EXPECT_GT(text_right, menu->x + menu->width - 20)
        << "the menu is " << menu->width << " px wide, its text ends " << menu->x + menu->width - text_right
        << " px before its right edge";
    x_->Xdotool({"key", "Escape"});
  }

  // The Device Manufacturer combo, three lines down the form; its list dropped (above the
  // field: there is no room for it below).
  ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
  for (int i = 0; i < 3; ++i) {
    x_->Click(a.x + 233, a.y + 287);  // the scroll bar's down arrow
    std::this_thread::sleep_for(300ms);
  }
  ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
  x_->Click(a.x + 209, a.y + 255);
  std::optional<Screen> s;
  ASSERT_TRUE(WaitFor(
      [&] {
        s = x_->Read();
        return s && DroppedList(*s) && Settled(a);
      },
      kAnswer))
      << "no drop-down list";
  s = x_->Read();
  ASSERT_TRUE(s && DroppedList(*s));
  const int list_top = DroppedList(*s)->y;
  // The first item, "BRÄUNING FAHRGESCHÄFTE": the top of its "B" is the capitals' top; the
  // dots of its two Ä stand above it.
  const int left = a.x + 7, right = a.x + 200;
  auto inked = [&](const Rgb& c) { return !ListGreen(c); };
  int b_left = -1;
  for (int x = left; x <= right && b_left < 0; ++x)
    if (s->Count(Rect{x, list_top, 1, 12}, inked) > 0) b_left = x;
  ASSERT_GE(b_left, 0) << "no text in the list's first row";
  int cap_top = -1;
  for (int y = list_top; y < list_top + 14 && cap_top < 0; ++y)
    if (s->Count(Rect{b_left, y, 2, 1}, inked) > 0) cap_top = y;
  ASSERT_GE(cap_top, 0);
  const int above_caps =
      cap_top > list_top ? s->Count(Rect{left, list_top, right - left, cap_top - list_top}, inked) : 0;
  EXPECT_GE(above_caps, 4) << "no accents above the capitals of the first item (its capitals start "
                           << cap_top - list_top << " px below the list's top)";
  x_->Xdotool({"key", "Escape"});
}

// The About dialog and the camera's dialog fill the screen below the task bar, the menu bar's
// place included: while one is open the screen's bottom 26 pixels show the dialog's white, none
// of the bar's dark blue. After OK (About) or Escape (the camera) the bar is back and answers a
// tap: Help opens its menu, Take Picture asks its question.
TEST_F(RealDisplay, HandheldFullScreenDialogsCoverTheMenuBarUntilTheyEnd) {
  Process p;
  auto at = StartDemoHandheld(&p);
  ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& a = *at;
  const int bar = a.y + 306;  // the menu bar's row of texts
  const Rect bar_place{a.x, a.y + 294, a.width, 26};
  const int all = bar_place.width * bar_place.height;
  // The bar's dark blue fills most of its place (its texts are white).
  auto bar_shown = [&] {
    auto s = x_->Read();
    return s && s->Count(bar_place, Navy) > all / 2;
  };
  // A dialog there: its white, nothing of the bar. (The pointer, which is drawn into the
  // screen, waits off the handheld while the screen is read.)
  auto covered = [&](const Screen& s) {
    return s.Count(bar_place, Navy) == 0 && s.Count(bar_place, IsWhite) == all;
  };
  auto read_without_pointer = [&] {
    x_->MoveTo(1023, 767);  // the display's corner, as at the start
    return x_->Read();
  };
  auto box_shown = [&] {
    auto s = x_->Read();
    return s && BoxBand(*s, a) >= 0;
  };
  // Help's menu opens right above the bar.
  auto help_menu_opens = [&] {
    if (!WaitFor([&] { return Settled(a); }, kAnswer)) return false;
    auto before = x_->Read();
    std::this_thread::sleep_for(600ms);
    auto noise = x_->Read();
    x_->Click(a.x + 212, bar);
    const Rect above{a.x, a.y, a.width, 294};
    return WaitFor(
        [&] {
          auto now = x_->Read();
          auto menu = now ? Changed(*before, *now, *noise, above) : std::nullopt;
          return menu && menu->height > 15 && menu->y + menu->height == bar_place.y;
        },
        kAnswer);
  };
  ASSERT_TRUE(bar_shown()) << "no menu bar at the screen's foot";

  // Help, About.
  ASSERT_TRUE(help_menu_opens()) << "Help did not open its menu";
  x_->Click(a.x + 212, a.y + 283);  // its one item, "About"
  ASSERT_TRUE(WaitFor([&] { return !FormShown(a) && Settled(a); }, kAnswer)) << "About did not open";
  auto s = read_without_pointer();
  ASSERT_TRUE(s);
  EXPECT_TRUE(covered(*s)) << "the menu bar shows under the About dialog: " << s->Count(bar_place, Navy)
                           << " of its " << all << " pixels dark blue";
  ASSERT_TRUE(ClickUntil(a.x + 120, a.y + 26 + 240, [&] { return FormShown(a); }))
      << "OK did not close About";
  EXPECT_TRUE(WaitFor(bar_shown, kAnswer)) << "the menu bar did not come back after About";
  EXPECT_TRUE(help_menu_opens()) << "the bar takes no tap after About";
  x_->Xdotool({"key", "Escape"});

  // Take Picture, Yes to its question (no tag was read): the camera's dialog.
  ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
  x_->Click(a.x + 116, bar);
  ASSERT_TRUE(WaitFor(box_shown, kAnswer)) << "no question after Take Picture";
  x_->Xdotool({"key", "Return"});
  ASSERT_TRUE(WaitFor([&] { return !box_shown() && !FormShown(a) && Settled(a); }, kAnswer))
      << "no camera dialog";
  s = read_without_pointer();
  ASSERT_TRUE(s);
  EXPECT_TRUE(covered(*s)) << "the menu bar shows under the camera's dialog: " << s->Count(bar_place, Navy)
                           << " of its " << all << " pixels dark blue";
  x_->Xdotool({"key", "Escape"});
  ASSERT_TRUE(WaitFor([&] { return FormShown(a); }, kAnswer)) << "Escape did not close the camera";
  EXPECT_TRUE(WaitFor(bar_shown, kAnswer)) << "the menu bar did not come back after the camera";
  ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
  x_->Click(a.x + 116, bar);
  EXPECT_TRUE(WaitFor(box_shown, kAnswer)) << "the bar takes no tap after the camera";
  x_->Xdotool({"key", "Tab", "Return"});  // No
  EXPECT_TRUE(WaitFor([&] { return !box_shown(); }, kAnswer));
  EXPECT_TRUE(x_->Running(p));
}

// The form's lists dropped from fields near the foot of the visible form stay on the 240 x 320
// screen, right above their field where there is no room below it (they ran past the screen's
// foot, over the menu bar and off the handheld), right below where there is.
TEST_F(RealDisplay, HandheldDroppedListsStayOnTheScreen) {
  Process p;
  auto at = StartDemoHandheld(&p);
  ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& a = *at;
  struct Case {
    const char* name;
    int scrolled;   // taps on the scroll bar's down arrow, in all
    int field_top;  // from the screen's top, then
    bool above;
  };
  const Case cases[] = {
      {"Device Name", 3, 198, true},
      {"Device Manufacturer", 3, 246, true},
      {"Name Of Owner", 4, 264, true},
      {"Name Of Owner, scrolled up", 9, 114, false},
  };
  auto list_shown = [&]() -> std::optional<Rect> {
    auto s = x_->Read();
    return s ? DroppedList(*s) : std::nullopt;
  };
  // (Once a list has closed, its field's caret blinks: the screen as a whole never settles.)
  ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
  int scrolled = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (; scrolled < c.scrolled; ++scrolled) {
      x_->Click(a.x + 233, a.y + 287);  // the scroll bar's down arrow
      std::this_thread::sleep_for(300ms);
    }
    const Rect field{a.x + 5, a.y + c.field_top, 215, 20};
    ASSERT_TRUE(WaitFor(
        [&] {
          auto s = x_->Read();  // the field's top edge where the case has it
          return s && IsWhite(s->At(field.x + 145, field.y - 1)) && !IsWhite(s->At(field.x + 145, field.y));
        },
        kAnswer))
        << "the form did not scroll the field to " << c.field_top;
    x_->Click(field.x + 204, field.y + 9);  // the field's arrow
    // The list, once it stays where it is.
    std::optional<Rect> list;
    ASSERT_TRUE(WaitFor(
        [&] {
          auto first = list_shown();
          if (!first) return false;
          std::this_thread::sleep_for(300ms);
          list = list_shown();
          return list && list->x == first->x && list->y == first->y && list->width == first->width &&
                 list->height == first->height;
        },
        kAnswer))
        << "no list dropped";
    const std::string place = "the list at " + std::to_string(list->x - a.x) + "," +
                              std::to_string(list->y - a.y) + " " + std::to_string(list->width) + "x" +
                              std::to_string(list->height);
    EXPECT_TRUE(list->x >= a.x && list->x + list->width <= a.x + a.width && list->y >= a.y &&
                list->y + list->height <= a.y + a.height)
        << place << " leaves the handheld screen";
    // Its rows' green stands inside a 1-pixel frame.
    if (c.above) {
      EXPECT_EQ(list->y + list->height + 1, field.y) << place << ": not right above its field";
    } else {
      EXPECT_EQ(list->y - 1, field.y + field.height) << place << ": not right below its field";
    }
    x_->Xdotool({"key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return !list_shown(); }, kAnswer)) << "Escape did not close the list";
  }
  EXPECT_TRUE(x_->Running(p));
}

// Scrolled to its end with the scroll bar, the form shows its back-to-top picture whole: the
// picture's 108 x 33 pixels of dark blue and white, its last row right above the menu bar.
TEST_F(RealDisplay, HandheldFormEndShowsTheWholeBackToTopPicture) {
  Process p;
  auto at = StartDemoHandheld(&p);
  ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
  const Rect& a = *at;
  // The form's part of the screen: below the task bar, above the menu bar, left of the bar.
  const Rect form{a.x, a.y + 26, 227, 268};
  auto picture_blue = [](const Rgb& c) { return c.r == 0 && c.g == 0 && c.b == 160; };
  auto picture = [&]() -> std::optional<Rect> {
    auto s = x_->Read(form);
    if (!s) return std::nullopt;
    return Bounds(form, [&](int x, int y) { return picture_blue(s->At(x, y)); });
  };
  ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
  // Taps on the bar's trough just above its down arrow page down until the form stops
  // moving (the thumb then sits under the tap).
  std::optional<Rect> shown, before;
  for (int tap = 0; tap < 10; ++tap) {
    x_->Click(a.x + 233, a.y + 277);
    ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
    before = shown;
    shown = picture();
    if (shown && before && shown->y == before->y) break;
  }
  ASSERT_TRUE(shown) << "the form's end did not come into view";
  EXPECT_EQ(shown->width, 108);
  EXPECT_EQ(shown->height, 33) << "rows of the picture on the screen";
  EXPECT_EQ(shown->y + shown->height, form.y + form.height) << "the picture does not end at the form's foot";
  EXPECT_TRUE(x_->Running(p));
}

}  // namespace

namespace {

// The system installed as an administrator installs it: cmake --install into a prefix, the
// installed tree then moved as a whole (so nothing may lean on a path of the build or of
// the first prefix). The handheld starts on a device root that corvane-db install-handheld
// filled, with no box for a missing file, and keeps the site's own file there; the desktop
// starts on its coupler with its reader active and its lists connected, nothing else shown.
TEST_F(RealDisplay, TheInstalledProgramsRunFromTheirPrefixOnWhatTheInstallGives) {
  const std::string staged = home_ + "/staged", prefix = home_ + "/opt-corvane";
  Process install =
      x_->Start({CORVANE_CMAKE_COMMAND, "--install", CORVANE_BUILD_DIR, "--prefix", staged}, Env());
  ASSERT_TRUE(WaitFor([&] { return !x_->Running(install); }, 60s));
  ASSERT_EQ(x_->ExitStatus(install), 0) << Xvfb::Output(install);
  ASSERT_EQ(std::rename(staged.c_str(), prefix.c_str()), 0);
  for (const char* file :
       {"bin/inspection", "bin/corvane", "bin/lumbrel", "bin/corvane-db", "bin/coupler-sim",
        "lib/libkestop.so", "include/kestop.h", "share/corvane/handheld/Corvane/InspectionTypes.csv",
        "share/corvane/handheld/Corvane/InspectionFormTemplate.txt",
        "share/corvane/handheld/Corvane/StateSeal.bmp", "share/corvane/handheld/WINDOWS/Error.wav",
        "share/corvane/desktop/GoodRead.wav"}) {
    struct stat st {};
    EXPECT_EQ(::stat((prefix + "/" + file).c_str(), &st), 0) << file << " is not installed";
  }
  auto run = [&](const std::vector<std::string>& argv, std::map<std::string, std::string> env = {}) {
    auto all = Env();
    for (const auto& [k, v] : env) all[k] = v;
    Process p = x_->Start(argv, all, home_);
    EXPECT_TRUE(WaitFor([&] { return !x_->Running(p); }, kAnswer));
    EXPECT_EQ(x_->ExitStatus(p), 0) << argv[0] << " " << argv[1] << " wrote:\n" << Xvfb::Output(p);
    return Xvfb::Output(p);
  };
  const std::string db_command = prefix + "/bin/corvane-db";
  // The launcher library's header stands on its own: a C program builds against the prefix.
  run({"/bin/sh", "-c",
       "printf '#include <kestop.h>\\nint main(void) { return LaunchApp(L\"\") != 0; }\\n' | " +
           std::string(CORVANE_C_CHECK_COMPILER) + " - " + CORVANE_C_CHECK_LINK + " -I" + prefix +
           "/include -L" + prefix + "/lib -lkestop -o " + home_ + "/launch && LD_LIBRARY_PATH=" + prefix +
           "/lib " + home_ + "/launch"});

  // The handheld: a site's own inspection types stand in its root already.
  const std::string root = home_ + "/device", site_types = "7|SITE TYPE\r\n";
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/Corvane").c_str(), 0755), 0);
  { std::ofstream(root + "/Corvane/InspectionTypes.csv", std::ios::binary) << site_types; }
  const std::string filled = run({db_command, "install-handheld", "--root", root});
  EXPECT_NE(filled.find("kept " + root + "/Corvane/InspectionTypes.csv"), std::string::npos) << filled;
  std::ifstream kept(root + "/Corvane/InspectionTypes.csv", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), site_types);
  run({db_command, "create", "--sqlite", root + "/CorvaneDB.sqlite", "--demo"});
  run({db_command, "attach-handheld", "--root", root, "--sqlite", root + "/CorvaneDB.sqlite"},
      {{"CORVANE_DEVICE_ROOT", root}});
  auto env = Env();
  env["CORVANE_DEVICE_ROOT"] = root;
  Process handheld = x_->Start({prefix + "/bin/inspection"}, env, home_);
  auto screen = WaitWindow("Corvane handheld");
  ASSERT_TRUE(screen) << "no handheld screen; the program wrote:\n" << Xvfb::Output(handheld);
  const Rect at = screen->second;
  // Its first question is the registration (a white face), with no box before it.
  bool box = false;
  ASSERT_TRUE(WaitFor(
      [&] {
        auto s = x_->Read();
        box = box || (s && BoxBand(*s, at) >= 0);
        return s && IsWhite(s->At(at.x + 120, at.y + 150)) && Settled(at);
      },
      kAppear));
  EXPECT_FALSE(box) << "a box came before the registration";
  x_->Click(at.x + 144, at.y + 71);
  x_->Xdotool({"type", "i"});
  x_->Click(at.x + 178, at.y + 100);
  x_->Xdotool({"type", "42"});
  EXPECT_TRUE(ClickUntil(at.x + 119, at.y + 171, [&] { return FormShown(at); }));
  auto s = x_->Read();
  ASSERT_TRUE(s);
  EXPECT_LT(BoxBand(*s, at), 0) << "a box stands over the form";
  EXPECT_TRUE(x_->Running(handheld));
  x_->Stop(handheld);

  // The desktop, on the S001 coupler of COM1, its lists in an SQLite database.
  const std::string tag = home_ + "/tag.bin", db = home_ + "/CorvaneDB.sqlite";
  run({CORVANE_DEMO_DEVICE_PROGRAM, home_ + "/lists", tag});
  run({CORVANE_DEMO_DESKTOP_PROGRAM});
  run({db_command, "create", "--sqlite", db, "--demo"});
  run({db_command, "attach-desktop", "--sqlite", db});
  Process coupler = x_->Start(
      {prefix + "/bin/coupler-sim", "--model", "S001", "--tag", tag, "--ignore-stdin"}, Env(), home_);
  std::string port;
  ASSERT_TRUE(WaitForFirstLine(coupler, kAnswer, &port)) << Xvfb::Output(coupler);
  env = Env();
  env["CORVANE_COM1"] = port;
  Process desktop = x_->Start({prefix + "/bin/corvane"}, env, home_);
  auto main = WaitWindow("Corvane");
  ASSERT_TRUE(main) << "no main window; the program wrote:\n" << Xvfb::Output(desktop);
  // The start-up ends with the status window gone and nothing else shown.
  EXPECT_TRUE(WaitFor([&] { return OtherWindows(main->first).empty(); }, kAppear));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(OtherWindows(main->first).empty()) << "a box or window beside the main window";
  EXPECT_TRUE(x_->Running(desktop)) << Xvfb::Output(desktop);
  // The Active LED (788,1, 11 x 11) is lit: the reader started on the coupler.
  EXPECT_TRUE(WaitFor(
      [&] {
        auto shown = x_->Read();
        return shown && shown->Count(Rect{main->second.x + 790, main->second.y + 3, 7, 7}, Red) > 20;
      },
      kAnswer))
      << "the reader is not active";
}

}  // namespace

// The real programs ended every way a user or the system ends them, on a private X display
// (under openbox where the window manager closes them): the handheld with its reader's port
// open and closed ends with 0 and writes no sanitizer or allocator report; once a box has
// played its sound, SIGINT and SIGTERM still end the handheld and the desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/display/display_fixture.h"
#include "tests/display/display_kit.h"

using corvane::display::Process;
using corvane::display::Rect;
using corvane::display::Rgb;
using corvane::display::WaitFor;
using corvane::display::WaitForFirstLine;
using corvane::display::Xvfb;
using namespace std::chrono_literals;

namespace {

constexpr auto kAppear = 60s;  // a program's first window, on a loaded machine (sanitizer build)
constexpr auto kAnswer = 20s;  // what follows an input
constexpr auto kEnd = 30s;     // a program's end after it was asked to end

bool IsWhite(const Rgb& c) { return c.r > 240 && c.g > 240 && c.b > 240; }
bool IsBlue(const Rgb& c) { return c.r < 16 && c.g < 16 && c.b > 240; }

// The whole log of a process.
std::string WholeLog(const Process& p) {
  std::ifstream in(p.log, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a sanitizer, glibc's allocator checks or a crash write when something went wrong.
std::string FirstReport(const std::string& log) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "corrupted",
                           "double free", "free(): ", "malloc(): ", "Aborted", "SUMMARY:"}) {
    auto at = log.find(mark);
    if (at != std::string::npos) return log.substr(at, 400);
  }
  return "";
}

// The names of the threads of a process.
std::vector<std::string> ThreadNames(pid_t pid) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

// SDL's audio has started in the process: its device thread runs.
bool AudioStarted(pid_t pid) {
  for (const std::string& name : ThreadNames(pid))
    if (name.rfind("SDLAudio", 0) == 0) return true;
  return false;
}

// Whether the process holds the file at `path` open.
bool HoldsOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  const auto target = std::filesystem::canonical(path, ec);
  if (ec) return false;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    if (std::filesystem::read_symlink(fd.path(), link_ec) == target) return true;
  }
  return false;
}

// A canonical 8-bit mono wave of a tenth of a second, for the device's sounds.
std::string SmallWave() {
  const std::uint32_t rate = 8000, samples = 800;
  std::string w;
  auto u32 = [&w](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&w](std::uint16_t v) {
    w += static_cast<char>(v & 0xFF);
    w += static_cast<char>(v >> 8);
  };
  w += "RIFF";
  u32(36 + samples);
  w += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  w += "data";
  u32(samples);
  for (std::uint32_t i = 0; i < samples; ++i) w += static_cast<char>((i / 8) % 2 ? 0xA0 : 0x60);
  return w;
}

class Ending : public corvane::display::DisplayTest {
 protected:
  bool RunStep(const std::vector<std::string>& step, const std::map<std::string, std::string>& env) {
    Process p = x_->Start(step, env, home_);
    if (!WaitFor([&] { return !x_->Running(p); }, kAnswer) || x_->ExitStatus(p) != 0) {
      ADD_FAILURE() << step.front() << " wrote:\n" << Xvfb::Output(p);
      return false;
    }
    return true;
  }

  // The handheld on the demo device (coupler-sim with the demo tag on its port), its sounds
  // in the device's \WINDOWS\ folder, its first-run registration answered by real input: the
  // screen's place once the form shows. `port` gets the reader port's path.
  std::optional<Rect> StartHandheld(Process* program, std::string* port) {
    NewHome();  // a first start each time
    auto env = Env();
    const std::string root = home_ + "/device", tag = home_ + "/tag.bin";
    if (!RunStep({CORVANE_DEMO_DEVICE_PROGRAM, root, tag}, env)) return std::nullopt;
    std::filesystem::create_directories(root + "/WINDOWS");
    for (const char* name : {"Error.wav", "ButtonPress.wav"})
      std::ofstream(root + "/WINDOWS/" + name) << SmallWave();
    x_->Stop(coupler_);
    coupler_ = x_->Start({CORVANE_COUPLER_SIM_PROGRAM, "--model", "S011", "--tag", tag, "--ignore-stdin"},
                         env, home_);
    if (!WaitForFirstLine(coupler_, kAnswer, port)) return std::nullopt;
    env["CORVANE_DEVICE_ROOT"] = root;
    env["CORVANE_COM8"] = *port;
    *program = x_->Start({CORVANE_HANDHELD_PROGRAM}, env, home_);
    std::optional<Rect> at;
    WaitFor(
        [&] {
          for (const std::string& id : x_->FindWindows("^Corvane handheld$"))
            if (auto g = ClientPlace(id); g && g->width > 1) {
              at = g;
              window_ = id;
              return true;
            }
          return false;
        },
        kAppear);
    if (!at) return std::nullopt;
    const Rect a = *at;
    // "Application Registration...": the role letter, the number and OK, entered again while
    // the form does not follow (under a loaded window manager the first keys can go before
    // the new window has the focus; the type field keeps one letter, the number grows).
    if (!WaitFor(
            [&] {
              auto s = x_->Read();
              return s && IsWhite(s->At(a.x + 120, a.y + 150)) && Settled(a);
            },
            kAppear))
      return std::nullopt;
    for (int attempt = 0; attempt < 3; ++attempt) {
      x_->Click(a.x + 144, a.y + 71);
      x_->Xdotool({"type", "i"});
      x_->Click(a.x + 178, a.y + 100);
      x_->Xdotool({"type", "42"});
      x_->Click(a.x + 119, a.y + 171);
      if (WaitFor([&] { return FormShown(a); }, attempt < 2 ? 8s : kAnswer)) return at;
    }
    return std::nullopt;
  }

  // Where the window's client area is on the screen, from xwininfo: under a window manager
  // that frames it, xdotool's geometry counts the frame's offset twice.
  std::optional<Rect> ClientPlace(const std::string& window) const {
    const std::string info = x_->Tool("xwininfo", {"-id", window});
    auto field = [&info](const std::string& name) -> std::optional<int> {
      auto at = info.find(name);
      if (at == std::string::npos) return std::nullopt;
      return std::atoi(info.c_str() + at + name.size());
    };
    auto x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
    auto w = field("Width:"), h = field("Height:");
    if (!x || !y || !w || !h) return std::nullopt;
    return Rect{*x, *y, *w, *h};
  }

  // Help, About (which opens the reader's port and asks the coupler's version), Escape.
  bool OpenPortThroughAbout(const Rect& a) {
    const int bar = a.y + 306;
    x_->Click(a.x + 212, bar);
    if (!WaitFor([&] { return Settled(a); }, kAnswer)) return false;
    x_->Click(a.x + 212, a.y + 283);
    if (!WaitFor([&] { return !FormShown(a) && Settled(a); }, kAnswer)) return false;
    x_->Xdotool({"key", "Escape"});
    return WaitFor([&] { return FormShown(a); }, kAnswer);
  }

  bool FormShown(const Rect& at) const {
    auto s = x_->Read();
    return s && IsBlue(s->At(at.x + 112, at.y + 60)) && IsBlue(s->At(at.x + 60, at.y + 45));
  }
  // A box's title band runs across the middle of the handheld's screen.
  bool BoxShown(const Rect& at) const {
    auto s = x_->Read(at);
    if (!s) return false;
    auto navy = [](const Rgb& c) { return c.r < 16 && c.g < 16 && c.b > 100 && c.b < 160; };
    for (int y = at.y + 40; y < at.y + at.height - 40; ++y)
      if (s->Count(Rect{at.x + 20, y, at.width - 40, 1}, navy) == at.width - 40) return true;
    return false;
  }
  bool Settled(const Rect& at) const {
    auto a = x_->Read(at);
    std::this_thread::sleep_for(300ms);
    auto b = x_->Read(at);
    if (!a || !b) return false;
    for (int y = at.y; y < at.y + at.height; ++y)
      for (int x = at.x; x < at.x + at.width; ++x)
        if (a->At(x, y).r != b->At(x, y).r || a->At(x, y).g != b->At(x, y).g ||
            a->At(x, y).b != b->At(x, y).b)
          return false;
    return true;
  }

  // Waits for the end of the program and expects `code` and a log without a report.
  void ExpectEnds(Process& p, int code) {
    ASSERT_TRUE(WaitFor([&] { return !x_->Running(p); }, kEnd)) << "the program did not end";
    EXPECT_EQ(x_->ExitStatus(p), code) << Xvfb::Output(p);
    const std::string report = FirstReport(WholeLog(p));
    EXPECT_EQ(report, "") << "in " << p.log;
  }

  std::string window_;  // the handheld's window, once StartHandheld found it
  Process coupler_;     // the handheld's coupler
};

enum class Way { kFileExit, kWindowManagerClose, kTitleBarClose, kSigterm };

const char* WayName(Way w) {
  switch (w) {
    case Way::kFileExit: return "File > Exit";
    case Way::kWindowManagerClose: return "the window manager's close (Alt+F4)";
    case Way::kTitleBarClose: return "the title bar's close button";
    default: return "SIGTERM";
  }
}

// The handheld ended each way with its reader's port open (About opened it; it stays open for
// 120 idle seconds) and closed: exit code 0, no report. The close of the window manager and
// SIGTERM end the message loop without the stop steps; the port is closed all the same before
// the program's end, and the window layer below it is still there when it is.
class HandheldEnding : public Ending, public ::testing::WithParamInterface<Way> {};

TEST_P(HandheldEnding, EndsWithZeroAndNoReportWithThePortOpenOrClosed) {
  if (!x_->StartWindowManager()) GTEST_SKIP() << "openbox (and xprop) are not installed";
  for (bool port_open : {true, false}) {
    SCOPED_TRACE(std::string(WayName(GetParam())) + (port_open ? ", port open" : ", port closed"));
    Process p;
    std::string port;
    auto at = StartHandheld(&p, &port);
    ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
    const Rect& a = *at;
    if (port_open) {
      ASSERT_TRUE(OpenPortThroughAbout(a)) << "About did not open and close";
    }
    ASSERT_EQ(HoldsOpen(p.pid, port), port_open);
    switch (GetParam()) {
      case Way::kFileExit:
        x_->Click(a.x + 22, a.y + 306);  // File
        ASSERT_TRUE(WaitFor([&] { return Settled(a); }, kAnswer));
        x_->Click(a.x + 22, a.y + 283);  // its last item, "Exit"
        break;
      case Way::kWindowManagerClose:
        // Through the keyboard (XTEST) to the window in front, where openbox takes Alt+F4.
        x_->Xdotool({"windowactivate", "--sync", window_});
        x_->Xdotool({"key", "alt+F4"});
        break;
      case Way::kTitleBarClose: x_->Click(a.x + a.width - 11, a.y - 11); break;  // openbox's frame
      case Way::kSigterm: ::kill(p.pid, SIGTERM); break;
    }
    ExpectEnds(p, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, HandheldEnding,
                         ::testing::Values(Way::kFileExit, Way::kWindowManagerClose, Way::kTitleBarClose,
                                           Way::kSigterm),
                         [](const ::testing::TestParamInfo<Way>& way) {
                           switch (way.param) {
                             case Way::kFileExit: return std::string("FileExit");
                             case Way::kWindowManagerClose: return std::string("WindowManagerClose");
                             case Way::kTitleBarClose: return std::string("TitleBarClose");
                             default: return std::string("Sigterm");
                           }
                         });

// After a box with its sound, SIGINT ends the handheld as it did before the sound (the
// signal's default end) and SIGTERM as the close message does (exit code 0).
TEST_F(Ending, HandheldEndsBySignalsAfterABoxWithItsSound) {
  struct Case {
    int signal;
    int code;
  } cases[] = {{SIGINT, 128 + SIGINT}, {SIGTERM, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    Process p;
    std::string port;
    auto at = StartHandheld(&p, &port);
    ASSERT_TRUE(at) << "the handheld did not come up; it wrote:\n" << Xvfb::Output(p);
    const Rect& a = *at;
    // Take Picture before any tag was read: "\WINDOWS\Error.wav" and a question.
    x_->Click(a.x + 116, a.y + 306);
    ASSERT_TRUE(WaitFor([&] { return AudioStarted(p.pid); }, kAnswer)) << "no sound was played";
    ASSERT_TRUE(WaitFor([&] { return BoxShown(a); }, kAnswer)) << "no question";
    ::kill(p.pid, c.signal);
    ExpectEnds(p, c.code);
  }
}

// After the desktop's "SQL Select Error..." box with its beep, SIGINT and SIGTERM end the
// desktop as they do before any sound: by the signal's default end.
TEST_F(Ending, DesktopEndsBySignalsAfterABoxWithItsSound) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    NewHome();
    auto env = Env();
    const std::string db = home_ + "/CorvaneDB.sqlite";
    for (const auto& step : std::vector<std::vector<std::string>>{
             {CORVANE_DEMO_DEVICE_PROGRAM, home_ + "/device", home_ + "/tag.bin"},
             {CORVANE_DEMO_DESKTOP_PROGRAM},
             {CORVANE_DB_PROGRAM, "create", "--sqlite", db, "--demo"},
             {CORVANE_DB_PROGRAM, "attach-desktop", "--sqlite", db, "--replace"},
             // The owners' list cannot be read: its select fails.
             {"/usr/bin/env", "sqlite3", db, "DROP TABLE DeviceOwners;"}})
      ASSERT_TRUE(RunStep(step, env));
    Process coupler = x_->Start(
        {CORVANE_COUPLER_SIM_PROGRAM, "--model", "S001", "--tag", home_ + "/tag.bin", "--ignore-stdin"}, env,
        home_);
    std::string port;
    ASSERT_TRUE(WaitForFirstLine(coupler, kAnswer, &port));
    env["CORVANE_COM1"] = port;
    Process p = x_->Start({CORVANE_DESKTOP_PROGRAM}, env, home_);
    ASSERT_TRUE(WaitFor([&] { return !x_->FindWindows("^SQL Select Error...$").empty(); }, kAppear))
        << "no \"SQL Select Error...\" box; the program wrote:\n"
        << Xvfb::Output(p);
    ASSERT_TRUE(WaitFor([&] { return AudioStarted(p.pid); }, kAnswer)) << "no sound was played";
    ::kill(p.pid, signal);
    ExpectEnds(p, 128 + signal);
    x_->Stop(coupler);
  }
}

}  // namespace

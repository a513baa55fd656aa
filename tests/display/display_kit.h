// A private X display for tests that drive the real programs: Xvfb on a display number it
// picks itself, its screen read from the frame-buffer file it keeps, real input through
// xdotool (XTEST), and the programs started as processes of their own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::display {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// What the display shows, as read from Xvfb's frame-buffer file.
class Screen {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb At(int x, int y) const;
  // Pixels of `area` for which `match` holds.
  int Count(const Rect& area, const std::function<bool(const Rgb&)>& match) const;
  // Writes the screen (or an area of it) as a binary PPM, for looking at a failure.
  void SavePpm(const std::string& path, std::optional<Rect> area = std::nullopt) const;

 private:
  friend class Xvfb;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB
};

struct Process {
  pid_t pid = -1;
  std::string log;  // the file its output goes to
};

class Xvfb {
 public:
  // Starts Xvfb with a screen of the given size; Available() is false when it cannot run.
  Xvfb(int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  static bool Installed();
  bool Available() const { return display_ >= 0; }
  std::string Display() const { return ":" + std::to_string(display_); }
  const std::string& Folder() const { return folder_; }
  // The screen; with `only`, just that area is filled in (read often, that is quicker).
  std::optional<Screen> Read(std::optional<Rect> only = std::nullopt) const;

  // Starts a program on this display; its output goes to a log file in Folder().
  Process Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                const std::string& cwd = "");
  // True while the process runs; reaps it once it ended.
  bool Running(Process& p);
  int ExitStatus(Process& p);  // -1 while it runs
  void Stop(Process& p);
  // The end of what the process wrote, for a failure's message.
  static std::string Output(const Process& p);

  // Starts openbox as the display's window manager and waits until it manages windows;
  // false when it is not installed or did not come up.
  bool StartWindowManager();

  // Runs xdotool on this display and gives its output (empty on failure).
  std::string Xdotool(const std::vector<std::string>& args) const;
  // Runs another X tool on this display, the same way.
  std::string Tool(const std::string& program, const std::vector<std::string>& args) const;
  // Visible windows whose name matches the regular expression.
  std::vector<std::string> FindWindows(const std::string& name) const;
  // Every visible window, named or not.
  std::vector<std::string> AllWindows() const;
  std::optional<Rect> Geometry(const std::string& window) const;
  // Whether the window is override-redirect (a pop-up no window manager handles), from
  // xwininfo; nullopt when it cannot tell.
  std::optional<bool> OverrideRedirect(const std::string& window) const;
  std::string WindowName(const std::string& window) const;
  // The frame a window manager puts around the window (_NET_FRAME_EXTENTS: left, right,
  // top, bottom), as xprop gives it; empty when none is set.
  std::string FrameExtents(const std::string& window) const;
  // Moves the pointer there and waits until it is there.
  void MoveTo(int x, int y) const;
  void Click(int x, int y) const;
  void Key(const std::string& window, const std::string& key) const;

 private:
  int display_ = -1;
  pid_t pid_ = -1;
  std::string folder_;
  std::vector<pid_t> started_;
  int runs_ = 0;
};

// Polls `ready` until it holds or `limit` passes.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit);
// Waits until a program has written a whole first line (coupler-sim's port) and puts it into
// *line; false when none came within the limit.
bool WaitForFirstLine(const Process& p, std::chrono::milliseconds limit, std::string* line);

// Time the process has spent on a CPU, in clock ticks (user + system), from /proc.
long CpuTicks(pid_t pid);

// A new empty folder below the test's temporary folder.
std::string MakeFolder(const std::string& name);

}  // namespace corvane::display

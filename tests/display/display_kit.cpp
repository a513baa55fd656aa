/*
 * Starts a private Xvfb server, reads its screen from the XWD frame-buffer file the server keeps,
 * starts and reaps the programs under test with their own environment and log, and runs X tools
 * (xdotool, xprop, xwininfo) as short-lived children whose standard output goes to a file in the
 * server's folder. Xvfb records the server's pid and each started program's pid in started_, and
 * its destructor ends the programs first, then the server. Running reaps an ended process and
 * stores its exit code in the Process's pid field as a negative number, which ExitStatus decodes.
 * Each tool call blocks for at most ten seconds.
 */
#include "tests/display/display_kit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testmain/test_env.h"

// The test's own environment, which Start copies into each program's environment before applying
// its changes.
extern char** environ;

namespace corvane::display {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartLimit = std::chrono::seconds(15);
constexpr auto kToolLimit = std::chrono::seconds(10);
constexpr auto kStopLimit = std::chrono::seconds(3);

// Most significant byte first: the bytes 00 00 01 02 give 258.
std::uint32_t Big32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Empty PATH entries are skipped; with no PATH at all, /usr/bin and /bin are searched.
bool ExistsOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Waits for a child to end for at most `limit`; true when it ended (and was reaped).
bool WaitEnd(pid_t pid, Clock::duration limit, int* status) {
  auto until = Clock::now() + limit;
  for (;;) {
    // ECHILD means there is no such child left to wait for, so it counts as ended.
    pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void EndChild(pid_t pid) {
  // The guard matters because kill with zero or a negative pid signals a process group; a Process
  // whose pid holds -1 or an encoded exit code is never signalled.
  if (pid <= 0) return;
  int status = 0;
  kill(pid, SIGTERM);
  if (WaitEnd(pid, kStopLimit, &status)) return;
  kill(pid, SIGKILL);
  WaitEnd(pid, kStopLimit, &status);
}

// The pointers point into `strings`, which must outlive the result and must not be changed
// meanwhile; the trailing null ends the array as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Rgb Screen::At(int x, int y) const {
  // Any point off the screen reads as black.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb{};
  std::uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
  return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
             static_cast<int>(p & 0xFF)};
}

int Screen::Count(const Rect& area, const std::function<bool(const Rgb&)>& match) const {
  int n = 0;
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x)
      if (x >= 0 && y >= 0 && x < width_ && y < height_ && match(At(x, y))) ++n;
  return n;
}

void Screen::SavePpm(const std::string& path, std::optional<Rect> area) const {
  // Pixels of the area that lie off the screen are written black through At.
  Rect a = area.value_or(Rect{0, 0, width_, height_});
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << a.width << " " << a.height << "\n255\n";
  for (int y = a.y; y < a.y + a.height; ++y)
    for (int x = a.x; x < a.x + a.width; ++x) {
      Rgb c = At(x, y);
      out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
    }
}

bool Xvfb::Installed() { return ExistsOnPath("Xvfb") && ExistsOnPath("xdotool"); }

namespace {

// Tries one display number: Xvfb writes it to the pipe once it takes connections, or ends
// when the number is in use. Returns the server's pid (or -1) and sets *ready.
pid_t StartServer(int display, const std::string& folder, int width, int height, bool* ready) {
  *ready = false;
  int fds[2];
  // Pipe descriptors survive exec, so Xvfb can write its display number to fds[1], which is passed
  // as -displayfd.
  if (pipe(fds) != 0) return -1;
  std::vector<std::string> args = {
      "Xvfb", ":" + std::to_string(display), "-displayfd", std::to_string(fds[1]), "-fbdir", folder,
      "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
      // No reset when the last client leaves (xdotool's calls
      // come and go): a program that connects while the server
      // resets is turned away.
      "-noreset"};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The server's messages are appended to xvfb.log; the fixture prints this log when a test
    // fails.
    int log = open((folder + "/xvfb.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    auto argv = Pointers(args);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  // Only the child now holds the write end, so once the server exits the read sees end of file
  // instead of waiting out kStartLimit.
  close(fds[1]);
  std::string number;
  auto until = Clock::now() + kStartLimit;
  // A failed fork (pid -1) skips the loop. The 100 ms poll lets the 15 s limit be checked while
  // the server is silent.
  while (pid > 0 && Clock::now() < until) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    ssize_t n = read(fds[0], &c, 1);
    if (n <= 0 || c == '\n') break;  // end of file: the server gave up
    number += c;
  }
  close(fds[0]);
  *ready = !number.empty() && std::atoi(number.c_str()) == display;
  return pid;
}

}  // namespace

Xvfb::Xvfb(int width, int height) {
  if (!Installed()) return;
  folder_ = MakeFolder("xvfb");
  // Display numbers spread by process id, away from the low numbers: tests start and stop
  // servers side by side, and a number another server has just given up can still have its
  // socket removed by that server's shutdown after a new server took it.
  for (int attempt = 0; attempt < 10 && display_ < 0; ++attempt) {
    // With pid 1000, attempt 0 gives 100 + 7000 % 800 = 700 and attempt 1 gives 100 + 7131 % 800 =
    // 831; the results always fall in 100..899.
    const int display =
        100 + static_cast<int>((static_cast<unsigned>(getpid()) * 7u + attempt * 131u) % 800u);
    bool ready = false;
    pid_t pid = StartServer(display, folder_, width, height, &ready);
    if (ready) {
      pid_ = pid;
      display_ = display;
    } else {
      // A server that did not come up is ended and reaped; EndChild ignores a pid of -1.
      EndChild(pid);
    }
  }
}

Xvfb::~Xvfb() {
  // The programs are ended before the server they draw on.
  for (pid_t p : started_) EndChild(p);
  EndChild(pid_);
}

std::optional<Screen> Xvfb::Read(std::optional<Rect> only) const {
  // Read whole at once: tests read the screen every few milliseconds while a program works.
  std::ifstream in(folder_ + "/Xvfb_screen0", std::ios::binary | std::ios::ate);
  // The file was opened at its end, so tellg gives its size; when the file cannot be opened, the
  // read below fails and gives nullopt.
  std::string data(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
  in.seekg(0);
  if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return std::nullopt;
  // The XWD header is read as 25 big-endian 32-bit fields: 0 is the header size, 4 and 5 the size,
  // 7 the byte order, 11 the bits per pixel, 12 the bytes per line and 19 the number of colours.
  constexpr size_t kFields = 25;
  if (data.size() < kFields * 4) return std::nullopt;
  auto field = [&](size_t i) { return Big32(reinterpret_cast<const unsigned char*>(data.data()) + i * 4); };
  std::uint32_t header = field(0), width = field(4), height = field(5), byte_order = field(7);
  std::uint32_t bits = field(11), line = field(12), colors = field(19);
  if (bits != 32 || width == 0 || height == 0 || width > 8192 || height > 8192) return std::nullopt;
  // The pixels follow the header and the colour table, whose entries take 12 bytes each.
  size_t start = header + static_cast<size_t>(colors) * 12;
  // A file shorter than its own header promises gives nullopt rather than a read past the data.
  if (data.size() < start + static_cast<size_t>(line) * height) return std::nullopt;
  Screen s;
  s.width_ = static_cast<int>(width);
  s.height_ = static_cast<int>(height);
  s.pixels_.resize(static_cast<size_t>(width) * height);
  // With `only`, the area is clipped to the screen, and every pixel outside it stays 0 (black).
  std::uint32_t x0 = 0, y0 = 0, x1 = width, y1 = height;
  if (only) {
    x0 = static_cast<std::uint32_t>(std::clamp(only->x, 0, static_cast<int>(width)));
    y0 = static_cast<std::uint32_t>(std::clamp(only->y, 0, static_cast<int>(height)));
    x1 = static_cast<std::uint32_t>(std::clamp(only->x + only->width, 0, static_cast<int>(width)));
    y1 = static_cast<std::uint32_t>(std::clamp(only->y + only->height, 0, static_cast<int>(height)));
  }
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + start + y * line + x * 4;
      // Byte order 0 stores the least significant byte first.
      std::uint32_t v =
          byte_order == 0
              ? (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0])
              : Big32(p);
      s.pixels_[static_cast<size_t>(y) * width + x] = v & 0xFFFFFF;
    }
  return s;
}

Process Xvfb::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                    const std::string& cwd) {
  Process p;
  // The log is named from a run counter and the program's base name: a second run of /usr/bin/env
  // logs to 2-env.log. Without a slash, rfind gives npos, and npos + 1 is 0, so the whole name is
  // kept.
  p.log = folder_ + "/" + std::to_string(++runs_) + "-" + argv.front().substr(argv.front().rfind('/') + 1) +
          ".log";
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // These are set before the caller's changes, so the caller can override them or remove them with
  // an empty value.
  all["DISPLAY"] = Display();
  all["QT_QPA_PLATFORM"] = "xcb";
  for (const auto& [k, v] : env) {
    if (v.empty()) {
      all.erase(k);  // an empty value removes the variable
    } else {
      all[k] = v;
    }
  }
  // Everything exec needs is built before fork, so the child only opens files, duplicates
  // descriptors and execs.
  std::vector<std::string> env_strings, args = argv;
  for (const auto& [k, v] : all) env_strings.push_back(k + "=" + v);
  auto env_ptrs = Pointers(env_strings);
  auto arg_ptrs = Pointers(args);
  p.pid = fork();
  if (p.pid == 0) {
    int log = open(p.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    // Exit code 126 means cwd could not be entered, and 127 means exec failed. execve does no PATH
    // search, which is why the tests name /usr/bin/env or full paths.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
    _exit(127);
  }
  // Only forks that succeeded are recorded for the destructor.
  if (p.pid > 0) started_.push_back(p.pid);
  return p;
}

bool Xvfb::Running(Process& p) {
  if (p.pid <= 0) return false;
  int status = 0;
  pid_t r = waitpid(p.pid, &status, WNOHANG);
  if (r == 0) return true;
  started_.erase(std::remove(started_.begin(), started_.end(), p.pid), started_.end());
  // Exit code 0 is stored as -2 and exit code 3 as -5, and death by signal 9 is stored as -(128 +
  // 9) - 2 = -139. Every encoded value is at most -2, and EndChild and Stop ignore it.
  p.pid = -(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) - 2;  // ended: keeps the code
  return false;
}

int Xvfb::ExitStatus(Process& p) {
  if (Running(p)) return -1;
  // -5 decodes to 3; a pid of -1 (never started, or stopped) gives -1.
  return p.pid <= -2 ? -(p.pid + 2) : -1;
}

void Xvfb::Stop(Process& p) {
  if (p.pid <= 0) return;
  EndChild(p.pid);
  started_.erase(std::remove(started_.begin(), started_.end(), p.pid), started_.end());
  // After Stop, ExitStatus gives -1, not the code the program ended with.
  p.pid = -1;
}

std::string Xvfb::Output(const Process& p) {
  // Only the last 2000 bytes are returned; a missing log gives a tellg of -1 and so "(no output)".
  constexpr std::streamoff kTail = 2000;
  std::ifstream in(p.log, std::ios::binary | std::ios::ate);
  std::streamoff size = in.tellg();
  if (size <= 0) return "(no output)";
  in.seekg(std::max<std::streamoff>(0, size - kTail));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Xvfb::StartWindowManager() {
  if (!ExistsOnPath("openbox") || !ExistsOnPath("xprop")) return false;
  // openbox runs through /usr/bin/env because Start does no PATH search; its pid joins started_,
  // so the destructor ends it.
  Process wm = Start({"/usr/bin/env", "openbox"}, {});
  // A window manager that runs names its check window on the root window.
  return WaitFor(
      [&] {
        // Both conditions must hold in the same poll; if openbox has ended, this waits out the
        // full limit and returns false.
        return Running(wm) &&
               Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
      },
      kStartLimit);
}

std::string Xvfb::FrameExtents(const std::string& window) const {
  std::string out = Tool("xprop", {"-id", window, "_NET_FRAME_EXTENTS"});
  // xprop writes a line like "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"; everything after " = "
  // is kept.
  auto eq = out.find(" = ");
  if (eq == std::string::npos) return "";
  out = out.substr(eq + 3);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Xvfb::Xdotool(const std::vector<std::string>& args) const { return Tool("xdotool", args); }

std::string Xvfb::Tool(const std::string& program, const std::vector<std::string>& args) const {
  // Each call overwrites this file, which is named only after the program.
  std::string out_path = folder_ + "/" + program + ".out";
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::string display = "DISPLAY=" + Display();
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) dup2(out, 1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    // DISPLAY is set in the child alone, so the test process keeps its own environment.
    setenv("DISPLAY", Display().c_str(), 1);
    auto argv = Pointers(all);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return "";
  int status = 0;
  // A tool that is still running after 10 s is killed and gives empty output, the same as a
  // failure.
  if (!WaitEnd(pid, kToolLimit, &status)) {
    kill(pid, SIGKILL);
    WaitEnd(pid, kStopLimit, &status);
    return "";
  }
  std::ifstream in(out_path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Xvfb::AllWindows() const { return FindWindows(""); }

std::vector<std::string> Xvfb::FindWindows(const std::string& name) const {
  // Without --name a search looks at names and classes: it finds windows with no title too.
  std::stringstream lines(name.empty() ? Xdotool({"search", "--onlyvisible", "."})
                                       : Xdotool({"search", "--onlyvisible", "--name", name}));
  std::vector<std::string> out;
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) out.push_back(line);
  return out;
}

std::optional<Rect> Xvfb::Geometry(const std::string& window) const {
  // The output has lines such as WIDTH=400; without a WIDTH line the window is taken as gone.
  std::stringstream lines(Xdotool({"getwindowgeometry", "--shell", window}));
  std::map<std::string, int> v;
  std::string line;
  while (std::getline(lines, line))
    if (auto eq = line.find('='); eq != std::string::npos)
      v[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  if (!v.count("WIDTH")) return std::nullopt;
  // A missing X, Y or HEIGHT reads as 0 through the map's operator[].
  return Rect{v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]};
}

std::optional<bool> Xvfb::OverrideRedirect(const std::string& window) const {
  std::stringstream lines(Tool("xwininfo", {"-id", window}));
  const std::string key = "Override Redirect State:";
  std::string line;
  while (std::getline(lines, line))
    if (auto at = line.find(key); at != std::string::npos) {
      std::string value = line.substr(at + key.size());
      // Leading spaces are stripped before the comparison; any other value leaves the search
      // going.
      value.erase(0, value.find_first_not_of(' '));
      if (value == "yes") return true;
      if (value == "no") return false;
    }
  return std::nullopt;
}

std::string Xvfb::WindowName(const std::string& window) const {
  std::string name = Xdotool({"getwindowname", window});
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

void Xvfb::MoveTo(int x, int y) const {
  // A synchronous move waits for the pointer to move: none when it is there already.
  std::stringstream lines(Xdotool({"getmouselocation", "--shell"}));
  std::map<std::string, int> v;
  std::string line;
  while (std::getline(lines, line))
    if (auto eq = line.find('='); eq != std::string::npos)
      v[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  if (v.count("X") && v.count("Y") && v["X"] == x && v["Y"] == y) return;
  Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

void Xvfb::Click(int x, int y) const {
  // The press goes wherever the pointer is, so the move comes first.
  MoveTo(x, y);
  Xdotool({"click", "1"});
}

void Xvfb::Key(const std::string& window, const std::string& key) const {
  // Focus is synchronised first, so the key reaches that window and not the previous one.
  Xdotool({"windowfocus", "--sync", window});
  Xdotool({"key", key});
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  auto until = Clock::now() + limit;
  for (;;) {
    // `ready` is called before the clock is checked, so even a zero limit checks once.
    if (ready()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool WaitForFirstLine(const Process& p, std::chrono::milliseconds limit, std::string* line) {
  return WaitFor(
      [&] {
        // The log's tail is read again on each poll; only a line already ended by a newline is
        // taken.
        const std::string out = Xvfb::Output(p);
        const size_t end = out.find('\n');
        if (end == std::string::npos) return false;
        *line = out.substr(0, end);
        return true;
      },
      limit);
}

long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold spaces: fields are counted after its closing one.
  auto close = all.rfind(')');
  if (close == std::string::npos) return -1;
  // Skipping ") " makes the first token field 3, so field 14 is utime and field 15 is stime. A
  // process that is gone gives empty text and -1.
  std::stringstream rest(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) {
      stime = std::atol(field.c_str());
      return utime + stime;
    }
  }
  return -1;
}

std::string MakeFolder(const std::string& name) {
  // With no test temporary folder, /tmp is used. mkdtemp replaces the XXXXXX, and an empty string
  // means the folder could not be made.
  std::string base = corvane::testing::TestTempDir();
  if (base.empty()) base = "/tmp";
  std::string pattern = base + "/" + name + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return "";
  return buf.data();
}

}  // namespace corvane::display

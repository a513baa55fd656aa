// coupler-sim: a simulated S011 or S001 coupler with one C240 tag, served on a
// pseudo-terminal. The first line on standard output is the device path to open as the
// serial port; the program runs until it is killed or its standard input closes.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/files.h"
#include "readers/coupler/coupler_core.h"
#include "sim/coupler/pty_server.h"

namespace {

// The signal handler sets this flag and ServeCouplerOnPty polls it through its pointer; the
// sig_atomic_t type makes the write from the handler well defined.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Usage() {
  std::fprintf(stderr,
               "usage: coupler-sim [--model S011|S001] [--tag FILE] [--pace[=BAUD]] [--no-tag]\n"
               "                   [--ids FIRST,SECOND] [--access-rights WORD] [--password BYTE]\n"
               "                   [--leave-after N] [--rf-off] [--ignore-stdin]\n"
               "  --tag FILE        load the 256-byte tag image from FILE (if it exists) and save\n"
               "                    every change to it\n"
               "  --pace[=BAUD]     send at the baud rate (default: the rate the port set)\n"
               "  --no-tag          start with no tag in the field\n"
               "  --leave-after N   the tag leaves the field after N transactions\n"
               "  --rf-off          start with the RF field off (tag commands answer 135 until\n"
               "                    the host turns it on)\n"
               "  --ignore-stdin    keep running when standard input closes\n");
}

// Base 0 accepts decimal, 0x hex and octal with a leading 0: "0x10" and "16" both give 16, while
// "010" gives 8. Empty text, trailing characters or an out-of-range value fail.
bool ParseNumber(const char* text, unsigned long long* out) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 0);
  if (end == text || *end != '\0' || errno != 0) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::sim;
  CouplerModel model = CouplerModel::kS011;
  std::string tag_file;
  PtyServerOptions options;
  bool no_tag = false;
  bool rf_off = false;
  // A value of -1 means the option was not given; only a value of 0 or more is passed on to the
  // tag.
  long long leave_after = -1;
  bool have_ids = false, have_rights = false;
  unsigned long long first_id = 0, second_id = 0, rights = 0, password = 0;
  bool have_password = false;

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it; if no value follows, the
    // program exits with status 2.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "coupler-sim: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    unsigned long long n = 0;
    if (a == "--model") {
      std::string m = value("--model");
      if (m == "S011" || m == "s011") model = CouplerModel::kS011;
      else if (m == "S001" || m == "s001") model = CouplerModel::kS001;
      else {
        std::fprintf(stderr, "coupler-sim: unknown model '%s' (S011 or S001)\n", m.c_str());
        return 2;
      }
    } else if (a == "--tag") {
      tag_file = value("--tag");
    } else if (a == "--pace") {
      options.pace = true;
    } else if (a.rfind("--pace=", 0) == 0) {
      options.pace = true;
      // Parses the text after the 7 characters of "--pace="; a rate of zero or over 1000000 is
      // refused.
      if (!ParseNumber(a.c_str() + 7, &n) || n == 0 || n > 1000000) {
        std::fprintf(stderr, "coupler-sim: bad baud rate in '%s'\n", a.c_str());
        return 2;
      }
      options.pace_baud = static_cast<int>(n);
    } else if (a == "--no-tag") {
      no_tag = true;
    } else if (a == "--rf-off") {
      rf_off = true;
    } else if (a == "--ids") {
      std::string v = value("--ids");
      auto comma = v.find(',');
      // Both halves must parse and fit in 32 bits: "0x01020304,7" is accepted, while "5" with no
      // comma is refused.
      if (comma == std::string::npos || !ParseNumber(v.substr(0, comma).c_str(), &first_id) ||
          !ParseNumber(v.substr(comma + 1).c_str(), &second_id) || first_id > 0xFFFFFFFFull ||
          second_id > 0xFFFFFFFFull) {
        std::fprintf(stderr, "coupler-sim: --ids wants two 32-bit numbers, FIRST,SECOND\n");
        return 2;
      }
      have_ids = true;
    } else if (a == "--access-rights") {
      if (!ParseNumber(value("--access-rights"), &rights) || rights > 0xFFFFFFFFull) {
        std::fprintf(stderr, "coupler-sim: --access-rights wants a 32-bit number\n");
        return 2;
      }
      have_rights = true;
    } else if (a == "--password") {
      // The single byte fills all eight password bytes through SetPasswordByte.
      if (!ParseNumber(value("--password"), &password) || password > 255) {
        std::fprintf(stderr, "coupler-sim: --password wants a byte 0..255\n");
        return 2;
      }
      have_password = true;
    } else if (a == "--leave-after") {
      // The bound keeps the count within int for the cast before LeaveFieldAfter.
      if (!ParseNumber(value("--leave-after"), &n) || n > 1000000000ull) {
        std::fprintf(stderr, "coupler-sim: --leave-after wants a count\n");
        return 2;
      }
      leave_after = static_cast<long long>(n);
    } else if (a == "--ignore-stdin") {
      options.watch_stdin = false;
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "coupler-sim: unknown option '%s'\n", a.c_str());
      Usage();
      return 2;
    }
  }

  CouplerFirmware firmware(model);
  firmware.rf_on = !rf_off;
  C240Tag& tag = firmware.tag();
  // An image file that does not exist yet is not an error: the tag starts from its defaults, and
  // the file is written when on_tag_written first saves.
  if (!tag_file.empty() && corvane::base::FileExists(tag_file)) {
    std::string error;
    if (!tag.LoadImage(tag_file, &error)) {
      std::fprintf(stderr, "coupler-sim: %s\n", error.c_str());
      return 2;
    }
  }
  // Applied after LoadImage, so ids and rights given on the command line replace those in the
  // image.
  if (have_ids) tag.SetIds(static_cast<std::uint32_t>(first_id), static_cast<std::uint32_t>(second_id));
  if (have_rights) tag.SetAccessRights(static_cast<std::uint32_t>(rights));
  // The tag's password is the readers' own setting unless given here.
  tag.SetPasswordByte(have_password ? static_cast<std::uint8_t>(password)
                                    : corvane::readers::TagPasswordByte());
  tag.SetInField(!no_tag);
  if (leave_after >= 0) tag.LeaveFieldAfter(static_cast<int>(leave_after));
  if (!tag_file.empty()) {
    // The callback captures tag and tag_file by reference; both live in main until after
    // ServeCouplerOnPty returns.
    firmware.on_tag_written = [&] {
      std::string error;
      if (!tag.SaveImage(tag_file, &error)) std::fprintf(stderr, "coupler-sim: %s\n", error.c_str());
    };
  }

  // Each of these signals only sets g_stop, so the server can leave its loop and main can return
  // normally.
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGHUP, OnSignal);
  // The path is printed and flushed at once, so a parent reading the first line of output gets it
  // while the program keeps running.
  options.on_ready = [](const std::string& path) {
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
  };
  int r = ServeCouplerOnPty(firmware, options, &g_stop);
  // Any nonzero result of ServeCouplerOnPty is reported as no pseudo-terminal and becomes the exit
  // status.
  if (r != 0) std::fprintf(stderr, "coupler-sim: no pseudo-terminal could be opened\n");
  return r;
}

// Prints how long the desktop takes from a tag entering the reader's field to its record
// shown in the main window, in real time: the program's window on the offscreen platform,
// its S001 component on a termios port, the simulated S001 served on a pseudo-terminal
// and paced at 38400 baud on a thread of this process. The Read button has opened a
// request window; the tag enters at a random moment between two scanner ticks. The figure
// is the median of the ratio of that time to what the line and the tick make unavoidable:
// the wait for the next 250 ms tick (due 250 ms after the previous tick ended), the 240 ms
// slide of "Reading Tag" into the LED matrix before the read, and the wire time of the
// tick's frames (ids, access rights, seven blocks), target <= 1.10.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "desktop/main_window.h"
#include "desktop/request_loop.h"
#include "desktop/windows.h"
#include "platform/base/settings.h"
#include "platform/testmain/benchmark.h"
#include "platform/vcl/application.h"
#include "platform/win32/ui/layer.h"
#include "records/tag_record.h"
#include "sim/coupler/coupler_firmware.h"
#include "sim/coupler/pty_server.h"

using namespace corvane;

namespace {

constexpr const char* kProgram = "bench_desktop_read";
constexpr int kBaud = 38400;
constexpr int kRounds = 15;
constexpr double kTickMs = 250;

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  bench::StartWatchdog(kProgram, 120);
  bench::RequireQtPlatform(kProgram);
  bench::PrepareScratch(kProgram);

  // The coupler: one tag with a record and no access rights set, which answers only once
  // it has entered the field. The flag is read on the server's thread.
  std::atomic<bool> in_field{false};
  sim::CouplerFirmware firmware(sim::CouplerModel::kS001);
  firmware.tag().SetIds(7, 4242);
  firmware.tag().SetAccessRights(0);
  records::TTagRecord record;
  record.Header = records::kInspectionHeader;
  record.StateNumber.SetText("10001");
  record.Comments.SetText("GATE LATCH LOOSE");
  const records::TagUserArea stored = record.PackStored();
  std::copy(stored.begin(), stored.end(), firmware.tag().memory().begin() + 32);
  firmware.SetHandler(
      0x01,
      [&in_field](sim::CouplerFirmware& f, const sim::CouplerRequest& r) -> std::optional<sim::CouplerReply> {
        if (!in_field.load()) return sim::CouplerReply{sim::status::kNoTagDetected, {}};
        const int block = r.data.size() == 2 ? r.data[0] >> 4 : 0,
                  page = r.data.size() == 2 ? r.data[0] & 0x0F : 0;
        const int pages = r.data.size() == 2 ? r.data[1] : 1;
        const std::uint8_t* p = f.tag().Page(block, page);
        return sim::CouplerReply{0, std::vector<std::uint8_t>(p, p + pages * 8)};
      });
  volatile std::sig_atomic_t stop = 0;
  std::atomic<bool> ready{false};
  std::string path;
  sim::PtyServerOptions options;
  options.pace = true;
  options.pace_baud = kBaud;
  options.watch_stdin = false;
  options.on_ready = [&](const std::string& p) {
    path = p;
    ready = true;
  };
  std::thread server([&] {
    if (sim::ServeCouplerOnPty(firmware, options, &stop) != 0) ready = true;
  });
  for (int i = 0; i < 500 && !ready; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (path.empty()) {
    stop = 1;
    server.join();
    bench::CannotRun(kProgram, "no pseudo-terminal could be opened for the coupler");
  }
  base::SetSettingOverride("com1", path);

  // The program as its start-up leaves it with an S001 on COM1 (no database: its lists
  // play no part in a read).
  QApplication qt(argc, argv);
  win32::SetScreenMode(win32::ScreenMode::kDesktop);
  vcl::TApplication app;
  app.Initialize();
  app.SetTitle("Corvane");
  desktop::CreateWindows();
  desktop::TMainWindowForm& w = *desktop::MainWindowForm;
  w.StartupTimer->SetEnabled(false);
  w.Show();
  app.ProcessMessages();
  readers::TGemplusS001& reader = *w.GemplusS001;
  reader.SetCOMPort(readers::GEMS001Com1);
  reader.BaudRate = kBaud;
  reader.SetActive(true);
  if (reader.Error() != 0 || !reader.Active()) {
    std::fprintf(stderr, "%s: the reader did not start: %d %s\n", kProgram, reader.Error(),
                 reader.ErrorMsg().c_str());
    stop = 1;
    server.join();
    return 1;
  }
  reader.SetAutoScanning(false);
  reader.SetTagType(8);

  // Each tick's end is when the next one falls due; the record in its field ends the round
  // (the tick then goes on with the slide of "Read Successful").
  double tick_start = 0, tick_end = 0, shown_at = 0;
  const vcl::TNotifyEvent tick = w.ScannerTimer->OnTimer();
  w.ScannerTimer->SetOnTimer([&](vcl::TComponent* sender) {
    tick_start = NowMs();
    tick(sender);
    tick_end = NowMs();
  });
  // The record is in the window when "Read Successful" starts to slide in: the first paint
  // of the window with that text.
  struct ReadShown : QObject {
    std::function<void()> paint;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) paint();
      return false;
    }
  } read_shown;
  read_shown.paint = [&] {
    const std::string t = w.StatusScroller->GetText();
    if (in_field && shown_at == 0 && t.find("Read Successful") != std::string::npos) shown_at = NowMs();
  };
  win32::WidgetOf(w.Handle())->installEventFilter(&read_shown);
  w.ScannerTimer->SetEnabled(true);
  w.ActiveTimer->Set(1);
  w.UpdateDTTimer->Set(1);

  // Requests of 8 bytes; replies of 8 + 6 (ids, access rights) and 32 + 6 (seven blocks);
  // 10 bits a byte.
  const double wire_ms = (2 * (8 + 14) + 7 * (8 + 38)) * 10.0 * 1000 / kBaud;
  std::mt19937 random(42);
  std::uniform_real_distribution<double> offset(5, kTickMs - 5);
  std::vector<double> ratios, late, work;
  auto pump_until = [&](auto done, double limit_ms) {
    const double until = NowMs() + limit_ms;
    while (!done() && NowMs() < until) {
      app.ProcessMessages();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return done();
  };
  for (int round = 0; round < kRounds + 1; ++round) {
    in_field = false;
    shown_at = 0;
    w.DBStateNumber->SetText("");
    vcl::TNotifyEvent click = w.ReadTagBtn->OnClick;
    click(w.ReadTagBtn);
    // A tick with no tag, then the tag enters at a random moment before the next.
    const double seen = tick_end;
    if (!pump_until([&] { return tick_end != seen; }, 2000)) {
      std::fprintf(stderr, "%s: the scanner does not tick\n", kProgram);
      return 1;
    }
    const double enter_at = tick_end + offset(random);
    pump_until([&] { return NowMs() >= enter_at; }, 1000);
    const double due = tick_end + kTickMs;
    const double entered = NowMs();
    in_field = true;
    if (!pump_until([&] { return shown_at != 0 && w.RequestDone; }, 3000) ||
        w.DBStateNumber->GetText() != "10001") {
      std::fprintf(stderr, "%s: the record was not shown (status %s)\n", kProgram,
                   w.StatusScroller->GetText().c_str());
      return 1;
    }
    if (round == 0) continue;  // the first round warms the caches
    late.push_back(tick_start - std::max(due, entered));
    work.push_back(shown_at - tick_start);
    ratios.push_back((shown_at - entered) /
                     (std::max(0.0, due - entered) + desktop::kStatusSlideMs + wire_ms));
  }
  stop = 1;
  server.join();
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf(
      "# %zu reads: wire %.1f ms; median tick late %.1f ms, tick from its start to the record shown %.1f ms;"
      " ratios %.3f .. %.3f\n",
      ratios.size(), wire_ms, median(late), median(work), *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()));
  bench::Report("desktop_read_ratio", median(ratios), "<=1.10", "ratio");
  std::fflush(stdout);
  std::_Exit(0);
}

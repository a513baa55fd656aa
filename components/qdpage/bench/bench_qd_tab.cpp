// Prints what painting one hot tab of a QD page control costs: its whole composition (tab
// buffer, colour, the 51-ellipse cloud, glyph with relief, caption with relief, the copy
// to the window) as a ratio to a plain QPainter fill of the same tab rectangle on the same
// window (target <= 20), with repeated drawings taken from the control's memo, and drawn
// afresh for comparison; the same for a hot tab over a background picture (blended cloud,
// no target).
#include <QApplication>
#include <QPainter>
#include <chrono>
#include <cstdio>

#include "components/qdpage/qd_page.h"
#include "platform/testmain/benchmark.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/gdi_qt.h"
#include "platform/win32/ui/user.h"

using namespace corvane;
using Steady = std::chrono::steady_clock;

namespace {

const char kProgram[] = "bench_qd_tab";

template <class F>
double BestMicros(F&& f, int rounds, int per_round) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Steady::now();
    for (int i = 0; i < per_round; ++i) f();
    double us = std::chrono::duration<double, std::micro>(Steady::now() - t0).count() / per_round;
    best = std::min(best, us);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  bench::StartWatchdog(kProgram, 120);
  bench::RequireQtPlatform(kProgram);
  bench::PrepareScratch(kProgram);
  QApplication qt(argc, argv);
  vcl::TApplication app;
  vcl::TForm* form;
  app.CreateForm(form);
  form->SetClientSize(420, 200);
  auto* pc = new components::TQDPageControl(form);
  pc->SetParent(form);
  pc->SetBounds(10, 10, 400, 180);
  pc->SetHotTrack(true);
  vcl::TBitmap glyph;
  glyph.SetSize(16, 16);
  glyph.Canvas()->Brush()->SetColor(vcl::clFuchsia);
  glyph.Canvas()->FillRect(vcl::Rect(0, 0, 16, 16));
  glyph.Canvas()->Brush()->SetColor(vcl::clBlue);
  glyph.Canvas()->FillRect(vcl::Rect(4, 4, 12, 12));
  for (const char* caption : {"General", "Rides", "Checks", "Notes"}) {
    auto* s = new components::TQDTabSheet(form);
    s->SetCaption(caption);
    s->SetPageControl(pc);
    s->SetGlyph(&glyph);
  }
  form->Show();
  app.ProcessMessages();

  // The mouse onto tab 1, through the control's own messages.
  vcl::TRect r = pc->TabRect(1);
  pc->Perform(vcl::CM_MOUSEENTER);
  pc->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(r.Left + 5), static_cast<WORD>(r.Top + 5)));
  app.ProcessMessages();
  if (pc->HotTabIndex() != 1) bench::CannotRun(kProgram, "the tab did not become hot");

  HWND h = pc->Handle();
  HDC dc = GetDC(h);
  QPainter* painter = win32::PainterOfDc(dc);
  if (!painter) bench::CannotRun(kProgram, "no painter for the control's window");
  vcl::TDrawItemStruct dis;
  dis.itemID = 1;
  dis.itemState = 0;
  dis.hDC = dc;
  dis.rcItem = r;
  auto hot_tab = [&] { pc->Perform(vcl::CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)); };
  auto plain = [&] { painter->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), QColor(128, 128, 128)); };
  if (!pc->Painted()) hot_tab();
  const int kRounds = 7, kPer = 200;
  double fill_us = BestMicros(plain, kRounds, kPer * 10);
  double tab_us = BestMicros(hot_tab, kRounds, kPer);
  pc->SetTabPaintMemo(false);
  double fresh_us = BestMicros(hot_tab, kRounds, kPer);
  pc->SetTabPaintMemo(true);

  // The same tab over a tiled picture: the blended cloud.
  vcl::TBitmap tile;
  tile.SetSize(8, 8);
  tile.Canvas()->Brush()->SetColor(vcl::clTeal);
  tile.Canvas()->FillRect(vcl::Rect(0, 0, 8, 8));
  auto* sheet = pc->GetPage(1);
  sheet->SetBackgroundStyle(components::bgsTailed);
  sheet->SetBackgroundBitmap(&tile);
  pc->SetTabColorization(components::tcPage);
  ReleaseDC(h, dc);  // the window paints with its own painter
  app.ProcessMessages();
  dc = dis.hDC = GetDC(h);
  double blended_us = BestMicros(hot_tab, kRounds, kPer);
  ReleaseDC(h, dc);

  std::printf(
      "tab %dx%d: plain fill %.2f us, hot tab %.1f us (drawn afresh %.1f us), hot tab over a picture %.1f us\n",
      r.Width(), r.Height(), fill_us, tab_us, fresh_us, blended_us);
  bench::Report("qdpage_hot_tab_vs_fill", tab_us / fill_us, "<=20", "ratio");
  bench::Report("qdpage_hot_tab_blended_vs_fill", blended_us / fill_us, "none", "ratio");
  bench::Report("qdpage_hot_tab_us", tab_us, "none", "us");
  bench::Report("qdpage_hot_tab_fresh_us", fresh_us, "none", "us");
  return 0;
}

// The reader configuration dialog through the test kit on the virtual clock, with simulated
// S001 couplers on chosen ports (COM1 to COM4 point at in-process devices or at nothing).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/config_dlg.h"
#include "desktop/main_window.h"
#include "desktop/windows.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "platform/testmain/test_env.h"
#include "platform/vcl/application.h"
#include "platform/vcl/registry.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"
#include "schema/testing/test_database.h"
#include "sim/coupler/sim_device.h"

namespace corvane::desktop {
using corvane::testing::WriteTestDataSources;
}

namespace corvane::desktop {
namespace {

using win32::ScreenMode;
using win32::testkit::Session;

// Key under which Start writes the reader settings and from which Stored reads them back.
const char* kKey = "Software\\Brennix\\Corvane";

// What answers on a port.
enum class Port {
  kMissing,    // no device: the port does not open
  kSilent,     // a device that never answers
  kStatus,     // a coupler that answers every command with a status code (positive Error)
  kNoVersion,  // a coupler that reports version 0.0
  kCoupler,    // a working S001 coupler
};

// Fixture: a test picks what answers on each port, starts the program, then opens the dialog from
// the menu. The destructor destroys the application first, while the devices it may have open are
// still registered, and only then unregisters the four in-process devices.
class ConfigDialog : public ::testing::Test {
 protected:
  ~ConfigDialog() override {
    app.reset();
    for (int i = 0; i < 4; ++i) serial::UnregisterInProcessDevice("port" + std::to_string(i + 1));
  }
  // kinds needs four entries, one per COM port. Every port's setting points at an in-process name;
  // a missing port gets no device, so opening it fails. The tag type is zeroed so that a later 8
  // shows the start-up sent it.
  void Ports(std::vector<Port> kinds) {
    for (int i = 0; i < 4; ++i) {
      const std::string name = "port" + std::to_string(i + 1);
      devices[i].reset();
      base::SetSettingOverride("com" + std::to_string(i + 1), "inproc:" + name);
      if (kinds[static_cast<std::size_t>(i)] == Port::kMissing) continue;
      devices[i] = sim::RegisterCouplerSim(name, sim::CouplerModel::kS001);
      sim::CouplerFirmware& f = devices[i]->firmware();
      f.tag_type_setting = 0;
      switch (kinds[static_cast<std::size_t>(i)]) {
        case Port::kSilent: f.InjectFault({.kind = sim::FaultKind::kSilence}, -1); break;
        case Port::kStatus: f.InjectFault({.kind = sim::FaultKind::kStatus, .status = 0xA0}, -1); break;
        case Port::kNoVersion: f.version_major = f.version_minor = 0; break;
        default: break;
      }
    }
  }
  // The program running with the given settings (type null: not written), the dialog not shown.
  void Start(const char* type = "S011", int port = 0) {
    ASSERT_EQ(WriteTestDataSources(false), "");
    {
      vcl::TRegistry r;
      ASSERT_TRUE(r.OpenKey(kKey, true));
      if (type) r.WriteString("ReaderType", type);
      r.WriteInteger("ReaderCOMPort", port);
    }
    app = std::make_unique<vcl::TApplication>();
    CreateWindows();
    MainWindowForm->Show();
    s.Advance(1000);
    ASSERT_TRUE(s.user().Done()) << s.user().Pending();
  }
  // Opening the dialog pauses scanning; the Cancel and OK tests check it runs again once the
  // dialog closes.
  void ShowFromMenu() {
    ASSERT_TRUE(MainWindowForm->MainPopupMenu->Choose("&Config Reader"));
    s.Pump();
    ASSERT_TRUE(ConfigDlg->Visible());
    EXPECT_TRUE(MainWindowForm->ScanPaused);
  }
  void Press(vcl::TControl* c) {
    vcl::testkit::Click(c);
    s.Pump();
  }
  std::vector<std::string> MemoLines() const {
    std::vector<std::string> out;
    for (int i = 0; i < ConfigDlg->Memo->Lines()->Count(); ++i)
      out.push_back(ConfigDlg->Memo->Lines()->Get(i));
    return out;
  }
  // Index of the one checked port button, -1 with none and -2 with more than one: COM3 alone gives
  // 2, while COM1 and COM3 together turn the first 0 into -2.
  int Checked() const {
    vcl::TRadioButton* b[4] = {ConfigDlg->COM1RB, ConfigDlg->COM2RB, ConfigDlg->COM3RB, ConfigDlg->COM4RB};
    int checked = -1;
    for (int i = 0; i < 4; ++i)
      if (b[i]->Checked()) checked = checked == -1 ? i : -2;
    return checked;
  }
  // "(none)" when the key or the value is missing; an integer value comes back as its decimal
  // text, so both kinds compare as strings.
  std::string Stored(const char* name, bool integer = false) const {
    vcl::TRegistry r;
    if (!r.OpenKey(kKey, false) || !r.ValueExists(name)) return "(none)";
    return integer ? std::to_string(r.ReadInteger(name)) : r.ReadString(name);
  }
  readers::TGemplusS001& Reader() const { return *MainWindowForm->GemplusS001; }
  // The reader runs as the start-up leaves it: 38400, no automatic scanning, tag type 8.
  void ExpectStartedOn(int port) {
    ASSERT_TRUE(Reader().Active());
    EXPECT_EQ(Reader().COMPort(), port);
    EXPECT_EQ(devices[port]->baud(), 38400);
    EXPECT_FALSE(Reader().AutoScanning());
    EXPECT_EQ(devices[port]->firmware().tag_type_setting, 8);
  }

  Session s{ScreenMode::kDesktop};
  vcl::testkit::UserRegistry registry;
  // Indexed by port, 0 for COM1; empty for a port set up as missing.
  std::shared_ptr<sim::CouplerSimDevice> devices[4];
  std::unique_ptr<vcl::TApplication> app;
};

struct SearchCase {
  const char* name;
  std::vector<Port> ports;
  int found;  // port index, or -1
  std::vector<std::string> lines;
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

const char* kNotFound =
    "A Tag Reader Has NOT Been Found On Any Of The Communications Ports. Please Check The Power Supply As Well As "
    "All Cables.";
// Each case lists the memo lines exactly. In the first, COM1 has no device and COM2 never answers,
// so the search stops on COM3 (index 2) and COM4 is never opened; in the second no port has a
// coupler and all four are searched.
const SearchCase kSearches[] = {
    {"FindsCom3AfterAMissingAndASilentPort",
     {Port::kMissing, Port::kSilent, Port::kCoupler, Port::kCoupler},
     2,
     {"Start Search...", "Searching COM Port #1", "Searching COM Port #2", "Searching COM Port #3",
      "Tag Reader v3.2 Has Been Found On COM Port #3!!!"}},
    {"OnlyTwoPortsAndNoCoupler",
     {Port::kSilent, Port::kSilent, Port::kMissing, Port::kMissing},
     -1,
     {"Start Search...", "Searching COM Port #1", "Searching COM Port #2", "Searching COM Port #3",
      "Searching COM Port #4", kNotFound}},
    // A coupler status code is a failure; so is a coupler without a version.
    {"APositiveErrorIsNoReader",
     {Port::kStatus, Port::kNoVersion, Port::kMissing, Port::kCoupler},
     3,
     {"Start Search...", "Searching COM Port #1", "Searching COM Port #2", "Searching COM Port #3",
      "Searching COM Port #4", "Tag Reader v3.2 Has Been Found On COM Port #4!!!"}},
};

class AutoConfig : public ConfigDialog, public ::testing::WithParamInterface<SearchCase> {};

// COM2 is checked before the search so the test sees that the search leaves only the found port
// checked, or none.
TEST_P(AutoConfig, ProbesTheFourPortsInTurn) {
  const SearchCase& c = GetParam();
  Ports(c.ports);
  Start();
  ShowFromMenu();
  ConfigDlg->COM2RB->SetChecked(true);
  Press(ConfigDlg->AutoConfigBtn);
  EXPECT_EQ(MemoLines(), c.lines);
  EXPECT_TRUE(ConfigDlg->Visible());
  EXPECT_EQ(Checked(), c.found) << "only the found port is checked";
  EXPECT_EQ(ConfigDlg->ReaderFound, c.found >= 0);
  if (c.found >= 0) {
    ExpectStartedOn(c.found);
    EXPECT_EQ(Stored("ReaderType"), "S001");
    EXPECT_EQ(Stored("ReaderCOMPort", true), std::to_string(c.found));
    // Ports after the found one are never opened.
    for (int i = c.found + 1; i < 4; ++i)
      if (devices[i]) {
        EXPECT_EQ(devices[i]->opens(), 0) << i;
      }
    // Cancel keeps the stored settings and the started reader.
    Press(ConfigDlg->CANCELBtn);
    EXPECT_FALSE(ConfigDlg->Visible());
    EXPECT_TRUE(Reader().Active());
    EXPECT_FALSE(MainWindowForm->ScanPaused);
    EXPECT_EQ(Stored("ReaderCOMPort", true), std::to_string(c.found));
  } else {
    EXPECT_FALSE(Reader().Active());
    EXPECT_EQ(Stored("ReaderCOMPort", true), "0") << "nothing stored";
  }
  // Only a working coupler may receive the tag type: ports that failed the probe keep the 0 that
  // Ports set.
  for (int i = 0; i < 4; ++i)
    if (devices[i] && c.ports[static_cast<std::size_t>(i)] != Port::kCoupler) {
      EXPECT_EQ(devices[i]->firmware().tag_type_setting, 0) << "no tag type sent to port " << i;
    }
}

// The case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Desktop, AutoConfig, ::testing::ValuesIn(kSearches),
                         [](const auto& p) { return std::string(p.param.name); });

// After a search has started the reader, OK must not open the port again: the open count stays as
// it was.
TEST_F(ConfigDialog, OkAfterAFoundReaderOnlyCloses) {
  Ports({Port::kMissing, Port::kMissing, Port::kCoupler, Port::kMissing});
  Start();
  ShowFromMenu();
  Press(ConfigDlg->AutoConfigBtn);
  ASSERT_TRUE(ConfigDlg->ReaderFound);
  const int opens = devices[2]->opens();
  Press(ConfigDlg->OKBtn);
  EXPECT_FALSE(ConfigDlg->Visible());
  EXPECT_EQ(devices[2]->opens(), opens) << "the reader was not restarted";
  ExpectStartedOn(2);
}

// A stored port of 255 checks no button. OK then stores the type S001 over the written S011 but
// leaves the port at 255 and starts no reader.
TEST_F(ConfigDialog, OkWithNoPortStoresOnlyTheTypeAndStartsNoReader) {
  Ports({Port::kCoupler, Port::kMissing, Port::kMissing, Port::kMissing});
  Start("S011", 255);
  ShowFromMenu();
  EXPECT_EQ(Checked(), -1);
  Press(ConfigDlg->OKBtn);
  EXPECT_FALSE(ConfigDlg->Visible());
  EXPECT_FALSE(MainWindowForm->ScanPaused);
  EXPECT_FALSE(Reader().Active());
  EXPECT_EQ(Stored("ReaderType"), "S001");
  EXPECT_EQ(Stored("ReaderCOMPort", true), "255");
}

// The drawn caption: the window is the fixed frame, a caption band of the caption height
// and the client area below it; the band runs from the start colour at its first column
// to the stop colour at its last in 255 plain bands, with the caption text on it.
TEST_F(ConfigDialog, TheCaptionIsAGradientBandAboveTheClientArea) {
  Ports({Port::kMissing, Port::kMissing, Port::kMissing, Port::kMissing});
  Start("S011", 255);
  ShowFromMenu();
  HWND h = ConfigDlg->Handle();
  RECT window, client;
  ASSERT_TRUE(GetWindowRect(h, &window));
  ASSERT_TRUE(GetClientRect(h, &client));
  // Frame thickness and caption height from the system metrics; the window size and the client
  // origin are checked against them.
  const int edge = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(client.right, 530);
  EXPECT_EQ(client.bottom, 216);
  EXPECT_EQ(window.right - window.left, 530 + 2 * edge);
  EXPECT_EQ(window.bottom - window.top, 216 + 2 * edge + caption);
  // Centred on the screen, with integer division of the spare width and height.
  EXPECT_EQ(window.left, (GetSystemMetrics(SM_CXSCREEN) - (window.right - window.left)) / 2);
  EXPECT_EQ(window.top, (GetSystemMetrics(SM_CYSCREEN) - (window.bottom - window.top)) / 2);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  EXPECT_EQ(origin.x, window.left + edge);
  EXPECT_EQ(origin.y, window.top + edge + caption);
  EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // The Qt window is the whole window, frameless and on top; the client widget sits in it.
  QWidget* clientWidget = win32::WidgetOf(h);
  ASSERT_TRUE(clientWidget);
  QWidget* top = clientWidget->window();
  // A separate top widget means the program draws the frame and caption itself instead of using
  // the window manager's title bar.
  ASSERT_NE(top, clientWidget) << "the window manager's title bar is used";
  EXPECT_TRUE(top->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(top->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(top->geometry(),
            QRect(window.left, window.top, window.right - window.left, window.bottom - window.top));
  EXPECT_EQ(clientWidget->geometry(), QRect(edge, edge + caption, 530, 216));
  for (vcl::TWinControl* c : {static_cast<vcl::TWinControl*>(ConfigDlg->COM1RB),
                              static_cast<vcl::TWinControl*>(ConfigDlg->OKBtn)}) {
    POINT at{0, 0};
    ClientToScreen(c->Handle(), &at);
    // Each child's Win32 screen position, taken relative to the window, must equal where Qt placed
    // its widget inside the top widget.
    EXPECT_EQ(win32::WidgetOf(c->Handle())->mapTo(top, QPoint(0, 0)),
              QPoint(at.x - window.left, at.y - window.top))
        << c->Name() << ": where its coordinates say";
  }

  QImage shot = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), top->size());
  // The band's last row is two above the client area, because the row just above the client is a
  // frame line, checked further down.
  const int band_top = edge, band_bottom = edge + caption - 2;  // one line of frame below it
  const int first = edge, last = shot.width() - edge - 1;
  // TColor keeps red in the low byte and blue in the third, so the bytes are swapped into qRgb's
  // order.
  auto rgb = [](vcl::TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  EXPECT_EQ(shot.pixel(first, band_top) & 0xFFFFFF, rgb(6891367) & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(last, band_top) & 0xFFFFFF, rgb(15703240) & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(last, band_bottom) & 0xFFFFFF, rgb(15703240) & 0xFFFFFF);
  // Plain colour steps: each column one colour from the band's top to its bottom (where no
  // letter is). Along the band, 255 steps from the start to the stop colour, each step 2 or
  // 3 of its 530 columns; neighbouring steps may round to the same colour and then make one
  // run of columns.
  std::vector<std::pair<QRgb, int>> steps;  // colour, steps in a row of that colour
  // The expected steps: for step i of 0 to 254 each channel is start + (stop - start) * i / 254 in
  // integer arithmetic, so step 0 is the start colour and step 254 the stop colour. With a channel
  // going from 10 to 20, step 127 gives 10 + 10 * 127 / 254 = 15. Equal neighbouring steps are
  // merged with a count.
  for (int i = 0; i < 255; ++i) {
    auto mix = [i](int shift) {
      int a = (6891367 >> shift) & 0xFF, b = (15703240 >> shift) & 0xFF;
      return a + (b - a) * i / 254;
    };
    QRgb c = qRgb(mix(0), mix(8), mix(16));
    if (steps.empty() || steps.back().first != c) steps.push_back({c, 0});
    ++steps.back().second;
  }
  std::vector<std::pair<QRgb, int>> runs;  // colour, columns in a row of that colour
  // Runs of equal colour along the band's top row, each column also compared with the bottom row.
  for (int x = first; x <= last; ++x) {
    QRgb c = shot.pixel(x, band_top);
    EXPECT_EQ(c, shot.pixel(x, band_bottom)) << "column " << x << " is not one colour";
    if (runs.empty() || runs.back().first != c) runs.push_back({c, 0});
    ++runs.back().second;
  }
  ASSERT_EQ(runs.size(), steps.size()) << "the colours along the band are not the 255 steps";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].first, steps[i].first) << "run " << i;
    // 530 columns over 255 steps is just over 2 per step, so a run made of k merged steps spans 2k
    // to 3k columns.
    EXPECT_GE(runs[i].second, 2 * steps[i].second) << "run " << i;
    EXPECT_LE(runs[i].second, 3 * steps[i].second) << "run " << i;
  }
  // The caption text in white over the band's left part, and nothing past its end.
  int white_left = 0, white_right = 0;
  // A pixel counts as white when all three channels exceed 240; the first 200 columns hold the
  // caption text and the rest must hold none.
  for (int y = band_top; y <= band_bottom; ++y)
    for (int x = first; x <= last; ++x)
      if (qRed(shot.pixel(x, y)) > 240 && qGreen(shot.pixel(x, y)) > 240 && qBlue(shot.pixel(x, y)) > 240)
        ++(x < first + 200 ? white_left : white_right);
  EXPECT_GT(white_left, 100) << "no caption text";
  EXPECT_EQ(white_right, 0);
  // The client area below the band: the silver face beside the group box.
  EXPECT_EQ(shot.pixel(edge + 5, edge + caption + 5) & 0xFFFFFF, qRgb(192, 192, 192) & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(edge + 5, edge + caption - 1) & 0xFFFFFF, qRgb(192, 192, 192) & 0xFFFFFF)
      << "the frame line between band and client";
  // The same on the composed screen picture.
  std::string png = corvane::testing::TestTempDir() + "/config-caption.png";
  // The saved screen picture must show the start colour at the band's first pixel too, at the
  // window's screen position.
  ASSERT_TRUE(win32::SaveWindowImage(nullptr, png));
  QImage screen(QString::fromStdString(png));
  EXPECT_EQ(screen.pixel(window.left + first, window.top + band_top) & 0xFFFFFF, rgb(6891367) & 0xFFFFFF);
}

// A left-button drag on the band moves the window and the client area with it; a drag that
// begins in the client area or on the frame's edge moves nothing.
TEST_F(ConfigDialog, DraggingTheCaptionMovesTheWindow) {
  Ports({Port::kMissing, Port::kMissing, Port::kMissing, Port::kMissing});
  Start("S011", 255);
  ShowFromMenu();
  HWND h = ConfigDlg->Handle();
  QWidget* top = win32::WidgetOf(h)->window();
  const int edge = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  // Press points are in window coordinates; the first two lie on the band, the last two in the
  // client area and on the outer frame row.
  struct Case {
    const char* name;
    QPoint press;  // window coordinates
    bool moves;
  } cases[] = {
      {"caption text", {40, edge + caption / 2}, true},
      {"gradient's right end", {520, edge + 1}, true},
      {"client area", {200, edge + caption + 60}, false},
      {"frame edge", {200, 1}, false},
  };
  for (const Case& c : cases) {
    RECT before;
    GetWindowRect(h, &before);
    const QPoint global(before.left + c.press.x(), before.top + c.press.y());
    const QPoint by(-37, 52);
    // Each event carries the point both in the top widget's coordinates and on the screen, and
    // goes straight to the top widget.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent e(type, QPointF(top->mapFromGlobal(at)), QPointF(at), button, held, Qt::NoModifier);
      QApplication::sendEvent(top, &e);
    };
    send(QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, global + by / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, global + by, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, global + by, Qt::LeftButton, Qt::NoButton);
    // After the release a move must not drag the window any further.
    send(QEvent::MouseMove, global + by * 2, Qt::NoButton, Qt::NoButton);  // released: no more
    s.Pump();
    RECT after;
    GetWindowRect(h, &after);
    const QPoint moved(after.left - before.left, after.top - before.top);
    EXPECT_EQ(moved, c.moves ? by : QPoint(0, 0)) << c.name;
    // The Qt top widget follows the Win32 window rectangle, and the client widget's origin stays
    // where ClientToScreen puts it.
    EXPECT_EQ(top->pos(), QPoint(after.left, after.top)) << c.name;
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(win32::WidgetOf(h)->mapToGlobal(QPoint(0, 0)), QPoint(origin.x, origin.y)) << c.name;
  }
  EXPECT_TRUE(ConfigDlg->Visible());
}

// The dialog with the keyboard alone: Tab to the checked port, Down checks the next one,
// Enter is OK (the default button); Escape is Cancel.
TEST_F(ConfigDialog, TheKeyboardChoosesThePortAndEnterAndEscapeAnswer) {
  using win32::testkit::PressKey;
  Ports({Port::kCoupler, Port::kCoupler, Port::kMissing, Port::kMissing});
  Start("S001", 0);
  ShowFromMenu();
  // At most 12 Tabs, so a tab order that never reaches COM1 fails the assertion instead of
  // looping.
  for (int i = 0; i < 12 && !ConfigDlg->COM1RB->Focused(); ++i) PressKey(Qt::Key_Tab);
  ASSERT_TRUE(ConfigDlg->COM1RB->Focused());
  EXPECT_FALSE(ConfigDlg->COM2RB->TabStop()) << "only the checked port is a tab stop";
  // In the radio group, Down moves the focus to COM2 and checks it.
  PressKey(Qt::Key_Down);
  EXPECT_TRUE(ConfigDlg->COM2RB->Focused());
  ASSERT_EQ(Checked(), 1);
  // Return presses OK, the default button, which starts the reader on COM2 (index 1) and stores
  // it.
  PressKey(Qt::Key_Return);
  s.Pump();
  EXPECT_FALSE(ConfigDlg->Visible());
  ExpectStartedOn(1);
  EXPECT_EQ(Stored("ReaderCOMPort", true), "1");

  ShowFromMenu();
  // Escape is Cancel: the port stored a moment ago stays.
  PressKey(Qt::Key_Escape);
  s.Pump();
  EXPECT_FALSE(ConfigDlg->Visible());
  EXPECT_EQ(Stored("ReaderCOMPort", true), "1");
}

struct OkCase {
  const char* name;
  Port port;  // on COM2, which is checked
  bool started;
  std::string memo_start;  // the text in Memo afterwards
};
void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }
// The memo text for each failure: a missing port and a silent coupler give negative codes through
// DescribeReaderError, the silent one the -8 text; a coupler status of 0xA0 shows as "Error
// Number: 160" with the coupler's message.
const OkCase kOks[] = {
    {"Started", Port::kCoupler, true, ""},
    {"NoPort", Port::kMissing, false, "Error Code: -"},
    {"NoAnswer", Port::kSilent, false, "Error Code: -8 -> "},
    {"CouplerStatus", Port::kStatus, false, "Error Number: 160\r\n\r\nError Message: "},
};

class OkButton : public ConfigDialog, public ::testing::WithParamInterface<OkCase> {};

// COM1 starts first so the reader is active; the failure cases show that a failed OK stops it,
// keeps the dialog open and leaves the stored port at 0.
TEST_P(OkButton, StartsTheCheckedPortAndStoresItOnlyWhenStarted) {
  const OkCase& c = GetParam();
  Ports({Port::kCoupler, c.port, Port::kMissing, Port::kMissing});
  Start("S001", 0);
  ASSERT_TRUE(Reader().Active());
  ShowFromMenu();
  EXPECT_EQ(Checked(), 0) << "the stored port is checked at showing";
  Press(ConfigDlg->COM2RB);
  ASSERT_EQ(Checked(), 1);
  Press(ConfigDlg->OKBtn);
  EXPECT_EQ(Reader().Active(), c.started);
  EXPECT_EQ(ConfigDlg->Visible(), !c.started);
  if (c.started) {
    ExpectStartedOn(1);
    EXPECT_EQ(Stored("ReaderCOMPort", true), "1");
    EXPECT_TRUE(MemoLines().empty());
  } else {
    EXPECT_EQ(Stored("ReaderCOMPort", true), "0") << "the earlier setting stays";
    ASSERT_FALSE(MemoLines().empty());
    const std::string memo = ConfigDlg->Memo->Lines()->Text();
    EXPECT_EQ(memo.substr(0, c.memo_start.size()), c.memo_start) << memo;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktop, OkButton, ::testing::ValuesIn(kOks),
                         [](const auto& p) { return std::string(p.param.name); });

// No reader settings are written, so the start-up finds the program unconfigured: the scripted
// user answers the message box, then works the modal dialog from inside its loop, first OK on COM1
// where no device is, then OK on COM3.
TEST_F(ConfigDialog, TheModalDialogOfAFirstRunStaysOpenUntilTheReaderStarts) {
  Ports({Port::kMissing, Port::kMissing, Port::kCoupler, Port::kMissing});
  std::vector<std::string> memo_after_failure;
  s.user()
      .AnswerMessageBox(L"This Program Has NOT Been Configured!!!*", L"Error!!!", IDOK)
      .Do(
          [&] {
            ASSERT_TRUE(ConfigDlg->Modal());
            vcl::testkit::Click(ConfigDlg->COM1RB);
            vcl::testkit::Click(ConfigDlg->OKBtn);
          },
          "OK on COM1, where nothing is")
      .Do(
          [&] {
            EXPECT_TRUE(ConfigDlg->Visible()) << "a failure keeps the modal dialog open";
            // The memo's text right after the failed OK, kept for the checks after the start-up.
            memo_after_failure = std::vector<std::string>{ConfigDlg->Memo->Lines()->Text()};
            vcl::testkit::Click(ConfigDlg->COM3RB);
            vcl::testkit::Click(ConfigDlg->OKBtn);
          },
          "OK on COM3");
  ASSERT_EQ(WriteTestDataSources(false), "");
  app = std::make_unique<vcl::TApplication>();
  CreateWindows();
  MainWindowForm->Show();
  s.Advance(1000);
  ASSERT_TRUE(s.user().Done()) << s.user().Pending();
  ASSERT_EQ(memo_after_failure.size(), 1u);
  EXPECT_EQ(memo_after_failure[0].rfind("Error Code: -", 0), 0u) << memo_after_failure[0];
  EXPECT_FALSE(ConfigDlg->Visible());
  EXPECT_EQ(MainWindowForm->StartupStep(), 3) << "the start-up went on after the dialog";
  ExpectStartedOn(2);
  EXPECT_EQ(Stored("ReaderType"), "S001");
  EXPECT_EQ(Stored("ReaderCOMPort", true), "2");
}

TEST_F(ConfigDialog, ARegistryThatCannotStoreIsReported) {
  Ports({Port::kCoupler, Port::kMissing, Port::kMissing, Port::kMissing});
  Start();
  // The key is gone when the dialog opens it: nothing can be stored.
  MainWindowForm->RegistryKeyPath = "Software\\Brennix\\Gone";
  ShowFromMenu();
  Press(ConfigDlg->COM1RB);
  Press(ConfigDlg->OKBtn);
  EXPECT_TRUE(ConfigDlg->Visible());
  ASSERT_EQ(MemoLines().size(), 1u);
  EXPECT_EQ(MemoLines()[0].rfind("The Reader Settings Could Not Be Stored In The Registry: ", 0), 0u);
  // The search starts a fresh memo: its start line, the COM1 line, the found line, then the
  // storing error; as nothing was stored, ReaderFound stays false.
  Press(ConfigDlg->AutoConfigBtn);
  EXPECT_FALSE(ConfigDlg->ReaderFound) << "not stored, so OK tries again";
  ASSERT_EQ(MemoLines().size(), 4u);
  EXPECT_EQ(MemoLines()[2], "Tag Reader v3.2 Has Been Found On COM Port #1!!!");
  EXPECT_EQ(MemoLines()[3].rfind("The Reader Settings Could Not Be Stored In The Registry: ", 0), 0u);
  Press(ConfigDlg->CANCELBtn);
  EXPECT_FALSE(ConfigDlg->Visible());
}

// Every code is checked against one format: "Error Code: ", the code, " -> ", the given text, a
// blank line, then the explanation. Six negative codes have their own explanation; every other
// code here, including 0, 5, -4 and the smallest int, gets the general text.
TEST(DescribeReaderError, ExplainsEachSerialPortFailure) {
  // clang-format off
  const std::string in_use =
      "The Communications Port Selected Under File|Configure Gemplus Reader Is Already Being Used.  Please Exit All "
      "Other Applications That May Be Using This Communications Port.  These May Include Programs For Communication "
      "With Portable Palm Devices Such As: ActiveSync or HotSync.";
  // clang-format on
  const std::string other =
      "An Undefined Communications Error Has Occured.  Please Exit All Other Applications And Attempt To Restart "
      "This Program.";
  // clang-format off
  const struct {
    // The lowest case is written as -2147483647 - 1 because 2147483648 does not fit in an int
    // before it is negated.
    int code;
    std::string why;
  } cases[] = {
      {-1, "General Communications Port Error"},
      {-2, "The Communications Port Selected Under File|Configure Gemplus Reader Is Invalid Or Not Open."},
      {-3, in_use},
      {-8, "The Communications Port Selected Under File|Configure Gemplus Reader Is Not Unable To Communicate With "
           "The Tag Reader.  Please Check The Power Supply As Well As All Cables."},
      {-14, "There Is No 8250/16550 Hardware To Support The Communications Port Selected Under File|Configure "
            "Gemplus Reader. Please Select Another Communications Port."},
      {-20, "There Is A Multiple Port Shared Interrupt Conflict For The Communications Port Selected Under "
            "File|Configure Gemplus Reader. Please Select Another Communications Port."},
      {5, other},
      {0, other},
      {-4, other},
      {-2147483647 - 1, other},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(DescribeReaderError(c.code, "x"),
              "Error Code: " + std::to_string(c.code) + " -> x\r\n\r\n" + c.why)
        << c.code;
}

}  // namespace
}  // namespace corvane::desktop

// The desktop program's start-up, closing and message windows through the test kit, on the
// virtual clock, with the simulated S001 on COM1 and a SQLite data source "CorvaneDB".
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "desktop/about_form.h"
#include "desktop/config_dlg.h"
#include "desktop/main_window.h"
#include "desktop/popup_message_dlg.h"
#include "desktop/super_message_dlg.h"
#include "desktop/windows.h"
#include "platform/base/files.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "platform/serial/pty.h"
#include "platform/testmain/test_env.h"
#include "platform/text/cp1252.h"
#include "platform/vcl/application.h"
#include "platform/vcl/registry.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "schema/testing/test_database.h"
#include "sim/coupler/sim_device.h"

namespace corvane::desktop {
using corvane::testing::WriteTestDataSources;
}

namespace corvane::desktop {
namespace {

using win32::ScreenMode;
using win32::testkit::Session;

// The data sources of the test (schema/testing/test_database.h): "CorvaneDB" on a SQLite
// file whose schema the desktop accepts, or (broken) on a file in a folder that does not exist.
void WriteDataSources(bool broken) { ASSERT_EQ(WriteTestDataSources(broken), ""); }

const char* kKey = "Software\\Brennix\\Corvane";

using vcl::testkit::ScopedLocale;

class Desktop : public ::testing::Test {
 protected:
  Desktop() {
    device = sim::RegisterCouplerSim("s001", sim::CouplerModel::kS001);
    base::SetSettingOverride("com1", "inproc:s001");
  }
  ~Desktop() override {
    app.reset();
    serial::UnregisterInProcessDevice("s001");
  }
  // The registry as the user left it: type and port, each written unless empty / -1.
  void Settings(const char* type, long port) {
    vcl::TRegistry r;
    ASSERT_TRUE(r.OpenKey(kKey, true));
    if (type) r.WriteString("ReaderType", type);
    if (port >= 0) r.WriteInteger("ReaderCOMPort", static_cast<int>(port));
  }
  // database_file: the data source's SQLite file in place of the test database.
  void Start(bool broken_db = false, const std::string& database_file = "") {
    WriteDataSources(broken_db);
    if (!database_file.empty()) {
      ASSERT_TRUE(corvane::base::WriteFileAtomic(
          std::getenv("ODBCINI"), "[CorvaneDB]\nDriver=SQLite3\nDatabase=" + database_file + "\n"));
    }
    app = std::make_unique<vcl::TApplication>();
    app->SetTitle("Corvane");
    CreateWindows();
    MainWindowForm->Show();
  }
  std::vector<std::wstring> BoxTexts() const {
    std::vector<std::wstring> out;
    for (const auto& b : s.message_boxes()) out.push_back(b.text);
    return out;
  }

  Session s{ScreenMode::kDesktop};
  vcl::testkit::UserRegistry registry;
  std::shared_ptr<sim::CouplerSimDevice> device;
  std::unique_ptr<vcl::TApplication> app;
};

struct RegistryCase {
  const char* name;
  const char* type;  // null: not written
  long port;         // -1: not written
  bool first_run;    // no key at all
  bool active;
  std::string type_after;
  int port_after;
};
const RegistryCase kRegistryCases[] = {
    {"FirstRun", nullptr, -1, true, false, "None", 255},
    {"S001WithoutAPortStartsOnCom1", "S001", -1, false, true, "S001", 0},
    {"MissingType", nullptr, 0, false, false, "", 0},
    {"S011", "S011", 0, false, false, "S011", 0},
    {"S001WithNoPort", "S001", 255, false, false, "S001", 255},
};
void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

class RegistryCases : public Desktop, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(RegistryCases, DecideWhetherAndWhereTheReaderStarts) {
  const RegistryCase& c = GetParam();

  if (!c.first_run) Settings(c.type, c.port);
  if (c.first_run) {
    s.user()
        .AnswerMessageBox(
            L"This Program Has NOT Been Configured!!!\n\nPlease Configure This Program In The Next "
            L"Window.",
            L"Error!!!", IDOK)
        .Do([] { ConfigDlg->Hide(); }, "close the configuration dialog");
  }
  std::size_t boxes = s.message_boxes().size();
  Start();
  s.Advance(1000);
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_EQ(s.message_boxes().size(), boxes + (c.first_run ? 1 : 0));
  EXPECT_EQ(MainWindowForm->StartupStep(), 3) << "the database step follows";
  EXPECT_EQ(MainWindowForm->GemplusS001->Active(), c.active);
  EXPECT_EQ(MainWindowForm->ReaderTypeSetting, c.type_after);
  EXPECT_EQ(MainWindowForm->ReaderPortSetting, c.port_after);
  vcl::TRegistry r;
  ASSERT_TRUE(r.OpenKey(kKey, false));
  if (c.first_run) {
    EXPECT_EQ(r.ReadInteger("ReaderCOMPort"), 255);
  }
  if (c.active) {
    auto* reader = MainWindowForm->GemplusS001;
    EXPECT_EQ(reader->COMPort(), readers::GEMS001Com1);
    EXPECT_EQ(reader->BaudRate, 38400);
    EXPECT_FALSE(reader->AutoScanning());
  }
  MainWindowForm->Close();
  s.Pump();
}

INSTANTIATE_TEST_SUITE_P(Desktop, RegistryCases, ::testing::ValuesIn(kRegistryCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Desktop, StartUpShowsItsStatusTextsInOrderAndHidesThemAtTheEnd) {
  Settings("S001", 0);
  Start();
  std::vector<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string now = PopupMessageDlg->Visible() ? PopupMessageDlg->Message->Text() : "(hidden)";
    if (seen.empty() || seen.back() != now) seen.push_back(now);
    s.Advance(25);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"(hidden)", "Connecting To Tag Reader...",
                                            "Connecting To Database...", "(hidden)"}));
  EXPECT_TRUE(MainWindowForm->ScannerTimer->Enabled());
  EXPECT_TRUE(MainWindowForm->QueryTimer->Enabled());
  EXPECT_TRUE(MainWindowForm->CorvaneDB->Connected());
  EXPECT_FALSE(MainWindowForm->StartupTimer->Enabled());
  // Closing switches the reader off and disconnects.
  MainWindowForm->Close();
  s.Pump();
  EXPECT_FALSE(MainWindowForm->GemplusS001->Active());
  EXPECT_FALSE(MainWindowForm->CorvaneDB->Connected());
  EXPECT_TRUE(MainWindowForm->ScanPaused);
}

TEST_F(Desktop, TheReaderStartsOnItsPortAt38400WithTagType8AndNoScanning) {
  Settings("S001", 0);
  device->firmware().tag_type_setting = 0;
  WriteDataSources(false);
  app = std::make_unique<vcl::TApplication>();
  CreateWindows();
  auto* reader = MainWindowForm->GemplusS001;
  EXPECT_EQ(reader->BaudRate, 19200) << "the design value until the start sets it";
  reader->SetAutoScanning(true);  // the start must switch the component's own polling off
  MainWindowForm->Show();
  s.Advance(1000);
  ASSERT_EQ(MainWindowForm->StartupStep(), 3);
  ASSERT_TRUE(reader->Active());
  EXPECT_EQ(device->opens(), 1);
  EXPECT_EQ(device->baud(), 38400) << "the port opened at 38400";
  EXPECT_FALSE(reader->AutoScanning());
  EXPECT_EQ(device->firmware().tag_type_setting, 8) << "SetTagType(8) reached the coupler";
  const auto& requests = device->firmware().requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().command, 0x00);
  EXPECT_EQ(requests.back().data, std::vector<std::uint8_t>{8})
      << "the tag type is the last call of the start";
  // Nothing polls the coupler afterwards: the program's own request loop does that.
  const std::size_t after_start = requests.size();
  s.Advance(2000);
  EXPECT_EQ(device->firmware().requests().size(), after_start);
  MainWindowForm->Close();
  s.Pump();
}

TEST_F(Desktop, AReaderThatDoesNotStartSoundsThenExplains) {
  Settings("S001", 2);  // COM3: nothing there
  s.user().AnswerMessageBox(L"Error Code: *", L"Error!!!", IDOK);
  Start();
  s.Advance(1000);
  ASSERT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_FALSE(MainWindowForm->GemplusS001->Active());
  ASSERT_EQ(s.SoundNames().size(), 1u);
  EXPECT_EQ(s.SoundNames()[0], L"Error.wav");
  EXPECT_LE(s.sounds()[0].at_ms, s.message_boxes()[0].at_ms) << "the sound comes before the box";
  EXPECT_EQ(MainWindowForm->StartupStep(), 3) << "start-up goes on without the reader";
}

// A real port that does not open: the box names the serial library's code and text, then
// the explanation of that code.
struct PortCase {
  const char* name;
  bool held;  // another program holds the port; else no such device
  std::string text;
};
const PortCase kPortCases[] = {
    {"HeldByAnotherProgram", true,
     "Error Code: -3 -> Serial port already in use\r\n\r\nThe Communications Port Selected Under "
     "File|Configure Gemplus Reader Is Already Being Used.  Please Exit All Other Applications That May Be "
     "Using This Communications Port.  These May Include Programs For Communication With Portable Palm "
     "Devices Such As: ActiveSync or HotSync."},
    {"NoSuchDevice", false,
     "Error Code: -2 -> No such serial port device\r\n\r\nThe Communications Port Selected Under "
     "File|Configure Gemplus Reader Is Invalid Or Not Open."},
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class PortCases : public Desktop, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortCases, AReaderPortThatDoesNotOpenIsExplainedByItsCode) {
  const PortCase& c = GetParam();
  serial::PtyPair pty;
  ASSERT_TRUE(serial::OpenPtyPair(&pty));
  std::optional<serial::PortHolder> holder;
  if (c.held) {
    holder.emplace(pty.slave_path);
    ASSERT_TRUE(holder->held());
  }
  base::SetSettingOverride("com1", c.held ? pty.slave_path : pty.slave_path + "-gone");
  Settings("S001", 0);
  s.user().AnswerMessageBox(L"Error Code: *", L"Error!!!", IDOK);
  Start();
  s.Advance(1000);
  ASSERT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_FALSE(MainWindowForm->GemplusS001->Active());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(text::FromWide(BoxTexts()[0]), c.text);
  MainWindowForm->Close();
  s.Pump();
  holder.reset();
  serial::ClosePtyPair(&pty);
}

INSTANTIATE_TEST_SUITE_P(Desktop, PortCases, ::testing::ValuesIn(kPortCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Desktop, AFailedDatabaseClosesTheProgramAndStopsTheStartUp) {
  Settings("S001", 0);
  s.user().AnswerMessageBox(L"Database Connection Error!*", L"Error", IDOK);
  Start(/*broken_db=*/true);
  // The test kit's Advance stops delivering once the program has ended, and a timer that is
  // still due then (the status window's picture) would hold it: the picture stands still.
  PopupMessageDlg->Image1->SetAnimate(false);
  s.Advance(2000);
  ASSERT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_TRUE(MainWindowForm->ScanPaused) << "the main window closed";
  EXPECT_EQ(MainWindowForm->StartupStep(), 1);
  EXPECT_FALSE(MainWindowForm->StartupTimer->Enabled()) << "never re-armed after the close";
  EXPECT_FALSE(MainWindowForm->ScannerTimer->Enabled());
  EXPECT_FALSE(MainWindowForm->GemplusS001->Active()) << "the close switched the reader off";
  // The fixed text, then the engine's own message and the data source it tried.
  ASSERT_EQ(BoxTexts().size(), 1u);
  const std::string box = text::FromWide(BoxTexts()[0]);
  const std::string ini = std::getenv("ODBCINI");
  EXPECT_EQ(
      box.rfind("Database Connection Error!\n\nPlease Check The BDE Administration Under The Control\nPanel "
                "For Proper Configuration...\n\n",
                0),
      0u)
      << box;
  EXPECT_NE(box.find("\n\nData Source: CorvaneDB in " + ini + "\nDatabase: " + ini.substr(0, ini.rfind('/')) +
                     "/no-such-folder/x.db"),
            std::string::npos)
      << box;
  const size_t engine = box.find("Configuration...\n\n") + 18;
  EXPECT_LT(engine + 2, box.find("\n\nData Source:")) << "the engine's message stands between: " << box;
}

// A data source whose file is missing, or is no database, is a connection not made: the
// program says so and closes, and the file is neither made nor changed.
class DesktopDatabaseFile : public Desktop {
 protected:
  void ExpectConnectionErrorFor(const std::string& file, bool exists, const std::string& content) {
    ::unlink(file.c_str());
    if (exists) {
      ASSERT_TRUE(corvane::base::WriteFileAtomic(file, content));
    }
    Settings("S011", 0);
    s.user().AnswerMessageBox(L"Database Connection Error!*", L"Error", IDOK);
    Start(false, file);
    PopupMessageDlg->Image1->SetAnimate(false);
    s.Advance(2000);
    ASSERT_TRUE(s.user().Done()) << s.user().Pending();
    EXPECT_TRUE(MainWindowForm->ScanPaused) << "the main window closed";
    EXPECT_EQ(MainWindowForm->StartupStep(), 1);
    EXPECT_FALSE(MainWindowForm->QueryTimer->Enabled()) << "no list query";
    ASSERT_EQ(BoxTexts().size(), 1u);
    std::string now;
    EXPECT_EQ(static_cast<bool>(corvane::base::ReadFile(file, &now)), exists) << "the file was made";
    EXPECT_TRUE(now == content) << "the file changed";
  }
};

TEST_F(DesktopDatabaseFile, AMissingDatabaseFileIsAConnectionErrorAndIsNotMade) {
  ExpectConnectionErrorFor(corvane::testing::TestTempDir() + "/missing.db", false, "");
  if (HasFatalFailure()) return;
  EXPECT_NE(text::FromWide(BoxTexts()[0]).find("connect failed"), std::string::npos);
}

TEST_F(DesktopDatabaseFile, AFileThatIsNoDatabaseIsAConnectionError) {
  std::string noise;
  for (int i = 0; i < 8192; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  ExpectConnectionErrorFor(corvane::testing::TestTempDir() + "/noise.db", true, noise);
  if (HasFatalFailure()) return;
  EXPECT_NE(text::FromWide(BoxTexts()[0]).find("file is not a database"), std::string::npos);
}

TEST_F(Desktop, MessageWindowsAndTheAboutBox) {
  Settings("S011", 0);
  Start();
  s.Advance(1000);
  // ShowPopup: exact modes only; Update changes the text, not the visibility.
  struct Step {
    const char* mode;
    const char* message;
    bool visible;
    std::string text;
  } steps[] = {
      {"Update", "Querying Device Names...", false, "Querying Device Names..."},
      {"show", "lower case", false, "Querying Device Names..."},
      {"Show", "Querying Device Names...", true, "Querying Device Names..."},
      {"Update", "Querying Device Owners...", true, "Querying Device Owners..."},
      {"Hide", "", false, "Querying Device Owners..."},
  };
  for (const Step& st : steps) {
    PopupMessageDlg->ShowPopup(st.mode, "", st.message);
    s.Pump();
    EXPECT_EQ(PopupMessageDlg->Visible(), st.visible) << st.mode << " " << st.message;
    EXPECT_EQ(PopupMessageDlg->Message->Text(), st.text) << st.mode;
  }

  // The status window's picture turns while the window is shown: eight frames of 100 ms.
  PopupMessageDlg->ShowPopup("Show", "", "Querying Device Names...");
  auto* picture = PopupMessageDlg->Image1;
  ASSERT_EQ(picture->FrameCount(), 8);
  const int first = picture->CurrentFrame();
  const QColor before = vcl::testkit::ShownPixel(picture, 12, 7);
  s.Advance(250);
  EXPECT_EQ(picture->CurrentFrame(), (first + 2) % 8);
  // Within one turn the top dot changes colour on the screen (which frame the picture
  // starts from depends on how long it was shown before: hidden, it stands still).
  bool moved = false;
  for (int frame = 0; frame < 8 && !moved; ++frame) {
    s.Advance(100);
    moved = vcl::testkit::ShownPixel(picture, 12, 7) != before;
  }
  EXPECT_TRUE(moved) << "the top dot's colour never moved on";
  PopupMessageDlg->ShowPopup("Hide", "", "");

  // A second message while the first is shown is dropped: it returns at once, changes
  // nothing on the window, sounds no beep and never comes later.
  std::vector<std::string> shown;
  auto note = [&] { shown.push_back(SuperMessageDlg->Caption() + ": " + SuperMessageDlg->Message->Text()); };
  s.user().Do([&] {
    SuperMessageDlg->ShowSuperMessage("SQL Select Error...", "no such table");
    note();
    vcl::testkit::Click(SuperMessageDlg->OKBtn);
  });
  // A message that came after all is noted and closed a minute later.
  const auto late = base::SystemClock().ScheduleIn(60000, [&] {
    if (!SuperMessageDlg->Visible()) return;
    note();
    vcl::testkit::Click(SuperMessageDlg->OKBtn);
  });
  SuperMessageDlg->ShowSuperMessage("Read Error...", "Tag Error!!!");
  s.Advance(61000);
  base::SystemClock().Cancel(late);
  EXPECT_EQ(shown, (std::vector<std::string>{"Read Error...: Tag Error!!!"}));
  EXPECT_FALSE(SuperMessageDlg->Visible());
  std::size_t beeps = 0;
  for (const auto& snd : s.sounds()) beeps += snd.name == L"SystemDefault";
  EXPECT_EQ(beeps, 1u);

  // A day chosen in a date picker lands in its edit in the short date format, here the C
  // locale's (the test runs under LC_ALL=C; ShortDates below takes the others).
  const ScopedLocale c_locale("C");
  for (auto [picker, edit] : {std::pair{MainWindowForm->DateTimePicker1, MainWindowForm->DBDateInspected},
                              std::pair{MainWindowForm->DateTimePicker2, MainWindowForm->DBComplianceDate}}) {
    edit->SetText("typed");
    picker->SetDateTime(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    EXPECT_EQ(edit->Text(), "typed") << "the program's own setting leaves the edit alone";
    vcl::testkit::Click(picker);
    s.Pump();
    auto* cal = picker->DropDown();
    ASSERT_NE(cal, nullptr) << picker->Name();
    const vcl::TRect day = cal->DayRect(QDate(2026, 6, 12));
    vcl::testkit::MousePress(cal, Qt::LeftButton, day.Left + 5, day.Top + 5);
    vcl::testkit::MouseRelease(cal, Qt::LeftButton, day.Left + 5, day.Top + 5);
    s.Pump();
    EXPECT_EQ(edit->Text(), "6/12/2026") << picker->Name();
  }

  // The credits step only while the about box is shown; its OK ends the pause.
  MainWindowForm->MainPopupMenu->Choose("&Help");
  EXPECT_TRUE(MainWindowForm->ScanPaused);
  s.Advance(500);
  long steps_shown = AboutForm->CreditScroll->Steps();
  EXPECT_EQ(steps_shown, 20);
  vcl::testkit::Click(AboutForm->BitBtn1);
  s.Pump();
  EXPECT_FALSE(AboutForm->Visible());
  EXPECT_FALSE(MainWindowForm->ScanPaused);
  s.Advance(500);
  EXPECT_EQ(AboutForm->CreditScroll->Steps(), steps_shown);
  MainWindowForm->Close();
  s.Pump();
}

// The face's sky is Qt's top-to-bottom gradient, pixel for pixel, in the right margin where
// nothing is written on it.
TEST(DesktopFace, TheSkyIsTheGradient) {
  QImage sky(800, 600, QImage::Format_RGB32);
  QPainter p(&sky);
  QLinearGradient g(0, 0, 0, 600);
  g.setColorAt(0, QColor(0x10, 0x20, 0x58));
  g.setColorAt(1, QColor(0x04, 0x08, 0x20));
  p.fillRect(sky.rect(), g);
  p.end();
  const QImage face = DrawFace();
  for (int y = 40; y < 600; ++y)
    for (int x : {0, 797, 799}) ASSERT_EQ(face.pixel(x, y), sky.pixel(x, y)) << x << "," << y;
}

// The date picker's short date under each locale: numeric, month/day/year for C and
// POSIX, digits and separators only (no right-to-left marks of ar_EG, no year abbreviation
// of bg_BG), and never longer than the record's 10-byte date field.
TEST_F(Desktop, ShortDatesAreNumericUnderEveryLocale) {
  struct Case {
    const char* locale;
    std::string text;  // of 16 December 2026
  } cases[] = {
      {"C", "12/16/2026"},           {"POSIX", "12/16/2026"},     {"C.UTF-8", "12/16/2026"},
      {"en_GB.UTF-8", "16/12/2026"}, {"de_DE@euro", "16.12.26"},  {"fr_FR.UTF-8", "16/12/2026"},
      {"ar_EG.UTF-8", "16/12/2026"}, {"bg_BG.UTF-8", "16.12.26"}, {"th_TH.UTF-8", "16/12/26"},
  };
  Start();
  auto* picker = MainWindowForm->DateTimePicker1;
  for (const Case& c : cases) {
    const ScopedLocale locale(c.locale);
    picker->SetDateTime(QDateTime(QDate(2026, 12, 1), QTime(12, 0)));
    vcl::testkit::Click(picker);
    s.Pump();
    auto* cal = picker->DropDown();
    ASSERT_NE(cal, nullptr) << c.locale;
    const vcl::TRect day = cal->DayRect(QDate(2026, 12, 16));
    vcl::testkit::MousePress(cal, Qt::LeftButton, day.Left + 5, day.Top + 5);
    vcl::testkit::MouseRelease(cal, Qt::LeftButton, day.Left + 5, day.Top + 5);
    s.Pump();
    EXPECT_EQ(MainWindowForm->DBDateInspected->Text(), c.text) << c.locale;
  }
}

// The face's texts as laid out on the window: each label and checklist text lies clear of
// every control and of every other text, inside the face and below its row's top, and each
// checklist text begins with the asterisk and its item, no space between.
TEST_F(Desktop, TheFaceTextsLieClearOfTheControlsAndOfEachOther) {
  Start();
  const std::vector<FaceText> texts = FaceTexts();
  ASSERT_FALSE(texts.empty());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const FaceText& t = texts[i];
    SCOPED_TRACE(t.text);
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(t.drawn));
    EXPECT_GE(t.drawn.top(), t.row_top) << "a text begins in its own row, not in the row above";
    for (int c = 0; c < MainWindowForm->ControlCount(); ++c) {
      const vcl::TRect b = MainWindowForm->Controls(c)->BoundsRect();
      EXPECT_FALSE(t.drawn.intersects(QRect(b.Left, b.Top, b.Width(), b.Height())))
          << MainWindowForm->Controls(c)->Name();
    }
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      EXPECT_FALSE(t.drawn.intersects(texts[j].drawn)) << texts[j].text;
    if (t.text.find(" :") == std::string::npos && t.text.back() != ':') {
      ASSERT_GE(t.text.size(), 2u);
      EXPECT_EQ(t.text[0], '*');
      EXPECT_NE(t.text[1], ' ');
    }
  }
  const auto has = [&](const std::string& start) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const FaceText& t) { return t.text.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(has("*VKZ 1-5-2  Mfr. manl"));
  EXPECT_TRUE(has("Compliance Date :"));
}

TEST_F(Desktop, ScreenshotOfTheMainWindow) {
  Settings("S011", 0);
  Start();
  s.Advance(1000);
  const char* out = std::getenv("CORVANE_DESKTOP_SCREENSHOT");
  std::string path = out ? out : corvane::testing::TestTempDir() + "/desktop.png";
  ASSERT_TRUE(s.Screenshot(MainWindowForm->Handle(), path));
  EXPECT_TRUE(base::FileExists(path));
  // The face (drawn beside the window's making) is what the window shows where no control
  // lies: the title band, the sky at its top and its bottom, a label.
  const QImage face = DrawFace();
  for (QPoint p : {QPoint(650, 30), QPoint(5, 45), QPoint(20, 590), QPoint(790, 560), QPoint(200, 112)})
    EXPECT_EQ(vcl::testkit::ShownPixel(MainWindowForm, p.x(), p.y()).rgb(), face.pixel(p))
        << p.x() << "," << p.y();
  MainWindowForm->Close();
  s.Pump();
}

}  // namespace
}  // namespace corvane::desktop

// The reader configuration dialog through the test kit on the virtual clock, with simulated
// S001 couplers on chosen ports (COM1 to COM4 point at in-process devices or at nothing).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/config_dlg.h"
#include "desktop/main_window.h"
#include "desktop/windows.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "platform/vcl/application.h"
#include "platform/vcl/registry.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "sim/coupler/sim_device.h"

namespace corvane::desktop {
std::string WriteTestDataSources(bool broken);
}

namespace corvane::desktop {
namespace {

using win32::ScreenMode;
using win32::testkit::Session;

const char* kKey = "Software\\Brennix\\Corvane";

// What answers on a port.
enum class Port {
  kMissing,    // no device: the port does not open
  kSilent,     // a device that never answers
  kStatus,     // a coupler that answers every command with a status code (positive Error)
  kNoVersion,  // a coupler that reports version 0.0
  kCoupler,    // a working S001 coupler
};

class ConfigDialog : public ::testing::Test {
 protected:
  ~ConfigDialog() override {
    app.reset();
    for (int i = 0; i < 4; ++i) serial::UnregisterInProcessDevice("port" + std::to_string(i + 1));
  }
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
  int Checked() const {
    vcl::TRadioButton* b[4] = {ConfigDlg->COM1RB, ConfigDlg->COM2RB, ConfigDlg->COM3RB, ConfigDlg->COM4RB};
    int checked = -1;
    for (int i = 0; i < 4; ++i)
      if (b[i]->Checked()) checked = checked == -1 ? i : -2;
    return checked;
  }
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
  for (int i = 0; i < 4; ++i)
    if (devices[i] && c.ports[static_cast<std::size_t>(i)] != Port::kCoupler) {
      EXPECT_EQ(devices[i]->firmware().tag_type_setting, 0) << "no tag type sent to port " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, AutoConfig, ::testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.name); });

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

// The dialog with the keyboard alone: Tab to the checked port, Down checks the next one,
// Enter is OK (the default button); Escape is Cancel.
TEST_F(ConfigDialog, TheKeyboardChoosesThePortAndEnterAndEscapeAnswer) {
  using win32::testkit::PressKey;
  Ports({Port::kCoupler, Port::kCoupler, Port::kMissing, Port::kMissing});
  Start("S001", 0);
  ShowFromMenu();
  for (int i = 0; i < 12 && !ConfigDlg->COM1RB->Focused(); ++i) PressKey(Qt::Key_Tab);
  ASSERT_TRUE(ConfigDlg->COM1RB->Focused());
  EXPECT_FALSE(ConfigDlg->COM2RB->TabStop()) << "only the checked port is a tab stop";
  PressKey(Qt::Key_Down);
  EXPECT_TRUE(ConfigDlg->COM2RB->Focused());
  ASSERT_EQ(Checked(), 1);
  PressKey(Qt::Key_Return);
  s.Pump();
  EXPECT_FALSE(ConfigDlg->Visible());
  ExpectStartedOn(1);
  EXPECT_EQ(Stored("ReaderCOMPort", true), "1");

  ShowFromMenu();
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
const OkCase kOks[] = {
    {"Started", Port::kCoupler, true, ""},
    {"NoPort", Port::kMissing, false, "Error Code: -"},
    {"NoAnswer", Port::kSilent, false, "Error Code: -8 -> "},
    {"CouplerStatus", Port::kStatus, false, "Error Number: 160\r\n\r\nError Message: "},
};

class OkButton : public ConfigDialog, public ::testing::WithParamInterface<OkCase> {};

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
                         [](const auto& info) { return std::string(info.param.name); });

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
  Press(ConfigDlg->AutoConfigBtn);
  EXPECT_FALSE(ConfigDlg->ReaderFound) << "not stored, so OK tries again";
  ASSERT_EQ(MemoLines().size(), 4u);
  EXPECT_EQ(MemoLines()[2], "Tag Reader v3.2 Has Been Found On COM Port #1!!!");
  EXPECT_EQ(MemoLines()[3].rfind("The Reader Settings Could Not Be Stored In The Registry: ", 0), 0u);
  Press(ConfigDlg->CANCELBtn);
  EXPECT_FALSE(ConfigDlg->Visible());
}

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

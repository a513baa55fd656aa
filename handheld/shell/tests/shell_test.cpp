// The handheld shell run whole through the test kit: start-up with and without its
// registry settings, the printing objects, the single-instance rule, the stop sequences,
// the about box and the menu commands.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <filesystem>
#include <thread>

#include "handheld/camera/camera.h"
#include "handheld/form/form.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/resources.h"
#include "handheld/program/small_dialogs.h"
#include "handheld/queues/record_queues.h"
#include "handheld/scan/scan.h"
#include "handheld/shell/shell.h"
#include "handheld/tagio/scan_ui.h"
#include "handheld/testing/run_leftovers.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "platform/testmain/test_env.h"
#include "platform/text/cp1252.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/testkit/sequences.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/shell.h"
#include "sim/handheld_coupler/handheld_coupler_sim.h"

using corvane::handheld::State;

using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::ExpectedMessage;
using corvane::win32::testkit::kDefWinProc;
using corvane::win32::testkit::kLParam;
using corvane::win32::testkit::kPosted;
using corvane::win32::testkit::kSent;
using corvane::win32::testkit::kWParam;
using corvane::win32::testkit::MessageLog;
using corvane::win32::testkit::ScriptedUser;
using corvane::win32::testkit::Session;

namespace {

// The coupler on the handheld's port, simulated in-process; it notes when the port closes
// and whether window timers were still running then.
struct TimedCoupler : corvane::sim::HandheldCouplerSim {
  std::uint64_t closed_at = 0;
  bool timers_at_close = false;
  int OnClose() override {
    closed_at = corvane::base::NowMs();
    timers_at_close = corvane::win32::NextTimerDue().has_value();
    return HandheldCouplerSim::OnClose();
  }
};

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::handheld::RegisterInspectionResources(GetModuleHandle(nullptr));
    corvane::printing::RegisterPrintingClasses();
    coupler = std::make_shared<TimedCoupler>();
    corvane::serial::RegisterInProcessDevice("shell-coupler", coupler);
    corvane::base::SetSettingOverride("com8", "inproc:shell-coupler");
    corvane::handheld::Reset();
  }
  void TearDown() override {
    FreeLeftovers();
    corvane::handheld::Reset();
    corvane::serial::UnregisterInProcessDevice("shell-coupler");
  }
  // A run that ends during start-up or by a close message leaves its objects to the end of
  // the process; one test process runs the program many times, so they are freed here.
  int Run() {
    FreeLeftovers();
    InstallListFiles();
    return WinMain(GetModuleHandle(nullptr), nullptr, nullptr, SW_SHOW);
  }
  static void FreeLeftovers() { corvane::testing::FreeRunLeftovers(); }
  // The form loads its four list files at start-up.
  static void InstallListFiles() {
    std::string folder = corvane::base::MapDevicePath("\\Corvane");
    corvane::base::MakeDirs(folder);
    for (const char* name :
         {"DeviceNames.csv", "DeviceManufacturers.csv", "DeviceOwners.csv", "InspectionTypes.csv"})
      corvane::base::WriteFileAtomic(folder + "/" + name, "1|One\r\n");
  }
  // A tap on the form's Read Tag button: real mouse input, which a disabled window drops.
  static void TapReadTag() {
    QWidget* button = corvane::win32::WidgetOf(State().form.FormControls[0].window);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // A tap on a button of the menu bar: real mouse input, which a disabled bar drops.
  static void TapBar(const wchar_t* text) {
    QWidget* bar = corvane::win32::WidgetOf(State().objects.g_hwndMenuBar);
    ASSERT_NE(bar, nullptr);
    for (auto* b : bar->findChildren<QToolButton*>()) {
      if (b->text() == QString::fromWCharArray(text)) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "the menu bar has no button " << QString::fromWCharArray(text).toStdString();
  }
  // No scan runs or waits, no box or dialog is open, nothing is left disabled and the main
  // window is in front.
  static void ExpectIdleAndOpenToInput() {
    EXPECT_FALSE(State().scan.Purpose.has_value());
    EXPECT_EQ(State().scan.hwndScanDialog, nullptr);
    EXPECT_EQ(corvane::win32::ActiveLoops().size(), 1u) << "a box or dialog is still open";
    EXPECT_TRUE(IsWindowEnabled(State().objects.g_hwndMain));
    EXPECT_TRUE(IsWindowEnabled(State().objects.g_hwndMenuBar));
    EXPECT_EQ(GetForegroundWindow(), State().objects.g_hwndMain);
  }
  void Command(int id) {
    PostMessage(State().objects.g_hwndMain, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  }
  void ExitLater() {
    session.user().Do(
        []() { corvane::win32::testkit::ChooseMenuCommand(State().objects.g_hwndMenuBar, L"Exit"); },
        "choose Exit");
  }
  void WriteKey(const std::string* type, const DWORD* id) {
    HKEY key;
    DWORD disposition;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, &disposition),
              ERROR_SUCCESS);
    if (type)
      RegSetValueEx(key, L"ReaderType", 0, REG_SZ, reinterpret_cast<const BYTE*>(type->data()),
                    static_cast<DWORD>(type->size()));
    if (id) RegSetValueEx(key, L"ReaderID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(id), 4);
    RegCloseKey(key);
  }
  // Starts another copy of the program in a process of its own on this test's device root,
  // with a key and the list files in place; runtime, when given, is that process's runtime
  // folder. The environment it was started with.
  QProcessEnvironment StartCopy(QProcess& copy, const std::string& runtime = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CORVANE_DEVICE_ROOT", QString::fromStdString(session.device_root()));
    if (!runtime.empty()) env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    WriteKey(nullptr, nullptr);
    InstallListFiles();
    copy.setProcessEnvironment(env);
    copy.start(INSPECTION_PROGRAM, {});
    return env;
  }
  std::string StoredType() {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brennix", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return "<no key>";
    char buf[64] = {};
    DWORD type = 0, size = sizeof buf;
    LONG r = RegQueryValueEx(key, L"ReaderType", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return "<none>";
    return std::string(buf, size) + (type == REG_SZ ? "" : "<wrong type>");
  }

  Session session;
  std::shared_ptr<TimedCoupler> coupler;
};

struct FirstRunCase {
  const wchar_t* type;
  const wchar_t* number;
  const char* reader_type;
  LONG reader_id;
};

TEST_F(Shell, FirstRunAsksForTheReaderRoleAndNumberOnceAndStoresThem) {
  for (FirstRunCase c : {FirstRunCase{L"i", L"42", "I", 42},
                         // One letter only, and a number too large for a LONG stays at the largest.
                         FirstRunCase{L"mx", L"99999999999", "M", 2147483647}}) {
    SCOPED_TRACE(corvane::text::ToUtf8(corvane::text::FromWide(c.type)));
    Session s;
    s.user()
        .OnDialog(IDD_READER_SETUP,
                  [](DialogDriver& d) {
                    EXPECT_EQ(d.Caption(), L"Application Registration...");
                    EXPECT_EQ(d.Text(IDC_SETUP_MESSAGE), L"");
                    d.Type(IDC_SETUP_TYPE, L"X");
                    d.Click(IDOK);
                  })
        .OnDialog(IDD_READER_SETUP,
                  [c](DialogDriver& d) {
                    EXPECT_EQ(d.Text(IDC_SETUP_MESSAGE), L"Invalid Application Type...");
                    d.Type(IDC_SETUP_TYPE, c.type);
                    d.Type(IDC_SETUP_ID, c.number);
                    d.Click(IDOK);
                  })
        .Do([this]() { Command(IDM_EXIT); }, "choose Exit");
    EXPECT_EQ(Run(), 0);
    EXPECT_STREQ(State().reader.ReaderType, c.reader_type);
    EXPECT_EQ(State().reader.ReaderID, c.reader_id);
    EXPECT_EQ(StoredType(), std::string(c.reader_type) + std::string(1, '\0'));
    EXPECT_EQ(s.SoundNames(),
              (std::vector<std::wstring>{L"\\WINDOWS\\ButtonPress.wav", L"\\WINDOWS\\ButtonPress.wav"}));
  }
}

TEST_F(Shell, AnExistingKeyIsReadAndNeverRewritten) {
  struct Case {
    const char* label;
    bool with_values;
    std::string stored;
    const char* reader_type;
    LONG reader_id;
  };
  for (const Case& c :
       {Case{"key without values", false, "", "", 0}, Case{"full key", true, std::string("M\0", 2), "M", 7},
        Case{"type without its zero", true, "MABCDEFG", "MABCDEF", 7}}) {
    SCOPED_TRACE(c.label);
    Session s;
    DWORD id = 7;
    if (c.with_values) {
      WriteKey(&c.stored, &id);
    } else {
      WriteKey(nullptr, nullptr);
    }
    s.user().Do([this]() { Command(IDM_EXIT); }, "choose Exit");
    EXPECT_EQ(Run(), 0);
    EXPECT_STREQ(State().reader.ReaderType, c.reader_type);
    EXPECT_EQ(State().reader.ReaderID, c.reader_id);
    EXPECT_TRUE(s.message_boxes().empty());
  }
}

TEST_F(Shell, ARelativeDeviceRootIsRefusedAtStartNamingTheSettingAndWhereItWasRead) {
  const std::string root = getenv("CORVANE_DEVICE_ROOT"), settings = corvane::base::SettingsFilePath();
  std::string settings_text;
  corvane::base::ReadFile(settings, &settings_text);
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    bool in_file;  // else the environment variable
    std::wstring text;
  };
  const Case cases[] = {
      {false,
       L"The setting device_root is \"rel/dir\" (from the environment variable CORVANE_DEVICE_ROOT), a "
       L"relative path: the files would be looked for below whatever folder the program starts in."
       L"\r\n\r\nSet device_root to an absolute path there, e.g. device_root=" +
           corvane::text::ToWide(cwd) + L"/rel/dir."},
      {true, L"The setting device_root is \"rel/dir\" (from the file " + corvane::text::ToWide(settings) +
                 L"), a relative path*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in_file ? "settings file" : "environment");
    if (c.in_file) {
      ::unsetenv("CORVANE_DEVICE_ROOT");
      ASSERT_TRUE(corvane::base::StoreSetting("device_root", "rel/dir"));
    } else {
      ::setenv("CORVANE_DEVICE_ROOT", "rel/dir", 1);
    }
    Session s;
    corvane::base::ClearSettingOverrides();  // the session's own device root
    s.user().AnswerMessageBox(c.text, L"Settings Error...", IDOK);
    FreeLeftovers();
    EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, nullptr, SW_SHOW), 0);
    EXPECT_EQ(State().objects.g_hwndMain, nullptr) << "no window was made";
    EXPECT_FALSE(std::filesystem::exists("rel")) << "nothing was written below the folder it started in";
  }
  ::setenv("CORVANE_DEVICE_ROOT", root.c_str(), 1);
  ASSERT_TRUE(corvane::base::WriteFileAtomic(settings, settings_text));
}

TEST_F(Shell, PrintingObjectsDecideWhetherTheProgramRuns) {
  struct Case {
    const char* label;
    corvane::printing::PrintingOptions options;
    const wchar_t* text;
    const wchar_t* caption;
    bool runs;
  };
  for (const Case& c : {
           // clang-format off
           Case{"engine missing", {true, false, 1700}, L"Failed to init PrinterCE", L"Init Failed...", false},
           Case{"engine 1602", {false, false, 1602}, L"Early version of PrinterCE found...*", L"Error - Cannot continue", false},
           Case{"engine 1603", {false, false, 1603}, nullptr, nullptr, true},
           Case{"text object missing", {false, true, 1700}, L"No AsciiCE printing unavailable.", L"AsciiCE not found...", true},
       }) {
    // clang-format on
    SCOPED_TRACE(c.label);
    Session s;
    WriteKey(nullptr, nullptr);
    corvane::printing::SetPrintingOptions(c.options);
    if (c.text) s.user().AnswerMessageBox(c.text, c.caption, IDOK);
    if (c.runs) {
      s.user().Do([this]() { Command(IDM_PRINT); }, "choose Print Report");
      // Printing asks first; without the text object the command does nothing.
      if (!c.options.text_fails)
        s.user().AnswerMessageBox(L"Are You Sure You Want To Print A Report?", L"Attention...", IDNO);
      s.user()
          .Do([this]() { Command(IDM_UPLOAD); }, "choose Upload")
          .AnswerMessageBox(L"Have You Connected To The Central Compter To Perform This Upload Operation?",
                            L"Attention...", IDNO)
          .Do([this]() { Command(IDM_DOWNLOAD); }, "choose Download")
          .AnswerMessageBox(L"Have You Connected To The Central Compter To Perform This Download Operation?",
                            L"Attention...", IDNO)
          .Do([this]() { Command(IDM_EXIT); }, "choose Exit");
    }
    EXPECT_EQ(Run(), 0);
    if (c.runs) {
      EXPECT_EQ(corvane::printing::LivePrintingObjects(), 0);
    }
    corvane::printing::RegisterPrintingClasses();
  }
}

TEST_F(Shell, ExitRunsTheStopSequenceAndACloseMessageDoesNot) {
  WriteKey(nullptr, nullptr);
  std::uint64_t exit_at = 0;
  session.user()
      .Do([this]() { Command(IDM_ABOUT); }, "choose About")  // opens the reader's port
      .OnDialog(IDD_ABOUT, [](DialogDriver& d) { d.Click(IDOK); })
      .Do(
          [&]() {
            for (int id : {IDT_SCAN, IDT_RECORD_APPEND, IDT_CAMERA_PREVIEW, IDT_READER_IDLE})
              SetTimer(State().objects.g_hwndForm, id, 1000, nullptr);
            exit_at = corvane::base::NowMs();
            Command(IDM_EXIT);
          },
          "start the form's timers and choose Exit");
  EXPECT_EQ(Run(), 0);
  // Timers stopped first, the reader deactivated (DTR off, port closed) 100 ms later, freed.
  EXPECT_EQ(coupler->closes(), 1);
  EXPECT_EQ(coupler->closed_at, exit_at + 100);
  EXPECT_FALSE(coupler->timers_at_close);
  ASSERT_FALSE(coupler->dtr_log().empty());
  EXPECT_FALSE(coupler->dtr_log().back());
  EXPECT_FALSE(State().reader.g_Reader);
  EXPECT_FALSE(State().objects.g_Database);
  EXPECT_FALSE(IsWindow(State().objects.g_hwndMain));
  EXPECT_FALSE(IsWindow(State().objects.g_hwndForm));
  EXPECT_EQ(corvane::printing::LivePrintingObjects(), 0);

  // A close or hibernate message ends the loop without the stop steps: the reader is not
  // deactivated (DTR stays on) and the windows stay; what holds the port, the connection and
  // the printing objects is still released before WinMain returns, as the end of the
  // process would release it, never left to the exit handlers.
  for (UINT message : {WM_CLOSE, WM_HIBERNATE}) {
    Session s;
    WriteKey(nullptr, nullptr);
    int closes = coupler->closes();
    std::size_t dtr_changes = 0;
    s.user()
        .Do([this]() { Command(IDM_ABOUT); }, "choose About")
        .OnDialog(IDD_ABOUT, [](DialogDriver& d) { d.Click(IDOK); })
        .Do(
            [&]() {
              ASSERT_TRUE(coupler->open());
              dtr_changes = coupler->dtr_log().size();
              PostMessage(State().objects.g_hwndMain, message, 0, 0);
            },
            "close the window");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(coupler->closes(), closes + 1);
    EXPECT_FALSE(coupler->open());
    EXPECT_EQ(coupler->dtr_log().size(), dtr_changes);  // not deactivated
    EXPECT_FALSE(State().reader.g_Reader);
    EXPECT_FALSE(State().objects.g_Database);
    EXPECT_EQ(corvane::printing::LivePrintingObjects(), 0);
    EXPECT_TRUE(IsWindow(State().objects.g_hwndMain));
  }
}

TEST_F(Shell, ASecondInstanceBringsTheFirstToTheFrontAndEndsWithZero) {
  WriteKey(nullptr, nullptr);
  int second = -1;
  HWND front_after = nullptr;
  session.user()
      .Do(
          [&]() {
            SetForegroundWindow(State().objects.g_hwndMenuBar);
            second = Run();
            front_after = GetForegroundWindow();
          },
          "start a second copy")
      .Do([this]() { Command(IDM_EXIT); }, "choose Exit");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(second, 0);
  EXPECT_NE(front_after, nullptr);
  EXPECT_EQ(front_after, State().objects.g_hwndMain);
}

TEST_F(Shell, ASecondProgramFindsTheRunningOneAcrossProcesses) {
  // Both copies share the runtime folder and the device root of this test.
  QProcess first;
  const QProcessEnvironment env = StartCopy(first);
  ASSERT_TRUE(first.waitForStarted(10000));
  HWND found = nullptr;
  for (int i = 0; i < 200 && !found; ++i) {
    found = FindWindow(L"Corvane...", L"Corvane...");
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(found, nullptr) << "the first copy never showed its window";
  QProcess second;
  second.setProcessEnvironment(env);
  second.start(INSPECTION_PROGRAM, {});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(10000);
}

TEST_F(Shell, ASecondProgramOnTheDeviceRootWithAnotherRuntimeFolderSaysThatOneRuns) {
  // The first copy runs in a process with a runtime folder of its own, where this one's
  // window search cannot see it; the device root is the same.
  const std::string runtime = corvane::testing::TestTempDir() + "/runtime-of-the-first";
  ASSERT_TRUE(corvane::base::MakeDirs(runtime));
  QProcess first;
  StartCopy(first, runtime);
  ASSERT_TRUE(first.waitForStarted(10000));
  const std::string own_runtime = getenv("XDG_RUNTIME_DIR");
  HWND found = nullptr;
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // to see the first copy's window
  for (int i = 0; i < 200 && !found; ++i) {
    found = FindWindow(L"Corvane...", L"Corvane...");
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::setenv("XDG_RUNTIME_DIR", own_runtime.c_str(), 1);
  ASSERT_NE(found, nullptr) << "the first copy never showed its window";
  ASSERT_EQ(FindWindow(L"Corvane...", L"Corvane..."), nullptr) << "the runtime folders are not apart";

  // This process is the second copy: it makes no window and says why.
  session.user().AnswerMessageBox(L"The Program Is Already Running On This Device (" +
                                      corvane::text::ToWide(session.device_root()) +
                                      L").\r\n\r\nOnly One Copy May Use A Device At A Time.",
                                  L"Attention...", IDOK);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(State().objects.g_hwndMain, nullptr) << "no window was made";
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(10000);

  // Once the first has ended (killed: the system lets go of its lock), a start runs.
  session.user().Do([this]() { Command(IDM_EXIT); }, "choose Exit");
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(State().objects.g_hwndMain, nullptr);
}

TEST_F(Shell, AboutBoxShowsTheCouplersVersion) {
  // A port that opens gives the line with what the coupler answers (nothing when it is
  // silent, also on the very first look, when its silence fails the opening's RF-on);
  // only a port that does not open leaves the line as it stands.
  enum Mode { kAnswers, kSilent, kSilentFromTheStart, kUnopenable };
  struct Case {
    Mode mode;
    const wchar_t* line;
  };
  for (const Case& c :
       {Case{kAnswers, L"Coupler Version: 2.10"}, Case{kSilent, L"Coupler Version: "},
        Case{kSilentFromTheStart, L"Coupler Version: "}, Case{kUnopenable, L"Coupler Version"}}) {
    SCOPED_TRACE(c.mode);
    Session s;
    WriteKey(nullptr, nullptr);
    coupler->held_elsewhere = c.mode == kUnopenable;
    coupler->firmware().ClearFaults();
    std::wstring line, version;
    auto read_box = [&](DialogDriver& d) {
      EXPECT_EQ(d.Caption(), L"About This App...");
      version = d.Text(IDC_ABOUT_VERSION);
      line = d.Text(IDC_ABOUT_COUPLER);
      d.Click(IDOK);
    };
    if (c.mode == kSilent) {
      // The port is open from an earlier look; then the coupler stops answering.
      s.user()
          .Do([this]() { Command(IDM_ABOUT); }, "choose About")
          .OnDialog(IDD_ABOUT, [](DialogDriver& d) { d.Click(IDOK); })
          .Do([this]() { coupler->firmware().InjectFault(corvane::sim::Fault{}, -1); },
              "silence the coupler");
    }
    if (c.mode == kSilentFromTheStart) coupler->firmware().InjectFault(corvane::sim::Fault{}, -1);
    s.user()
        .Do([this]() { Command(IDM_ABOUT); }, "choose About")
        .OnDialog(IDD_ABOUT, read_box)
        .Do([this]() { Command(IDM_EXIT); }, "choose Exit");
    corvane::win32::ClearShellCalls();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(version, L"v1.4");
    EXPECT_TRUE(s.message_boxes().empty());  // no error for a port that does not open
    // The form dialog's own call at start-up comes first.
    ASSERT_GE(corvane::win32::ShellCalls().size(), 3u);
    EXPECT_EQ(corvane::win32::ShellCalls()[0].name, "SHDoneButton");
    EXPECT_EQ(corvane::win32::ShellCalls()[1].name, "SHFullScreen");
    EXPECT_EQ(corvane::win32::ShellCalls()[1].flags, SHFS_HIDESIPBUTTON);
    EXPECT_EQ(corvane::win32::ShellCalls()[2].name, "SHInitDialog");
    EXPECT_EQ(corvane::win32::ShellCalls()[2].flags,
              SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR);
  }
}

TEST_F(Shell, ClearAndTakePictureAskFirst) {
  WriteKey(nullptr, nullptr);
  coupler->held_elsewhere = true;
  bool camera_shown = false;
  session.user()
      .Do([this]() { Command(IDM_OPTIONS); }, "choose Options")
      .AnswerMessageBox(L"Do You Want To Clear A Tag?", L"Attention...", IDNO)
      .Do([this]() { Command(IDM_OPTIONS); }, "choose Options again")
      .AnswerMessageBox(L"Do You Want To Clear A Tag?", L"Attention...", IDYES)
      .AnswerMessageBox(L"Are You Sure You Want To Clear A Tag?", L"Attention...", IDYES)
      .AnswerMessageBox(L"Failed To Open COM Port!\r\n\r\nError Number: 55\r\nError Message: *", L"Error",
                        IDOK)
      .Do([this]() { Command(IDM_TAKE_PICTURE); }, "choose Take Picture")
      .AnswerMessageBox(
          L"An Inspection Tag Must Be Scanned Before A Picture Can Be Taken. Do You Wish To Continue?",
          L"Attention...", IDNO)
      .Do([this]() { Command(IDM_TAKE_PICTURE); }, "choose Take Picture again")
      .AnswerMessageBox(L"An Inspection Tag Must Be Scanned*", L"Attention...", IDYES)
      .OnDialog(IDD_CAMERA, [&](DialogDriver& d) {
        camera_shown = true;
        d.Click(IDC_CAMERA_EXIT);
      });
  ExitLater();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(camera_shown);
  EXPECT_EQ(session.SoundNames(),
            (std::vector<std::wstring>{L"\\WINDOWS\\Error.wav", L"\\WINDOWS\\Error.wav",
                                       L"\\WINDOWS\\Error.wav", L"\\WINDOWS\\ButtonPress.wav"}));
}

// A modal box or dialog holds the whole program: taps on the menu bar under it are lost, and
// however it ends (its button, Escape, a tap or a second command while it is open, running
// out) the scan is idle afterwards, nothing is left disabled, the main window is in front and
// Read Tag reads the tag.
TEST_F(Shell, EveryWayABoxOrDialogEndsLeavesTheScanIdleAndReadTagWorking) {
  using corvane::win32::testkit::ChooseMenuCommand;
  using corvane::win32::testkit::PressKey;
  auto tap = [](const wchar_t* item) {
    return [item]() { ChooseMenuCommand(State().objects.g_hwndMenuBar, item); };
  };
  auto escape = [](DialogDriver& d) { PressKey(Qt::Key_Escape, Qt::NoModifier, d.hwnd()); };
  const wchar_t* const kNoTag = L"An Inspection Tag Must Be Scanned*";
  struct Case {
    const char* what;
    bool tag_in_field;  // during the case's own steps
    std::function<void(ScriptedUser&)> steps;
  };
  const Case cases[] = {
      {"the picture question answered No, two more taps on Take Picture while it is open", true,
       [&](ScriptedUser& u) {
         u.Do(tap(L"Take Picture"), "tap Take Picture")
             .Do([&]() { tap(L"Take Picture")(), tap(L"Take Picture")(); }, "tap it twice more")
             .AnswerMessageBox(kNoTag, L"Attention...", IDNO);
       }},
      {"the camera left by its Exit button", true,
       [&](ScriptedUser& u) {
         u.Do(tap(L"Take Picture"), "tap Take Picture")
             .AnswerMessageBox(kNoTag, L"Attention...", IDYES)
             .OnDialog(IDD_CAMERA, [](DialogDriver& d) { d.Click(IDC_CAMERA_EXIT); });
       }},
      {"the camera left by Escape", true,
       [&](ScriptedUser& u) {
         u.Do(tap(L"Take Picture"), "tap Take Picture")
             .AnswerMessageBox(kNoTag, L"Attention...", IDYES)
             .OnDialog(IDD_CAMERA, escape);
       }},
      {"Take Picture tapped over the camera, then Escape, Escape", true,
       [&](ScriptedUser& u) {
         u.Do(tap(L"Take Picture"), "tap Take Picture")
             .AnswerMessageBox(kNoTag, L"Attention...", IDYES)
             .OnDialog(IDD_CAMERA, [&](DialogDriver&) { tap(L"Take Picture")(); })
             .OnDialog(IDD_CAMERA, escape)
             .Do([]() { PressKey(Qt::Key_Escape, Qt::NoModifier, State().objects.g_hwndMain); },
                 "press Escape again");
       }},
      {"a second Take Picture command arriving while the camera is open, then Escape, Escape", true,
       [&](ScriptedUser& u) {
         u.Do(tap(L"Take Picture"), "tap Take Picture")
             .AnswerMessageBox(kNoTag, L"Attention...", IDYES)
             .OnDialog(IDD_CAMERA, [this](DialogDriver&) { Command(IDM_TAKE_PICTURE); })
             .AnswerMessageBox(kNoTag, L"Attention...", IDYES)
             .OnDialog(IDD_CAMERA, escape)
             .OnDialog(IDD_CAMERA, [&](DialogDriver& d) {
               EXPECT_EQ(GetForegroundWindow(), d.hwnd()) << "the first camera dialog is not in front again";
               escape(d);
             });
       }},
      {"About closed by OK, File, Exit tapped while it is open", true,
       [&](ScriptedUser& u) {
         u.Do(tap(L"About"), "tap About").OnDialog(IDD_ABOUT, [&](DialogDriver& d) {
           tap(L"Exit")();
           d.Click(IDOK);
         });
       }},
      {"About closed by Escape", true,
       [&](ScriptedUser& u) { u.Do(tap(L"About"), "tap About").OnDialog(IDD_ABOUT, escape); }},
      {"a scan cancelled", false,
       [&](ScriptedUser& u) {
         u.Do(TapReadTag, "tap Read Tag").OnDialog(IDD_SCAN, [](DialogDriver& d) { d.Click(IDCANCEL); });
       }},
      {"a scan ended by Escape", false,
       [&](ScriptedUser& u) { u.Do(TapReadTag, "tap Read Tag").OnDialog(IDD_SCAN, escape); }},
      {"a scan that runs out, Options and Take Picture tapped while it searches", false,
       [&](ScriptedUser& u) {
         u.Do(TapReadTag, "tap Read Tag")
             .OnDialog(IDD_SCAN, [&](DialogDriver&) { tap(L"Options")(), tap(L"Take Picture")(); })
             .Wait(5000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    WriteKey(nullptr, nullptr);
    coupler->tag().SetIds(1, 4242);
    coupler->tag().memory()[32] = 0x0B;  // an inspection record
    coupler->tag().SetInField(c.tag_in_field);
    c.steps(s.user());
    LONG read = 0;
    s.user()
        .Do([]() { ExpectIdleAndOpenToInput(); }, "look at the program")
        .Do([this]() { coupler->tag().SetInField(true); }, "hold the tag to the reader")
        .Do(TapReadTag, "tap Read Tag")
        .OnDialog(IDD_INSPECTION_TAG_NOTICE, [](DialogDriver& d) { d.Click(IDOK); })
        .Do([&]() { read = State().tags.CurrentInspectionTagID; }, "look at the form")
        .Do(tap(L"Exit"), "tap Exit");
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(s.user().Done()) << s.user().Pending();
    EXPECT_EQ(read, 4242) << "Read Tag did not read the tag";
  }
}

// A scan's box or dialog over a top-level window other than the main window holds the main
// window and its menu bar all the same: a tap on Take Picture or on Read Tag while it is open
// does nothing, and once it ends the same tap works. No scan of the program opens one over
// such a window, so the case is made here through the scan's own calls, over the status
// window the main window owns.
TEST_F(Shell, AScanBoxOrDialogOverAnotherTopLevelWindowHoldsTheMainWindowAndItsMenuBar) {
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<void(ScriptedUser&)> answer;
  };
  const Case cases[] = {
      {"the tag-kind question owned by the status window",
       [] { corvane::tagio::ScanDialogBox(IDD_TAG_KIND, State().dialogs.g_hwndStatus, TagKindDlgProc); },
       [](ScriptedUser& u) { u.OnDialog(IDD_TAG_KIND, [](DialogDriver& d) { d.Click(IDOK); }); }},
      {"a scan's box while the status window is open",
       [] { corvane::tagio::ScanMessageBox(L"TagID Mismatch!", L"Attention..."); },
       [](ScriptedUser& u) { u.AnswerMessageBox(L"TagID Mismatch!", L"Attention...", IDOK); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    WriteKey(nullptr, nullptr);
    std::unique_ptr<MessageLog> log;
    HWND status = nullptr;
    s.user().Do(
        [&]() {
          ShowStatusWindow(State().objects.g_hwndMain, State().objects.g_hInst, 'C',
                           "Performing Operation...");
          status = State().dialogs.g_hwndStatus;
          // A top-level window of its own, which the main window owns.
          ASSERT_EQ(GetParent(status), State().objects.g_hwndMain);
          ASSERT_FALSE(GetWindowLong(status, GWL_STYLE) & WS_CHILD);
          c.open();
          EXPECT_TRUE(IsWindowEnabled(status));
          ShowStatusWindow(nullptr, nullptr, 'D', nullptr);
        },
        "open it with the status window shown");
    s.user().Do(
        [&]() {
          EXPECT_FALSE(IsWindowEnabled(status));
          EXPECT_FALSE(IsWindowEnabled(State().objects.g_hwndMain));
          EXPECT_FALSE(IsWindowEnabled(State().objects.g_hwndMenuBar));
          log = std::make_unique<MessageLog>();
          TapBar(L"Take Picture");
          TapReadTag();
        },
        "tap Take Picture and Read Tag");
    s.user().Do(
        [&]() {
          for (const auto& m : log->Of(State().objects.g_hwndMain))
            EXPECT_NE(m.message, static_cast<UINT>(WM_COMMAND)) << "a command reached the main window";
          EXPECT_EQ(State().scan.hwndScanDialog, nullptr) << "a scan started";
          log.reset();
        },
        "look at the main window");
    c.answer(s.user());
    s.user()
        .Do(
            []() {
              EXPECT_EQ(corvane::win32::ActiveLoops().size(), 1u) << "a box or dialog is still open";
              EXPECT_TRUE(IsWindowEnabled(State().objects.g_hwndMain));
              EXPECT_TRUE(IsWindowEnabled(State().objects.g_hwndMenuBar));
            },
            "look at the program")
        .Do([]() { TapBar(L"Take Picture"); }, "tap Take Picture again")
        .AnswerMessageBox(L"An Inspection Tag Must Be Scanned*", L"Attention...", IDNO)
        .Do([]() { corvane::win32::testkit::ChooseMenuCommand(State().objects.g_hwndMenuBar, L"Exit"); },
            "tap Exit");
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  }
}

TEST_F(Shell, MainWindowMenuBarAndFormFillTheScreen) {
  WriteKey(nullptr, nullptr);
  RECT main_rect{}, form_rect{}, bar_rect{};
  std::vector<corvane::win32::MenuBarCommand> commands;
  session.user().Do(
      [&]() {
        GetWindowRect(State().objects.g_hwndMain, &main_rect);
        GetWindowRect(State().objects.g_hwndForm, &form_rect);
        GetWindowRect(State().objects.g_hwndMenuBar, &bar_rect);
        commands = corvane::win32::MenuBarCommands(State().objects.g_hwndMenuBar);
        std::string shots = corvane::testing::TestTempDir() + "/handheld-main.png";
        EXPECT_TRUE(session.Screenshot(nullptr, shots));
        if (const char* keep = std::getenv("CORVANE_SCREENSHOT_DIR"))
          session.Screenshot(nullptr, std::string(keep) + "/handheld-main.png");
      },
      "look at the screen");
  ExitLater();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ((std::vector<LONG>{main_rect.left, main_rect.top, main_rect.right, main_rect.bottom}),
            (std::vector<LONG>{0, 26, 240, 294}));
  EXPECT_EQ((std::vector<LONG>{form_rect.top, form_rect.bottom}), (std::vector<LONG>{26, 294}));
  EXPECT_EQ((std::vector<LONG>{bar_rect.top, bar_rect.bottom}), (std::vector<LONG>{294, 320}));
  std::vector<std::wstring> texts;
  for (auto& c : commands) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Download Device, Mfr and Owners",
                                              L"Upload Inspection Reports", L"Print Report", L"Options",
                                              L"Exit", L"|", L"Take Picture", L"|", L"About"}));
}

}  // namespace

namespace {

// The main window from its creation to the Exit command.
const ExpectedMessage kMainWindowStartToExitSeq[] = {
    {WM_CREATE, kSent},
    {WM_SIZE, kSent | kLParam, 0, MAKELPARAM(240, 294)},
    {WM_MOVE, kSent | kLParam, 0, MAKELPARAM(0, 26)},
    {WM_SHOWWINDOW, kSent | kWParam, TRUE},
    {WM_SIZE, kSent | kLParam, 0, MAKELPARAM(240, 268)},  // the menu bar's room taken from it
    {WM_PAINT, kSent},                                    // UpdateWindow
    {WM_ERASEBKGND, kSent | kDefWinProc},
    {WM_COMMAND, kPosted | kWParam, IDM_EXIT},
    {WM_DESTROY, kSent},
    {WM_NCDESTROY, kSent},
};

TEST_F(Shell, MainWindowMessagesFromStartToExit) {
  WriteKey(nullptr, nullptr);
  MessageLog log;
  ExitLater();
  EXPECT_EQ(Run(), 0);
  EXPECT_SEQUENCE(log.Of(State().objects.g_hwndMain), kMainWindowStartToExitSeq);
}

// A run cut off in the middle of a scan of an inspection tag leaves its state behind: the
// scan's request and ticks, the tag the form held, the idle timer taken as started and a
// line waiting for the queues. The next start in the same process behaves as the first one.
TEST_F(Shell, EveryStartBeginsFromTheStateOfAFirstStart) {
  WriteKey(nullptr, nullptr);
  coupler->tag().SetIds(1, 4242);
  coupler->tag().memory()[32] = 0x0B;  // an inspection record
  State().scan.Purpose = corvane::scan::ScanPurpose::kRead;
  State().scan.ScanTickCount = 30;
  State().tags.CurrentInspectionTagID = 4242;
  State().tags.CurrentTagKind = corvane::records::RecordKind::kInspection;
  State().reader.IdleTimerStarted = true;
  State().queue.RecordLine = "<TAG>|4242|LEFT OVER\r\n";
  State().queue.LinePending = true;

  // Whatever goes wrong, the run ends: the script gives up after 200 virtual seconds without
  // progress, and the program is told to quit a while after.
  session.set_patience_ms(200000);
  const auto quit = session.clock().ScheduleIn(3600000, [] { PostQuitMessage(0); });
  bool open_before_idle = false, open_after_idle = true;
  session.user()
      .Do([this]() { Command(IDM_TAKE_PICTURE); }, "choose Take Picture")
      .AnswerMessageBox(L"An Inspection Tag Must Be Scanned*", L"Attention...", IDNO)
      .Do([this]() { Command(IDM_OPTIONS); }, "choose Options")
      .AnswerMessageBox(L"Do You Want To Clear A Tag?", L"Attention...", IDYES)
      .AnswerMessageBox(L"Are You Sure You Want To Clear A Tag?", L"Attention...", IDYES)
      .Do([&]() { open_before_idle = State().reader.g_Reader->Active(); }, "look at the port")
      .Wait(1000 * corvane::scan::kIdleCloseSeconds + 1000)
      .Do([&]() { open_after_idle = State().reader.g_Reader->Active(); }, "look at the port again");
  ExitLater();
  EXPECT_EQ(Run(), 0);
  session.clock().Cancel(quit);
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();
  EXPECT_EQ(coupler->tag().memory()[32], 0) << "the tag was cleared, not read";
  EXPECT_TRUE(open_before_idle);
  EXPECT_FALSE(open_after_idle) << "the idle timer closes the port";
  EXPECT_FALSE(corvane::base::FileExists(corvane::base::MapDevicePath(corvane::queues::kUploadQueue)))
      << "no line of the earlier run reaches the queue";
}

}  // namespace

// The menu window on the real window layer (Qt offscreen, virtual clock), on a folder tree
// that stands for the medium: root = the drive, root/cd = the program folder.
#include "automenu/form1.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "automenu/fs_text.h"
#include "platform/base/files.h"
#include "platform/testmain/test_env.h"
#include "platform/win32/shellexec/shell_execute.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/font.h"
#include "platform/win32/ui/layer.h"

namespace corvane::automenu {
namespace {

using win32::ScreenMode;
using win32::SpawnRequest;
using win32::testkit::Session;
using Lines = std::vector<std::string>;

// A menu file: the thirteen header lines, then records of five lines.
struct Menu {
  // The header values in Text's order: title, logo file, gap, animation interval and mode,
  // reminder year, month and day, and the reminder text. The year defaults to a text that is no
  // number.
  std::string title = "Demo", logo = "logo.bmp", gap = "5", interval = "0", mode = "0", year = "x",
              month = "1", day = "1", reminder = "";
  std::vector<Lines> records;
  std::string tail;  // after the records, as it is
  Menu& Button(const std::string& caption, const std::string& command, const std::string& params = "",
               const std::string& flag = "0", const std::string& height = "30") {
    // The five lines of a record in file order: caption, height, command, parameters, exit flag.
    // The height comes second here although it is the last argument.
    records.push_back({caption, height, command, params, flag});
    return *this;
  }
  std::string Text() const {
    std::string out;
    // Each line ends in CR LF, as the menu files are written.
    for (const std::string& l :
         Lines{"Lumbrel menu", "", title, logo, gap, "", "", interval, mode, year, month, day, reminder})
      out += l + "\r\n";
    for (const Lines& r : records)
      for (const std::string& l : r) out += l + "\r\n";
    // The tail is appended without any line end added, so a test can end the file inside a record.
    return out + tail;
  }
};

class MenuWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own root named after the test, so trees of different tests never mix.
    root_ = corvane::testing::TestTempDir() + "/medium-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(
        std::system(("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "/cd' '" + root_ + "/bin'").c_str()),
        0);
    const char* path = std::getenv("PATH");
    // PATH is saved so that TearDown can put it back for later tests.
    saved_path_ = path ? path : "";
    ::setenv("PATH", (root_ + "/bin").c_str(), 1);  // no opener unless a test puts one there
    // No process is ever started: the spawner records each request and answers with spawn_result_,
    // which a test sets to make a start fail.
    win32::SetSpawner([this](const SpawnRequest& r) {
      started_.push_back(r);
      return spawn_result_;
    });
  }
  void TearDown() override {
    win32::SetSpawner({});
    ::setenv("PATH", saved_path_.c_str(), 1);
  }

  // The medium maps drive E onto root, so the program folder root/cd is E:\cd for the menu.
  ProgramPlace Place() const { return ProgramPlace{root_ + "/cd", Medium(root_)}; }
  std::string Cd(const std::string& name) const { return root_ + "/cd/" + name; }

  void Put(const std::string& path, const std::string& data, mode_t mode = 0644) {
    ASSERT_TRUE(base::MakeDirs(path.substr(0, path.find_last_of('/'))));
    std::ofstream(path, std::ios::binary) << data;
    // The mode is set after writing; 0755 makes the scripts of Program executable.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  void Picture(const std::string& path, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0, 90, 160));
    ASSERT_TRUE(base::MakeDirs(path.substr(0, path.find_last_of('/'))));
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  }
  // A shell script that exits with 0, executable so the launch rules treat it as a program.
  void Program(const std::string& path) { Put(path, "#!/bin/sh\nexit 0\n", 0755); }

  static void Click(Form1& form, int index) {
    // The click goes through the Qt button behind the window handle, as a user's click would.
    auto* b = qobject_cast<QAbstractButton*>(win32::WidgetOf(form.button(index)));
    ASSERT_NE(b, nullptr) << "no button " << index;
    b->click();
  }
  static RECT Rect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }
  static std::wstring Caption(HWND h) {
    wchar_t buf[256] = {};
    GetWindowText(h, buf, 256);
    return buf;
  }
  static SIZE PictureSize(Form1& form) {
    RECT r = Rect(form.picture());
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  // Sound file names heard, as paths below the drive ("cd/change.wav").
  std::vector<std::string> Heard(Session& s) const {
    std::vector<std::string> out;
    for (const auto& r : s.sounds()) {
      std::string name = ToFsBytes(r.name);
      // Paths below root are shown relative, such as "cd/change.wav"; any other path stays whole.
      out.push_back(name.rfind(root_ + "/", 0) == 0 ? name.substr(root_.size() + 1) : name);
      // A sound played without SND_ASYNC gets a mark, since the exit sound is waited for.
      if (!(r.flags & SND_ASYNC)) out.back() += " (waited)";
    }
    return out;
  }
  void Close(Session& s, Form1& form) {
    // The close is posted from within the user's script, so it reaches the menu's own message loop
    // after the earlier steps.
    s.user().Do([&form] { PostMessage(form.hwnd(), WM_CLOSE, 0, 0); }, "close the menu");
  }

  std::string root_, saved_path_;
  std::vector<SpawnRequest> started_;
  int spawn_result_ = 0;
};

TEST_F(MenuWindow, StartsWithTheDefaultMenuAndLaysItOut) {
  Session s(ScreenMode::kDesktop);
  // A 200 x 60 logo, and its width of 200 is what each button has.
  Picture(Cd("logo.bmp"), 200, 60);
  Put(Cd("Lumbrel.ini"),
      Menu().Button("One", "a.exe").Button("Two", "b.exe").Button("Three", "", "", "0", "40.9").Text());
  Put(Cd("change.wav"), "RIFF");
  Put(Cd("exit.wav"), "RIFF");
  Form1 form(Place(), L"");
  s.user().Do([&] {
    EXPECT_TRUE(IsWindowVisible(form.hwnd()));
    EXPECT_EQ(Caption(form.hwnd()), L"Demo");
    EXPECT_EQ(form.state().program_folder, L"E:\\cd");
    ASSERT_EQ(form.button_count(), 3);
    POINT client{0, 0};
    ClientToScreen(form.hwnd(), &client);
    RECT p = Rect(form.picture());
    EXPECT_EQ(p.left - client.x, 3);
    EXPECT_EQ(p.top - client.y, 2);
    std::vector<int> tops;
    for (int i = 0; i < 3; ++i) {
      RECT r = Rect(form.button(i));
      tops.push_back(r.top - client.y);
      EXPECT_EQ(r.left - client.x, 3);
      EXPECT_EQ(r.right - r.left, 200);
    }
    // Each top is the one before plus the height 30 and the gap 5: 66 + 35 = 101, and 101 + 35 =
    // 136.
    EXPECT_EQ(tops, (std::vector<int>{66, 101, 136}));
    EXPECT_EQ(Caption(form.button(2)), L"Three");
    RECT c;
    GetClientRect(form.hwnd(), &c);
    // The client area is 204 wide around 200-pixel buttons that start at x = 3.
    EXPECT_EQ(c.right, 204);
    EXPECT_EQ(c.bottom, 180);
    // A tool window with a close box only, its frame around that client area, centred.
    EXPECT_EQ(GetWindowLong(form.hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW,
              static_cast<LONG>(WS_EX_TOOLWINDOW));
    LONG style = GetWindowLong(form.hwnd(), GWL_STYLE);
    EXPECT_EQ(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
              static_cast<LONG>(WS_SYSMENU));
    RECT outer{0, 0, 204, 180};
    // The expected outer size wraps the same client rectangle in a caption, a close box and the
    // tool window frame.
    AdjustWindowRectEx(&outer, WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_TOOLWINDOW);
    RECT w = Rect(form.hwnd());
    EXPECT_EQ(w.right - w.left, outer.right - outer.left);
    EXPECT_EQ(w.bottom - w.top, outer.bottom - outer.top);
    // Centred by integer halves of the screen size minus the window size.
    EXPECT_EQ(w.left, (GetSystemMetrics(SM_CXSCREEN) - (w.right - w.left)) / 2);
    EXPECT_EQ(w.top, (GetSystemMetrics(SM_CYSCREEN) - (w.bottom - w.top)) / 2);
  });
  Close(s, form);
  EXPECT_EQ(form.Run(), 0);
  // change.wav plays at the load, and exit.wav plays at the close without SND_ASYNC.
  EXPECT_EQ(Heard(s), (std::vector<std::string>{"cd/change.wav", "cd/exit.wav (waited)"}));
}

TEST_F(MenuWindow, CommandLineNamesAMenuInTheProgramFolder) {
  struct Case {
    std::wstring command_line;
    std::wstring loaded;  // title of the menu shown; empty: the start fails
  } cases[] = {
      {L"", L"Default"},
      {L"\"D:\\menus\\extra.ini\"", L"Extra"},
      {L"/somewhere/else/EXTRA.INI", L"Extra"},
      {L"nope.ini", L""},
  };
  // exit.wav exists so that the failed start is heard ending.
  Put(Cd("exit.wav"), "RIFF");
  for (const Case& c : cases) {
    Session s(ScreenMode::kDesktop);
    Menu def, extra;
    def.title = "Default";
    extra.title = "Extra";
    Put(Cd("Lumbrel.ini"), def.Button("Close", "").Text());
    Put(Cd("extra.ini"), extra.Button("Close", "").Text());
    // A decoy: the quoted "D:\menus\extra.ini" is cut to extra.ini and read from the program
    // folder, so this file is never loaded. "/somewhere/else/EXTRA.INI" also loads cd/extra.ini,
    // in spite of its case.
    Put(root_ + "/menus/extra.ini", "not this one");
    Form1 form(Place(), c.command_line);
    if (!c.loaded.empty()) {
      // No logo picture is written in this test, so each good start shows the logo box, answered
      // here.
      s.user().AnswerMessageBox(L"Logo Image *", L"Lumbrel", IDOK).Do([&] {
        EXPECT_EQ(Caption(form.hwnd()), c.loaded);
      });
      Close(s, form);
    } else {
      s.user().AnswerMessageBox(L"\"nope.ini\" menu not found, exiting", L"Lumbrel", IDOK);
    }
    EXPECT_EQ(form.Run(), 0);
    if (c.loaded.empty()) {
      ASSERT_EQ(s.message_boxes().size(), 1u);
      // A failed start shows one box with the stop icon and plays only the exit sound, with no
      // change.wav.
      EXPECT_EQ(s.message_boxes()[0].type & MB_ICONHAND, MB_ICONHAND);
      EXPECT_EQ(Heard(s), (std::vector<std::string>{"cd/exit.wav (waited)"}));
    }
  }
}

TEST_F(MenuWindow, ProgramInTheDriveRoot) {
  Session s(ScreenMode::kDesktop);
  Picture(root_ + "/logo.bmp", 40, 20);
  // The menu name matches in any case: lumbrel.INI is loaded for Lumbrel.ini.
  Put(root_ + "/lumbrel.INI", Menu().Button("Close", "").Text());
  Form1 form(ProgramPlace{root_, Medium(root_)}, L"");
  s.user().Do([&] {
    // At the drive root the program folder is "E:", without a trailing "\", and the logo is found
    // at E:\logo.bmp.
    EXPECT_EQ(form.state().program_folder, L"E:");
    EXPECT_EQ(form.state().logo_path, L"E:\\logo.bmp");
  });
  Close(s, form);
  form.Run();
  EXPECT_EQ(Heard(s), (std::vector<std::string>{"change.wav"}));  // no exit.wav: the close is silent
}

TEST_F(MenuWindow, ButtonFontFromFontFile) {
  struct Case {
    std::string font_txt;
    std::wstring face;
    int pixels;  // 0: the designed size
  } cases[] = {
      {"DejaVu Serif\r\n8.25\r\n", L"DejaVu Serif", 11},
      {"DejaVu Serif\r\n", L"DejaVu Serif", 0},
      {"DejaVu Serif\r\nhuge\r\n", L"DejaVu Serif", 0},
  };
  // font.txt names the face on its first line and an optional size on its second. 8.25 gives 11
  // pixels; a missing or unreadable size keeps the designed size, reported as 0.
  for (const Case& c : cases) {
    Session s(ScreenMode::kDesktop);
    Picture(Cd("logo.bmp"), 100, 30);
    Put(Cd("Lumbrel.ini"), Menu().Button("One", "").Button("Two", "").Text());
    Put(Cd("font.txt"), c.font_txt);
    Form1 form(Place(), L"");
    s.user().Do([&] {
      // Both buttons are checked, since each one gets the font.
      for (int i = 0; i < 2; ++i) {
        FontInfo info;
        ASSERT_TRUE(
            GetFontInfo(reinterpret_cast<HFONT>(SendMessage(form.button(i), WM_GETFONT, 0, 0)), &info));
        EXPECT_EQ(info.face, c.face);
        EXPECT_EQ(info.pixel_height, c.pixels) << c.font_txt;
      }
    });
    Close(s, form);
    form.Run();
  }
}

TEST_F(MenuWindow, MissingLogoWithFramesAndTheReminder) {
  Session s(ScreenMode::kDesktop);
  s.clock().SetWallTime(1718452800000ull);  // 2024-06-15 12:00 UTC
  // Only frames logo1 to logo3 exist, 10, 20 and 30 wide; logo.bmp itself is missing.
  for (int n = 1; n <= 3; ++n) Picture(Cd("logo" + std::to_string(n) + ".bmp"), 10 * n, 20);
  Menu m;
  m.interval = "250";
  m.year = "2024";
  m.month = "6";
  m.day = "15";
  // The byte "\xB6" in the reminder text shows as a carriage return in the box, as the expected
  // text below has it.
  m.reminder = "Renew the licence\xB6today";
  Put(Cd("Lumbrel.ini"), m.Button("Close", "").Text());
  Form1 form(Place(), L"");
  // The reminder date equals the clock's date, so the reminder is shown; the missing logo is
  // reported as well.
  s.user()
      .AnswerMessageBox(L"Renew the licence\rtoday", L"Lumbrel", IDOK)
      .AnswerMessageBox(L"Logo Image \"E:\\cd\\logo.bmp\" is missing, Logo could not be changed...",
                        L"Lumbrel", IDOK)
      .Do([&] {
        EXPECT_EQ(PictureSize(form).cx, 30);  // the last frame loaded
        EXPECT_TRUE(form.timer_running());
        EXPECT_EQ(form.timer_interval(), 250u);
      });
  Close(s, form);
  form.Run();
  // After Run the window is no longer visible.
  EXPECT_FALSE(IsWindowVisible(form.hwnd()));
}

TEST_F(MenuWindow, ReminderDates) {
  // clang-format off
  struct Case {
    const char *year, *month, *day;
    bool shown;
  } cases[] = {
      {"2024", "6", "15", true},  {"2024", "6", "14", true},  {"2024", "6", "16", false},
      {"24", "6", "15", true},    {"2024", "5", "46", true},  {"soon", "6", "1", false},
      {"2024", "x", "1", true},  // the month keeps its start value 0: December 2023
  };
  // clang-format on
  for (const Case& c : cases) {
    Session s(ScreenMode::kDesktop);
    // Each case runs at the same wall time. May 46 rolls over to June 15, "24" reads as 2024, and
    // a year that is no number shows nothing.
    s.clock().SetWallTime(1718452800000ull);
    Picture(Cd("logo.bmp"), 50, 20);
    Menu m;
    m.year = c.year, m.month = c.month, m.day = c.day, m.reminder = "Due";
    Put(Cd("Lumbrel.ini"), m.Button("Close", "").Text());
    Form1 form(Place(), L"");
    // A box is answered only when one is expected; the count check below catches one too many or
    // one missing.
    if (c.shown) s.user().AnswerMessageBox(L"Due", L"Lumbrel", IDOK);
    Close(s, form);
    form.Run();
    EXPECT_EQ(s.message_boxes().size(), c.shown ? 1u : 0u) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST_F(MenuWindow, TwentyButtonsAtMost) {
  for (int count : {20, 21}) {
    Session s(ScreenMode::kDesktop);
    Picture(Cd("logo.bmp"), 50, 20);
    Put(Cd("exit.wav"), "RIFF");
    Menu m;
    // Ten-pixel buttons without commands; 21 records is one more than the window takes.
    for (int i = 0; i < count; ++i) m.Button("B" + std::to_string(i), "", "", "0", "10");
    Put(Cd("Lumbrel.ini"), m.Text());
    Form1 form(Place(), L"");
    if (count == 20) {
      s.user().Do([&] {
        EXPECT_EQ(form.button_count(), 20);
        // last_button is the index of the last button, 19 for twenty.
        EXPECT_EQ(form.state().last_button, 19);
      });
      Close(s, form);
    } else {
      // With 21 records the start ends on the too-many box, with no close posted.
      s.user().AnswerMessageBox(kTooManyButtonsText, L"Lumbrel", IDOK);
    }
    form.Run();
    EXPECT_TRUE(form.ended());
    // Ended by the limit: at once, before the menu's sound and without the closing sound.
    const std::vector<std::string> want =
        count == 20 ? std::vector<std::string>{"cd/change.wav", "cd/exit.wav (waited)"}
                    : std::vector<std::string>{};
    EXPECT_EQ(Heard(s), want);
  }
}

TEST_F(MenuWindow, SubMenusReplaceTheButtonsAndShrinkTheWindow) {
  Session s(ScreenMode::kDesktop);
  Picture(Cd("logo.bmp"), 120, 40);
  Program(root_ + "/tools/a.sh");
  Put(Cd("Lumbrel.ini"),
      Menu().Button("A", "\\tools\\a.sh").Button("More", "LUMBMORE.INI").Button("C", "c").Text());
  Menu more;
  more.title = "More";
  more.Button("Back", "Lumbrel.ini").Button("Run", "/tools/a.sh");
  more.tail = "Broken\r\n30\r\nbroken.exe\r\n";  // the file ends inside a record
  Put(Cd("lumbmore.ini"), more.Text());
  Form1 form(Place(), L"");
  int first_height = 0;
  s.user()
      .Do([&] {
        RECT c;
        GetClientRect(form.hwnd(), &c);
        first_height = c.bottom;
        Click(form, 1);
      })
      .Do([&] {
        EXPECT_EQ(Caption(form.hwnd()), L"More");
        ASSERT_EQ(form.button_count(), 2);  // the cut record is not a button
        EXPECT_EQ(form.state().buttons[0].command, L"Lumbrel.ini");
        EXPECT_EQ(form.state().buttons[2].command, L"");  // nothing stale behind the last button
        RECT c;
        GetClientRect(form.hwnd(), &c);
        // Two buttons instead of three: the window loses one 30-pixel button and its 5-pixel gap.
        EXPECT_EQ(c.bottom, first_height - 35);
        Click(form, 1);
      })
      .Do([&] {
        ASSERT_EQ(started_.size(), 1u);
        // "/tools/a.sh" gets its slashes turned and the drive put in front, so root/tools/a.sh
        // starts with no arguments.
        EXPECT_EQ(started_[0].argv, std::vector<std::string>{root_ + "/tools/a.sh"});
        Click(form, 0);
      })
      .Do([&] { EXPECT_EQ(form.button_count(), 3); });
  Close(s, form);
  form.Run();
}

TEST_F(MenuWindow, AFailedLoadLeavesNoStaleButtons) {
  Session s(ScreenMode::kDesktop);
  Picture(Cd("logo.bmp"), 120, 40);
  Put(Cd("Lumbrel.ini"), Menu().Button("Sub", "lumbbad.ini").Button("B", "b.exe").Text());
  Menu bad;
  bad.title = "Bad";
  bad.records.push_back({"Install", "thirty", "setup.exe", "", "0"});  // button 0 fails at its height
  Put(Cd("lumbbad.ini"), bad.Text());
  Form1 form(Place(), L"");
  std::wstring state_of_menu;
  s.user()
      .Do([&] { Click(form, 0); })
      .Do(
          [&] {
            EXPECT_EQ(Caption(form.hwnd()), L"Bad");
            // The failed record leaves button 0 without a command and hidden, while the new menu's
            // title is kept.
            EXPECT_EQ(form.state().buttons[0].command, L"");
            EXPECT_FALSE(GetWindowLong(form.button(0), GWL_STYLE) & WS_VISIBLE);
            EXPECT_EQ(form.button_count(), 1);
            // The timer stays off after the failed load.
            EXPECT_FALSE(form.timer_running());
            state_of_menu = form.state().menu_name;
            PostMessage(form.hwnd(), WM_CLOSE, 0, 0);
          },
          "close");
  form.Run();
  // state_of_menu was read within the script, before the window was closed.
  EXPECT_EQ(state_of_menu, L"lumbbad.ini");
}

TEST_F(MenuWindow, MissingSubMenuKeepsTheMenuWithItsAnimationStopped) {
  Session s(ScreenMode::kDesktop);
  Picture(Cd("logo.bmp"), 60, 20);
  Picture(Cd("logo1.bmp"), 61, 20);
  Menu m;
  m.interval = "100";
  m.mode = "1";
  // logo1 and mode 1 keep the timer running until the click on the missing sub-menu, which must
  // stop it and keep both buttons.
  Put(Cd("Lumbrel.ini"), m.Button("Sub", "lumbgone.ini").Button("Close", "").Text());
  Form1 form(Place(), L"");
  s.user()
      .Do([&] {
        EXPECT_TRUE(form.timer_running());
        Click(form, 0);
      })
      .AnswerMessageBox(L"Menu Definition File lumbgone.ini is missing...", L"Lumbrel", IDOK)
      .Do([&] {
        EXPECT_EQ(form.button_count(), 2);
        EXPECT_FALSE(form.timer_running());
      });
  Close(s, form);
  form.Run();
}

// Clicks on buttons whose commands are programs, documents and missing files; the
// spawner records what would start.
TEST_F(MenuWindow, LaunchRules) {
  Program(root_ + "/docs/view.sh");
  Program(root_ + "/setup/setup.sh");
  Program(Cd("tools/go.sh"));
  // root/bin is the only PATH entry, so a bare "tool" resolves to root/bin/tool.
  Program(root_ + "/bin/tool");
  struct Case {
    std::string command, params;
    std::vector<std::string> argv;  // "@" stands for the drive's folder
    std::string working_dir;
  } cases[] = {
      {"/docs/view.sh", "%CD%:\\data", {"@/docs/view.sh", "E:\\data"}, "@/docs"},
      {"\\SETUP\\Setup.sh", "-q \"two words\"", {"@/setup/setup.sh", "-q", "two words"}, "@/setup"},
      {"%tools\\go.sh", "%cd%", {"@/cd/tools/go.sh", "%cd%"}, "@/cd/tools"},
      {"C:\\setup\\setup.sh", "", {"@/setup/setup.sh"}, ""},
      {"tool", "a;b", {"@/bin/tool", "a;b"}, ""},
  };
  // "%CD%:\data" becomes "E:\data". "\SETUP\Setup.sh" resolves to root/setup/setup.sh in spite of
  // its case. "%tools\go.sh" lies under the program folder, and its "%cd%" parameter stays, since
  // only capitals are replaced. "C:\setup\setup.sh" runs the same file but, not beginning with
  // "\", gets no working folder.
  for (const Case& c : cases) {
    Session s(ScreenMode::kDesktop);
    Picture(Cd("logo.bmp"), 60, 20);
    Put(Cd("Lumbrel.ini"), Menu().Button("Go", c.command, c.params).Text());
    started_.clear();
    Form1 form(Place(), L"");
    s.user().Do([&] { Click(form, 0); });
    Close(s, form);
    form.Run();
    // at replaces a leading "@" with root and leaves any other text as it is.
    auto at = [&](std::string t) { return t.rfind("@", 0) == 0 ? root_ + t.substr(1) : t; };
    ASSERT_EQ(started_.size(), 1u) << c.command;
    std::vector<std::string> want;
    for (const auto& a : c.argv) want.push_back(at(a));
    EXPECT_EQ(started_[0].argv, want) << c.command;
    EXPECT_EQ(started_[0].working_dir, at(c.working_dir)) << c.command;
    // A good start shows no box.
    EXPECT_TRUE(s.message_boxes().empty()) << c.command;
  }
}

TEST_F(MenuWindow, MissingFilesAreSearchedFor) {
  Program(Cd("x.sh"));
  Program(root_ + "/deep/er/y.sh");
  struct Case {
    std::string command;
    std::string argv0, working_dir;  // below the drive; empty: nothing starts
    int boxes;
  } cases[] = {
      {"\\setup\\x.sh", "/cd/x.sh", "/cd", 0},            // stage 1: the program folder
      {"\\setup\\y.sh", "/deep/er/y.sh", "/deep/er", 0},  // stage 2: the scan
      {"\\setup\\z.sh", "", "", 2},                       // nowhere: the search's message, then the shell's
  };
  for (const Case& c : cases) {
    Session s(ScreenMode::kDesktop);
    Picture(Cd("logo.bmp"), 60, 20);
    // Flag "1" asks the menu to end after a good start; the second button keeps a way to close it.
    Put(Cd("Lumbrel.ini"), Menu().Button("Go", c.command, "", "1").Button("Close", "").Text());
    started_.clear();
    Form1 form(Place(), L"");
    s.user().Do([&] { Click(form, 0); });
    if (c.boxes) {
      // Both boxes show the same text: the not-found text, then the command's full path
      // E:\setup\z.sh.
      std::wstring text = std::wstring(kNotFoundText) + L"\r\nE:\\setup\\z.sh";
      s.user().AnswerMessageBox(text, L"Lumbrel", IDOK).AnswerMessageBox(text, L"Lumbrel", IDOK);
      Close(s, form);  // the exit flag does not end the menu after a failed start
    }
    form.Run();
    EXPECT_EQ(s.message_boxes().size(), static_cast<std::size_t>(c.boxes)) << c.command;
    if (c.argv0.empty()) {
      EXPECT_TRUE(started_.empty());
      continue;
    }
    ASSERT_EQ(started_.size(), 1u) << c.command;
    EXPECT_EQ(started_[0].argv[0], root_ + c.argv0);
    EXPECT_EQ(started_[0].working_dir, root_ + c.working_dir);
    EXPECT_TRUE(form.ended());  // exit flag 1 after a good start
    // Only change.wav is heard: ending after a start plays no exit.wav.
    EXPECT_EQ(Heard(s), std::vector<std::string>{"cd/change.wav"});
  }
}

TEST_F(MenuWindow, ShellResults) {
  Program(root_ + "/setup/setup.sh");
  Put(root_ + "/docs/data.xyz", "?");
  Put(root_ + "/docs/notes.txt", "?");
  Put(root_ + "/docs/data", "?");
  Put(root_ + "/docs/v.d/x", "?");
  Put(Cd("d/x"), "?");
  struct Case {
    const char* what;
    std::string command;
    int spawn_result;
    bool xyz_menu;
    std::wstring box_text, box_title;
    bool ends;
  } cases[] = {
      {"started, exit flag 1", "\\setup\\setup.sh", 0, false, L"", L"", true},
      {"no program for the type", "\\docs\\notes.txt", 0, false,
       L"You do not appear to have a program able to open the file:\r\nE:\\docs\\notes.txt", L"Taveth",
       false},
      {"a menu for the type", "\\docs\\data.xyz", 0, true, L"", L"", false},
      // With no dot the whole command names the menu, and "\docs\data.INI" is no file of
      // the program folder, whatever "data.INI" there holds.
      {"no program, no dot", "\\docs\\data", 0, false,
       L"You do not appear to have a program able to open the file:\r\nE:\\docs\\data", L"Taveth", false},
      // "d/../data.INI" would climb out of the program folder's "d" to "data.INI".
      {"no program, a path after the dot", "\\docs\\v.d/../data", 0, false,
       L"You do not appear to have a program able to open the file:\r\nE:\\docs\\v.d\\..\\data", L"Taveth",
       false},
      {"refused", "\\setup\\setup.sh", EACCES, false,
       L"Lumbrel could not start the file:\r\nE:\\setup\\setup.sh\r\n\r\nShell error 5", L"Lumbrel", false},
  };
  for (const Case& c : cases) {
    Session s(ScreenMode::kDesktop);
    Picture(Cd("logo.bmp"), 60, 20);
    Put(Cd("Lumbrel.ini"), Menu().Button("Go", c.command, "", "1").Text());
    Menu xyz;
    xyz.title = "XYZ files";
    if (c.xyz_menu) Put(Cd("xyz.INI"), xyz.Button("Close", "").Text());
    // data.INI always exists in the program folder, so the no-dot and path cases show that a menu
    // name holding a separator is not used.
    Put(Cd("data.INI"), Menu().Button("Close", "").Text());
    // EACCES makes the recorded start fail, and the refused case expects "Shell error 5" in its
    // box.
    spawn_result_ = c.spawn_result;
    Form1 form(Place(), L"");
    s.user().Do([&] { Click(form, 0); });
    if (!c.box_text.empty()) s.user().AnswerMessageBox(c.box_text, c.box_title, IDOK);
    if (c.xyz_menu) s.user().Do([&] { EXPECT_EQ(Caption(form.hwnd()), L"XYZ files"); });
    if (!c.ends) Close(s, form);
    form.Run();
    std::vector<std::string> want(c.xyz_menu ? 2 : 1, "cd/change.wav");  // a menu loaded plays it again
    EXPECT_EQ(Heard(s), want) << c.what;
    if (!c.box_text.empty()) {
      ASSERT_FALSE(s.message_boxes().empty()) << c.what;
      // The mask 0xF0 keeps the icon bits: an exclamation for the no-program box, the stop icon
      // for a refused start.
      UINT icon = s.message_boxes().back().type & 0xF0;
      EXPECT_EQ(icon, c.box_title == L"Taveth" ? MB_ICONEXCLAMATION : MB_ICONHAND) << c.what;
    }
  }
}

TEST_F(MenuWindow, HostileMenuTexts) {
  Session s(ScreenMode::kDesktop);
  Picture(Cd("logo.bmp"), 60, 20);
  Program(root_ + "/setup/x.sh");
  // mkfifo makes a named pipe with the logo's name; the test expects the missing-logo box for it.
  ASSERT_EQ(::mkfifo(Cd("pipe.bmp").c_str(), 0644), 0);
  Menu m;
  m.logo = "pipe.bmp";  // a pipe would block a reader for ever
  // The caption holds a control character and a NUL, and the command hides ".txt" behind a NUL;
  // the lengths 8 and 16 keep the NULs in the strings.
  m.Button(std::string("Ca\x01p\0tion", 8), std::string("\\setup\\x.sh\0.txt", 16)).Button("Close", "");
  Put(Cd("Lumbrel.ini"), m.Text());
  Form1 form(Place(), L"");
  // The box shows the text up to the NUL, as a C text ends there.
  std::wstring command = L"E:\\setup\\x.sh";
  s.user()
      .AnswerMessageBox(L"Logo Image \"E:\\cd\\pipe.bmp\" is missing, Logo could not be changed...",
                        L"Lumbrel", IDOK)
      .Do([&] { Click(form, 0); })
      // A NUL names no file: the search and the shell find nothing, nothing is cut short.
      .AnswerMessageBox(std::wstring(kNotFoundText) + L"\r\n" + command, L"Lumbrel", IDOK)
      .AnswerMessageBox(std::wstring(kNotFoundText) + L"\r\n" + command, L"Lumbrel", IDOK);
  Close(s, form);
  form.Run();
  // Both boxes were answered, and nothing was spawned.
  EXPECT_TRUE(started_.empty());
}

TEST_F(MenuWindow, AnimationOnTimer2) {
  struct Case {
    const char* mode;
    std::vector<int> widths;  // picture width after each tick; 0: the timer has stopped
  } cases[] = {
      {"0", {11, 12, 13, 0}},
      {"1", {11, 12, 13, 10, 11}},
      {"2", {11, 12, 13, 12, 11, 10, 0}},
      {"3", {11, 12, 13, 12, 11, 10, 11}},
      {"9", {11, 12, 13, 0}},
  };
  // Mode 9 ends like mode 0, after the last frame.
  for (const Case& c : cases) {
    Session s(ScreenMode::kDesktop);
    Picture(Cd("logo.bmp"), 10, 20);
    // Frame n is 10 + n wide, so the picture's width after a tick tells which frame is shown.
    for (int n = 1; n <= 3; ++n) Picture(Cd("logo" + std::to_string(n) + ".bmp"), 10 + n, 20);
    Menu m;
    m.interval = "200";
    m.mode = c.mode;
    Put(Cd("Lumbrel.ini"), m.Button("Close", "").Text());
    Form1 form(Place(), L"");
    std::vector<int> seen;
    s.user().Do([&] { EXPECT_EQ(PictureSize(form).cx, 10); });
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      // Each 200 ms wait is one tick of the 200 ms interval; a stopped timer is recorded as 0.
      s.user().Wait(200).Do([&] { seen.push_back(form.timer_running() ? PictureSize(form).cx : 0); });
    }
    Close(s, form);
    form.Run();
    EXPECT_EQ(seen, c.widths) << "mode " << c.mode;
  }
}

TEST_F(MenuWindow, BackAndForthEndsWhenFrameOneGoes) {
  Session s(ScreenMode::kDesktop);
  Picture(Cd("logo.bmp"), 10, 20);
  Picture(Cd("logo1.bmp"), 11, 20);
  Menu m;
  m.interval = "100";
  m.mode = "3";
  Put(Cd("Lumbrel.ini"), m.Button("Close", "").Text());
  // After both frames are deleted, mode 3 keeps the timer running through ten ticks that find
  // nothing.
  Form1 form(Place(), L"");
  s.user()
      .Do([&] { ::unlink(Cd("logo.bmp").c_str()), ::unlink(Cd("logo1.bmp").c_str()); })
      .Wait(1000)  // ten ticks that find no frame at all
      .Do([&] { EXPECT_TRUE(form.timer_running()); });
  Close(s, form);
  form.Run();
}

TEST_F(MenuWindow, ClosingAndItsSound) {
  struct Case {
    bool close_box;  // else a button without a command
    bool exit_wav;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    Session s(ScreenMode::kDesktop);
    Picture(Cd("logo.bmp"), 60, 20);
    ::unlink(Cd("exit.wav").c_str());
    if (c.exit_wav) Put(Cd("exit.wav"), "RIFF");
    Put(Cd("Lumbrel.ini"), Menu().Button("Close", "").Text());
    Form1 form(Place(), L"");
    s.user().Do([&] {
      if (c.close_box) {
        win32::testkit::ClickCloseBox(form.hwnd());
      } else {
        Click(form, 0);
      }
    });
    // Both ways of closing end Run with 0 and destroy the window; exit.wav is heard, and waited
    // for, only when it exists.
    EXPECT_EQ(form.Run(), 0);
    EXPECT_FALSE(IsWindow(form.hwnd()));
    std::vector<std::string> want{"cd/change.wav"};
    if (c.exit_wav) want.push_back("cd/exit.wav (waited)");
    EXPECT_EQ(Heard(s), want) << c.close_box << c.exit_wav;
  }
}

// A click or a close that arrives while a load lets messages run waits for the load.
TEST_F(MenuWindow, LoadIsNotReentered) {
  Session s(ScreenMode::kDesktop);
  Picture(Cd("logo.bmp"), 60, 20);
  Program(root_ + "/x.sh");
  Put(Cd("exit.wav"), "RIFF");
  Put(Cd("Lumbrel.ini"), Menu().Button("Run", "\\x.sh").Text());
  Form1 form(Place(), L"");
  s.user().Do([&] {
    PostMessage(form.button(0), BM_CLICK, 0, 0);
    PostMessage(form.hwnd(), WM_CLOSE, 0, 0);
    // The click and the close are queued before this second load runs, so change.wav is heard once
    // per load before the exit sound.
    form.LoadMenuFile();
  });
  form.Run();
  EXPECT_TRUE(started_.empty());  // the click came while the buttons were rebuilt
  EXPECT_EQ(Heard(s), (std::vector<std::string>{"cd/change.wav", "cd/change.wav", "cd/exit.wav (waited)"}));
}

TEST_F(MenuWindow, OneInstanceOnly) {
  Session s(ScreenMode::kDesktop);
  Put(Cd("Lumbrel.ini"), Menu().Button("Close", "").Text());
  std::atomic<bool> held{false}, release{false};
  std::thread other([&] {
    // The other thread creates the named mutex already owned and holds it until release is set.
    HANDLE m = CreateMutexA(nullptr, TRUE, "Lumbrel");
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ReleaseMutex(m);
    CloseHandle(m);
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Form1 form(Place(), L"");
  EXPECT_EQ(form.Run(), 0);
  release = true;
  other.join();
  EXPECT_EQ(form.hwnd(), nullptr);  // no window was made
  EXPECT_TRUE(s.message_boxes().empty());
  // The second instance ends silently, with no box and no sound.
  EXPECT_TRUE(s.sounds().empty());
}

}  // namespace
}  // namespace corvane::automenu

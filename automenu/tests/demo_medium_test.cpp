// The demo install medium of `make run-menu`, made by its own script, shown by the real
// window: its buttons, its sub-menu and the program found in the program folder. The
// picture of the window in the README and docs/automenu.md is taken here (saved into
// $CORVANE_SCREENSHOT_DIR when that is set).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "automenu/form1.h"
#include "platform/testmain/test_env.h"
#include "platform/win32/shellexec/shellexec.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/layer.h"

namespace corvane::automenu {
namespace {

using win32::ScreenMode;
using win32::SpawnRequest;
using win32::testkit::Session;

void Click(Form1& form, int index) {
  auto* b = qobject_cast<QAbstractButton*>(win32::WidgetOf(form.button(index)));
  ASSERT_NE(b, nullptr) << "no button " << index;
  b->click();
}

std::wstring Caption(HWND h) {
  wchar_t buf[256] = {};
  GetWindowText(h, buf, 256);
  return buf;
}

TEST(DemoMedium, MenusProgramsAndPicture) {
  const std::string& tmp = corvane::testing::TestTempDir();
  const std::string medium = tmp + "/demo-medium";
  const std::string make =
      std::string("bash '") + DEMO_MEDIUM_SCRIPT + "' '" + medium + "' '" + DEMO_PICTURE_TOOL + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::vector<SpawnRequest> started;
  win32::SetSpawner([&](const SpawnRequest& r) {
    started.push_back(r);
    return 0;
  });

  Session s(ScreenMode::kDesktop);
  Form1 form(ProgramPlace{medium + "/cd", Medium(medium)}, L"");
  const std::string shot = tmp + "/automenu-desktop.png";
  RECT window{};
  POINT client{0, 0};
  s.user()
      .Wait(400)  // the logo's light has moved on by two frames
      .Do([&] {
        EXPECT_EQ(Caption(form.hwnd()), L"Corvane install medium");
        ASSERT_EQ(form.button_count(), 3);
        EXPECT_EQ(Caption(form.button(0)), L"Start the demo program");
        EXPECT_EQ(Caption(form.button(2)), L"More...");
        EXPECT_TRUE(form.timer_running());
        GetWindowRect(form.hwnd(), &window);
        ClientToScreen(form.hwnd(), &client);
        EXPECT_TRUE(s.Screenshot(nullptr, shot));
        Click(form, 0);
      })
      .Do([&] { Click(form, 2); })
      .Do([&] {
        EXPECT_EQ(Caption(form.hwnd()), L"Corvane install medium: more");
        Click(form, 0);
      })
      .Do([&] { Click(form, 1); })
      .Do([&] {
        EXPECT_EQ(form.button_count(), 3);
        win32::testkit::ClickCloseBox(form.hwnd());
      });
  EXPECT_EQ(form.Run(), 0);
  win32::SetSpawner({});

  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].argv, (std::vector<std::string>{medium + "/cd/tools/hello.sh", "--greeting",
                                                       "Hello from the medium", "--drive", "E"}));
  EXPECT_EQ(started[0].working_dir, medium + "/cd/tools");
  EXPECT_EQ(started[1].argv, (std::vector<std::string>{medium + "/cd/moved.sh", "--from", "the sub-menu"}));
  EXPECT_EQ(started[1].working_dir, medium + "/cd");
  std::vector<std::wstring> heard = s.SoundNames();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), QString::fromStdString(medium + "/cd/exit.wav").toStdWString());

  // The window cut out of the desktop: the logo's sky in its picture, the buttons below.
  QImage desktop(QString::fromStdString(shot));
  ASSERT_FALSE(desktop.isNull());
  QImage picture =
      desktop.copy(QRect(window.left, window.top, window.right - window.left, window.bottom - window.top));
  QColor sky = desktop.pixelColor(client.x + 3 + 200, client.y + 2 + 6);
  EXPECT_GT(sky.blue(), 100);
  EXPECT_LT(sky.red(), 80);
  if (const char* keep = std::getenv("CORVANE_SCREENSHOT_DIR")) {
    EXPECT_TRUE(picture.save(QString::fromStdString(std::string(keep) + "/automenu.png"), "PNG"));
  }
}

}  // namespace
}  // namespace corvane::automenu

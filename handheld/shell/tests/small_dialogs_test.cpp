// The tag-kind question, the tag notices and the status window.
#include <gtest/gtest.h>

#include <string>

#include "handheld/shell/resource_ids.h"
#include "handheld/shell/resources.h"
#include "handheld/shell/small_dialogs.h"
#include "platform/win32/testkit/testkit.h"

using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::Session;

namespace {

class SmallDialogs : public ::testing::Test {
 protected:
  // Before each test, registers the shell's resources against this module, so that DialogBox below
  // can find the dialog templates by their ids.
  void SetUp() override { corvane::handheld::RegisterInspectionResources(GetModuleHandle(nullptr)); }
  HINSTANCE instance() { return GetModuleHandle(nullptr); }
  // Each test gets a fresh fixture, and so a fresh session. The session answers each dialog
  // through the handler given to OnDialog and keeps the sounds that were played, so the counts
  // asserted at the end of each test cover only that test.
  Session session;
};

TEST_F(SmallDialogs, TagKindStartsOnInspectionTag) {
  struct Case {
    int click;  // 0: none
    BYTE result;
  };
  // Each case pairs the radio button to click, or none, with the value TagKindInspection must hold
  // afterwards: 1 for inspection, 0 for comment.
  for (Case c : {Case{0, 1}, Case{IDC_TAG_KIND_COMMENT, 0}, Case{IDC_TAG_KIND_INSPECTION, 1}}) {
    // Presetting 7 means the checked result can only have come from the dialog. With no click, the
    // inspection button the dialog starts on still turns it into 1.
    TagKindInspection = 7;
    session.user().OnDialog(IDD_TAG_KIND, [c](DialogDriver& d) {
      EXPECT_EQ(d.Caption(), L"Tag Type Selection");
      EXPECT_TRUE(d.Checked(IDC_TAG_KIND_INSPECTION));
      // A click of 0 leaves the starting choice alone, so the first case tests the dialog's
      // default.
      if (c.click) d.Click(c.click);
      // The radio button's own click goes first, then OK.
      PostMessage(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(DialogBox(instance(), MAKEINTRESOURCE(IDD_TAG_KIND), nullptr, TagKindDlgProc), IDOK);
    EXPECT_EQ(TagKindInspection, c.result);
  }
  // Three dialog runs leave three sounds in the session.
  EXPECT_EQ(session.sounds().size(), 3u);
}

TEST_F(SmallDialogs, NoticesCloseWithTheirButton) {
  struct Case {
    int id;
    DLGPROC proc;
  };
  for (Case c : {Case{IDD_INSPECTION_TAG_NOTICE, InspectionTagNoticeDlgProc}, Case{IDD_COMMENT_TAG_NOTICE, CommentTagNoticeDlgProc}}) {
    session.user().OnDialog(c.id, [](DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(DialogBox(instance(), MAKEINTRESOURCE(c.id), nullptr, c.proc), IDOK);
  }
  // Each notice closed with OK adds one ButtonPress.wav, in the order the notices were opened.
  EXPECT_EQ(session.SoundNames(), (std::vector<std::wstring>{L"\\WINDOWS\\ButtonPress.wav", L"\\WINDOWS\\ButtonPress.wav"}));
}

// ShowStatusWindow is driven by its mode letter. 'C' creates or reuses the window and sets its
// text, 'U' replaces the text of an existing window, 'D' destroys it and nulls g_hwndStatus, and
// any other letter changes nothing.
TEST_F(SmallDialogs, StatusWindowModes) {
  auto field = []() {
    wchar_t buf[300] = {};
    GetWindowText(g_hwndStatusText, buf, 300);
    return std::wstring(buf);
  };
  // 'U' and 'D' without a window do nothing.
  ShowStatusWindow(nullptr, instance(), 'U', "nothing");
  ShowStatusWindow(nullptr, instance(), 'D', nullptr);
  EXPECT_EQ(g_hwndStatus, nullptr);

  ShowStatusWindow(nullptr, instance(), 'C', "Connecting To Database...");
  HWND first = g_hwndStatus;
  ASSERT_TRUE(IsWindow(first));
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(field(), L"Connecting To Database...");
  wchar_t caption[64];
  GetWindowText(first, caption, 64);
  EXPECT_STREQ(caption, L"Performing Operation...");
  RECT r;
  GetWindowRect(first, &r);
  // The window is centred on the point (120, 160), whatever its size.
  EXPECT_EQ(r.left, 120 - (r.right - r.left) / 2);
  EXPECT_EQ(r.top, 160 - (r.bottom - r.top) / 2);

  // The narrow text is widened for display, so the byte 0xC9 appears as É and the CRLF is kept.
  ShowStatusWindow(nullptr, instance(), 'U', "Device Name Record: 3\r\nCAROUSEL \xC9TOILE");
  EXPECT_EQ(field(), L"Device Name Record: 3\r\nCAROUSEL \u00C9TOILE");
  std::string long_text(100, 'A');
  ShowStatusWindow(nullptr, instance(), 'U', long_text.c_str());
  // A 100-character update shows only its first 71 characters.
  EXPECT_EQ(field(), std::wstring(71, L'A'));
  ShowStatusWindow(nullptr, instance(), 'X', "ignored");
  EXPECT_EQ(field(), std::wstring(71, L'A'));

  ShowStatusWindow(nullptr, instance(), 'C', "Taking Picture In - 3");
  // A second 'C' while the window exists keeps the same handle and only replaces the text.
  EXPECT_EQ(g_hwndStatus, first);  // reused
  EXPECT_EQ(field(), L"Taking Picture In - 3");

  ShowStatusWindow(nullptr, instance(), 'D', nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(g_hwndStatus, nullptr);
  // Once 'D' has run, 'U' does not bring the window back.
  ShowStatusWindow(nullptr, instance(), 'U', "after");
  EXPECT_EQ(g_hwndStatus, nullptr);
}

}  // namespace

// The tag-kind question, the tag notices and the status window.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/resources.h"
#include "handheld/program/small_dialogs.h"
#include "platform/testmain/test_env.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/resources.h"

using corvane::handheld::State;

using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::Session;

namespace {

// The bands of rows (top, bottom exclusive) that hold dark pixels inside r of a picture.
std::vector<std::pair<int, int>> InkBands(const QImage& shot, const RECT& r) {
  std::vector<std::pair<int, int>> bands;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, shot.height()); ++y) {
    bool ink = false;
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, shot.width()) && !ink; ++x)
      ink = qGray(shot.pixel(x, y)) < 128;
    if (!ink) continue;
    if (!bands.empty() && bands.back().second == y) {
      bands.back().second = y + 1;
    } else {
      bands.push_back({y, y + 1});
    }
  }
  return bands;
}

// The leftmost and rightmost columns with dark pixels inside r (-1, -1: none).
std::pair<int, int> InkColumns(const QImage& shot, const RECT& r) {
  std::pair<int, int> c{-1, -1};
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, shot.height()); ++y)
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, shot.width()); ++x)
      if (qGray(shot.pixel(x, y)) < 128) {
        if (c.first < 0 || x < c.first) c.first = x;
        c.second = std::max(c.second, x);
      }
  return c;
}

RECT Shrunk(RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

class SmallDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::handheld::Reset();
    corvane::handheld::RegisterInspectionResources(GetModuleHandle(nullptr));
  }
  HINSTANCE instance() { return GetModuleHandle(nullptr); }
  Session session;
};

TEST_F(SmallDialogs, TagKindStartsOnInspectionTag) {
  struct Case {
    int click;  // 0: none
    BYTE result;
  };
  for (Case c : {Case{0, 1}, Case{IDC_TAG_KIND_COMMENT, 0}, Case{IDC_TAG_KIND_INSPECTION, 1}}) {
    State().dialogs.TagKindInspection = 7;
    session.user().OnDialog(IDD_TAG_KIND, [c](DialogDriver& d) {
      EXPECT_EQ(d.Caption(), L"Tag Type Selection");
      EXPECT_TRUE(d.Checked(IDC_TAG_KIND_INSPECTION));
      if (c.click) d.Click(c.click);
      // The radio button's own click goes first, then OK.
      PostMessage(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(DialogBox(instance(), MAKEINTRESOURCE(IDD_TAG_KIND), nullptr, TagKindDlgProc), IDOK);
    EXPECT_EQ(State().dialogs.TagKindInspection, c.result);
  }
  EXPECT_EQ(session.sounds().size(), 3u);
}

TEST_F(SmallDialogs, NoticesCloseWithTheirButton) {
  struct Case {
    int id;
    DLGPROC proc;
  };
  for (Case c : {Case{IDD_INSPECTION_TAG_NOTICE, InspectionTagNoticeDlgProc},
                 Case{IDD_COMMENT_TAG_NOTICE, CommentTagNoticeDlgProc}}) {
    session.user().OnDialog(c.id, [](DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(DialogBox(instance(), MAKEINTRESOURCE(c.id), nullptr, c.proc), IDOK);
  }
  EXPECT_EQ(session.SoundNames(),
            (std::vector<std::wstring>{L"\\WINDOWS\\ButtonPress.wav", L"\\WINDOWS\\ButtonPress.wav"}));
}

// Enter is the dialogs' OK and Escape their Cancel, as pressed keys; the arrow key moves the
// tag-kind choice within its radio group.
TEST_F(SmallDialogs, EnterAndEscapeAnswerAndTheArrowChoosesTheTagKind) {
  struct Case {
    const char* name;
    int id;
    DLGPROC proc;
    std::vector<int> keys;
    INT_PTR result;
    BYTE kind;  // the tag-kind flag afterwards (7: left alone)
  } cases[] = {
      {"tag kind: Enter", IDD_TAG_KIND, TagKindDlgProc, {Qt::Key_Return}, IDOK, 1},
      {"tag kind: Down, Enter", IDD_TAG_KIND, TagKindDlgProc, {Qt::Key_Down, Qt::Key_Return}, IDOK, 0},
      {"tag kind: Escape", IDD_TAG_KIND, TagKindDlgProc, {Qt::Key_Escape}, IDCANCEL, 1},
      {"inspection notice: Enter",
       IDD_INSPECTION_TAG_NOTICE,
       InspectionTagNoticeDlgProc,
       {Qt::Key_Return},
       IDOK,
       7},
      {"comment notice: Escape",
       IDD_COMMENT_TAG_NOTICE,
       CommentTagNoticeDlgProc,
       {Qt::Key_Escape},
       IDCANCEL,
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State().dialogs.TagKindInspection = 7;
    session.user().OnDialog(c.id, [&c](DialogDriver& d) {
      (void)d;
      for (int key : c.keys) corvane::win32::testkit::PressKey(key);
    });
    EXPECT_EQ(DialogBox(instance(), MAKEINTRESOURCE(c.id), nullptr, c.proc), c.result);
    EXPECT_EQ(State().dialogs.TagKindInspection, c.kind);
  }
}

// The notices and the other dialogs that name a font other than the handheld's own are laid
// out in that font's units: every line of their texts shows whole, on the screen, above the
// dialog's button.
TEST_F(SmallDialogs, DialogsInAFontOfTheirOwnShowTheirTextsWhole) {
  struct Case {
    int id;
    DLGPROC proc;
    int text_control;  // -1: the dialog's only unnamed static
    int button;
    const char* shot;
    std::vector<const wchar_t*> lines;  // what the text holds (one or two lines of it)
  };
  // clang-format off
  INT_PTR (*scan_proc)(HWND, UINT, WPARAM, LPARAM) = [](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND) EndDialog(h, LOWORD(w));
    return m == WM_INITDIALOG || m == WM_COMMAND;
  };
  const Case cases[] = {
      {IDD_INSPECTION_TAG_NOTICE, InspectionTagNoticeDlgProc, -1, IDOK, "notice-inspection-tag.png", {L"INSPECTION TAG"}},
      {IDD_COMMENT_TAG_NOTICE, CommentTagNoticeDlgProc, -1, IDOK, "notice-comment-tag.png", {L"COMMENT TAG"}},
      {IDD_SCAN, scan_proc, IDC_SCAN_TEXT, IDCANCEL, "scanning.png", {L"Searching For Tag"}},
      {IDD_TAG_KIND, TagKindDlgProc, -1, IDOK, "tag-kind.png", {L"Please Select This Tags Type"}},
  };
  // clang-format on
  const std::string dir = corvane::testing::TestTempDir() + "/notices/";
  const char* keep = std::getenv("CORVANE_SCREENSHOT_DIR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    RECT text{}, button{}, dialog{};
    QImage shot;
    session.user().OnDialog(c.id, [&](DialogDriver& d) {
      HWND field = d.Item(c.text_control);
      ASSERT_TRUE(field);
      wchar_t shown[64] = {};
      GetWindowText(field, shown, 64);
      EXPECT_STREQ(shown, c.lines[0]);
      GetWindowRect(field, &text);
      GetWindowRect(d.Item(c.button), &button);
      GetWindowRect(d.hwnd(), &dialog);
      // MapDialogRect speaks the dialog's own units: the template's place of the button
      // maps onto where the button is.
      const corvane::win32::DialogResource* t =
          corvane::win32::FindDialogResource(instance(), MAKEINTRESOURCE(c.id));
      ASSERT_TRUE(t);
      for (const auto& item : t->items) {
        if (item.id != c.button) continue;
        RECT mapped{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(d.hwnd(), &mapped);
        EXPECT_EQ((std::vector<LONG>{mapped.left, mapped.top, mapped.right - mapped.left,
                                     mapped.bottom - mapped.top}),
                  (std::vector<LONG>{button.left - dialog.left, button.top - dialog.top,
                                     button.right - button.left, button.bottom - button.top}));
      }
      ASSERT_TRUE(session.Screenshot(nullptr, dir + c.shot));
      if (keep) session.Screenshot(nullptr, std::string(keep) + "/" + c.shot);
      shot.load(QString::fromStdString(dir + c.shot));
      d.Click(c.button);
    });
    DialogBox(instance(), MAKEINTRESOURCE(c.id), nullptr, c.proc);
    ASSERT_FALSE(shot.isNull());
    EXPECT_LE(text.bottom, button.top) << "the text lies above the button";
    // The text's ink: one or two whole lines, clear of the field's edges (a line cut by the
    // field ends on its last row), inside the screen.
    const auto bands = InkBands(shot, text);
    ASSERT_FALSE(bands.empty());
    EXPECT_LE(bands.size(), 2u);
    EXPECT_GT(bands.front().first, text.top);
    EXPECT_LT(bands.back().second, text.bottom);
    const auto columns = InkColumns(shot, text);
    EXPECT_GT(columns.first, std::max<LONG>(text.left, 0));
    EXPECT_LT(columns.second, std::min<LONG>(text.right, 240) - 1);
    // The whole dialog, its text and its button lie on the 240 x 320 screen, and a centred
    // dialog sits in its middle.
    for (const RECT& r : {dialog, text, button}) {
      EXPECT_GE(r.left, 0);
      EXPECT_LE(r.right, 240);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.bottom, 320);
    }
    for (const RECT& r : {text, button}) {
      EXPECT_GE(r.left, dialog.left);
      EXPECT_LE(r.right, dialog.right);
      EXPECT_LE(r.bottom, dialog.bottom);
    }
    if (c.id == IDD_SCAN) {
      EXPECT_LE(std::abs(dialog.left + dialog.right - 240), 1) << "centred";
    }
  }

  // The status window: both lines of a two-line text inside its field.
  ShowStatusWindow(nullptr, instance(), 'C', "Device Name Record: 3\r\nCAROUSEL ETOILE");
  session.Pump();
  ASSERT_TRUE(session.Screenshot(nullptr, dir + "status.png"));
  QImage shot(QString::fromStdString(dir + "status.png"));
  RECT field;
  GetWindowRect(State().dialogs.g_hwndStatusText, &field);
  const RECT inside = Shrunk(field, 3);  // within the field's frame
  const auto bands = InkBands(shot, inside);
  EXPECT_EQ(bands.size(), 2u);
  ASSERT_FALSE(bands.empty());
  EXPECT_LT(bands.back().second, inside.bottom);
  ShowStatusWindow(nullptr, instance(), 'D', nullptr);
}

TEST_F(SmallDialogs, StatusWindowModes) {
  auto field = []() {
    wchar_t buf[300] = {};
    GetWindowText(State().dialogs.g_hwndStatusText, buf, 300);
    return std::wstring(buf);
  };
  // 'U' and 'D' without a window do nothing.
  ShowStatusWindow(nullptr, instance(), 'U', "nothing");
  ShowStatusWindow(nullptr, instance(), 'D', nullptr);
  EXPECT_EQ(State().dialogs.g_hwndStatus, nullptr);

  ShowStatusWindow(nullptr, instance(), 'C', "Connecting To Database...");
  HWND first = State().dialogs.g_hwndStatus;
  ASSERT_TRUE(IsWindow(first));
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(field(), L"Connecting To Database...");
  wchar_t caption[64];
  GetWindowText(first, caption, 64);
  EXPECT_STREQ(caption, L"Performing Operation...");
  RECT r;
  GetWindowRect(first, &r);
  EXPECT_EQ(r.left, 120 - (r.right - r.left) / 2);
  EXPECT_EQ(r.top, 160 - (r.bottom - r.top) / 2);

  ShowStatusWindow(nullptr, instance(), 'U', "Device Name Record: 3\r\nCAROUSEL \xC9TOILE");
  EXPECT_EQ(field(), L"Device Name Record: 3\r\nCAROUSEL \u00C9TOILE");
  std::string long_text(100, 'A');
  ShowStatusWindow(nullptr, instance(), 'U', long_text.c_str());
  EXPECT_EQ(field(), std::wstring(71, L'A'));
  ShowStatusWindow(nullptr, instance(), 'X', "ignored");
  EXPECT_EQ(field(), std::wstring(71, L'A'));

  ShowStatusWindow(nullptr, instance(), 'C', "Taking Picture In - 3");
  EXPECT_EQ(State().dialogs.g_hwndStatus, first);  // reused
  EXPECT_EQ(field(), L"Taking Picture In - 3");

  ShowStatusWindow(nullptr, instance(), 'D', nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(State().dialogs.g_hwndStatus, nullptr);
  ShowStatusWindow(nullptr, instance(), 'U', "after");
  EXPECT_EQ(State().dialogs.g_hwndStatus, nullptr);
}

}  // namespace

// The window layer checked as Wine checks Win32: record the messages a window receives and
// compare them with tables of expected sequences.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/testkit/sequences.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/resources.h"
#include "platform/win32/ui/shell.h"
#include "platform/win32/ui/user.h"

using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::ExpectedMessage;
using corvane::win32::testkit::kDefWinProc;
using corvane::win32::testkit::kLParam;
using corvane::win32::testkit::kParent;
using corvane::win32::testkit::kPosted;
using corvane::win32::testkit::kSent;
using corvane::win32::testkit::kWParam;
using corvane::win32::testkit::MessageLog;
using corvane::win32::testkit::Session;
namespace win32 = corvane::win32;

namespace {

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HINSTANCE Instance() { return GetModuleHandle(nullptr); }

void RegisterPlain() {
  WNDCLASS wc;
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = Instance();
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"Plain";
  RegisterClass(&wc);
}

// Dialog 200: a field that turns to capitals and takes digits, two radio groups and OK.
const win32::ResourceTable kResources{
    // clang-format off
    {},
    {},
    {},
    {
        {200, DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION, 0, L"Test Dialog", L"Tahoma", 8, 0, 0, 120, 90,
         {
             {L"EDIT", L"", 10, 5, 5, 60, 12, ES_UPPERCASE | WS_BORDER | WS_TABSTOP},
             {L"EDIT", L"", 11, 5, 20, 60, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP},
             {L"BUTTON", L"A", 20, 5, 35, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
             {L"BUTTON", L"B", 21, 5, 45, 40, 10, BS_AUTORADIOBUTTON},
             {L"BUTTON", L"C", 22, 60, 35, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
             {L"BUTTON", L"OK", IDOK, 40, 70, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
         }},
    },
    {}};
// clang-format on

int g_timer_proc_calls = 0;
std::vector<std::uint64_t> g_ticks;

INT_PTR TestDlgProc(HWND h, UINT m, WPARAM w, LPARAM) {
  switch (m) {
    case WM_INITDIALOG: return TRUE;
    case WM_TIMER: g_ticks.push_back(corvane::base::NowMs()); return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == IDOK) EndDialog(h, 77);
      return TRUE;
    default: return FALSE;
  }
}

class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::RegisterResources(Instance(), &kResources);
    RegisterPlain();
    g_ticks.clear();
    g_timer_proc_calls = 0;
  }
  Session session;
};

const ExpectedMessage kCreateVisibleSeq[] = {
    {WM_CREATE, kSent},
    {WM_SIZE, kSent | kLParam, 0, MAKELPARAM(240, 294)},
    {WM_MOVE, kSent | kLParam, 0, MAKELPARAM(0, 26)},
    {WM_SHOWWINDOW, kSent | kWParam, TRUE},
};
// UpdateWindow paints at once; BeginPaint, inside DefWindowProc, erases.
const ExpectedMessage kUpdateWindowSeq[] = {
    {WM_PAINT, kSent},
    {WM_ERASEBKGND, kSent | kDefWinProc},
};
const ExpectedMessage kResizeWithoutRepaintSeq[] = {
    {WM_SIZE, kSent | kLParam, 0, MAKELPARAM(240, 268)},
};
// WM_DESTROY parent first, WM_NCDESTROY children first.
const ExpectedMessage kDestroyWithChildSeq[] = {
    {WM_DESTROY, kSent | kParent},
    {WM_DESTROY, kSent},
    {WM_NCDESTROY, kSent},
    {WM_NCDESTROY, kSent | kParent},
};

TEST_F(WindowLayer, CreateShowPaintDestroySequences) {
  MessageLog log;
  HWND top = CreateWindowEx(0, L"Plain", L"Top", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, Instance(), nullptr);
  ASSERT_TRUE(top);
  EXPECT_SEQUENCE(log.Of(top), kCreateVisibleSeq);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 26, 240, 320}));

  HWND child = CreateWindowEx(0, L"Plain", L"", WS_CHILD | WS_VISIBLE, 10, 20, 50, 30, top,
                              reinterpret_cast<HMENU>(5), Instance(), nullptr);
  log.Clear();
  UpdateWindow(top);
  EXPECT_SEQUENCE(log.Of(top), kUpdateWindowSeq);
  log.Clear();
  UpdateWindow(top);  // valid now: nothing
  EXPECT_TRUE(log.Of(top).empty());
  EXPECT_EQ(GetDlgItem(top, 5), child);
  GetWindowRect(child, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top}), (std::vector<LONG>{10, 46}));

  log.Clear();
  MoveWindow(top, 0, 26, 240, 268, FALSE);
  EXPECT_SEQUENCE(log.Of(top), kResizeWithoutRepaintSeq);

  log.Clear();
  DestroyWindow(top);
  EXPECT_SEQUENCE(log.Of(child), kDestroyWithChildSeq);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
}

// The update rectangle gathers what was invalidated since the last paint, within the
// client area, and is gone once the window was painted.
TEST_F(WindowLayer, TheUpdateRectangleGathersInvalidationsUntilThePaint) {
  HWND w =
      CreateWindowEx(0, L"Plain", L"W", WS_VISIBLE, 0, 26, 100, 80, nullptr, nullptr, Instance(), nullptr);
  UpdateWindow(w);
  RECT r;
  EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
  const RECT a{10, 10, 20, 20}, b{50, 5, 300, 15};
  InvalidateRect(w, &a, FALSE);
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 10, 20, 20}));
  InvalidateRect(w, &b, FALSE);
  GetUpdateRect(w, &r, FALSE);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 5, 100, 20}));
  UpdateWindow(w);
  EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
  InvalidateRect(w, nullptr, FALSE);
  GetUpdateRect(w, &r, FALSE);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 100, 80}));
  DestroyWindow(w);
}

// A window that paints its whole client area in one colour and notes what each paint covers.
COLORREF g_fill = RGB(255, 0, 0);
RECT g_painted{};
LRESULT FillProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT) return DefWindowProc(h, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  g_painted = ps.rcPaint;
  RECT all;
  GetClientRect(h, &all);
  HBRUSH brush = CreateSolidBrush(g_fill);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  EndPaint(h, &ps);
  return 0;
}

// A paint covers what was invalidated and draws nothing outside it; the rest of the window
// keeps its pixels (a blinking LED does not repaint the whole window).
TEST_F(WindowLayer, APaintCoversOnlyWhatWasInvalidated) {
  WNDCLASS wc{};
  wc.lpfnWndProc = FillProc;
  wc.hInstance = Instance();
  wc.lpszClassName = L"Fill";
  RegisterClass(&wc);
  HWND w =
      CreateWindowEx(0, L"Fill", L"W", WS_VISIBLE, 0, 26, 100, 80, nullptr, nullptr, Instance(), nullptr);
  g_fill = RGB(255, 0, 0);
  UpdateWindow(w);
  EXPECT_EQ((std::vector<LONG>{g_painted.left, g_painted.top, g_painted.right, g_painted.bottom}),
            (std::vector<LONG>{0, 0, 100, 80}));
  const RECT led{10, 10, 20, 20};
  InvalidateRect(w, &led, FALSE);
  g_fill = RGB(0, 0, 255);
  UpdateWindow(w);
  EXPECT_EQ((std::vector<LONG>{g_painted.left, g_painted.top, g_painted.right, g_painted.bottom}),
            (std::vector<LONG>{10, 10, 20, 20}));
  std::string path = session.device_root() + "/part.png";
  ASSERT_TRUE(win32::SaveWindowImage(w, path));
  QImage img(QString::fromStdString(path));
  struct Case {
    int x, y;
    QColor colour;
  } cases[] = {
      {10, 10, Qt::blue}, {19, 19, Qt::blue}, {20, 20, Qt::red}, {9, 15, Qt::red}, {60, 50, Qt::red}};
  for (const Case& c : cases) EXPECT_EQ(img.pixelColor(c.x, c.y), c.colour) << c.x << "," << c.y;
  // The whole window invalidated paints all of it again.
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  ASSERT_TRUE(win32::SaveWindowImage(w, path));
  EXPECT_EQ(QImage(QString::fromStdString(path)).pixelColor(60, 50), QColor(Qt::blue));
  DestroyWindow(w);
}

// GetMessage's order: posted messages, then paints, then due timers.
const ExpectedMessage kQueueOrderSeq[] = {
    {WM_USER + 1, kPosted},
    {WM_USER + 2, kPosted},
    {WM_PAINT, kPosted},
    {WM_ERASEBKGND, kSent | kDefWinProc},
    {WM_TIMER, kPosted | kWParam, 1},
};

TEST_F(WindowLayer, PostedMessagesComeBeforePaintsAndTimers) {
  HWND w =
      CreateWindowEx(0, L"Plain", L"W", WS_VISIBLE, 0, 26, 100, 100, nullptr, nullptr, Instance(), nullptr);
  SetTimer(w, 1, 10, nullptr);
  session.clock().Advance(10);
  PostMessage(w, WM_USER + 1, 0, 0);
  PostMessage(w, WM_USER + 2, 0, 0);
  MessageLog log;
  session.Pump();
  EXPECT_SEQUENCE(log.Of(w), kQueueOrderSeq);
}

// A modal dialog from its template to its end; typing sends EN_CHANGE for every change of
// a field's text (an upper-cased letter changes it twice).
const ExpectedMessage kModalDialogSeq[] = {
    {WM_CREATE, kSent},
    {WM_SIZE, kSent},
    {WM_MOVE, kSent},
    {WM_SETFONT, kSent},
    {WM_INITDIALOG, kSent},
    {WM_SHOWWINDOW, kSent | kWParam, TRUE},
    {WM_PAINT, kPosted},
    {WM_ERASEBKGND, kSent | kDefWinProc},
    {WM_CTLCOLORDLG, kSent | kDefWinProc},
    // "ab1" into the upper-case field 10: a, A, Ab, AB, AB1.
    {WM_COMMAND, kSent | kWParam, MAKEWPARAM(10, EN_CHANGE)},
    {WM_COMMAND, kSent | kWParam, MAKEWPARAM(10, EN_CHANGE)},
    {WM_COMMAND, kSent | kWParam, MAKEWPARAM(10, EN_CHANGE)},
    {WM_COMMAND, kSent | kWParam, MAKEWPARAM(10, EN_CHANGE)},
    {WM_COMMAND, kSent | kWParam, MAKEWPARAM(10, EN_CHANGE)},
    // "12x3" into the digits field 11: the x changes nothing.
    {WM_COMMAND, kSent | kWParam, MAKEWPARAM(11, EN_CHANGE)},
    {WM_COMMAND, kSent | kWParam, MAKEWPARAM(11, EN_CHANGE)},
    {WM_COMMAND, kSent | kWParam, MAKEWPARAM(11, EN_CHANGE)},
    // The OK button's click comes through the queue to the button, which tells the dialog.
    {WM_COMMAND, kSent | kWParam, MAKEWPARAM(IDOK, BN_CLICKED)},
    {WM_SHOWWINDOW, kSent | kWParam, FALSE},
    {WM_DESTROY, kSent},
    {WM_NCDESTROY, kSent},
};

TEST_F(WindowLayer, ModalDialogMessagesAndResult) {
  HWND dialog = nullptr;
  session.user().OnDialog(200, [&dialog](DialogDriver& d) {
    dialog = d.hwnd();
    EXPECT_EQ(d.Caption(), L"Test Dialog");
    d.Type(10, L"ab1");
    d.Type(11, L"12x3");
    d.Click(IDOK);
  });
  MessageLog log;
  INT_PTR r = DialogBox(Instance(), MAKEINTRESOURCE(200), nullptr, TestDlgProc);
  EXPECT_EQ(r, 77);
  EXPECT_SEQUENCE(log.Of(dialog), kModalDialogSeq);
}

// The sequence check itself: what it lets pass and what it reports.
TEST(SequenceCheck, MatchesByMessageDeliveryAndValuesAndSkipsOnlyOptionalEntries) {
  using corvane::win32::testkit::CheckSequence;
  using corvane::win32::testkit::kOptional;
  using corvane::win32::testkit::LoggedMessage;
  HWND h = reinterpret_cast<HWND>(0x100);
  const std::vector<LoggedMessage> got = {{h, WM_SHOWWINDOW, TRUE, 0, kSent},
                                          {h, WM_PAINT, 0, 0, kPosted},
                                          {h, WM_ERASEBKGND, 0, 0, kSent | kDefWinProc}};
  struct Case {
    const char* what;
    std::vector<ExpectedMessage> expected;
    const char* failure;  // null: passes
  };
  // clang-format off
  const Case cases[] = {
      {"exact", {{WM_SHOWWINDOW, kSent | kWParam, TRUE}, {WM_PAINT, kPosted}, {WM_ERASEBKGND, kSent | kDefWinProc}}, nullptr},
      {"either delivery", {{WM_SHOWWINDOW}, {WM_PAINT}, {WM_ERASEBKGND, kDefWinProc}}, nullptr},
      {"an optional entry missing",
       {{WM_SHOWWINDOW, kSent}, {WM_MOVE, kSent | kOptional}, {WM_PAINT, kPosted}, {WM_ERASEBKGND, kSent | kDefWinProc}},
       nullptr},
      {"an optional entry present",
       {{WM_SHOWWINDOW, kSent}, {WM_PAINT, kPosted | kOptional}, {WM_ERASEBKGND, kSent | kDefWinProc}}, nullptr},
      {"another wParam", {{WM_SHOWWINDOW, kSent | kWParam, FALSE}, {WM_PAINT}, {WM_ERASEBKGND, kDefWinProc}},
       "entry 0 (WM_SHOWWINDOW sent wParam=0x0) does not match message 0"},
      {"sent for posted", {{WM_SHOWWINDOW}, {WM_PAINT, kSent}, {WM_ERASEBKGND, kDefWinProc}}, "entry 1 (WM_PAINT sent)"},
      {"defwinproc left out", {{WM_SHOWWINDOW}, {WM_PAINT}, {WM_ERASEBKGND, kSent}}, "entry 2 (WM_ERASEBKGND sent)"},
      {"to the parent", {{WM_SHOWWINDOW, kParent}, {WM_PAINT}, {WM_ERASEBKGND, kDefWinProc}}, "entry 0"},
      {"one more expected", {{WM_SHOWWINDOW}, {WM_PAINT}, {WM_ERASEBKGND, kDefWinProc}, {WM_CLOSE}}, "entry 3 (WM_CLOSE any) never came"},
      {"one less expected", {{WM_SHOWWINDOW}, {WM_PAINT}}, "message 2 (WM_ERASEBKGND sent|defwinproc"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::AssertionResult r = CheckSequence(got, c.expected, "kTable");
    EXPECT_EQ(static_cast<bool>(r), c.failure == nullptr) << r.message();
    if (c.failure) {
      EXPECT_NE(std::string(r.message()).find(c.failure), std::string::npos) << r.message();
    }
  }
}

TEST_F(WindowLayer, EditRulesAndRadioGroups) {
  HWND d = CreateDialog(Instance(), MAKEINTRESOURCE(200), nullptr, TestDlgProc);
  ASSERT_TRUE(d);
  DialogDriver drv(d);
  drv.Type(10, L"ab1");
  drv.Type(11, L"12x3");
  SendDlgItemMessage(d, 10, EM_LIMITTEXT, 1, 0);
  drv.Type(10, L"xyz");
  EXPECT_EQ(drv.Text(10), L"X");
  EXPECT_EQ(drv.Text(11), L"123");

  drv.Click(20);
  session.Pump();
  drv.Click(22);
  session.Pump();
  EXPECT_TRUE(drv.Checked(20));
  EXPECT_TRUE(drv.Checked(22));  // another group
  drv.Click(21);
  session.Pump();
  EXPECT_FALSE(drv.Checked(20));
  EXPECT_TRUE(drv.Checked(21));
  EXPECT_TRUE(drv.Checked(22));
  CheckRadioButton(d, 20, 21, 20);
  EXPECT_TRUE(drv.Checked(20));
  EXPECT_FALSE(drv.Checked(21));
  // Multi-line text keeps CR LF.
  HWND e = CreateWindowEx(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE | ES_CENTER, 0, 0, 100, 40, d,
                          reinterpret_cast<HMENU>(30), Instance(), nullptr);
  SetWindowText(e, L"one\r\ntwo");
  EXPECT_EQ(drv.Text(30), L"one\r\ntwo");
  DestroyWindow(d);
}

void CALLBACK_TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  ++g_timer_proc_calls;
  g_ticks.push_back(corvane::base::NowMs());
}

TEST_F(WindowLayer, TimersFireInsideModalLoopsAtExactVirtualTimes) {
  std::uint64_t t0 = session.clock().Now();
  HWND w = CreateWindowEx(0, L"Plain", L"W", 0, 0, 26, 100, 100, nullptr, nullptr, Instance(), nullptr);
  SetTimer(w, 7, 100, CALLBACK_TimerProc);
  // The message box waits 350 virtual ms for its answer; the timer keeps firing.
  session.user().Wait(350).AnswerMessageBox(L"Go on?", L"Attention...", IDYES);
  EXPECT_EQ(MessageBox(w, L"Go on?", L"Attention...", MB_YESNO | MB_TOPMOST | MB_SETFOREGROUND), IDYES);
  EXPECT_EQ(g_ticks, (std::vector<std::uint64_t>{t0 + 100, t0 + 200, t0 + 300}));
  ASSERT_EQ(session.message_boxes().size(), 1u);
  EXPECT_EQ(session.message_boxes()[0].answer, IDYES);

  // A destroyed window loses its timers.
  DestroyWindow(w);
  session.Advance(1000);
  EXPECT_EQ(g_timer_proc_calls, 3);
  EXPECT_FALSE(KillTimer(w, 7));
}

std::map<UINT_PTR, int> g_ticks_by_id;
void CALLBACK_CountById(HWND, UINT, UINT_PTR id, DWORD) { ++g_ticks_by_id[id]; }

// The platform's timers fire no faster than every 10 ms: a shorter interval is raised to 10,
// for window timers, thread timers and timers that post WM_TIMER alike. Counted over one
// virtual second.
TEST_F(WindowLayer, TimersFireNoFasterThanEvery10Ms) {
  struct Case {
    UINT asked;
    int per_second;
  } cases[] = {{0, 100}, {1, 100}, {5, 100}, {9, 100}, {10, 100}, {11, 90}, {250, 4}};
  HWND w = CreateWindowEx(0, L"Plain", L"W", 0, 0, 26, 100, 100, nullptr, nullptr, Instance(), nullptr);
  g_ticks_by_id.clear();
  std::vector<UINT_PTR> thread_ids;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SetTimer(w, 1 + i, cases[i].asked, CALLBACK_CountById);
    thread_ids.push_back(SetTimer(nullptr, 0, cases[i].asked, CALLBACK_CountById));
  }
  SetTimer(w, 100, 1, nullptr);  // posts WM_TIMER to the window
  MessageLog log;
  session.Advance(1000);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].asked);
    EXPECT_EQ(g_ticks_by_id[1 + i], cases[i].per_second) << "window timer";
    EXPECT_EQ(g_ticks_by_id[thread_ids[i]], cases[i].per_second) << "thread timer";
  }
  int posted = 0;
  for (const auto& m : log.Of(w)) posted += m.message == WM_TIMER && m.wParam == 100;
  EXPECT_EQ(posted, 100);
  DestroyWindow(w);
  for (UINT_PTR id : thread_ids) KillTimer(nullptr, id);
}

TEST_F(WindowLayer, TimerWithoutProcedurePostsToTheDialogAndEndDialogHidesAtOnce) {
  std::uint64_t t0 = session.clock().Now();
  session.user()
      .OnDialog(200, [](DialogDriver& d) { SetTimer(d.hwnd(), 3, 50, nullptr); })
      .Wait(120)
      .OnDialog(200, [](DialogDriver& d) {
        KillTimer(d.hwnd(), 3);
        EndDialog(d.hwnd(), 5);
        EXPECT_FALSE(IsWindowVisible(d.hwnd()));  // hidden at once
        EXPECT_TRUE(IsWindow(d.hwnd()));          // destroyed when its loop takes over
      });
  EXPECT_EQ(DialogBox(Instance(), MAKEINTRESOURCE(200), nullptr, TestDlgProc), 5);
  EXPECT_EQ(g_ticks, (std::vector<std::uint64_t>{t0 + 50, t0 + 100}));
}

TEST_F(WindowLayer, AModalLoopWithNothingScheduledFailsTheTest) {
  INT_PTR r = 0;
  EXPECT_NONFATAL_FAILURE(r = DialogBox(Instance(), MAKEINTRESOURCE(200), nullptr, TestDlgProc),
                          "dialog \"Test Dialog\" (200) waits with nothing scheduled");
  EXPECT_EQ(r, IDCANCEL);
}

TEST_F(WindowLayer, QuitEndsNestedLoopsAndReachesTheOuterLoop) {
  session.user().OnDialog(200, [](DialogDriver&) { PostQuitMessage(3); });
  EXPECT_EQ(DialogBox(Instance(), MAKEINTRESOURCE(200), nullptr, TestDlgProc), 0);
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowLayer, FindWindowAndRegisteredMessages) {
  HWND w =
      CreateWindowEx(0, L"Plain", L"Corvane...", 0, 0, 26, 100, 100, nullptr, nullptr, Instance(), nullptr);
  EXPECT_EQ(FindWindow(L"plain", L"Corvane..."), w);
  EXPECT_EQ(FindWindow(L"Plain", L"Other"), nullptr);
  UINT a = RegisterWindowMessage(L"FlyCAM-CF Driver Message");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage(L"FlyCAM-CF Driver Message"), a);
  EXPECT_NE(RegisterWindowMessage(L"Another"), a);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
}

TEST_F(WindowLayer, ScreenshotOfTheScreen) {
  HWND w = CreateWindowEx(0, L"Plain", L"Shot", WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                          nullptr, Instance(), nullptr);
  UpdateWindow(w);
  std::string path = session.device_root() + "/shot.png";
  ASSERT_TRUE(session.Screenshot(nullptr, path));
  QImage img(QString::fromStdString(path));
  ASSERT_EQ(img.size(), QSize(240, 320));
  EXPECT_EQ(img.pixelColor(120, 200), QColor(Qt::white));  // the window's white background
  EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 128));      // the task bar
}

}  // namespace

// The longest box of the handheld: a failed connection's SQL error with the password hint.
TEST_F(WindowLayer, ALongBoxOnTheHandheldStaysOnTheScreenAndScrollsToItsLastLine) {
  const std::wstring text =
      L"SQLState: 08001\n\nNativeError: 101\n\nErrorMsg: [unixODBC]connection to server at "
      L"\"db.inspections.example\" (192.0.2.10), port 5432 failed: fe_sendauth: no password supplied "
      L"The password file /home/inspector/.pgpass holds no line for host \"db.inspections.example\", port "
      L"5432, database corvane, role handheld_upload. Its line for host \"192.0.2.10\" does not serve: the host "
      L"must be written exactly as the data source file /home/inspector/Corvane/CorvaneDB.dsn gives it. Fix: "
      L"add the line db.inspections.example:5432:corvane:handheld_upload:<password> to "
      L"/home/inspector/.pgpass.\n\nSQL Str: INSERT INTO UPLOADLOG (DEVICEID, LINEKEY, UPLOADED) VALUES "
      L"(?, ?, ?)";
  session.user().Do(
      [&] {
        HWND box = win32::TopMessageBox()->hwnd;
        RECT r;
        GetWindowRect(box, &r);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 240);
        EXPECT_LE(r.bottom, 320);
        QWidget* widget = win32::WidgetOf(box);
        auto* scroll = widget->findChild<QScrollArea*>("scroll");
        ASSERT_TRUE(scroll) << "the text is taller than the screen: it scrolls";
        QWidget* shown = scroll->widget();
        ASSERT_TRUE(shown);
        // Wrapped to the view's width, the whole text's height, reached by scrolling.
        EXPECT_LE(shown->width(), scroll->viewport()->width());
        EXPECT_GT(shown->height(), scroll->viewport()->height());
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), shown->height() - scroll->viewport()->height());
        std::wstring all;
        for (const std::wstring& line : win32::MessageBoxLines(box)) all += line;
        std::wstring expected = text;
        std::erase(expected, L'\n');
        EXPECT_EQ(all, expected);  // every word is on some line
        EXPECT_TRUE(widget->findChild<QWidget*>("button1")->geometry().bottom() < r.bottom - r.top);
        win32::AnswerMessageBox(box, IDOK);
      },
      "look at the box");
  EXPECT_EQ(MessageBox(nullptr, text.c_str(), L"SQL Error...", MB_OK | MB_TOPMOST | MB_SETFOREGROUND), IDOK);
}

namespace {

// Menu bar 500 of instance kMenuInstance: three drop-down buttons and a command button.
const HINSTANCE kMenuInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x5150));
const win32::ResourceTable kMenuResources{
    {},
    {{500,
      {{L"File", {{L"Download Device, Mfr and Owners", 1}, {L"Exit", 2}}},
       {L"Wide", {{L"An item far longer than the whole screen of the handheld is wide, cut", 3}}},
       {L"Help", {{L"About This Handheld Program", 4}}}}}},
    {{500, 500, {{L"File", 0, 0}, {L"Wide", 0, 1}, {L"Take Picture", 10}, {L"Help", 0, 2}}}},
    {
        // Dialog 600: laid out smaller than the screen, away from its left edge.
        // clang-format off
        {600, WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME, 0, L"Shell Dialog", L"Tahoma", 8, 10, 20, 120, 100,
         {{L"BUTTON", L"OK", IDOK, 35, 70, 50, 16, BS_DEFPUSHBUTTON | WS_TABSTOP}}},
        // clang-format on
    },
    {}};

// The menu bar's place at the foot of the screen.
const RECT kMenuBarPlace{0, 294, 240, 320};

// A main window with the menu bar of resource 500 (null in mbi->hwndMB when the shell refused it).
HWND MainWindowWithMenuBar(SHMENUBARINFO* mbi) {
  win32::RegisterResources(kMenuInstance, &kMenuResources);
  HWND main = CreateWindowEx(0, L"Plain", L"Main", WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                             nullptr, Instance(), nullptr);
  mbi->cbSize = sizeof *mbi;
  mbi->hwndParent = main;
  mbi->nToolBarId = 500;
  mbi->hInstRes = kMenuInstance;
  mbi->hwndMB = nullptr;
  if (!SHCreateMenuBar(mbi)) mbi->hwndMB = nullptr;
  return main;
}

}  // namespace

// A menu of the bar opens above its button and stays on the 240 x 320 screen as wide as its
// items need: moved left where it would run off the right edge, cut to the screen's width
// where its items are wider than that.
TEST_F(WindowLayer, MenusOfTheMenuBarStayOnTheScreen) {
  SHMENUBARINFO mbi;
  HWND main = MainWindowWithMenuBar(&mbi);
  ASSERT_NE(mbi.hwndMB, nullptr);
  QWidget* bar = win32::WidgetOf(mbi.hwndMB);
  ASSERT_NE(bar, nullptr);
  const QRect screen(bar->window()->mapToGlobal(QPoint(0, 0)), QSize(240, 320));
  const int bar_top = bar->mapToGlobal(QPoint(0, 0)).y();
  struct Case {
    const wchar_t* button;
    enum { kAtItsButton, kMovedLeft, kCut } place;
  };
  for (const Case& c :
       {Case{L"File", Case::kAtItsButton}, Case{L"Wide", Case::kCut}, Case{L"Help", Case::kMovedLeft}}) {
    SCOPED_TRACE(QString::fromWCharArray(c.button).toStdString());
    QToolButton* button = nullptr;
    for (auto* b : bar->findChildren<QToolButton*>())
      if (b->text() == QString::fromWCharArray(c.button)) button = b;
    ASSERT_NE(button, nullptr);
    auto* menu = button->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    button->click();
    session.Pump();
    ASSERT_TRUE(menu->isVisible());
    const QRect at = menu->geometry();
    EXPECT_TRUE(screen.contains(at)) << "the menu at " << at.x() << "," << at.y() << " " << at.width() << "x"
                                     << at.height();
    // (Where it stands above the bar is read on a real display: offscreen moves pop-ups.)
    EXPECT_LT(at.bottom(), bar_top + 4) << "not above the bar";
    int widest = 0;
    for (QAction* a : menu->actions())
      widest = std::max(widest, menu->fontMetrics().horizontalAdvance(a->text()));
    switch (c.place) {
      case Case::kAtItsButton:
        EXPECT_EQ(at.left(), button->mapToGlobal(QPoint(0, 0)).x());
        EXPECT_LE(at.width(), widest + 24) << "wider than its items need";
        break;
      case Case::kMovedLeft:
        EXPECT_LT(at.left(), button->mapToGlobal(QPoint(0, 0)).x());
        EXPECT_EQ(at.right(), screen.right());
        EXPECT_LE(at.width(), widest + 24) << "wider than its items need";
        break;
      case Case::kCut: EXPECT_EQ(at, QRect(screen.left(), at.top(), 240, at.height())); break;
    }
    menu->hide();
    session.Pump();
  }
  DestroyWindow(mbi.hwndMB);
  DestroyWindow(main);
}

namespace {

// What dialog 600 passes to SHInitDialog when it starts.
SHINITDLGINFO g_init;

INT_PTR ShellDialogProc(HWND h, UINT m, WPARAM w, LPARAM) {
  switch (m) {
    case WM_INITDIALOG:
      g_init.hDlg = h;
      SHInitDialog(&g_init);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == IDOK) EndDialog(h, IDOK);
      return TRUE;
    default: return FALSE;
  }
}

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

}  // namespace

// The shell's dialog initialisation sizes the dialog as its flags ask: without a menu bar, the
// whole screen below the task bar, in front of the program's menu bar, which it covers; sized
// to the screen, down to the bar; other flags (or flags not marked valid) leave the dialog as
// its template lays it out. Once the dialog is gone the bar shows again, enabled, and takes a
// tap. The call is recorded as it was asked in every case.
TEST_F(WindowLayer, ShellDialogInitialisationSizesTheDialogAsItsFlagsSay) {
  SHMENUBARINFO mbi;
  HWND main = MainWindowWithMenuBar(&mbi);
  ASSERT_NE(mbi.hwndMB, nullptr);
  // As the program does: the main window ends above the bar.
  MoveWindow(main, 0, 26, 240, kMenuBarPlace.top - 26, FALSE);
  // What the screen shows in the menu bar's place: the bar's dark blue (behind its white
  // texts), or the dialog's white.
  enum Shown { kBar, kWhite, kOther };
  auto bar_place = [] {
    win32::PumpMessages();
    const QImage screen = win32::ScreenWidget()->grab().toImage();
    int blue = 0, white = 0;
    for (int y = kMenuBarPlace.top; y < kMenuBarPlace.bottom; ++y)
      for (int x = kMenuBarPlace.left; x < kMenuBarPlace.right; ++x) {
        const QColor c = screen.pixelColor(x, y);
        blue += c == QColor(0, 0, 128);
        white += c == QColor(Qt::white);
      }
    const int all = 240 * 26;
    return white == all ? kWhite : blue > all * 3 / 4 ? kBar : kOther;
  };
  ASSERT_EQ(bar_place(), kBar);

  using win32::DialogUnitsToPixelsX;
  using win32::DialogUnitsToPixelsY;
  const RECT as_laid_out{DialogUnitsToPixelsX(10), 26 + DialogUnitsToPixelsY(20),
                         DialogUnitsToPixelsX(10) + DialogUnitsToPixelsX(120),
                         26 + DialogUnitsToPixelsY(20) + DialogUnitsToPixelsY(100)};
  const RECT full{0, 26, 240, 320}, above_bar{0, 26, 240, 294};
  struct Case {
    const char* what;
    DWORD mask;
    DWORD flags;
    RECT rect;
  };
  const Case cases[] = {
      {"no flags", SHIDIM_FLAGS, 0, as_laid_out},
      {"a Done button", SHIDIM_FLAGS, SHIDIF_DONEBUTTON, as_laid_out},
      {"the input panel down", SHIDIM_FLAGS, SHIDIF_SIPDOWN, as_laid_out},
      {"sized", SHIDIM_FLAGS, SHIDIF_SIZEDLG, above_bar},
      {"sized to the screen", SHIDIM_FLAGS, SHIDIF_SIZEDLGFULLSCREEN, above_bar},
      {"sized both ways with a Done button", SHIDIM_FLAGS,
       SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN, above_bar},
      {"no menu bar", SHIDIM_FLAGS, SHIDIF_FULLSCREENNOMENUBAR, full},
      {"the About dialog's", SHIDIM_FLAGS,
       SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR, full},
      {"the camera's", SHIDIM_FLAGS, 0x17, full},
      {"flags not marked valid", 0, 0x17, as_laid_out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_init = SHINITDLGINFO{c.mask, nullptr, c.flags};
    win32::ClearShellCalls();
    session.user().OnDialog(600, [&](DialogDriver& d) {
      RECT r{}, client{};
      GetWindowRect(d.hwnd(), &r);
      EXPECT_EQ(RectText(r), RectText(c.rect));
      GetClientRect(d.hwnd(), &client);
      EXPECT_EQ(client.right, c.rect.right - c.rect.left);
      EXPECT_EQ(client.bottom, c.rect.bottom - c.rect.top);
      // The dialog stands in front of the bar where it reaches the bar's place.
      const bool covers = c.rect.bottom > kMenuBarPlace.top;
      EXPECT_EQ(bar_place(), covers ? kWhite : kBar)
          << (covers ? "the menu bar shows over the dialog" : "the menu bar is gone");
      d.Click(IDOK);
    });
    EXPECT_EQ(DialogBox(kMenuInstance, MAKEINTRESOURCE(600), main, ShellDialogProc), IDOK);
    ASSERT_EQ(win32::ShellCalls().size(), 1u);
    EXPECT_EQ(win32::ShellCalls()[0].name, "SHInitDialog");
    EXPECT_EQ(win32::ShellCalls()[0].flags, c.flags);

    // The bar as it was: in its place, shown, enabled, and a tap on it reaches the program.
    RECT bar{};
    GetWindowRect(mbi.hwndMB, &bar);
    EXPECT_EQ(RectText(bar), RectText(kMenuBarPlace));
    EXPECT_TRUE(IsWindowVisible(mbi.hwndMB));
    EXPECT_TRUE(IsWindowEnabled(mbi.hwndMB));
    EXPECT_EQ(bar_place(), kBar) << "the menu bar did not come back";
    MessageLog log;
    win32::testkit::ChooseMenuCommand(mbi.hwndMB, L"Take Picture");
    win32::PumpMessages();
    bool command = false;
    for (const auto& m : log.Of(main))
      if (m.message == WM_COMMAND && LOWORD(m.wParam) == 10) command = true;
    EXPECT_TRUE(command) << "the tap on the bar was lost";
  }
  DestroyWindow(mbi.hwndMB);
  DestroyWindow(main);
}

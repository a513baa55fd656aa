// The window layer checked as Wine checks Win32: record the messages a window receives and
// compare them with tables of expected sequences.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <vector>

#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/resources.h"
#include "platform/win32/ui/user.h"

using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::Session;
namespace win32 = corvane::win32;

namespace {

struct Msg {
  UINT message;
  WPARAM wParam = 0;
  bool check_wparam = false;
  bool operator==(const Msg& o) const {
    return message == o.message && (!check_wparam || !o.check_wparam || wParam == o.wParam);
  }
};
std::ostream& operator<<(std::ostream& os, const Msg& m) { return os << "0x" << std::hex << m.message << std::dec; }
Msg M(UINT message) { return Msg{message}; }
Msg M(UINT message, WPARAM w) { return Msg{message, w, true}; }

// Records what reaches the windows of interest (all of them when empty).
struct Recorder {
  std::vector<std::pair<HWND, Msg>> log;
  Recorder() {
    win32::SetMessageObserver([this](HWND h, UINT m, WPARAM w, LPARAM) {
      if (m == WM_GETTEXT || m == WM_GETTEXTLENGTH) return;
      log.push_back({h, Msg{m, w, true}});
    });
  }
  ~Recorder() { win32::SetMessageObserver(nullptr); }
  std::vector<Msg> For(HWND h) const {
    std::vector<Msg> out;
    for (auto& [w, m] : log)
      if (w == h) out.push_back(m);
    return out;
  }
  std::vector<std::pair<HWND, UINT>> Sequence() const {
    std::vector<std::pair<HWND, UINT>> out;
    for (auto& [w, m] : log) out.push_back({w, m.message});
    return out;
  }
  void Clear() { log.clear(); }
};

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

std::vector<Msg> g_dialog_log;
int g_timer_proc_calls = 0;
std::vector<std::uint64_t> g_ticks;

INT_PTR TestDlgProc(HWND h, UINT m, WPARAM w, LPARAM) {
  // Paint-time questions (erasing, painting, the controls' colours) come with Qt's timing.
  if (m == WM_GETTEXT || m == WM_GETTEXTLENGTH || m == WM_ERASEBKGND || m == WM_PAINT) return FALSE;
  if (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC) return FALSE;
  g_dialog_log.push_back(Msg{m, w, true});
  switch (m) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_TIMER:
      g_ticks.push_back(corvane::base::NowMs());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == IDOK) EndDialog(h, 77);
      return TRUE;
    default:
      return FALSE;
  }
}

class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::RegisterResources(Instance(), &kResources);
    RegisterPlain();
    g_dialog_log.clear();
    g_ticks.clear();
    g_timer_proc_calls = 0;
  }
  Session session;
};

TEST_F(WindowLayer, CreateShowPaintDestroySequences) {
  Recorder rec;
  HWND top = CreateWindowEx(0, L"Plain", L"Top", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, Instance(), nullptr);
  ASSERT_TRUE(top);
  EXPECT_EQ(rec.For(top), (std::vector<Msg>{M(WM_CREATE), M(WM_SIZE), M(WM_MOVE), M(WM_SHOWWINDOW, TRUE)}));
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 26, 240, 320}));

  HWND child = CreateWindowEx(0, L"Plain", L"", WS_CHILD | WS_VISIBLE, 10, 20, 50, 30, top, reinterpret_cast<HMENU>(5),
                              Instance(), nullptr);
  rec.Clear();
  UpdateWindow(top);
  EXPECT_EQ(rec.For(top), (std::vector<Msg>{M(WM_PAINT), M(WM_ERASEBKGND)}));
  UpdateWindow(top);  // valid now: nothing
  EXPECT_EQ(rec.For(top).size(), 2u);
  EXPECT_EQ(GetDlgItem(top, 5), child);
  GetWindowRect(child, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top}), (std::vector<LONG>{10, 46}));

  rec.Clear();
  MoveWindow(top, 0, 26, 240, 268, FALSE);
  EXPECT_EQ(rec.For(top), (std::vector<Msg>{M(WM_SIZE)}));

  rec.Clear();
  DestroyWindow(top);
  EXPECT_EQ(rec.Sequence(), (std::vector<std::pair<HWND, UINT>>{
                                {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowLayer, PostedMessagesComeBeforePaintsAndTimers) {
  HWND w = CreateWindowEx(0, L"Plain", L"W", WS_VISIBLE, 0, 26, 100, 100, nullptr, nullptr, Instance(), nullptr);
  SetTimer(w, 1, 10, nullptr);
  session.clock().Advance(10);
  PostMessage(w, WM_USER + 1, 0, 0);
  PostMessage(w, WM_USER + 2, 0, 0);
  Recorder rec;
  session.Pump();
  EXPECT_EQ(rec.For(w), (std::vector<Msg>{M(WM_USER + 1), M(WM_USER + 2), M(WM_PAINT), M(WM_ERASEBKGND), M(WM_TIMER, 1)}));
}

TEST_F(WindowLayer, ModalDialogMessagesAndResult) {
  session.user().OnDialog(200, [](DialogDriver& d) {
    EXPECT_EQ(d.Caption(), L"Test Dialog");
    d.Type(10, L"ab1");
    d.Type(11, L"12x3");
    d.Click(IDOK);
  });
  INT_PTR r = DialogBox(Instance(), MAKEINTRESOURCE(200), nullptr, TestDlgProc);
  EXPECT_EQ(r, 77);
  // Repeated notifications of one kind count once here (typing sends one per key).
  std::vector<Msg> seen;
  for (auto& m : g_dialog_log)
    if (seen.empty() || !(seen.back() == m)) seen.push_back(m);
  EXPECT_EQ(seen, (std::vector<Msg>{M(WM_SETFONT), M(WM_INITDIALOG), M(WM_SHOWWINDOW, TRUE),
                                    M(WM_COMMAND, MAKEWPARAM(10, EN_CHANGE)), M(WM_COMMAND, MAKEWPARAM(11, EN_CHANGE)),
                                    M(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)), M(WM_SHOWWINDOW, FALSE), M(WM_DESTROY),
                                    M(WM_NCDESTROY)}));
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
  HWND e = CreateWindowEx(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE | ES_CENTER, 0, 0, 100, 40, d, reinterpret_cast<HMENU>(30),
                          Instance(), nullptr);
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
  HWND w = CreateWindowEx(0, L"Plain", L"Corvane...", 0, 0, 26, 100, 100, nullptr, nullptr, Instance(), nullptr);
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
  HWND w = CreateWindowEx(0, L"Plain", L"Shot", WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr,
                          Instance(), nullptr);
  UpdateWindow(w);
  std::string path = session.device_root() + "/shot.png";
  ASSERT_TRUE(session.Screenshot(nullptr, path));
  QImage img(QString::fromStdString(path));
  ASSERT_EQ(img.size(), QSize(240, 320));
  EXPECT_EQ(img.pixelColor(120, 200), QColor(Qt::white));  // the window's white background
  EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 128));      // the task bar
}

}  // namespace

// The window layer's desktop mode: top-level windows as top-level Qt windows with their
// frames, captions, activation, shapes and close boxes, on the same loops and clock.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/testkit/sequences.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"

using corvane::win32::ScreenMode;
using corvane::win32::testkit::ClickCloseBox;
using corvane::win32::testkit::ExpectedMessage;
using corvane::win32::testkit::kDefWinProc;
using corvane::win32::testkit::kLParam;
using corvane::win32::testkit::kPosted;
using corvane::win32::testkit::kSent;
using corvane::win32::testkit::kWParam;
using corvane::win32::testkit::MessageLog;
using corvane::win32::testkit::Session;
namespace win32 = corvane::win32;

namespace {

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HINSTANCE Instance() { return GetModuleHandle(nullptr); }

void RegisterPlain(const wchar_t* name, COLORREF background) {
  WNDCLASS wc;
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = Instance();
  wc.hbrBackground = CreateSolidBrush(background);
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

HWND Top(const wchar_t* title, DWORD style, int x, int y, int width, int height, DWORD ex_style = 0,
         HWND owner = nullptr, const wchar_t* cls = L"White") {
  return CreateWindowEx(ex_style, cls, title, style, x, y, width, height, owner, nullptr, Instance(),
                        nullptr);
}

std::vector<LONG> Rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlain(L"White", RGB(255, 255, 255));
    RegisterPlain(L"Red", RGB(255, 0, 0));
    RegisterPlain(L"Green", RGB(0, 255, 0));
  }
  Session session{ScreenMode::kDesktop};
};

// --- create, show, activate, close ---------------------------------------------------------

const ExpectedMessage kCreateHiddenSeq[] = {
    {WM_CREATE, kSent},
    {WM_SIZE, kSent},
    {WM_MOVE, kSent},
};
const ExpectedMessage kShowFirstWindowSeq[] = {
    {WM_SHOWWINDOW, kSent | kWParam, TRUE}, {WM_ACTIVATEAPP, kSent | kWParam, TRUE},
    {WM_NCACTIVATE, kSent | kWParam, TRUE}, {WM_ACTIVATE, kSent | kWParam | kLParam, WA_ACTIVE, 0},
    {WM_SETFOCUS, kSent | kDefWinProc},     {WM_PAINT, kPosted},
    {WM_ERASEBKGND, kSent | kDefWinProc},
};
// A second window comes up in front: the first one loses activation and focus to it.
const ExpectedMessage kFirstLosesToSecondSeq[] = {
    {WM_NCACTIVATE, kSent | kWParam, FALSE},
    {WM_ACTIVATE, kSent | kWParam, WA_INACTIVE},
    {WM_KILLFOCUS, kSent | kDefWinProc},
};
const ExpectedMessage kReactivatedSeq[] = {
    {WM_NCACTIVATE, kSent | kWParam, TRUE},
    {WM_ACTIVATE, kSent | kWParam, WA_ACTIVE},
    {WM_SETFOCUS, kSent | kDefWinProc},
};
// The close box: WM_CLOSE through the queue; DefWindowProc destroys the window, whose
// activation goes to the other window first.
const ExpectedMessage kClosedWhileOtherRemainsSeq[] = {
    {WM_CLOSE, kPosted},
    {WM_NCACTIVATE, kSent | kDefWinProc | kWParam, FALSE},
    {WM_ACTIVATE, kSent | kDefWinProc | kWParam, WA_INACTIVE},
    {WM_KILLFOCUS, kSent | kDefWinProc},
    {WM_DESTROY, kSent | kDefWinProc},
    {WM_NCDESTROY, kSent | kDefWinProc},
};
const ExpectedMessage kOtherTakesOverSeq[] = {
    {WM_NCACTIVATE, kSent | kDefWinProc | kWParam, TRUE},
    {WM_ACTIVATE, kSent | kDefWinProc | kWParam, WA_ACTIVE},
    {WM_SETFOCUS, kSent | kDefWinProc},
};
// The last window closes: the program becomes inactive.
const ExpectedMessage kLastWindowClosedSeq[] = {
    {WM_CLOSE, kPosted},
    {WM_NCACTIVATE, kSent | kDefWinProc | kWParam, FALSE},
    {WM_ACTIVATE, kSent | kDefWinProc | kWParam | kLParam, WA_INACTIVE, 0},
    {WM_ACTIVATEAPP, kSent | kDefWinProc | kWParam, FALSE},
    {WM_KILLFOCUS, kSent | kDefWinProc},
    {WM_DESTROY, kSent | kDefWinProc},
    {WM_NCDESTROY, kSent | kDefWinProc},
};

TEST_F(Desktop, CreateShowActivateAndCloseATopLevelWindow) {
  MessageLog log;
  HWND a = Top(L"First", WS_CAPTION | WS_SYSMENU, 100, 100, 300, 200);
  ASSERT_TRUE(a);
  EXPECT_SEQUENCE(log.Of(a), kCreateHiddenSeq);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  ASSERT_TRUE(win32::WidgetOf(a));
  // A window of its own on the display (the layer's frame, which draws its caption with the
  // close box alone).
  QWidget* own = win32::WidgetOf(a)->window();
  EXPECT_EQ(own->property("corvane_hwnd").toULongLong(), reinterpret_cast<std::uintptr_t>(a));
  EXPECT_FALSE(own->isVisible());

  log.Clear();
  ShowWindow(a, SW_SHOW);
  session.Pump();
  EXPECT_SEQUENCE(log.Of(a), kShowFirstWindowSeq);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_TRUE(win32::WidgetOf(a)->isVisible());

  HWND b = Top(L"Second", WS_CAPTION | WS_SYSMENU, 150, 150, 300, 200);
  log.Clear();
  ShowWindow(b, SW_SHOW);
  EXPECT_SEQUENCE(log.Of(a), kFirstLosesToSecondSeq);
  EXPECT_EQ(GetActiveWindow(), b);
  // b was created after the program became active: it gets no WM_ACTIVATEAPP of its own.
  const ExpectedMessage kShowSecondSeq[] = {
      {WM_SHOWWINDOW, kSent | kWParam, TRUE},
      {WM_NCACTIVATE, kSent | kWParam, TRUE},
      {WM_ACTIVATE, kSent | kWParam | kLParam, WA_ACTIVE, reinterpret_cast<LPARAM>(a)},
      {WM_SETFOCUS, kSent | kDefWinProc},
  };
  EXPECT_SEQUENCE(log.Of(b), kShowSecondSeq);
  session.Pump();

  log.Clear();
  EXPECT_EQ(SetActiveWindow(a), b);
  EXPECT_SEQUENCE(log.Of(a), kReactivatedSeq);
  EXPECT_SEQUENCE(log.Of(b), kFirstLosesToSecondSeq);

  log.Clear();
  ClickCloseBox(a);
  EXPECT_TRUE(IsWindow(a));  // the close waits for its message
  session.Pump();
  EXPECT_SEQUENCE(log.Of(a), kClosedWhileOtherRemainsSeq);
  EXPECT_SEQUENCE(log.Of(b), kOtherTakesOverSeq);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_EQ(GetActiveWindow(), b);

  log.Clear();
  ClickCloseBox(b);
  session.Pump();
  EXPECT_SEQUENCE(log.Of(b), kLastWindowClosedSeq);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

// A window whose procedure keeps WM_CLOSE for itself stays.
LRESULT KeepOpenProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CLOSE) return 0;
  return DefWindowProc(h, m, w, l);
}

TEST_F(Desktop, TheCloseBoxOnlyAsksTheWindow) {
  WNDCLASS wc;
  wc.lpfnWndProc = KeepOpenProc;
  wc.lpszClassName = L"KeepOpen";
  RegisterClass(&wc);
  HWND h = Top(L"Stays", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10, 200, 100, 0, nullptr, L"KeepOpen");
  ClickCloseBox(h);
  session.Pump();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(win32::WidgetOf(h)->isVisible());
}

// The close box the layer draws acts as the platform's: when the left button is let go over
// it, the window gets WM_CLOSE; a press there let go elsewhere, a disabled window or another
// button do nothing, and the rest of the band moves the window.
TEST_F(Desktop, TheDrawnCloseBoxClosesWhenTheButtonIsLetGoOverIt) {
  HWND h = Top(L"Menu", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 50, 300, 200, WS_EX_TOOLWINDOW);
  QWidget* frame = win32::WidgetOf(h)->window();
  ASSERT_NE(frame, win32::WidgetOf(h)) << "the caption is not the layer's";
  const QPoint box(300 - 3 - 7, 3 + 7), band(100, 10);
  auto closes = [&](const std::function<void()>& act) {
    MessageLog log;
    act();
    session.Pump();
    for (const auto& m : log.Of(h))
      if (m.message == WM_CLOSE) return true;
    return false;
  };
  EXPECT_FALSE(closes([&] {
    QTest::mousePress(frame, Qt::LeftButton, {}, box);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, band);
  })) << "let go elsewhere";
  EXPECT_FALSE(closes([&] { QTest::mouseClick(frame, Qt::RightButton, {}, box); })) << "the right button";
  EnableWindow(h, FALSE);
  EXPECT_FALSE(closes([&] { QTest::mouseClick(frame, Qt::LeftButton, {}, box); })) << "a disabled window";
  EnableWindow(h, TRUE);
  ASSERT_TRUE(closes([&] { QTest::mouseClick(frame, Qt::LeftButton, {}, box); }));
  EXPECT_FALSE(IsWindow(h));
}

// --- frames and geometry -------------------------------------------------------------------

struct FrameCase {
  const char* what;
  DWORD style;
  DWORD ex_style;
  int edge;     // frame width on each side
  int caption;  // caption height above the client area
  Qt::WindowFlags flags_set;
  bool fixed_size;
  const wchar_t* cls = L"White";
  bool drawn = false;  // the layer draws the frame and the caption (no buttons, or the close box alone)
};

const FrameCase kFrames[] = {
    {"borderless popup", WS_POPUP, 0, 0, 0, Qt::FramelessWindowHint, true},
    {"caption with close box", WS_CAPTION | WS_SYSMENU, 0, 3, 19, Qt::FramelessWindowHint, true, L"White",
     true},
    {"tool window", WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, 3, 15, Qt::Tool | Qt::FramelessWindowHint,
     true, L"White", true},
    {"caption with close and minimise boxes", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 3, 19,
     Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint, true},
    {"tool window with a maximise box", WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX, WS_EX_TOOLWINDOW, 3, 15,
     Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint, true},
    {"caption without buttons", WS_CAPTION, WS_EX_DLGMODALFRAME, 3, 19, Qt::FramelessWindowHint, true,
     L"White", true},
    {"tool window without buttons", WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, 3, 15,
     Qt::Tool | Qt::FramelessWindowHint, true, L"White", true},
    {"dialog frame, no caption", WS_POPUP | WS_DLGFRAME, 0, 3, 0, Qt::CustomizeWindowHint, true},
    {"thin border", WS_POPUP | WS_BORDER, 0, 1, 0, Qt::CustomizeWindowHint, true},
    {"sizing frame", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 4, 19, Qt::WindowTitleHint, false},
    {"always on top", WS_POPUP, WS_EX_TOPMOST, 0, 0, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint,
     true},
    {"dialog with a modal frame", WS_POPUP | DS_MODALFRAME, 0, 3, 0, Qt::Dialog | Qt::CustomizeWindowHint,
     true, L"#32770"},
};

TEST_F(Desktop, FramesCaptionsAndGeometryByStyle) {
  for (const auto& c : kFrames) {
    SCOPED_TRACE(c.what);
    HWND h = Top(L"Framed", c.style, 100, 50, 300, 200, c.ex_style, nullptr, c.cls);
    ASSERT_TRUE(h);
    ShowWindow(h, SW_SHOW);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(Rect(r), (std::vector<LONG>{100, 50, 400, 250}));
    GetClientRect(h, &r);
    int cw = 300 - 2 * c.edge, ch = 200 - 2 * c.edge - c.caption;
    EXPECT_EQ(Rect(r), (std::vector<LONG>{0, 0, cw, ch}));
    // The client rectangle grown by AdjustWindowRectEx is the window rectangle again.
    RECT adjusted{100 + c.edge, 50 + c.edge + c.caption, 100 + c.edge + cw, 50 + c.edge + c.caption + ch};
    AdjustWindowRectEx(&adjusted, c.style, FALSE,
                       c.ex_style | (c.style & DS_MODALFRAME ? WS_EX_DLGMODALFRAME : 0));
    EXPECT_EQ(Rect(adjusted), (std::vector<LONG>{100, 50, 400, 250}));
    POINT p{0, 0};
    ClientToScreen(h, &p);
    EXPECT_EQ((std::vector<LONG>{p.x, p.y}), (std::vector<LONG>{100 + c.edge, 50 + c.edge + c.caption}));
    ScreenToClient(h, &p);
    EXPECT_EQ((std::vector<LONG>{p.x, p.y}), (std::vector<LONG>{0, 0}));

    // The widget is the client area, a window of its own with the frame's flags, or inside
    // the frameless window of the layer's that draws the frame and the caption.
    QWidget* w = win32::WidgetOf(h);
    ASSERT_TRUE(w);
    QWidget* top = w->window();
    EXPECT_EQ(top != w, c.drawn);
    EXPECT_EQ(top->geometry(),
              c.drawn ? QRect(100, 50, 300, 200) : QRect(100 + c.edge, 50 + c.edge + c.caption, cw, ch));
    EXPECT_EQ(w->mapTo(top, QPoint(0, 0)), c.drawn ? QPoint(c.edge, c.edge + c.caption) : QPoint(0, 0));
    EXPECT_EQ(w->size(), QSize(cw, ch));
    EXPECT_EQ(top->windowFlags() & c.flags_set, c.flags_set) << std::hex << top->windowFlags();
    EXPECT_EQ(top->minimumSize() == top->maximumSize(), c.fixed_size);
    EXPECT_EQ(top->windowTitle(), QString("Framed"));
    if (c.drawn) {
      // The active window's caption colour from the left end to the right one, the title in
      // white; a system menu gives the close box (silver, its cross black) at the right end.
      const QImage band = top->grab().toImage().copy(c.edge, c.edge, 300 - 2 * c.edge, c.caption - 1);
      const bool close_box = c.style & WS_SYSMENU;
      const int box_middle = band.width() - band.height() / 2;
      for (int x : {1, band.width() / 2, band.width() - band.height() - 2, band.width() - 1})
        EXPECT_EQ(band.pixelColor(x, band.height() / 2), QColor(0, 0, 128)) << "at " << x;
      for (int x : {box_middle - 3, box_middle + 2}) {
        EXPECT_EQ(band.pixelColor(x, 3), close_box ? QColor(192, 192, 192) : QColor(0, 0, 128)) << "at " << x;
      }
      EXPECT_EQ(band.pixelColor(box_middle - 1, band.height() / 2),
                close_box ? QColor(Qt::black) : QColor(0, 0, 128));
      int white = 0;
      for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < 60; ++x) white += band.pixelColor(x, y).lightness() > 200;
      EXPECT_GT(white, 20) << "no title";
      // A minimise box gives the caption back to the window manager, with its buttons.
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(c.style | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE));
      EXPECT_TRUE(w->isWindow());
      EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
      EXPECT_TRUE(w->isVisible());
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(c.style | WS_VISIBLE));
      EXPECT_FALSE(w->isWindow());
      EXPECT_TRUE(w->window()->isVisible());
    }

    // A child's place is in the client area.
    HWND child = CreateWindowEx(0, L"White", L"", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, h, nullptr,
                                Instance(), nullptr);
    GetWindowRect(child, &r);
    EXPECT_EQ(Rect(r), (std::vector<LONG>{110 + c.edge, 70 + c.edge + c.caption, 140 + c.edge,
                                          110 + c.edge + c.caption}));
    EXPECT_FALSE(win32::WidgetOf(child)->isWindow());
    DestroyWindow(h);
  }
}

TEST_F(Desktop, CaptionPlaceStackingAndScreenFollowTheProgram) {
  HWND h = Top(L"Corvane", WS_POPUP | WS_VISIBLE, 0, 0, 801, 601);
  QWidget* w = win32::WidgetOf(h);
  SetWindowText(h, L"Another caption");
  EXPECT_EQ(w->windowTitle(), QString("Another caption"));
  MoveWindow(h, 40, 30, 500, 400, TRUE);
  EXPECT_EQ(w->geometry(), QRect(40, 30, 500, 400));
  EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(w->isVisible());  // changing the flags kept it shown
  SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  // A style change gives the window its new frame.
  SetWindowLong(h, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(w->geometry(), QRect(43, 52, 494, 375));

  // Centred on the screen, as the programs place their windows.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_GE(sw, 800);
  EXPECT_GE(sh, 600);
  EXPECT_EQ(QSize(sw, sh), w->screen()->geometry().size());
  HWND dflt = CreateWindowEx(0, L"White", L"", WS_CAPTION, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                             nullptr, Instance(), nullptr);
  RECT r;
  GetWindowRect(dflt, &r);
  EXPECT_EQ(Rect(r), (std::vector<LONG>{32, 32, 32 + sw * 3 / 4, 32 + sh * 3 / 4}));
}

// --- owners, modal boxes and activation ----------------------------------------------------

TEST_F(Desktop, OwnedWindowsStayWithTheirOwnerAndGiveActivationBack) {
  HWND owner = Top(L"Owner", WS_CAPTION | WS_VISIBLE, 0, 0, 400, 300);
  HWND owned = Top(L"Owned", WS_CAPTION | WS_VISIBLE, 50, 50, 200, 100, WS_EX_TOPMOST, owner);
  HWND other = Top(L"Other", WS_POPUP | WS_VISIBLE, 500, 0, 100, 100);
  EXPECT_EQ(GetParent(owned), owner);
  // The owned window is a window of its own over its owner (transient for it).
  QWidget* owned_window = win32::WidgetOf(owned)->window();
  EXPECT_EQ(owned_window->parentWidget(), win32::WidgetOf(owner));
  EXPECT_NE(owned_window, win32::WidgetOf(owner)->window());
  SetActiveWindow(owned);
  ShowWindow(owned, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), owner);  // the owner, though the other window was in front
  ShowWindow(owned, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), owned);
  ShowWindow(owned, SW_SHOWNA);  // already shown: nothing
  SetActiveWindow(other);
  ShowWindow(owned, SW_HIDE);  // not active: the activation stays
  EXPECT_EQ(GetActiveWindow(), other);

  MessageLog log;
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(owned));
  std::vector<UINT> order;
  for (const auto& m : log.All())
    if (m.message == WM_DESTROY) order.push_back(m.hwnd == owned ? 1u : m.hwnd == owner ? 2u : 0u);
  EXPECT_EQ(order, (std::vector<UINT>{1, 2}));  // owned first
  EXPECT_EQ(GetActiveWindow(), other);
}

const ExpectedMessage kOwnerOfABoxSeq[] = {
    {WM_ENABLE, kSent | kWParam, FALSE},         {WM_NCACTIVATE, kSent | kWParam, FALSE},
    {WM_ACTIVATE, kSent | kWParam, WA_INACTIVE}, {WM_KILLFOCUS, kSent | kDefWinProc},
    {WM_ENABLE, kSent | kWParam, TRUE},          {WM_NCACTIVATE, kSent | kWParam, TRUE},
    {WM_ACTIVATE, kSent | kWParam, WA_ACTIVE},   {WM_SETFOCUS, kSent | kDefWinProc},
};

TEST_F(Desktop, AMessageBoxTakesTheActivationAndGivesItBack) {
  HWND main = Top(L"Corvane", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 400, 300);
  session.Pump();
  HWND box = nullptr;
  session.user()
      .Do(
          [&] {
            box = win32::TopMessageBox()->hwnd;
            QWidget* w = win32::WidgetOf(box);
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->isWindow());
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(GetActiveWindow(), box);
            RECT r;
            GetWindowRect(box, &r);  // centred on the screen
            EXPECT_EQ(r.left + r.right, GetSystemMetrics(SM_CXSCREEN));
            ClickCloseBox(main);  // disabled meanwhile: no WM_CLOSE
          },
          "look at the box")
      .AnswerMessageBox(L"Go on?", L"Attention...", IDYES);
  MessageLog log;
  EXPECT_EQ(MessageBox(main, L"Go on?", L"Attention...", MB_YESNO), IDYES);
  session.Pump();
  EXPECT_SEQUENCE(log.Of(main), kOwnerOfABoxSeq);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(GetActiveWindow(), main);
}

TEST_F(Desktop, AClickActivatesAnInactiveEnabledWindow) {
  HWND a = Top(L"A", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND b = Top(L"B", WS_POPUP | WS_VISIBLE, 300, 0, 200, 200);
  session.Pump();
  ASSERT_EQ(GetActiveWindow(), b);
  MessageLog log;
  QTest::mouseClick(win32::WidgetOf(a), Qt::LeftButton, {}, QPoint(5, 6));
  session.Pump();
  const ExpectedMessage kClickedSeq[] = {
      {WM_NCACTIVATE, kSent | kWParam, TRUE},
      {WM_ACTIVATE, kSent | kWParam, WA_CLICKACTIVE},
      {WM_SETFOCUS, kSent | kDefWinProc},
      {WM_LBUTTONDOWN, kPosted | kLParam, 0, MAKELPARAM(5, 6)},
      {WM_LBUTTONUP, kPosted},
  };
  EXPECT_SEQUENCE(log.Of(a), kClickedSeq);
  EXPECT_EQ(GetActiveWindow(), a);

  // A disabled window takes no activation from a click.
  EnableWindow(b, FALSE);
  log.Clear();
  QTest::mouseClick(win32::WidgetOf(b), Qt::LeftButton, {}, QPoint(5, 6));
  session.Pump();
  EXPECT_TRUE(log.Of(b).empty());
  EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(Desktop, MinimiseAndRestore) {
  HWND a = Top(L"A", WS_CAPTION | WS_VISIBLE, 0, 0, 200, 200);
  HWND b = Top(L"B", WS_CAPTION | WS_VISIBLE, 300, 0, 200, 200);
  session.Pump();
  MessageLog log;
  ShowWindow(b, SW_MINIMIZE);
  const ExpectedMessage kMinimisedSeq[] = {
      {WM_SIZE, kSent | kWParam, SIZE_MINIMIZED},
      {WM_NCACTIVATE, kSent | kWParam, FALSE},
      {WM_ACTIVATE, kSent | kWParam, MAKEWPARAM(WA_INACTIVE, 1)},
      {WM_KILLFOCUS, kSent | kDefWinProc},
  };
  EXPECT_SEQUENCE(log.Of(b), kMinimisedSeq);
  EXPECT_TRUE(IsIconic(b));
  EXPECT_TRUE(IsWindowVisible(b));
  EXPECT_TRUE(win32::WidgetOf(b)->window()->isMinimized());
  EXPECT_EQ(GetActiveWindow(), a);

  log.Clear();
  ShowWindow(b, SW_RESTORE);
  const ExpectedMessage kRestoredSeq[] = {
      {WM_SIZE, kSent | kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(194, 175)},
      {WM_NCACTIVATE, kSent | kWParam, TRUE},
      {WM_ACTIVATE, kSent | kWParam, WA_ACTIVE},
      {WM_SETFOCUS, kSent | kDefWinProc},
  };
  EXPECT_SEQUENCE(log.Of(b), kRestoredSeq);
  EXPECT_FALSE(IsIconic(b));
  EXPECT_FALSE(win32::WidgetOf(b)->window()->isMinimized());

  // SW_SHOWNORMAL restores as well.
  ShowWindow(b, SW_MINIMIZE);
  log.Clear();
  ShowWindow(b, SW_SHOWNORMAL);
  EXPECT_SEQUENCE(log.Of(b), kRestoredSeq);
  EXPECT_FALSE(IsIconic(b));
}

// A pop-up tool window without a caption (a menu, a drop-down) is a pop-up of the display,
// which no window manager places or decorates; it leaves the activation and the focus with
// the window it opens over. Any other window is left to the window manager, and takes them.
TEST_F(Desktop, OnlyPopUpToolWindowsWithoutACaptionBypassTheWindowManager) {
  struct Case {
    const char* what;
    DWORD style;
    DWORD ex_style;
    bool bypass;
  };
  const Case cases[] = {
      {"pop-up tool window", WS_POPUP, WS_EX_TOOLWINDOW, true},
      {"pop-up tool window on top, with a border", WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
       true},
      {"tool window with a caption", WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, false},
      {"borderless pop-up", WS_POPUP, 0, false},
      {"borderless pop-up on top", WS_POPUP, WS_EX_TOPMOST, false},
  };
  HWND main = Top(L"Main", WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND h = Top(L"", c.style, 100, 300, 120, 80, c.ex_style);
    ASSERT_TRUE(h);
    ShowWindow(h, SW_SHOW);
    QWidget* w = win32::WidgetOf(h);
    EXPECT_EQ((w->window()->windowFlags() & Qt::BypassWindowManagerHint) != 0, c.bypass)
        << std::hex << w->window()->windowFlags();
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(w->window()->geometry().topLeft() + w->mapTo(w->window(), QPoint(0, 0)),
              QPoint(origin.x, origin.y));
    EXPECT_EQ(GetActiveWindow(), c.bypass ? main : h);
    EXPECT_EQ(GetFocus(), c.bypass ? main : h);
    DestroyWindow(h);
    EXPECT_EQ(GetActiveWindow(), main);
  }
}

// The focus comes back to the control that had it, and focusing a control of another
// window activates that window.
TEST_F(Desktop, FocusFollowsActivation) {
  HWND a = Top(L"A", WS_CAPTION | WS_VISIBLE, 0, 0, 200, 200);
  HWND field =
      CreateWindowEx(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, a, nullptr, Instance(), nullptr);
  SetFocus(field);
  HWND b = Top(L"B", WS_CAPTION | WS_VISIBLE, 300, 0, 200, 200);
  EXPECT_EQ(GetFocus(), b);
  SetActiveWindow(a);
  EXPECT_EQ(GetFocus(), field);
  SetActiveWindow(b);
  HWND other =
      CreateWindowEx(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, a, nullptr, Instance(), nullptr);
  SetFocus(other);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), other);

  // A window shown without activation leaves the keyboard where it was.
  HWND status = Top(L"Status", WS_CAPTION, 50, 50, 100, 60, WS_EX_TOPMOST);
  ShowWindow(status, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(IsWindowVisible(status));
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), other);
  ShowWindow(status, SW_HIDE);
  EXPECT_EQ(GetFocus(), other);

  // A menu (a pop-up tool window without a caption) leaves the activation with the window
  // it opens over: a control of that window given the focus takes it at once, and the menu
  // stays open. A captioned tool window is no menu: it takes the activation, and the focus
  // on the control takes it back.
  struct Case {
    const char* what;
    DWORD style;
    bool menu;
  };
  for (const Case& c :
       {Case{"menu", WS_POPUP, true}, Case{"captioned tool window", WS_POPUP | WS_CAPTION, false}}) {
    SCOPED_TRACE(c.what);
    HWND popup = Top(L"", c.style | WS_VISIBLE, 20, 20, 80, 70, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    ASSERT_EQ(GetActiveWindow(), c.menu ? a : popup);
    SetFocus(field);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), field);
    EXPECT_TRUE(IsWindowVisible(popup));
    DestroyWindow(popup);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), field);
    SetFocus(other);
  }
}

// --- shapes --------------------------------------------------------------------------------

struct ShapeCase {
  const char* what;
  HRGN (*make)();
  std::vector<QPoint> inside;  // window coordinates
  std::vector<QPoint> outside;
};

HRGN Combined(int mode, HRGN a, HRGN b) {
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(out, a, b, mode);
  DeleteObject(a);
  DeleteObject(b);
  return out;
}

// clang-format off
const ShapeCase kShapes[] = {
    {"rectangle", [] { return CreateRectRgn(10, 10, 50, 40); }, {{10, 10}, {49, 39}}, {{9, 10}, {50, 39}, {10, 40}}},
    {"ellipse", [] { return CreateEllipticRgn(0, 0, 200, 100); }, {{100, 50}, {3, 50}, {100, 2}}, {{1, 1}, {197, 3}, {199, 99}}},
    {"rounded rectangle", [] { return CreateRoundRectRgn(0, 0, 200, 100, 40, 40); },
     {{100, 0}, {0, 50}, {20, 20}, {199, 50}}, {{0, 0}, {199, 99}, {2, 2}, {199, 0}}},
    {"triangle",
     [] {
       const POINT p[] = {{0, 0}, {200, 0}, {0, 100}};
       return CreatePolygonRgn(p, 3, ALTERNATE);
     },
     {{10, 10}, {150, 10}}, {{150, 80}, {199, 99}}},
    {"star crossing itself, alternate: the middle is a hole",
     [] {
       const POINT p[] = {{100, 0}, {160, 100}, {10, 35}, {190, 35}, {40, 100}};
       return CreatePolygonRgn(p, 5, ALTERNATE);
     },
     {{100, 10}, {20, 37}}, {{100, 55}, {5, 5}}},
    {"star crossing itself, winding: the middle is filled",
     [] {
       const POINT p[] = {{100, 0}, {160, 100}, {10, 35}, {190, 35}, {40, 100}};
       return CreatePolygonRgn(p, 5, WINDING);
     },
     {{100, 10}, {100, 55}}, {{5, 5}}},
    {"rectangle less an ellipse", [] { return Combined(RGN_DIFF, CreateRectRgn(0, 0, 200, 100), CreateEllipticRgn(50, 25, 150, 75)); },
     {{1, 1}, {60, 30}}, {{100, 50}}},
    {"two rectangles, either but not both",
     [] { return Combined(RGN_XOR, CreateRectRgn(0, 0, 100, 100), CreateRectRgn(50, 0, 150, 100)); }, {{10, 10}, {120, 10}},
     {{75, 10}, {160, 10}}},
    {"two rectangles, both", [] { return Combined(RGN_AND, CreateRectRgn(0, 0, 100, 100), CreateRectRgn(50, 0, 150, 100)); },
     {{75, 10}}, {{10, 10}, {120, 10}}},
    {"two rectangles, either", [] { return Combined(RGN_OR, CreateRectRgn(0, 0, 100, 50), CreateRectRgn(0, 50, 20, 100)); },
     {{90, 10}, {10, 90}}, {{90, 90}}},
    {"an empty region hides everything", [] { return CreateRectRgn(0, 0, 0, 0); }, {}, {{0, 0}, {100, 50}}},
};
// clang-format on

TEST_F(Desktop, ShapesBecomeTheWindowsMask) {
  for (DWORD style : {WS_POPUP, WS_CAPTION | WS_SYSMENU}) {
    HWND h = Top(L"Shaped", style | WS_VISIBLE, 20, 20, 200, 100 + (style == WS_POPUP ? 0 : 22));
    POINT client{0, 0};
    ClientToScreen(h, &client);
    QPoint offset(20 - client.x, 20 - client.y);  // window to client coordinates
    for (const auto& c : kShapes) {
      SCOPED_TRACE(std::string(c.what) + (style == WS_POPUP ? " on a popup" : " on a captioned window"));
      HRGN r = c.make();
      ASSERT_TRUE(r);
      ASSERT_TRUE(SetWindowRgn(h, r, TRUE));
      EXPECT_EQ(CombineRgn(r, r, nullptr, RGN_COPY), RGN_ERROR);  // the window owns it now
      QRegion mask = win32::WidgetOf(h)->mask();
      EXPECT_FALSE(mask.isEmpty());
      for (QPoint p : c.inside) EXPECT_TRUE(mask.contains(p + offset)) << p.x() << "," << p.y();
      for (QPoint p : c.outside) EXPECT_FALSE(mask.contains(p + offset)) << p.x() << "," << p.y();
      // GetWindowRgn copies the shape: another window given the copy has the same mask.
      HRGN copy = CreateRectRgn(0, 0, 0, 0);
      EXPECT_NE(GetWindowRgn(h, copy), RGN_ERROR);
      HWND twin = Top(L"Twin", style, 300, 20, 200, 100);
      SetWindowRgn(twin, copy, FALSE);
      EXPECT_EQ(win32::WidgetOf(twin)->mask(), mask);
      DestroyWindow(twin);
    }
    // Null gives the window its rectangle back.
    EXPECT_TRUE(SetWindowRgn(h, nullptr, TRUE));
    EXPECT_TRUE(win32::WidgetOf(h)->mask().isEmpty());
    HRGN probe = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetWindowRgn(h, probe), RGN_ERROR);
    DeleteObject(probe);
    DestroyWindow(h);
  }
}

TEST_F(Desktop, RegionCallsRefuseWhatTheyCannotTake) {
  const POINT two[] = {{0, 0}, {10, 10}};
  EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(two, -1, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(two, 2, 7), nullptr);
  HRGN line = CreatePolygonRgn(two, 2, WINDING);  // encloses nothing
  HRGN dest = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(dest, line, nullptr, RGN_COPY), NULLREGION);
  HRGN box = CreateRectRgn(5, 5, 1, 1);  // corners in either order
  EXPECT_EQ(CombineRgn(dest, box, nullptr, RGN_COPY), SIMPLEREGION);
  EXPECT_EQ(CombineRgn(dest, box, line, 9), RGN_ERROR);
  EXPECT_EQ(CombineRgn(dest, box, nullptr, RGN_OR), RGN_ERROR);
  EXPECT_EQ(CombineRgn(nullptr, box, box, RGN_OR), RGN_ERROR);
  HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(CombineRgn(dest, reinterpret_cast<HRGN>(brush), box, RGN_OR), RGN_ERROR);  // not a region
  HRGN two_boxes = CreateRectRgn(20, 20, 30, 30);
  EXPECT_EQ(CombineRgn(dest, box, two_boxes, RGN_OR), COMPLEXREGION);
  // Coordinates out of every screen's range are held to it, at no cost.
  HRGN huge = CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  const POINT far[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}};
  HRGN far_polygon = CreatePolygonRgn(far, 3, ALTERNATE);
  ASSERT_TRUE(huge);
  ASSERT_TRUE(far_polygon);
  HRGN huge_ellipse = CreateEllipticRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  HRGN huge_rounded = CreateRoundRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
  ASSERT_TRUE(huge_ellipse);
  ASSERT_TRUE(huge_rounded);
  HWND h = Top(L"Huge", WS_POPUP, 0, 0, 100, 100);
  const QRect kLimits(-32767, -32767, 65534, 65534);
  for (HRGN r : {far_polygon, huge_ellipse, huge_rounded}) {
    EXPECT_TRUE(SetWindowRgn(h, r, FALSE));
    EXPECT_EQ(win32::WidgetOf(h)->mask().boundingRect(), kLimits);
  }
  EXPECT_TRUE(SetWindowRgn(h, huge, FALSE));
  EXPECT_EQ(win32::WidgetOf(h)->mask(), QRegion(kLimits));
  // A failed SetWindowRgn leaves the region with the program.
  EXPECT_FALSE(SetWindowRgn(reinterpret_cast<HWND>(0x42), box, FALSE));
  EXPECT_EQ(CombineRgn(dest, box, nullptr, RGN_COPY), SIMPLEREGION);
  EXPECT_FALSE(SetWindowRgn(h, reinterpret_cast<HRGN>(brush), FALSE));
  EXPECT_TRUE(win32::WidgetOf(h)->mask().contains(QPoint(99, 99)));  // the shape it had stays
  for (HRGN r : {line, dest, box, two_boxes}) EXPECT_TRUE(DeleteObject(r));
  DeleteObject(brush);
}

// --- pictures ------------------------------------------------------------------------------

TEST_F(Desktop, ScreenshotsComposeTheDesktopAndCutTheShapes) {
  HWND red =
      Top(L"Red", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 206, 125, WS_EX_TOPMOST, nullptr, L"Red");
  HWND green = Top(L"Green", WS_POPUP | WS_VISIBLE, 150, 150, 200, 100, 0, nullptr,
                   L"Green");  // in front, not topmost
  SetWindowRgn(green, CreateEllipticRgn(0, 0, 200, 100), TRUE);
  std::string path = session.device_root() + "/desktop.png";
  ASSERT_TRUE(session.Screenshot(nullptr, path));
  QImage screen(QString::fromStdString(path));
  ASSERT_EQ(screen.size(), QSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  const QColor desktop(0, 128, 128);
  EXPECT_EQ(screen.pixelColor(5, 5), desktop);
  EXPECT_EQ(screen.pixelColor(200, 200), QColor(Qt::red));        // the topmost window over the other
  EXPECT_EQ(screen.pixelColor(320, 200), QColor(Qt::green));      // the ellipse beside it
  EXPECT_EQ(screen.pixelColor(151, 248), desktop);                // cut out of the ellipse's corner
  EXPECT_EQ(screen.pixelColor(250, 105), QColor(128, 128, 128));  // the red one's caption: inactive
  ASSERT_EQ(GetActiveWindow(), green);

  // One window: its client area, clear outside its shape.
  ASSERT_TRUE(session.Screenshot(green, path));
  QImage one(QString::fromStdString(path));
  ASSERT_EQ(one.size(), QSize(200, 100));
  EXPECT_EQ(one.pixelColor(100, 50), QColor(Qt::green));
  EXPECT_EQ(one.pixelColor(1, 98).alpha(), 0);
  ASSERT_TRUE(session.Screenshot(red, path));
  EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(200, 100));
}

// --- the same loops, clock and test kit ----------------------------------------------------

void CALLBACK_CountTicks(HWND, UINT, UINT_PTR, DWORD);
std::vector<std::uint64_t> g_ticks;
void CALLBACK_CountTicks(HWND, UINT, UINT_PTR, DWORD) { g_ticks.push_back(corvane::base::NowMs()); }

TEST_F(Desktop, TimersScriptedUserAndStallsWorkAsOnTheHandheld) {
  g_ticks.clear();
  HWND h = Top(L"Timers", WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100);
  std::uint64_t t0 = session.clock().Now();
  SetTimer(h, 1, 100, CALLBACK_CountTicks);
  session.user().Wait(250).AnswerMessageBox(L"Go on?", L"Attention...", IDNO);
  EXPECT_EQ(MessageBox(h, L"Go on?", L"Attention...", MB_YESNO), IDNO);
  EXPECT_EQ(g_ticks, (std::vector<std::uint64_t>{t0 + 100, t0 + 200}));
  KillTimer(h, 1);
  MSG msg;
  BOOL got = TRUE;
  EXPECT_NONFATAL_FAILURE(got = GetMessage(&msg, nullptr, 0, 0),
                          "the message loop waits with nothing scheduled");
  EXPECT_FALSE(got);  // ended with WM_QUIT
}

void CALLBACK_WaitInALoop(HWND, UINT, UINT_PTR, DWORD);
int g_loop_messages = 0;
// A window of the program's own that waits in its own GetMessage loop, as a modal form does.
void CALLBACK_WaitInALoop(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    DispatchMessage(&msg);
    ++g_loop_messages;
  }
}

TEST_F(Desktop, ALoopEnteredDuringAdvanceThatNoScriptEndsFailsInsteadOfRunningForEver) {
  // A repeating timer keeps the virtual clock busy, so the loop never stalls: only the
  // patience past the advanced-to time ends it.
  HWND h = Top(L"Busy", WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100);
  SetTimer(h, 1, 250, CALLBACK_CountTicks);
  SetTimer(h, 2, 100, CALLBACK_WaitInALoop);
  session.set_patience_ms(5000);
  g_loop_messages = 0;
  const std::uint64_t t0 = session.clock().Now();
  EXPECT_NONFATAL_FAILURE(session.Advance(1000), "with nothing in the script to end it");
  EXPECT_GT(g_loop_messages, 0);
  // Ended at the patience, not long after.
  EXPECT_LE(session.clock().Now(), t0 + 1000 + 5000 + 250);
  KillTimer(h, 1);
}

TEST_F(Desktop, AScriptThatGaveUpEndsEveryLoopThatWaitsOnSoTheProgramReturns) {
  // The program's main loop, and in it a loop of its own; the script waits for a dialog
  // that never comes, while a repeating timer keeps the clock busy.
  HWND h = Top(L"Busy", WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100);
  SetTimer(h, 1, 250, CALLBACK_CountTicks);
  SetTimer(h, 2, 100, CALLBACK_WaitInALoop);
  session.set_patience_ms(5000);
  session.user().OnDialog(999, [](corvane::win32::testkit::DialogDriver&) {});
  const std::uint64_t t0 = session.clock().Now();
  int outer = 0;
  EXPECT_NONFATAL_FAILURE(
      {
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0)) {
          DispatchMessage(&msg);
          ++outer;
        }
      },
      "no progress for");
  EXPECT_GT(outer, 0);
  EXPECT_LE(session.clock().Now(), t0 + 5000 + 1000);
  KillTimer(h, 1);
}

TEST(DesktopMode, ChosenBeforeTheFirstWindowAndResetToTheHandheld) {
  {
    Session s(ScreenMode::kDesktop);
    RegisterPlain(L"White", RGB(255, 255, 255));
    EXPECT_EQ(win32::GetScreenMode(), ScreenMode::kDesktop);
    EXPECT_EQ(win32::ScreenWidget(), nullptr);
    // The test binary's screen is 1024 x 768: the desktop is the real screen.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ((std::vector<int>{GetSystemMetrics(SM_CYCAPTION), GetSystemMetrics(SM_CYSMCAPTION),
                                GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CXFRAME),
                                GetSystemMetrics(SM_CXBORDER)}),
              (std::vector<int>{19, 15, 3, 4, 1}));
    HWND h = Top(L"Any", WS_POPUP, 0, 0, 10, 10);
    win32::SetScreenMode(ScreenMode::kHandheld);  // too late: a window exists
    EXPECT_EQ(win32::GetScreenMode(), ScreenMode::kDesktop);
    DestroyWindow(h);
  }
  Session s;
  RegisterPlain(L"White", RGB(255, 255, 255));
  EXPECT_EQ(win32::GetScreenMode(), ScreenMode::kHandheld);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 0);
  RECT r{0, 0, 100, 100};
  AdjustWindowRectEx(&r, WS_CAPTION | WS_SYSMENU, FALSE, 0);
  EXPECT_EQ(Rect(r), (std::vector<LONG>{0, 0, 100, 100}));  // no frames on the handheld
  HWND h = Top(L"Handheld", WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
  EXPECT_FALSE(win32::WidgetOf(h)->isWindow());
  EXPECT_EQ(win32::WidgetOf(h)->parentWidget(), win32::ScreenWidget());
}

}  // namespace

// --- message boxes and owned windows in front of a disabled owner ---------------------------

std::map<HWND, int> g_commands;
LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) ++g_commands[h];
  return DefWindowProc(h, m, w, l);
}

TEST_F(Desktop, ADisabledOwnerTakesNoInputAndIsDrawnAsItWasWhileItsBoxAndOwnedWindowsAnswer) {
  WNDCLASS wc;
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = Instance();
  wc.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
  wc.lpszClassName = L"Counting";
  RegisterClass(&wc);
  g_commands.clear();
  HWND main =
      Top(L"Corvane", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 400, 300, 0, nullptr, L"Counting");
  HWND owned = Top(L"Owned", WS_CAPTION | WS_VISIBLE, 120, 120, 200, 100, 0, main, L"Counting");
  auto button = [&](HWND parent) {
    return CreateWindowEx(0, L"BUTTON", L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, parent,
                          reinterpret_cast<HMENU>(7), Instance(), nullptr);
  };
  HWND main_button = button(main), owned_button = button(owned);
  EnableWindow(main, FALSE);
  session.Pump();
  // Drawn as before: its controls are not greyed.
  EXPECT_TRUE(win32::WidgetOf(main_button)->isEnabled());
  QTest::mouseClick(win32::WidgetOf(main_button), Qt::LeftButton);
  QTest::mouseClick(win32::WidgetOf(owned_button), Qt::LeftButton);
  session.Pump();
  EXPECT_EQ(g_commands[main], 0) << "a click reached a disabled window";
  EXPECT_EQ(g_commands[owned], 1) << "the window it owns takes the click";
  EnableWindow(main, TRUE);
  QTest::mouseClick(win32::WidgetOf(main_button), Qt::LeftButton);
  session.Pump();
  EXPECT_EQ(g_commands[main], 1);

  // The box disables its owner, never itself: its OK takes a real click.
  session.user().Do(
      [&] {
        QWidget* box = win32::WidgetOf(win32::TopMessageBox()->hwnd);
        ASSERT_TRUE(box);
        EXPECT_FALSE(IsWindowEnabled(owned));
        EXPECT_TRUE(box->isEnabled());
        QTest::mouseClick(win32::WidgetOf(owned_button), Qt::LeftButton);
        auto* ok = box->findChild<QWidget*>("button1");
        ASSERT_TRUE(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
      },
      "click OK");
  EXPECT_EQ(MessageBox(owned, L"Go on.", L"Attention...", MB_OK), IDOK);
  session.Pump();
  EXPECT_EQ(g_commands[owned], 1) << "a click reached the box's disabled owner";
}

TEST_F(Desktop, ABoxIsAsWideAsItsTextUpToTheScreenAndWrapsPathsAtTheirSeparators) {
  std::wstring path = L"D:";
  for (int i = 0; i < 40; ++i) path += L"\\docs" + std::to_wstring(1000000 + i);
  const int screen = GetSystemMetrics(SM_CXSCREEN);
  struct Case {
    std::wstring text;
    UINT type;
    int min_width, max_width;  // of the box
    size_t min_lines;
  } cases[] = {
      {L"Go on?", MB_OK, 224, 224, 1},
      {L"The program for this file was not found on this computer at all.", MB_OK | MB_ICONEXCLAMATION, 225,
       screen / 2, 1},
      {L"Cannot find the specified file\r\n" + path, MB_OK | MB_ICONHAND, screen - 16, screen - 16, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "box text " << c.text.substr(0, 20));
    session.user().Do(
        [&] {
          HWND box = win32::TopMessageBox()->hwnd;
          RECT r;
          GetWindowRect(box, &r);
          EXPECT_GE(r.right - r.left, c.min_width);
          EXPECT_LE(r.right - r.left, c.max_width);
          QWidget* text = win32::WidgetOf(box)->findChild<QWidget*>("text");
          ASSERT_TRUE(text);
          EXPECT_LE(text->geometry().right(), r.right - r.left - 8);  // inside the box
          std::vector<std::wstring> lines = win32::MessageBoxLines(box);
          EXPECT_GE(lines.size(), c.min_lines);
          std::wstring all;
          for (size_t i = 0; i < lines.size(); ++i) {
            all += lines[i];
            // A path's lines end at a separator.
            if (c.min_lines > 1 && i > 0 && i + 1 < lines.size()) {
              EXPECT_EQ(lines[i].back(), L'\\') << i;
            }
          }
          std::wstring expected = c.text;
          if (auto at = expected.find(L"\r\n"); at != std::wstring::npos) expected.erase(at, 2);
          EXPECT_EQ(all, expected);  // nothing lost
          win32::AnswerMessageBox(box, IDOK);
        },
        "look at the box");
    EXPECT_EQ(MessageBox(nullptr, c.text.c_str(), L"Lumbrel", c.type), IDOK);
  }
}

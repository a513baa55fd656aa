// Mouse and focus input of tracked windows, and replaced window procedures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/input.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/subclass.h"
#include "platform/win32/ui/user.h"

using corvane::win32::testkit::Session;
namespace win32 = corvane::win32;

namespace {

// One recorded input message; defaulted equality lets a test compare whole vectors of records, so
// both order and count are checked.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  int x, y;
  bool operator==(const Seen&) const = default;
};
// Prints the message number in hex and the other fields in decimal, so a failed EXPECT_EQ shows
// which record differs.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{0x" << std::hex << s.message << std::dec << " w=" << s.wParam << " " << s.x << "," << s.y
            << "}";
}

// Filled by RecordingProc and cleared by SetUp and by each step before it acts, so a comparison
// sees only that step's messages.
std::vector<Seen> g_seen;

// The range from WM_MOUSEMOVE to WM_MBUTTONDBLCLK takes in moves and the down, up and double-click
// messages of the left, right and middle buttons; any other message goes unrecorded.
bool IsInput(UINT m) {
  return (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) || m == WM_MOUSELEAVE || m == WM_SETFOCUS ||
         m == WM_KILLFOCUS;
}

LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (IsInput(m)) {
    // Leave and focus messages carry no point, so their wParam and coordinates are stored as
    // zeros, and expectations write them as {.., 0, 0, 0}.
    bool point = m != WM_MOUSELEAVE && m != WM_SETFOCUS && m != WM_KILLFOCUS;
    g_seen.push_back(Seen{h, m, point ? w : 0, point ? GET_X_LPARAM(l) : 0, point ? GET_Y_LPARAM(l) : 0});
  }
  // Each message still reaches DefWindowProc, so the windows behave normally while being recorded.
  return DefWindowProc(h, m, w, l);
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    WNDCLASS wc;
    wc.lpfnWndProc = RecordingProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"Recording";
    RegisterClass(&wc);
    // The child area sits at 20,30 inside top and is 100 by 80, so the test points such as 5,6 and
    // -8,90 are in its client coordinates.
    top = CreateWindowEx(0, L"Recording", L"Top", WS_VISIBLE, 0, 26, 200, 200, nullptr, nullptr, nullptr,
                         nullptr);
    area = CreateWindowEx(0, L"Recording", L"", WS_CHILD | WS_VISIBLE, 20, 30, 100, 80, top, nullptr, nullptr,
                          nullptr);
    // Handles what creating the windows queued before a test starts recording.
    session.Pump();
  }
  QWidget* Widget(HWND h) { return win32::WidgetOf(h); }
  Session session;
  HWND top = nullptr;
  HWND area = nullptr;
};

TEST_F(Input, ATrackedWindowReportsEveryButtonMoveAndLeaving) {
  win32::TrackWindowInput(area);
  QWidget* w = Widget(area);
  ASSERT_TRUE(w);
  struct Step {
    std::function<void()> act;
    std::vector<Seen> expected;
  } steps[] = {
      {[&] { QTest::mouseMove(w, QPoint(5, 6)); }, {{area, WM_MOUSEMOVE, 0, 5, 6}}},
      {[&] { QTest::mousePress(w, Qt::RightButton, Qt::ShiftModifier, QPoint(10, 20)); },
       {{area, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, 10, 20}}},
      {[&] { QTest::mouseRelease(w, Qt::RightButton, Qt::ShiftModifier, QPoint(11, 21)); },
       {{area, WM_RBUTTONUP, MK_SHIFT, 11, 21}}},
      {[&] { QTest::mousePress(w, Qt::LeftButton, Qt::ControlModifier, QPoint(1, 2)); },
       {{area, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 1, 2}}},
      // Held: the moves go on reaching the window outside it, with its coordinates.
      {[&] { QTest::mouseMove(w, QPoint(-8, 90)); }, {{area, WM_MOUSEMOVE, MK_LBUTTON, -8, 90}}},
      {[&] { QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(-8, 90)); },
       {{area, WM_LBUTTONUP, 0, -8, 90}}},
      {[&] {
         // The expected record shows that the click gives a down and an up, the double click adds
         // only WM_LBUTTONDBLCLK, and this release gives the last WM_LBUTTONUP.
         QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
         QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
         QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
       },
       {{area, WM_LBUTTONDOWN, MK_LBUTTON, 3, 4},
        {area, WM_LBUTTONUP, 0, 3, 4},
        {area, WM_LBUTTONDBLCLK, MK_LBUTTON, 3, 4},
        {area, WM_LBUTTONUP, 0, 3, 4}}},
      {[&] {
         // A Qt Leave event sent to the widget becomes a WM_MOUSELEAVE with no point.
         QEvent leave(QEvent::Leave);
         QCoreApplication::sendEvent(w, &leave);
       },
       {{area, WM_MOUSELEAVE, 0, 0, 0}}},
  };
  for (auto& step : steps) {
    g_seen.clear();
    step.act();
    // Pumping delivers the queued messages to RecordingProc before the comparison.
    session.Pump();
    EXPECT_EQ(g_seen, step.expected);
  }
}

// Without TrackWindowInput, the move yields nothing and only the button down and up are recorded.
TEST_F(Input, AnUntrackedWindowKeepsReportingOnlyClicks) {
  QWidget* w = Widget(area);
  QTest::mouseMove(w, QPoint(5, 6));
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
  session.Pump();
  EXPECT_EQ(g_seen,
            (std::vector<Seen>{{area, WM_LBUTTONDOWN, MK_LBUTTON, 7, 8}, {area, WM_LBUTTONUP, 0, 7, 8}}));
}

TEST_F(Input, AClickOnAFieldMovesTheFocusThroughSetFocus) {
  HWND edit = CreateWindowEx(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 150, 80, 20, top,
                             nullptr, nullptr, nullptr);
  // The edit's own procedure is replaced, so from here on its messages go only to RecordingProc
  // and DefWindowProc.
  LONG_PTR edit_proc = SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc));
  // Focus starts on area so that the click has to take it away, producing the WM_KILLFOCUS on
  // area.
  SetFocus(area);
  win32::TrackWindowInput(edit);
  QApplication::setActiveWindow(Widget(top)->window());  // as the user's click on it would
  g_seen.clear();
  QTest::mouseClick(Widget(edit), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  session.Pump();
  EXPECT_EQ(GetFocus(), edit);
  // The focus change is reported before the button down that caused it.
  EXPECT_EQ(g_seen, (std::vector<Seen>{{area, WM_KILLFOCUS, 0, 0, 0},
                                       {edit, WM_SETFOCUS, 0, 0, 0},
                                       {edit, WM_LBUTTONDOWN, MK_LBUTTON, 4, 4},
                                       {edit, WM_LBUTTONUP, 0, 4, 4}}));
  EXPECT_TRUE(edit_proc);
}

// A replaced procedure sees the messages first and hands the rest to the old one.
WNDPROC g_old = nullptr;
std::vector<UINT> g_order;
// Outer answers WM_USER + 1 itself with 11 and logs 1; every other message is logged by number and
// passed to g_old.
LRESULT Outer(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 1) {
    g_order.push_back(1);
    return 11;
  }
  g_order.push_back(m);
  return CallWindowProc(g_old, h, m, w, l);
}
LRESULT Inner(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 2) return 22;
  return DefWindowProc(h, m, w, l);
}

TEST(Subclass, TheNewProcedureComesFirstAndForwards) {
  Session session;
  WNDCLASS wc;
  wc.lpfnWndProc = Inner;
  wc.lpszClassName = L"Inner";
  RegisterClass(&wc);
  HWND h = CreateWindowEx(0, L"Inner", L"", 0, 0, 26, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // g_old must be read before the replacement, because Outer forwards through it.
  g_old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWLP_WNDPROC));
  EXPECT_EQ(g_old, &Inner);
  EXPECT_EQ(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Outer)),
            reinterpret_cast<LONG_PTR>(Inner));
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 11);
  EXPECT_EQ(SendMessage(h, WM_USER + 2, 0, 0), 22);
  // One 1 for the message Outer answered and one WM_USER + 2 for the message it forwarded to
  // Inner, which replied 22.
  EXPECT_EQ(g_order, (std::vector<UINT>{1, WM_USER + 2}));
  EXPECT_EQ(SetWindowLongPtr(nullptr, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Outer)), 0);
  // A zero procedure is refused: the call returns 0, not Outer, and the next message still goes
  // through Outer to Inner and gets 22.
  EXPECT_EQ(SetWindowLongPtr(h, GWLP_WNDPROC, 0), 0) << "no procedure is no procedure";
  EXPECT_EQ(SendMessage(h, WM_USER + 2, 0, 0), 22);
}

}  // namespace

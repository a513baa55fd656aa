// The standard controls' messages as sequence tables: the combo box, a window's own scroll
// bar, and the colour questions a control asks its parent when it paints.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <vector>

#include "platform/win32/testkit/sequences.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/keyboard.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/scrollbar.h"
#include "platform/win32/ui/user.h"

using corvane::win32::testkit::ExpectedMessage;
using corvane::win32::testkit::kDefWinProc;
using corvane::win32::testkit::kLParam;
using corvane::win32::testkit::kPainting;
using corvane::win32::testkit::kParent;
using corvane::win32::testkit::kPosted;
using corvane::win32::testkit::kSent;
using corvane::win32::testkit::kWParam;
using corvane::win32::testkit::MessageLog;
using corvane::win32::testkit::Session;
namespace win32 = corvane::win32;

namespace {

// The parent's answer to the colour questions; no brush: it leaves the control's colours.
COLORREF g_text = RGB(0, 0, 255);
// SetUp makes a fresh green solid brush for each test and TearDown deletes it. The last colour
// test deletes it partway and sets it to null, so the parent stops answering from then on.
HBRUSH g_brush = nullptr;

// Every WM_CTLCOLOR* message from WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC is answered while a brush
// exists. The text colour and a yellow background go on the device context passed in wParam, and
// the brush is returned. Every other message, WM_ERASEBKGND and WM_VSCROLL included, goes to
// DefWindowProc; the scroll test's windows use this procedure too.
LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC && g_brush) {
    SetTextColor(reinterpret_cast<HDC>(w), g_text);
    SetBkColor(reinterpret_cast<HDC>(w), RGB(255, 255, 0));
    // The returned brush is what the control takes as its background: the test expects the
    // palette's Window colour to be the brush's green (0,128,0), not the yellow set just above.
    return reinterpret_cast<LRESULT>(g_brush);
  }
  return DefWindowProc(h, m, w, l);
}

HINSTANCE Instance() { return GetModuleHandle(nullptr); }

LPARAM Text(const wchar_t* s) { return reinterpret_cast<LPARAM>(s); }

// Each test gets a Session and a visible 240 x 268 parent of class "Parent" at y 26, whose
// procedure is ParentProc.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc;
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = Instance();
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"Parent";
    RegisterClass(&wc);
    parent = CreateWindowEx(0, L"Parent", L"Parent", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                            Instance(), nullptr);
    // g_text is global and the colour test turns it red, so each test starts again from blue.
    g_text = RGB(0, 0, 255);
    g_brush = CreateSolidBrush(RGB(0, 128, 0));
  }
  // The parent and its children are destroyed before the brush is deleted; clearing g_brush makes
  // ParentProc fall back to DefWindowProc afterwards.
  void TearDown() override {
    DestroyWindow(parent);
    DeleteObject(g_brush);
    g_brush = nullptr;
  }
  // For a child window the HMENU argument carries the control id. That id comes back in the
  // high-less half of WM_COMMAND's wParam, e.g. 7 with CBN_SELCHANGE and 8 with CBN_EDITCHANGE.
  // The default height of 20 is a field's; combos pass 100 to include their list.
  HWND Child(const wchar_t* cls, DWORD style, int id, int height = 20) {
    return CreateWindowEx(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 10, 10, 120, height, parent,
                          reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), Instance(), nullptr);
  }
  Session session;
  HWND parent = nullptr;
};

// --- combo box -----------------------------------------------------------------------------

const ExpectedMessage kComboCreateSeq[] = {
    {WM_CREATE, kSent},
    {WM_SIZE, kSent | kLParam, 0, MAKELPARAM(120, 100)},  // the height given includes the list
    {WM_MOVE, kSent},
    {WM_SHOWWINDOW, kSent | kWParam, TRUE},
};
// Filling and choosing by the program: no notification.
const ExpectedMessage kComboFillSeq[] = {
    {CB_ADDSTRING, kSent},
    {CB_ADDSTRING, kSent},
    {CB_INSERTSTRING, kSent | kWParam, 0},
    {CB_SETCURSEL, kSent | kWParam, 1},
};
// Typing into a drop-down's field limited to 4 characters: each key's messages, and one
// notice for each character the field takes.
const ExpectedMessage kComboTypingSeq[] = {
    {CB_LIMITTEXT, kSent | kWParam, 4},
    {WM_KEYDOWN, kPosted | kWParam, 'A'},
    {WM_CHAR, kPosted | kWParam, 'a'},
    {WM_COMMAND, kSent | kParent | kWParam, MAKEWPARAM(8, CBN_EDITCHANGE)},
    {WM_KEYUP, kPosted | kWParam, 'A'},
    {WM_KEYDOWN, kPosted | kWParam, 'B'},
    {WM_CHAR, kPosted | kWParam, 'b'},
    {WM_COMMAND, kSent | kParent | kWParam, MAKEWPARAM(8, CBN_EDITCHANGE)},
    {WM_KEYUP, kPosted | kWParam, 'B'},
    {WM_KEYDOWN, kPosted | kWParam, 'C'},
    {WM_CHAR, kPosted | kWParam, 'c'},
    {WM_COMMAND, kSent | kParent | kWParam, MAKEWPARAM(8, CBN_EDITCHANGE)},
    {WM_KEYUP, kPosted | kWParam, 'C'},
    {WM_KEYDOWN, kPosted | kWParam, 'D'},
    {WM_CHAR, kPosted | kWParam, 'd'},
    {WM_COMMAND, kSent | kParent | kWParam, MAKEWPARAM(8, CBN_EDITCHANGE)},
    {WM_KEYUP, kPosted | kWParam, 'D'},
    {WM_KEYDOWN, kPosted | kWParam, 'E'},
    {WM_CHAR, kPosted | kWParam, 'e'},
    {WM_KEYUP, kPosted | kWParam, 'E'},
    {WM_KEYDOWN, kPosted | kWParam, 'F'},
    {WM_CHAR, kPosted | kWParam, 'f'},
    {WM_KEYUP, kPosted | kWParam, 'F'},
};

TEST_F(Controls, ComboBoxSequences) {
  // Messages already queued are handled before the log starts recording.
  session.Pump();
  MessageLog log;
  // A height of 100 is passed: WM_SIZE reports 120 x 100, yet the window rectangle checked next is
  // only kComboFieldHeight high.
  HWND list = Child(L"COMBOBOX", CBS_DROPDOWNLIST, 7, 100);
  EXPECT_SEQUENCE(log.Of(list), kComboCreateSeq);
  RECT r;
  GetWindowRect(list, &r);
  EXPECT_EQ(r.bottom - r.top, kComboFieldHeight);
  // The first paint is pumped before the log is cleared, so it stays out of the fill sequence.
  session.Pump();  // its first paint

  log.Clear();
  SendMessage(list, CB_ADDSTRING, 0, Text(L"TWO"));
  SendMessage(list, CB_ADDSTRING, 0, Text(L"THREE"));
  // Inserting at 0 gives ONE, TWO, THREE; selecting 1 picks TWO, and the down arrow then moves it
  // to 2, THREE.
  SendMessage(list, CB_INSERTSTRING, 0, Text(L"ONE"));
  SendMessage(list, CB_SETCURSEL, 1, 0);
  EXPECT_SEQUENCE(log.Of(list), kComboFillSeq);

  // The user moves the choice down with the arrow key: the parent hears of it.
  const ExpectedMessage kComboUserChoiceSeq[] = {
      {WM_KEYDOWN, kPosted | kWParam, VK_DOWN},
      {WM_COMMAND, kSent | kParent | kWParam | kLParam, MAKEWPARAM(7, CBN_SELCHANGE),
       reinterpret_cast<LPARAM>(list)},
      {WM_KEYUP, kPosted | kWParam, VK_DOWN},
  };
  log.Clear();
  // The key reaches the combo through the queue (posted), while the parent's CBN_SELCHANGE is
  // sent, with id 7 and the combo's handle in lParam.
  corvane::win32::testkit::PressKey(Qt::Key_Down, Qt::NoModifier, list);
  EXPECT_SEQUENCE(log.Of(list), kComboUserChoiceSeq);
  EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 2);

  HWND field = Child(L"COMBOBOX", CBS_DROPDOWN, 8, 100);
  session.Pump();
  log.Clear();
  SendMessage(field, CB_LIMITTEXT, 4, 0);
  // Under the limit of 4, only a to d are taken and each one raises CBN_EDITCHANGE. e and f still
  // produce key and character messages but no notice, leaving "abcd".
  corvane::win32::testkit::TypeText(L"abcdef", field);
  EXPECT_SEQUENCE(log.Of(field), kComboTypingSeq);
  wchar_t text[16];
  GetWindowText(field, text, 16);
  EXPECT_STREQ(text, L"abcd");
}

// --- a window's own scroll bar -------------------------------------------------------------

// Clicks on the arrow and in the trough: each action and its end, through the queue; the
// bar stays where the program put it.
const ExpectedMessage kScrollClicksSeq[] = {
    {WM_VSCROLL, kPosted | kWParam, SB_LINEDOWN}, {WM_VSCROLL, kPosted | kWParam, SB_ENDSCROLL},
    {WM_VSCROLL, kPosted | kWParam, SB_PAGEDOWN}, {WM_VSCROLL, kPosted | kWParam, SB_ENDSCROLL},
    {WM_VSCROLL, kPosted | kWParam, SB_LINEUP},   {WM_VSCROLL, kPosted | kWParam, SB_ENDSCROLL},
};
// Dragging the thumb to 40: the position rides in wParam's high word for both tracking and the
// final position, then the end of scrolling.
const ExpectedMessage kScrollDragSeq[] = {
    {WM_VSCROLL, kPosted | kWParam, MAKEWPARAM(SB_THUMBTRACK, 40)},
    {WM_VSCROLL, kPosted | kWParam, MAKEWPARAM(SB_THUMBPOSITION, 40)},
    {WM_VSCROLL, kPosted | kWParam, SB_ENDSCROLL},
};
// ScrollWindowEx moving the children and asking for the uncovered part to be painted.
const ExpectedMessage kScrollWindowSeq[] = {
    {WM_MOVE, kSent | kLParam, 0, MAKELPARAM(0, static_cast<WORD>(-20))},
    {WM_PAINT, kPosted | kParent},
    {WM_ERASEBKGND, kSent | kDefWinProc | kParent},
};

// Range 0..99 with a page of 10 leaves 90 as the highest position the thumb can reach. child sits
// at 0,0 for ScrollWindowEx to move.
TEST_F(Controls, ScrollBarSequences) {
  HWND h = CreateWindowEx(0, L"Parent", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 200, 200, parent,
                          nullptr, Instance(), nullptr);
  HWND child =
      CreateWindowEx(0, L"Parent", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, h, nullptr, Instance(), nullptr);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 0;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  session.Pump();
  // The window's own vertical bar is the QScrollBar found among the widget's children.
  auto* bar = win32::WidgetOf(h)->findChild<QScrollBar*>();
  ASSERT_TRUE(bar);

  MessageLog log;
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  session.Pump();
  EXPECT_SEQUENCE(log.Of(h), kScrollClicksSeq);
  // Nothing in ParentProc handles WM_VSCROLL, so the notifications leave the position at 0 on both
  // the Win32 and the Qt side.
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
  EXPECT_EQ(bar->sliderPosition(), 0);

  log.Clear();
  bar->setSliderDown(true);
  bar->setSliderPosition(40);
  si.fMask = SIF_TRACKPOS | SIF_POS;
  // While the thumb is held, nTrackPos follows the drag (40) but nPos stays 0.
  GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ((std::vector<int>{si.nPos, si.nTrackPos}), (std::vector<int>{0, 40}));
  bar->setSliderDown(false);
  session.Pump();
  EXPECT_SEQUENCE(log.Of(h), kScrollDragSeq);
  // Only the program's own SetScrollPos moves the Qt slider to 40.
  SetScrollPos(h, SB_VERT, 40, TRUE);
  EXPECT_EQ(bar->sliderPosition(), 40);

  log.Clear();
  // With SW_SCROLLCHILDREN the child moves from y 0 to -20. WM_MOVE's lParam carries that -20 as a
  // 16-bit WORD in its high half, x 0 in its low half.
  ScrollWindowEx(h, 0, -20, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  session.Pump();
  EXPECT_SEQUENCE(log.Of(child), kScrollWindowSeq);
}

// --- colour questions ----------------------------------------------------------------------

struct ColourCase {
  const char* what;
  const wchar_t* cls;
  DWORD style;
  // A drop-down list asks twice: first as an edit, then as a list box.
  std::vector<UINT> asked;  // what the control asks its parent when it paints, in order
};

const ColourCase kColours[] = {
    {"push button", L"BUTTON", BS_PUSHBUTTON, {WM_CTLCOLORBTN}},
    {"check box", L"BUTTON", BS_AUTOCHECKBOX, {WM_CTLCOLORSTATIC}},
    {"group box", L"BUTTON", BS_GROUPBOX, {WM_CTLCOLORSTATIC}},
    {"edit", L"EDIT", 0, {WM_CTLCOLOREDIT}},
    {"read-only edit", L"EDIT", ES_READONLY, {WM_CTLCOLORSTATIC}},
    {"disabled edit", L"EDIT", WS_DISABLED, {WM_CTLCOLORSTATIC}},
    {"static text", L"STATIC", SS_LEFT, {WM_CTLCOLORSTATIC}},
    {"drop-down list", L"COMBOBOX", CBS_DROPDOWNLIST, {WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX}},
};

TEST_F(Controls, ColourQuestionsAreAskedOfTheParentAtEachPaintAndTheirAnswersApplied) {
  int id = 100;
  for (const auto& c : kColours) {
    SCOPED_TRACE(c.what);
    // The previous case left g_text red; without this reset the first palette check would see red.
    g_text = RGB(0, 0, 255);
    // Ids start at 101 and differ per case, so each control's messages can be told apart.
    HWND control = Child(c.cls, c.style, ++id);
    session.Pump();
    QWidget* w = win32::WidgetOf(control);
    // The answer, as an enabled control shows it.
    EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Window), QColor(0, 128, 0));

    MessageLog log;
    // Without this call the log leaves colour questions out, as the last test checks.
    log.RecordColourQuestions();
    g_text = RGB(255, 0, 0);
    // repaint paints at once, so the questions arrive during painting, each sent to the parent
    // with the control's handle in lParam. g_text was already red at that point.
    w->repaint();
    std::vector<ExpectedMessage> asked;
    for (UINT m : c.asked)
      asked.push_back(
          ExpectedMessage{m, kSent | kPainting | kParent | kLParam, 0, reinterpret_cast<LPARAM>(control)});
    EXPECT_SEQUENCE(log.Of(control), asked);
    // The red answer given during that paint only appears in the palette after the event loop has
    // run.
    session.Pump();  // a new answer shows from the next paint on
    EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
    DestroyWindow(control);
  }
  // A parent that gives no brush leaves the control's own colours.
  DeleteObject(g_brush);
  g_brush = nullptr;
  // With no brush, ParentProc passes the question to DefWindowProc, so the text colour equals a
  // default QPalette's.
  HWND plain = Child(L"STATIC", SS_LEFT, ++id);
  session.Pump();
  EXPECT_EQ(win32::WidgetOf(plain)->palette().color(QPalette::Active, QPalette::WindowText),
            QPalette().color(QPalette::Active, QPalette::WindowText));
}

// The questions come at Qt's paint timing, so a log leaves them out unless asked.
TEST_F(Controls, ColourQuestionsStayOutOfOrdinaryLogs) {
  MessageLog log;
  HWND control = Child(L"STATIC", SS_LEFT, 5);
  // A forced paint does ask the colour questions, so any that reached this log would show in the
  // loop below.
  win32::WidgetOf(control)->repaint();
  session.Pump();
  for (const auto& m : log.Of(control))
    EXPECT_FALSE(m.message >= WM_CTLCOLORMSGBOX && m.message <= WM_CTLCOLORSTATIC);
}

}  // namespace

// Which window is active, in front and has the keyboard, as message sequences: a box over the
// main window and over a modeless dialog, a pop-up opened and closed each way, a window
// destroyed while it is active, a status window that comes and goes during a modal loop; and
// on the handheld, the window in front after each of these.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/win32/testkit/sequences.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/keyboard.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/resources.h"
#include "platform/win32/ui/shell.h"
#include "platform/win32/ui/user.h"

using corvane::win32::ScreenMode;
using corvane::win32::testkit::ExpectedMessage;
using corvane::win32::testkit::kDefWinProc;
using corvane::win32::testkit::kLParam;
using corvane::win32::testkit::kParent;
using corvane::win32::testkit::kPosted;
using corvane::win32::testkit::kSent;
using corvane::win32::testkit::kWParam;
using corvane::win32::testkit::MessageLog;
using corvane::win32::testkit::PressKey;
using corvane::win32::testkit::Session;
namespace win32 = corvane::win32;

namespace {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0xAC71));
constexpr int kBar = 320;
constexpr int kModeless = 321;

const win32::ResourceTable kResources{// clang-format off
    {},
    {{kBar, {}}},
    {{kBar, kBar, {{L"Go", 40001}}}},
    {{kModeless, DS_SETFONT | WS_POPUP | WS_CAPTION, 0, L"Modeless", L"Tahoma", 8, 0, 0, 120, 60,
      {{L"EDIT", L"", 1001, 5, 5, 60, 12, WS_TABSTOP}}}},
    {}};
// clang-format on

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// A pop-up's own procedure: Escape closes it, as a menu's does.
LRESULT PopUpProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN && w == VK_ESCAPE) {
    ShowWindow(h, SW_HIDE);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

INT_PTR ModelessProc(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG ? TRUE : FALSE; }

void Register() {
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = kInstance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"ActPlain";
  RegisterClass(&wc);
  wc.lpfnWndProc = PopUpProc;
  wc.lpszClassName = L"ActPopUp";
  RegisterClass(&wc);
  win32::RegisterResources(kInstance, &kResources);
}

HWND Top(const wchar_t* title, DWORD style, int x, int y, DWORD ex_style = 0, HWND owner = nullptr,
         const wchar_t* cls = L"ActPlain") {
  return CreateWindowEx(ex_style, cls, title, style, x, y, 200, 150, owner, nullptr, kInstance, nullptr);
}

HWND Field(HWND parent) {
  return CreateWindowEx(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 100, 20, parent, nullptr,
                        kInstance, nullptr);
}

// A menu: a pop-up tool window without a caption, kept on top.
HWND Menu(HWND owner = nullptr) {
  return Top(L"", WS_POPUP, 40, 40, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, owner, L"ActPopUp");
}

HWND MenuBar(HWND owner) {
  SHMENUBARINFO mbi{};
  mbi.cbSize = sizeof mbi;
  mbi.hwndParent = owner;
  mbi.nToolBarId = kBar;
  mbi.hInstRes = kInstance;
  EXPECT_TRUE(SHCreateMenuBar(&mbi));
  return mbi.hwndMB;
}

void AnswerBox() {
  auto box = win32::TopMessageBox();
  ASSERT_TRUE(box);
  auto* yes = win32::WidgetOf(box->hwnd)->findChild<QPushButton*>("button6");
  ASSERT_TRUE(yes);
  QTest::mouseClick(yes, Qt::LeftButton);
}

class Activation : public ::testing::Test {
 protected:
  void SetUp() override { Register(); }
};

class DesktopActivation : public Activation {
 protected:
  Session session{ScreenMode::kDesktop};
};

// --- a box over the main window -----------------------------------------------------------

// The owner is held and loses the activation to the box; its field loses the focus and gets
// it back when the box has gone.
const ExpectedMessage kMainUnderABoxSeq[] = {
    {WM_ENABLE, kSent | kWParam, FALSE},         {WM_NCACTIVATE, kSent | kWParam, FALSE},
    {WM_ACTIVATE, kSent | kWParam, WA_INACTIVE}, {WM_ENABLE, kSent | kWParam, TRUE},
    {WM_NCACTIVATE, kSent | kWParam, TRUE},      {WM_ACTIVATE, kSent | kWParam, WA_ACTIVE},
};
const ExpectedMessage kFieldUnderABoxSeq[] = {
    {WM_ENABLE, kSent | kParent | kWParam, FALSE},         {WM_NCACTIVATE, kSent | kParent | kWParam, FALSE},
    {WM_ACTIVATE, kSent | kParent | kWParam, WA_INACTIVE}, {WM_KILLFOCUS, kSent | kDefWinProc},
    {WM_ENABLE, kSent | kParent | kWParam, TRUE},          {WM_NCACTIVATE, kSent | kParent | kWParam, TRUE},
    {WM_ACTIVATE, kSent | kParent | kWParam, WA_ACTIVE},   {WM_SETFOCUS, kSent | kDefWinProc},
};

TEST_F(DesktopActivation, ABoxOverTheMainWindowHoldsItAndGivesBackActivationAndFocus) {
  HWND main = Top(L"Main", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100);
  HWND field = Field(main);
  SetFocus(field);
  session.Pump();
  MessageLog log;
  session.user()
      .Do(
          [&] {
            EXPECT_EQ(GetActiveWindow(), win32::TopMessageBox()->hwnd);
            EXPECT_FALSE(IsWindowEnabled(main));
          },
          "look at the box")
      .AnswerMessageBox(L"Go on?", L"Attention...", IDYES);
  EXPECT_EQ(MessageBox(main, L"Go on?", L"Attention...", MB_YESNO), IDYES);
  session.Pump();
  EXPECT_SEQUENCE(log.Of(main), kMainUnderABoxSeq);
  EXPECT_SEQUENCE(log.Of(field), kFieldUnderABoxSeq);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), field);
}

// --- a box over a modeless dialog --------------------------------------------------------

// The dialog owns the box: it is held and deactivated, and takes the activation back; the
// main window, which owns the dialog, is not active meanwhile and hears nothing.
const ExpectedMessage kDialogUnderABoxSeq[] = {
    {WM_ENABLE, kSent | kWParam, FALSE},         {WM_NCACTIVATE, kSent | kWParam, FALSE},
    {WM_ACTIVATE, kSent | kWParam, WA_INACTIVE}, {WM_ENABLE, kSent | kWParam, TRUE},
    {WM_NCACTIVATE, kSent | kWParam, TRUE},      {WM_ACTIVATE, kSent | kWParam, WA_ACTIVE},
};

TEST_F(DesktopActivation, ABoxOverAModelessDialogHoldsTheDialogAndGivesItBackTheActivation) {
  HWND main = Top(L"Main", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100);
  HWND dialog = CreateDialog(kInstance, MAKEINTRESOURCE(kModeless), main, ModelessProc);
  ShowWindow(dialog, SW_SHOW);
  session.Pump();
  ASSERT_EQ(GetActiveWindow(), dialog);
  MessageLog log;
  session.user().AnswerMessageBox(L"Go on?", L"Attention...", IDYES);
  EXPECT_EQ(MessageBox(dialog, L"Go on?", L"Attention...", MB_YESNO), IDYES);
  session.Pump();
  EXPECT_SEQUENCE(log.Of(dialog), kDialogUnderABoxSeq);
  EXPECT_TRUE(log.Of(main).empty());
  EXPECT_EQ(GetActiveWindow(), dialog);
}

// --- pop-ups --------------------------------------------------------------------------------

enum class Close { kEscape, kClickOutside, kWindowLosesActivation, kProgram };

struct PopUpCase {
  const char* what;
  Close how;
};

// Opening a menu leaves the activation and the focus where they were: its window hears
// nothing, and the menu gets neither WM_ACTIVATE nor the focus.
const ExpectedMessage kMenuShownSeq[] = {
    {WM_SHOWWINDOW, kSent | kWParam, TRUE},
    {WM_PAINT, kPosted},
    {WM_ERASEBKGND, kSent | kDefWinProc},
};
// While it is open the keyboard is the menu's, though the field keeps the focus.
const ExpectedMessage kMenuTakesKeySeq[] = {
    {WM_KEYDOWN, kPosted | kWParam, VK_DOWN},
    {WM_KEYUP, kPosted | kWParam, VK_DOWN},
};
// Closed by the layer: WM_CANCELMODE, then hidden.
const ExpectedMessage kMenuCancelledSeq[] = {
    {WM_CANCELMODE, kSent},
    {WM_SHOWWINDOW, kSent | kWParam, FALSE},
};
const ExpectedMessage kMenuEscapeSeq[] = {
    {WM_KEYDOWN, kPosted | kWParam, VK_ESCAPE},
    {WM_SHOWWINDOW, kSent | kWParam, FALSE},
    {WM_CHAR, kPosted | kWParam, 0x1B},
};
const ExpectedMessage kMenuHiddenSeq[] = {
    {WM_SHOWWINDOW, kSent | kWParam, FALSE},
};
// The other window activated: the main window loses the activation, its menu closes.
const ExpectedMessage kMainLosesToOtherSeq[] = {
    {WM_NCACTIVATE, kSent | kWParam, FALSE},
    {WM_ACTIVATE, kSent | kWParam, WA_INACTIVE},
};

TEST_F(DesktopActivation, APopUpNeverTakesTheActivationAndClosesEachWay) {
  const PopUpCase cases[] = {
      {"Escape, its own procedure", Close::kEscape},
      {"a click on its window outside it", Close::kClickOutside},
      {"its window losing the activation", Close::kWindowLosesActivation},
      {"the program hiding it", Close::kProgram},
  };
  HWND main = Top(L"Main", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100);
  HWND field = Field(main);
  HWND other = Top(L"Other", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 400, 100);
  for (const PopUpCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetActiveWindow(main);
    SetFocus(field);
    session.Pump();
    HWND menu = Menu();
    MessageLog log;
    ShowWindow(menu, SW_SHOW);
    session.Pump();
    EXPECT_SEQUENCE(log.Of(menu), kMenuShownSeq);
    EXPECT_TRUE(log.Of(main).empty());
    EXPECT_TRUE(log.Of(field).empty());
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_EQ(GetFocus(), field);
    // The program's own SetFocus on its window's controls leaves the menu open.
    SetFocus(field);
    EXPECT_TRUE(IsWindowVisible(menu));

    log.Clear();
    PressKey(Qt::Key_Down);
    EXPECT_SEQUENCE(log.Of(menu), kMenuTakesKeySeq);
    EXPECT_TRUE(log.Of(field).empty()) << "the key reached the field under the menu";

    log.Clear();
    switch (c.how) {
      case Close::kEscape:
        PressKey(Qt::Key_Escape);
        EXPECT_SEQUENCE(log.Of(menu), kMenuEscapeSeq);
        break;
      case Close::kClickOutside:
        QTest::mouseClick(win32::WidgetOf(main), Qt::LeftButton, {}, QPoint(150, 100));
        session.Pump();
        EXPECT_SEQUENCE(log.Of(menu), kMenuCancelledSeq);
        EXPECT_TRUE(log.Of(main).empty()) << "the click that closed the menu went on to the window";
        break;
      case Close::kWindowLosesActivation:
        SetActiveWindow(other);
        EXPECT_SEQUENCE(log.Of(menu), kMenuCancelledSeq);
        EXPECT_SEQUENCE(log.Of(main), kMainLosesToOtherSeq);
        break;
      case Close::kProgram:
        ShowWindow(menu, SW_HIDE);
        EXPECT_SEQUENCE(log.Of(menu), kMenuHiddenSeq);
        EXPECT_TRUE(log.Of(main).empty());
        break;
    }
    EXPECT_FALSE(IsWindowVisible(menu));
    if (c.how != Close::kWindowLosesActivation) {
      EXPECT_EQ(GetActiveWindow(), main);
      EXPECT_EQ(GetFocus(), field);
    }
    DestroyWindow(menu);
  }
}

// A click on another window of the program while a menu is open closes it and activates the
// other window: the menu's window loses the activation.
TEST_F(DesktopActivation, AClickOnAnotherWindowClosesTheMenuAndActivatesNothingThroughIt) {
  HWND main = Top(L"Main", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100);
  HWND other = Top(L"Other", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 400, 100);
  SetActiveWindow(main);
  HWND menu = Menu();
  ShowWindow(menu, SW_SHOW);
  session.Pump();
  QTest::mouseClick(win32::WidgetOf(other), Qt::LeftButton, {}, QPoint(20, 20));
  session.Pump();
  EXPECT_FALSE(IsWindowVisible(menu));
  EXPECT_EQ(GetActiveWindow(), main) << "the click that closed the menu went on";
  // A click on the menu itself leaves it open.
  ShowWindow(menu, SW_SHOW);
  QTest::mouseClick(win32::WidgetOf(menu), Qt::LeftButton, {}, QPoint(5, 5));
  session.Pump();
  EXPECT_TRUE(IsWindowVisible(menu));
  EXPECT_EQ(GetActiveWindow(), main);
}

// --- a window destroyed while it is active ---------------------------------------------------

// Its owner takes the activation, else the front-most window that can: not a menu, not a
// hint, not a disabled one, not one shown without activation.
const ExpectedMessage kOwnerTakesOverSeq[] = {
    {WM_NCACTIVATE, kSent | kWParam, TRUE},
    {WM_ACTIVATE, kSent | kWParam, WA_ACTIVE},
    {WM_SETFOCUS, kSent | kDefWinProc},
};

TEST_F(DesktopActivation, AWindowDestroyedWhileActivePassesTheActivationToOneThatCanTakeIt) {
  HWND back = Top(L"Back", WS_CAPTION | WS_VISIBLE, 0, 0);
  HWND owner = Top(L"Owner", WS_CAPTION | WS_VISIBLE, 100, 100);
  HWND front = Top(L"Front", WS_CAPTION | WS_VISIBLE, 300, 100);
  HWND owned = Top(L"Owned", WS_CAPTION | WS_VISIBLE, 150, 150, 0, owner);
  session.Pump();
  ASSERT_EQ(GetActiveWindow(), owned);
  MessageLog log;
  DestroyWindow(owned);
  EXPECT_SEQUENCE(log.Of(owner), kOwnerTakesOverSeq);
  EXPECT_TRUE(log.Of(front).empty());
  EXPECT_EQ(GetActiveWindow(), owner);

  // Without an owner: the front-most window that can take it. In front of `back` stand a
  // disabled window, a window shown without activation, a hint and a menu.
  HWND disabled = Top(L"Disabled", WS_CAPTION | WS_VISIBLE, 10, 10);
  EnableWindow(disabled, FALSE);
  HWND status = Top(L"Status", WS_CAPTION, 20, 20, WS_EX_TOPMOST);
  ShowWindow(status, SW_SHOWNOACTIVATE);
  HWND hint = Top(L"", WS_POPUP, 30, 30, WS_EX_NOACTIVATE | WS_EX_TOPMOST);
  ShowWindow(hint, SW_SHOWNOACTIVATE);
  HWND menu = Menu();
  ShowWindow(menu, SW_SHOW);
  DestroyWindow(front);
  DestroyWindow(owner);
  SetActiveWindow(back);
  HWND alone = Top(L"Alone", WS_CAPTION | WS_VISIBLE, 200, 200);
  ASSERT_EQ(GetActiveWindow(), alone);
  log.Clear();
  DestroyWindow(alone);
  EXPECT_EQ(GetActiveWindow(), back);
  EXPECT_SEQUENCE(log.Of(back), kOwnerTakesOverSeq);
  for (HWND h : {disabled, status, hint, menu}) EXPECT_TRUE(log.Of(h).empty());
}

// --- a status window created and destroyed during a loop -------------------------------------

// Shown without activation over a modal dialog's loop and destroyed there: the dialog keeps
// the activation and the focus throughout, the status window never gets them.
const ExpectedMessage kStatusWindowSeq[] = {
    {WM_CREATE, kSent},  {WM_SIZE, kSent},
    {WM_MOVE, kSent},    {WM_SHOWWINDOW, kSent | kWParam, TRUE},
    {WM_PAINT, kPosted}, {WM_ERASEBKGND, kSent | kDefWinProc},
    {WM_DESTROY, kSent}, {WM_NCDESTROY, kSent},
};

TEST_F(DesktopActivation, AStatusWindowDuringALoopNeverTakesTheActivation) {
  HWND main = Top(L"Main", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100);
  session.Pump();
  HWND status = nullptr;
  HWND box = nullptr;
  MessageLog log;
  session.user()
      .Do(
          [&] {
            box = win32::TopMessageBox()->hwnd;
            status = Top(L"Performing Operation...", WS_CAPTION, 300, 300, WS_EX_TOPMOST, main);
            ShowWindow(status, SW_SHOWNOACTIVATE);
          },
          "show the status window")
      .Wait(300)
      .Do(
          [&] {
            EXPECT_EQ(GetActiveWindow(), box);
            DestroyWindow(status);
            EXPECT_EQ(GetActiveWindow(), box);
          },
          "destroy it")
      .AnswerMessageBox(L"Go on?", L"Attention...", IDYES);
  EXPECT_EQ(MessageBox(main, L"Go on?", L"Attention...", MB_YESNO), IDYES);
  session.Pump();
  EXPECT_SEQUENCE(log.Of(status), kStatusWindowSeq);
  // The box was active until it went, and gave the activation to its owner.
  std::vector<HWND> box_lost_to;
  for (const auto& m : log.Of(box))
    if (m.message == WM_ACTIVATE && LOWORD(m.wParam) == WA_INACTIVE)
      box_lost_to.push_back(reinterpret_cast<HWND>(m.lParam));
  EXPECT_EQ(box_lost_to, std::vector<HWND>{main});
  EXPECT_EQ(GetActiveWindow(), main);
}

// --- the handheld -------------------------------------------------------------------------

// What is in front after each way a window goes is a window that can take it: never the
// menu bar, a hidden or a disabled window.
TEST_F(Activation, HandheldFrontIsAlwaysAWindowThatCanTakeIt) {
  Session s;
  Register();
  HWND main = Top(L"Corvane...", WS_VISIBLE, 0, 26);
  HWND bar = MenuBar(main);
  ShowWindow(bar, SW_SHOW);
  EXPECT_EQ(GetForegroundWindow(), main) << "the menu bar came in front";
  // A status window comes and goes.
  HWND status = Top(L"Performing Operation...", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 120, 0, main);
  EXPECT_EQ(GetForegroundWindow(), status);
  DestroyWindow(status);
  EXPECT_EQ(GetForegroundWindow(), main);
  // A box without an owner, then another one: each gives the front back to the main window.
  for (int i = 0; i < 2; ++i) {
    s.user().AnswerMessageBox(L"Go on?", L"Attention...", IDNO);
    EXPECT_EQ(MessageBox(nullptr, L"Go on?", L"Attention...", MB_YESNO), IDNO);
    EXPECT_EQ(GetForegroundWindow(), main);
  }
  // A window hidden while in front: its owner.
  HWND owned = Top(L"Owned", WS_POPUP | WS_VISIBLE, 0, 26, 0, main);
  HWND later = Top(L"Later", WS_POPUP, 0, 26);
  ShowWindow(later, SW_SHOW);
  SetForegroundWindow(owned);
  ShowWindow(owned, SW_HIDE);
  EXPECT_EQ(GetForegroundWindow(), main);
  // Without an owner: the front-most window that can, skipping a disabled one.
  EnableWindow(main, FALSE);
  SetForegroundWindow(later);
  DestroyWindow(later);
  EXPECT_NE(GetForegroundWindow(), bar);
  EXPECT_NE(GetForegroundWindow(), main);
  EnableWindow(main, TRUE);
  DestroyWindow(owned);
}

// A box over the main window holds the modeless dialog the main window owns: it hears
// WM_ENABLE twice, takes no input meanwhile, and the front comes back to where it was.
const ExpectedMessage kModelessUnderABoxSeq[] = {
    {WM_ENABLE, kSent | kWParam, FALSE},
    {WM_ENABLE, kSent | kWParam, TRUE},
};

TEST_F(Activation, HandheldBoxHoldsTheModelessDialogsOfItsOwner) {
  Session s;
  Register();
  HWND main = Top(L"Corvane...", WS_VISIBLE, 0, 26);
  HWND bar = MenuBar(main);
  HWND dialog = CreateDialog(kInstance, MAKEINTRESOURCE(kModeless), main, ModelessProc);
  ShowWindow(dialog, SW_SHOW);
  MessageLog log;
  s.user()
      .Do(
          [&] {
            EXPECT_FALSE(IsWindowEnabled(dialog));
            EXPECT_FALSE(IsWindowEnabled(bar));
            EXPECT_FALSE(IsWindowEnabled(main));
          },
          "look at the windows")
      .AnswerMessageBox(L"Go on?", L"Attention...", IDYES);
  EXPECT_EQ(MessageBox(main, L"Go on?", L"Attention...", MB_YESNO), IDYES);
  std::vector<corvane::win32::testkit::LoggedMessage> enables;
  for (const auto& m : log.Of(dialog))
    if (m.message == WM_ENABLE) enables.push_back(m);
  EXPECT_SEQUENCE(enables, kModelessUnderABoxSeq);
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_EQ(GetForegroundWindow(), dialog);
}

// A tap on the form behind a box leaves the keyboard with the box: Qt's focus, which a click
// moves before any filter sees the click, goes back to the box's button.
TEST_F(Activation, HandheldTapOnTheFormBehindABoxLeavesTheKeyboardWithTheBox) {
  Session s;
  Register();
  HWND main = Top(L"Corvane...", WS_VISIBLE, 0, 26);
  HWND field = Field(main);
  SetFocus(field);
  s.user().Do(
      [&] {
        auto box = win32::TopMessageBox();
        ASSERT_TRUE(box);
        // The box's Yes has the keyboard (the screen is the active Qt window).
        QWidget* screen = win32::WidgetOf(box->hwnd)->window();
        QApplication::setActiveWindow(screen);
        QWidget* had = win32::WidgetOf(box->hwnd)->findChild<QPushButton*>("button6");
        ASSERT_TRUE(had);
        had->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), had);
        QTest::mouseClick(win32::WidgetOf(field), Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(QApplication::focusWidget(), had) << "the tap took the keyboard from the box";
        AnswerBox();
      },
      "tap the field, then Yes");
  EXPECT_EQ(MessageBox(main, L"Go on?", L"Attention...", MB_YESNO), IDYES);
}

}  // namespace

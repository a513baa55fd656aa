// Keys pressed on the layer's windows: the messages a window procedure receives, the
// characters in the program's code page, the key state, and what reaches the Qt control.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <Qt>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/testkit/sequences.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/keyboard.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/resources.h"
#include "platform/win32/ui/subclass.h"
#include "platform/win32/ui/user.h"

namespace testkit = corvane::win32::testkit;
using testkit::ExpectedMessage;
using testkit::kLParam;
using testkit::kPosted;
using testkit::kWParam;

namespace {

bool IsKey(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSCHAR; }

std::vector<testkit::LoggedMessage> KeysOf(const testkit::MessageLog& log, HWND h) {
  std::vector<testkit::LoggedMessage> out;
  for (const auto& m : log.Of(h))
    if (IsKey(m.message) && m.hwnd == h) out.push_back(m);
  return out;
}

// What the subclassed control's procedure does with a key message before the control.
std::function<bool(UINT, WPARAM&)> g_rule;  // false: swallowed
std::vector<SHORT> g_shift_at_keydown;
std::vector<SHORT> g_async_shift_at_keydown;
std::vector<WPARAM> g_chars;
WNDPROC g_control_proc = nullptr;
std::vector<WORD> g_commands;

LRESULT ControlProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN) {
    g_shift_at_keydown.push_back(GetKeyState(VK_SHIFT));
    g_async_shift_at_keydown.push_back(GetAsyncKeyState(VK_SHIFT));
  }
  if (m == WM_CHAR) g_chars.push_back(w);
  if (IsKey(m) && g_rule && !g_rule(m, w)) return 0;
  return CallWindowProc(g_control_proc, h, m, w, l);
}

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) g_commands.push_back(HIWORD(w));
  return DefWindowProc(h, m, w, l);
}

class Keyboard : public ::testing::Test {
 protected:
  explicit Keyboard(corvane::win32::ScreenMode mode = corvane::win32::ScreenMode::kHandheld)
      : session(mode) {}
  void SetUp() override {
    g_rule = nullptr;
    g_shift_at_keydown.clear();
    g_async_shift_at_keydown.clear();
    g_chars.clear();
    g_commands.clear();
    WNDCLASS wc;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = L"KeyHost";
    RegisterClass(&wc);
    host = CreateWindowEx(0, L"KeyHost", L"Keys", WS_VISIBLE | WS_CAPTION, 0, 26, 220, 200, nullptr, nullptr,
                          nullptr, nullptr);
    session.Pump();
  }
  // A control of the host window with the recording procedure in front of its own.
  HWND Control(LPCWSTR cls, DWORD style, int id = 7) {
    HWND c = CreateWindowEx(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 10, 10, 150, 24, host,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    g_control_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
    SetFocus(c);
    session.Pump();
    return c;
  }
  std::wstring TextOf(HWND h) {
    wchar_t buf[64] = {};
    GetWindowText(h, buf, 64);
    return buf;
  }
  testkit::Session session;
  HWND host = nullptr;
};

class DesktopKeyboard : public Keyboard {
 protected:
  DesktopKeyboard() : Keyboard(corvane::win32::ScreenMode::kDesktop) {}
};

TEST_F(Keyboard, AKeyIsKeyDownItsCharacterAndKeyUpInTheFocusedControl) {
  HWND edit = Control(L"EDIT", 0);
  testkit::MessageLog log;
  testkit::PressKey(Qt::Key_A);
  const ExpectedMessage kKeyA[] = {
      {WM_KEYDOWN, kPosted | kWParam | kLParam, 'A', 0x001E0001},
      {WM_CHAR, kPosted | kWParam | kLParam, 'a', 0x001E0001},
      {WM_KEYUP, kPosted | kWParam | kLParam, 'A', static_cast<LPARAM>(0xC01E0001u)},
  };
  EXPECT_SEQUENCE(KeysOf(log, edit), kKeyA);
  EXPECT_EQ(TextOf(edit), L"a");
}

// Keys typed ahead of a key that moves the focus (all of them in Qt's queue before the loop
// takes the first) reach the control the focus moved to: each key goes where the keyboard is
// when its message is taken, as the platform's input queue routes it, and the character of
// the key that moved the focus stays with the control that had it.
TEST_F(Keyboard, KeysTypedAheadOfAFocusMoveReachTheControlItMovedTo) {
  HWND first = Control(L"EDIT", 0, 7);
  HWND second = CreateWindowEx(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 40, 150, 24, host,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(8)), nullptr, nullptr);
  std::vector<WPARAM> first_chars;
  g_rule = [&](UINT m, WPARAM& w) {
    if (m == WM_KEYDOWN && w == VK_RETURN) {
      SetFocus(second);
      return false;
    }
    if (m == WM_CHAR) first_chars.push_back(w);
    return !(m == WM_CHAR && w == '\r');
  };
  QWidget* typed_into = corvane::win32::WidgetOf(first);
  ASSERT_NE(typed_into, nullptr);
  testkit::MessageLog log;
  for (auto [key, text] : {std::pair{Qt::Key_Return, "\r"}, {Qt::Key_A, "a"}, {Qt::Key_B, "b"}}) {
    QTest::sendKeyEvent(QTest::Press, typed_into, key, QString::fromLatin1(text), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, typed_into, key, QString::fromLatin1(text), Qt::NoModifier);
  }
  session.Pump();
  EXPECT_EQ(GetFocus(), second);
  EXPECT_EQ(TextOf(first), L"");
  EXPECT_EQ(TextOf(second), L"ab");
  EXPECT_EQ(first_chars, std::vector<WPARAM>{'\r'});
  const ExpectedMessage kSecondGetsTheKeysAfterReturn[] = {
      {WM_KEYUP, kPosted | kWParam, VK_RETURN, 0}, {WM_KEYDOWN, kPosted | kWParam, 'A', 0},
      {WM_CHAR, kPosted | kWParam, 'a', 0},        {WM_KEYUP, kPosted | kWParam, 'A', 0},
      {WM_KEYDOWN, kPosted | kWParam, 'B', 0},     {WM_CHAR, kPosted | kWParam, 'b', 0},
      {WM_KEYUP, kPosted | kWParam, 'B', 0},
  };
  EXPECT_SEQUENCE(KeysOf(log, second), kSecondGetsTheKeysAfterReturn);

  // A focus moved by anything else before the keys are taken (a click, which Qt hands the
  // layer at once) leaves a key typed before it with the control it was typed into.
  SetFocus(first);
  session.Pump();
  for (auto [key, text] : {std::pair{Qt::Key_C, "c"}}) {
    QTest::sendKeyEvent(QTest::Press, typed_into, key, QString::fromLatin1(text), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, typed_into, key, QString::fromLatin1(text), Qt::NoModifier);
  }
  SetFocus(second);
  session.Pump();
  EXPECT_EQ(TextOf(first), L"c");
  EXPECT_EQ(TextOf(second), L"ab");
}

TEST_F(Keyboard, KeyMessagesCarryTheScanCodeExtendedAltAndRepeatBits) {
  HWND edit = Control(L"EDIT", 0);
  {
    testkit::MessageLog log;
    testkit::PressKey(Qt::Key_Left);
    const ExpectedMessage kLeft[] = {
        {WM_KEYDOWN, kPosted | kWParam | kLParam, VK_LEFT, 0x014B0001},
        {WM_KEYUP, kPosted | kWParam | kLParam, VK_LEFT, static_cast<LPARAM>(0xC14B0001u)},
    };
    EXPECT_SEQUENCE(KeysOf(log, edit), kLeft);
  }
  {
    // Alt held: system keys and a system character; Alt let go after it is a plain key up.
    testkit::MessageLog log;
    testkit::PressKey(Qt::Key_F, Qt::AltModifier);
    const ExpectedMessage kAltF[] = {
        {WM_SYSKEYDOWN, kPosted | kWParam | kLParam, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, kPosted | kWParam | kLParam, 'F', 0x20210001},
        {WM_SYSCHAR, kPosted | kWParam | kLParam, 'f', 0x20210001},
        {WM_SYSKEYUP, kPosted | kWParam | kLParam, 'F', static_cast<LPARAM>(0xE0210001u)},
        {WM_KEYUP, kPosted | kWParam | kLParam, VK_MENU, static_cast<LPARAM>(0xC0380001u)},
    };
    EXPECT_SEQUENCE(KeysOf(log, edit), kAltF);
  }
  {
    // A key held down repeats: the later presses say it was down before.
    testkit::MessageLog log;
    QWidget* w = corvane::win32::WidgetOf(edit);
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    for (QKeyEvent* e : {&first, &again, &up}) QCoreApplication::sendEvent(w, e);
    session.Pump();
    const ExpectedMessage kHeld[] = {
        {WM_KEYDOWN, kPosted | kWParam | kLParam, VK_DELETE, 0x01530001},
        {WM_KEYDOWN, kPosted | kWParam | kLParam, VK_DELETE, 0x41530001},
        {WM_KEYUP, kPosted | kWParam | kLParam, VK_DELETE, static_cast<LPARAM>(0xC1530001u)},
    };
    EXPECT_SEQUENCE(KeysOf(log, edit), kHeld);
  }
}

TEST_F(Keyboard, WhatTheProcedureSwallowsOrReplacesIsWhatTheControlGets) {
  struct Case {
    const char* name;
    std::function<bool(UINT, WPARAM&)> rule;
    std::wstring typed;
    std::wstring shown;
  } cases[] = {
      {"all passed on", nullptr, L"abc", L"abc"},
      {"x swallowed", [](UINT m, WPARAM& w) { return !(m == WM_CHAR && w == 'x'); }, L"axbxc", L"abc"},
      {"b made B",
       [](UINT m, WPARAM& w) {
         if (m == WM_CHAR && w == 'b') w = 'B';
         return true;
       },
       L"abc", L"aBc"},
      // Swallowing the key down does not stop the character (TranslateMessage made it).
      {"key downs swallowed", [](UINT m, WPARAM&) { return m != WM_KEYDOWN; }, L"ab", L"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND edit = Control(L"EDIT", 0);
    g_rule = c.rule;
    testkit::TypeText(c.typed);
    EXPECT_EQ(TextOf(edit), c.shown);
    g_rule = nullptr;
    DestroyWindow(edit);
  }
}

TEST_F(Keyboard, AKeyWithoutACharacterReachesTheControlAtKeyDownOnlyWhenPassedOn) {
  for (bool swallow_home : {false, true}) {
    SCOPED_TRACE(swallow_home ? "Home swallowed" : "Home passed on");
    HWND edit = Control(L"EDIT", 0);
    testkit::TypeText(L"ab");
    g_rule = [swallow_home](UINT m, WPARAM& w) { return !(swallow_home && m == WM_KEYDOWN && w == VK_HOME); };
    testkit::PressKey(Qt::Key_Home);
    testkit::TypeText(L"c");
    EXPECT_EQ(TextOf(edit), swallow_home ? L"abc" : L"cab");
    g_rule = nullptr;
    DestroyWindow(edit);
  }
}

TEST_F(Keyboard, ButtonsPressOnSpaceAndComboBoxesDropOnF4UnlessSwallowed) {
  for (bool swallow : {false, true}) {
    SCOPED_TRACE(swallow ? "swallowed" : "passed on");
    g_rule = [swallow](UINT, WPARAM&) { return !swallow; };
    HWND button = Control(L"BUTTON", BS_PUSHBUTTON, 8);
    g_commands.clear();
    testkit::PressKey(Qt::Key_Space);
    EXPECT_EQ(g_commands, swallow ? std::vector<WORD>{} : std::vector<WORD>{BN_CLICKED});
    DestroyWindow(button);

    HWND combo = Control(L"COMBOBOX", CBS_DROPDOWNLIST, 9);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"one"));
    testkit::PressKey(Qt::Key_F4);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0, !swallow);
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(combo);
  }
}

TEST_F(Keyboard, GetKeyStateFollowsTheKeysOfTheMessages) {
  HWND edit = Control(L"EDIT", 0);
  testkit::PressKey(Qt::Key_A, Qt::ShiftModifier);
  ASSERT_EQ(g_shift_at_keydown.size(), 2u);  // Shift, then A
  EXPECT_LT(g_shift_at_keydown[1], 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_EQ(g_chars, std::vector<WPARAM>{'A'});

  // Keys queued before their messages are handled: the messages tell the state of their
  // time, the keyboard tells the state of now.
  g_shift_at_keydown.clear();
  g_async_shift_at_keydown.clear();
  QWidget* w = corvane::win32::WidgetOf(GetFocus());
  QKeyEvent shift_down(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
  QKeyEvent b_down(QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"));
  QKeyEvent b_up(QEvent::KeyRelease, Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"));
  QKeyEvent shift_up(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
  for (QKeyEvent* e : {&shift_down, &b_down, &b_up, &shift_up}) QCoreApplication::sendEvent(w, e);
  session.Pump();
  ASSERT_EQ(g_shift_at_keydown.size(), 2u);
  EXPECT_LT(g_shift_at_keydown[1], 0);
  EXPECT_GE(g_async_shift_at_keydown[1], 0);

  const bool caps_on = GetKeyState(VK_CAPITAL) & 1;
  testkit::PressKey(Qt::Key_CapsLock);
  EXPECT_EQ((GetKeyState(VK_CAPITAL) & 1) != 0, !caps_on);
  EXPECT_EQ(TextOf(edit), L"AB");
}

// A field's length limit refuses what does not fit, wherever the cursor is, the same in a
// single-line and a multi-line field: the keys beyond the limit are lost, never the text
// that was there, and a key refused whole changes nothing (no EN_CHANGE).
TEST_F(Keyboard, ALengthLimitRefusesTheInsertAndKeepsTheText) {
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  };
  struct Case {
    const char* what;
    const wchar_t* before;
    std::vector<Key> keys;  // after End
    const wchar_t* typed;
    const wchar_t* after;
    int changes;  // EN_CHANGE while typing
  } cases[] = {
      {"at the end", L"ABCDEF", {}, L"XYZ", L"ABCDEFXY", 2},
      {"at the start", L"ABCDEF", {{Qt::Key_Home}}, L"XYZ", L"XYABCDEF", 2},
      {"in the middle",
       L"ABCDEF",
       {{Qt::Key_Home}, {Qt::Key_Right}, {Qt::Key_Right}},
       L"XYZ",
       L"ABXYCDEF",
       2},
      {"a full field, at the start", L"ABCDEFGH", {{Qt::Key_Home}}, L"ZZZ", L"ABCDEFGH", 0},
      {"a full field, in the middle", L"ABCDEFGH", {{Qt::Key_Left}}, L"ZZZ", L"ABCDEFGH", 0},
      {"over a selection", L"ABCDEFGH", {{Qt::Key_Home, Qt::ShiftModifier}}, L"XYZ", L"XYZ", 3},
      {"after a delete", L"ABCDEFGH", {{Qt::Key_Home}, {Qt::Key_Delete}}, L"XYZ", L"XBCDEFGH", 1},
  };
  struct Kind {
    const char* what;
    DWORD style;
  } kinds[] = {{"single-line", ES_AUTOHSCROLL},
               {"multi-line", ES_MULTILINE | ES_UPPERCASE | WS_VSCROLL | ES_AUTOVSCROLL}};
  for (const Kind& kind : kinds) {
    HWND edit = Control(L"EDIT", WS_BORDER | kind.style);
    SendMessage(edit, EM_LIMITTEXT, 8, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
      SetWindowText(edit, c.before);
      testkit::PressKey(Qt::Key_End);
      for (const Key& k : c.keys) testkit::PressKey(k.key, k.modifiers);
      g_commands.clear();
      testkit::TypeText(c.typed);
      EXPECT_EQ(TextOf(edit), c.after);
      EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), EN_CHANGE), c.changes);
    }
    DestroyWindow(edit);
  }
}

TEST_F(Keyboard, CharactersComeAsUtf16UnitsOnTheHandheld) {
  HWND edit = Control(L"EDIT", 0);
  testkit::TypeText(L"\u00e9\u20ac");
  EXPECT_EQ(g_chars, (std::vector<WPARAM>{0xE9, 0x20AC}));
  EXPECT_EQ(TextOf(edit), L"\u00e9\u20ac");
}

TEST_F(DesktopKeyboard, CharactersComeInWindows1252OnTheDesktop) {
  HWND edit = Control(L"EDIT", 0);
  // A character the code page lacks is '?' to the procedure; the control still shows it.
  testkit::TypeText(L"\u00e9\u20ac\u0394");
  EXPECT_EQ(g_chars, (std::vector<WPARAM>{0xE9, 0x80, '?'}));
  EXPECT_EQ(TextOf(edit), L"\u00e9\u20ac\u0394");
}

// Dialog 300: two fields (the second a multi-line one that takes new lines), a label, a
// radio group, a disabled button, the default button Save and Cancel.
constexpr int kSave = 5;
const corvane::win32::ResourceTable kDialogs{
    // clang-format off
    {},
    {},
    {},
    {
        {300, DS_SETFONT | WS_POPUP | WS_CAPTION, 0, L"Keys", L"Tahoma", 8, 0, 0, 150, 120,
         {
             {L"EDIT", L"", 10, 5, 5, 60, 12, WS_BORDER | WS_TABSTOP},
             {L"STATIC", L"Note", 11, 70, 5, 40, 12, 0},
             {L"EDIT", L"", 12, 5, 20, 60, 24, ES_MULTILINE | ES_WANTRETURN | WS_BORDER | WS_TABSTOP},
             {L"BUTTON", L"A", 20, 5, 50, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
             {L"BUTTON", L"B", 21, 5, 60, 40, 10, BS_AUTORADIOBUTTON},
             {L"BUTTON", L"C", 22, 5, 70, 40, 10, BS_AUTORADIOBUTTON},
             {L"BUTTON", L"Off", 30, 60, 50, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_DISABLED},
             {L"BUTTON", L"Save", kSave, 5, 100, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
             {L"BUTTON", L"Cancel", IDCANCEL, 60, 100, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
         }},
    },
    {}};
// clang-format on

std::vector<int> g_dialog_commands;
bool g_dialog_ended = false;

INT_PTR KeysDlgProc(HWND h, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
    g_dialog_commands.push_back(LOWORD(w));
    if (LOWORD(w) == IDCANCEL) EndDialog(h, IDCANCEL), g_dialog_ended = true;
    return TRUE;
  }
  return FALSE;
}

class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::win32::RegisterResources(GetModuleHandle(nullptr), &kDialogs);
    g_dialog_commands.clear();
  }
  // Runs the dialog with act done by the user inside it; the dialog's result.
  INT_PTR Run(std::function<void(testkit::DialogDriver&)> act) {
    g_dialog_ended = false;
    session.user().OnDialog(300, [act](testkit::DialogDriver& d) {
      act(d);
      if (!g_dialog_ended) EndDialog(d.hwnd(), 0);
    });
    return DialogBox(GetModuleHandle(nullptr), MAKEINTRESOURCE(300), nullptr, KeysDlgProc);
  }
  testkit::Session session;
};

TEST_F(DialogKeys, TabAndShiftTabGoRoundTheTabStopsInOrder) {
  std::vector<int> forward, back;
  Run([&](testkit::DialogDriver& d) {
    EXPECT_EQ(GetFocus(), d.Item(10));  // the first tab stop
    for (int i = 0; i < 5; ++i) {
      testkit::PressKey(Qt::Key_Tab);
      forward.push_back(GetDlgCtrlID(GetFocus()));
    }
    for (int i = 0; i < 2; ++i) {
      testkit::PressKey(Qt::Key_Tab, Qt::ShiftModifier);
      back.push_back(GetDlgCtrlID(GetFocus()));
    }
    // What was typed stays in the field it was typed into; Tab types nothing.
    SetFocus(d.Item(10));
    testkit::TypeText(L"x\ty");
    EXPECT_EQ(d.Text(10), L"x");
    EXPECT_EQ(d.Text(12), L"y");
  });
  // The label and the disabled button are passed over.
  EXPECT_EQ(forward, (std::vector<int>{12, 20, kSave, IDCANCEL, 10}));
  EXPECT_EQ(back, (std::vector<int>{IDCANCEL, kSave}));
}

TEST_F(DialogKeys, TabSendsKillFocusAndSetFocusAndSelectsTheNextField) {
  Run([&](testkit::DialogDriver& d) {
    HWND first = d.Item(10), second = d.Item(12);
    SetFocus(second);
    testkit::TypeText(L"old");
    testkit::PressKey(Qt::Key_Tab);  // on to the radio button
    testkit::PressKey(Qt::Key_Tab, Qt::ShiftModifier);
    testkit::MessageLog log;
    SetFocus(first);
    log.Clear();
    testkit::PressKey(Qt::Key_Tab);
    const ExpectedMessage kTabOut[] = {
        {WM_GETDLGCODE, testkit::kSent | kWParam, VK_TAB},
        {WM_KILLFOCUS, testkit::kSent | kWParam, reinterpret_cast<WPARAM>(second)},
    };
    const ExpectedMessage kTabIn[] = {
        {WM_GETDLGCODE, testkit::kSent},
        {WM_SETFOCUS, testkit::kSent | kWParam, reinterpret_cast<WPARAM>(first)},
        {EM_SETSEL, testkit::kSent | kWParam | kLParam, 0, -1},
        {WM_KEYUP, kPosted | kWParam, VK_TAB},
    };
    std::vector<testkit::LoggedMessage> out, in;
    for (const auto& m : log.All()) {
      if (m.hwnd == first) out.push_back(m);
      if (m.hwnd == second && m.message != WM_COMMAND) in.push_back(m);
    }
    EXPECT_SEQUENCE(out, kTabOut);
    EXPECT_SEQUENCE(in, kTabIn);
    // The whole text is selected: typing replaces it.
    testkit::TypeText(L"new");
    EXPECT_EQ(d.Text(12), L"new");
  });
}

TEST_F(DialogKeys, ArrowsMoveAndCheckWithinTheRadioGroup) {
  std::vector<int> focus;
  std::vector<int> checked;
  Run([&](testkit::DialogDriver& d) {
    SetFocus(d.Item(20));
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
      testkit::PressKey(key);
      focus.push_back(GetDlgCtrlID(GetFocus()));
      for (int id : {20, 21, 22})
        if (d.Checked(id)) checked.push_back(id);
    }
    // A field keeps its arrows.
    SetFocus(d.Item(10));
    testkit::PressKey(Qt::Key_Down);
    EXPECT_EQ(GetFocus(), d.Item(10));
  });
  EXPECT_EQ(focus, (std::vector<int>{21, 22, 20, 22}));
  EXPECT_EQ(checked, (std::vector<int>{21, 22, 20, 22}));
}

TEST_F(DialogKeys, EnterPressesTheDefaultOrFocusedButtonAndEscapeCancels) {
  struct Case {
    const char* name;
    int focus;
    int key;
    int set_default;  // DM_SETDEFID first, unless 0
    std::vector<int> commands;
    INT_PTR result;
  } cases[] = {
      {"Enter in a field", 10, Qt::Key_Return, 0, {kSave}, 0},
      {"Enter on Cancel", IDCANCEL, Qt::Key_Return, 0, {IDCANCEL}, IDCANCEL},
      {"Enter with another default", 10, Qt::Key_Return, 30, {}, 0},  // that one is disabled
      {"Enter in the multi-line field", 12, Qt::Key_Return, 0, {}, 0},
      {"Escape in a field", 10, Qt::Key_Escape, 0, {IDCANCEL}, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_dialog_commands.clear();
    INT_PTR r = Run([&](testkit::DialogDriver& d) {
      if (c.set_default) SendMessage(d.hwnd(), DM_SETDEFID, static_cast<WPARAM>(c.set_default), 0);
      SetFocus(d.Item(c.focus));
      testkit::PressKey(c.key);
    });
    EXPECT_EQ(g_dialog_commands, c.commands);
    EXPECT_EQ(r, c.result);
  }
  // The multi-line field took its new line.
  Run([&](testkit::DialogDriver& d) {
    SetFocus(d.Item(12));
    testkit::TypeText(L"a\rb");
    EXPECT_EQ(d.Text(12), L"a\r\nb");
  });
}

}  // namespace

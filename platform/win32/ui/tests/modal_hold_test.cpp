// What a modal box or dialog holds for the length of its loop, for each kind of owner: the
// owner's top-level window, on the handheld every top-level window up the owner chain, and
// every window those own (menu bars, modeless dialogs, what those own in turn); everything
// without an owner. However the loop ends, exactly the windows that were enabled before are
// enabled again.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/resources.h"
#include "platform/win32/ui/shell.h"
#include "platform/win32/ui/user.h"

using corvane::win32::ScreenMode;
using corvane::win32::testkit::DialogDriver;
using corvane::win32::testkit::PressKey;
using corvane::win32::testkit::Session;
namespace win32 = corvane::win32;

namespace {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x4F1D));
constexpr int kModalDialog = 300;
constexpr int kPlainDialog = 301;
constexpr int kBar = 310;

// Dialog 300 has OK (and takes Escape); 301 is a bare modeless dialog; bar 310 one button.
const win32::ResourceTable kResources{
    // clang-format off
    {},
    {{kBar, {}}},
    {{kBar, kBar, {{L"Go", 40001}}}},
    {
        {kModalDialog, DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION, 0, L"Modal", L"Tahoma", 8, 0, 0, 100, 50,
         {{L"BUTTON", L"OK", IDOK, 30, 20, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP}}},
        {kPlainDialog, DS_SETFONT | WS_POPUP, 0, L"Owned", L"Tahoma", 8, 0, 0, 120, 60, {}},
    },
    {}};
// clang-format on

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

INT_PTR ModalProc(HWND h, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(h, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

INT_PTR PlainDialogProc(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG ? TRUE : FALSE; }

// The windows of one case: the main window with a child and its menu bar, a dialog it owns
// (with a bar of its own), a dialog that one owns (with a control), a window of no owner,
// and two dialogs whose owners run in a ring.
struct Windows {
  HWND main, main_bar, child;
  HWND first, first_bar;
  HWND second, second_control;
  HWND other;
  HWND ring_a, ring_b;

  std::map<std::string, HWND> TopLevel() const {
    std::map<std::string, HWND> all{{"main", main},   {"first", first},   {"second", second},
                                    {"other", other}, {"ring_a", ring_a}, {"ring_b", ring_b}};
    if (main_bar) all["main_bar"] = main_bar;
    if (first_bar) all["first_bar"] = first_bar;
    return all;
  }
  HWND Named(const std::string& name) const {
    if (name == "child") return child;
    if (name == "second_control") return second_control;
    return TopLevel().at(name);
  }
};

HWND Bar(HWND owner) {
  SHMENUBARINFO mbi{};
  mbi.cbSize = sizeof mbi;
  mbi.hwndParent = owner;
  mbi.nToolBarId = kBar;
  mbi.hInstRes = kInstance;
  EXPECT_TRUE(SHCreateMenuBar(&mbi));
  return mbi.hwndMB;
}

Windows MakeWindows(bool desktop) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = kInstance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"HoldPlain";
  RegisterClass(&wc);
  auto top = [](const wchar_t* title) {
    return CreateWindowEx(0, L"HoldPlain", title, WS_VISIBLE | WS_CAPTION, 40, 40, 200, 200, nullptr, nullptr,
                          kInstance, nullptr);
  };
  auto owned = [](HWND owner) {
    HWND d = CreateDialog(kInstance, MAKEINTRESOURCE(kPlainDialog), owner, PlainDialogProc);
    ShowWindow(d, SW_SHOW);
    return d;
  };
  Windows w{};
  w.main = top(L"Main");
  w.child = CreateWindowEx(0, L"HoldPlain", L"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, w.main, nullptr,
                           kInstance, nullptr);
  // The shell's menu bar is the handheld's only.
  if (!desktop) w.main_bar = Bar(w.main);
  w.first = owned(w.main);
  if (!desktop) w.first_bar = Bar(w.first);
  w.second = owned(w.first);
  w.second_control = CreateWindowEx(0, L"BUTTON", L"x", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5, 40, 20,
                                    w.second, nullptr, kInstance, nullptr);
  w.other = top(L"Other");
  w.ring_a = owned(w.main);
  w.ring_b = owned(w.ring_a);
  // No call of the layer makes a ring of owners; the record is set directly.
  win32::detail::Find(w.ring_a)->owner = w.ring_b;
  return w;
}

// The ring is undone before the session destroys the windows (owned windows go first).
void UndoRing(const Windows& w) { win32::detail::Find(w.ring_a)->owner = w.main; }

enum class End { kButton, kEscape, kQuit };

const char* Name(End e) {
  switch (e) {
    case End::kButton: return "its button";
    case End::kEscape: return "Escape";
    case End::kQuit: return "the program quitting";
  }
  return "";
}

// Ends the box or dialog in front the given way.
void EndLoop(End how) {
  if (how == End::kQuit) {
    PostQuitMessage(4);
    return;
  }
  if (auto box = win32::TopMessageBox()) {
    QWidget* widget = win32::WidgetOf(box->hwnd);
    ASSERT_TRUE(widget);
    if (how == End::kEscape) {
      PressKey(Qt::Key_Escape, Qt::NoModifier, box->hwnd);
      return;
    }
    auto* ok = widget->findChild<QPushButton*>("button1");
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    return;
  }
  std::vector<HWND> shown = win32::VisibleDialogs();
  ASSERT_FALSE(shown.empty());
  DialogDriver d(shown.back());
  ASSERT_EQ(win32::DialogTemplateId(d.hwnd()), kModalDialog);
  if (how == End::kEscape) {
    PressKey(Qt::Key_Escape, Qt::NoModifier, d.hwnd());
  } else {
    d.Click(IDOK);
  }
}

struct Case {
  const char* what;
  ScreenMode mode;
  const char* owner;                  // null: no owner
  std::vector<std::string> disabled;  // disabled before the box or dialog
  std::vector<std::string> held;      // what the loop disables; "*": every top-level window
};

}  // namespace

TEST(ModalHold, HoldsTheOwnersTopLevelWindowsUpTheOwnerChainAndGivesBackExactlyWhatItTook) {
  constexpr ScreenMode kHandheld = ScreenMode::kHandheld;
  constexpr ScreenMode kDesktop = ScreenMode::kDesktop;
  // The main window owns its bar and the first dialog, which owns its bar and the second
  // dialog: a loop over any of them holds all five (the ring's dialogs own each other).
  const std::vector<std::string> kMain = {"main", "main_bar", "first", "first_bar", "second"};
  const std::vector<std::string>& kFirstUp = kMain;
  const std::vector<std::string>& kSecondUp = kMain;
  const Case cases[] = {
      {"no owner", kHandheld, nullptr, {}, {"*"}},
      {"no owner, with windows disabled before", kHandheld, nullptr, {"other", "first_bar"}, {"*"}},
      {"the main window", kHandheld, "main", {}, kMain},
      {"a child of the main window", kHandheld, "child", {}, kMain},
      {"a dialog the main window owns", kHandheld, "first", {}, kFirstUp},
      {"a second dialog, owned by that one", kHandheld, "second", {}, kSecondUp},
      {"a control of the second dialog", kHandheld, "second_control", {}, kSecondUp},
      {"the second dialog, the first disabled before", kHandheld, "second", {"first"}, kSecondUp},
      {"a window whose owners run in a ring", kHandheld, "ring_b", {}, {"ring_a", "ring_b"}},
      // The desktop holds the owner's top-level window alone, and nothing without an owner.
      {"desktop: no owner", kDesktop, nullptr, {}, {}},
      {"desktop: a dialog owned by a dialog of the main window", kDesktop, "second", {}, {"second"}},
  };
  for (const Case& c : cases) {
    for (bool dialog : {false, true}) {
      for (End how : {End::kButton, End::kEscape, End::kQuit}) {
        SCOPED_TRACE(std::string(dialog ? "DialogBox" : "MessageBox") + " owned by " + c.what +
                     ", ended by " + Name(how));
        Session s(c.mode);
        win32::RegisterResources(kInstance, &kResources);
        const Windows w = MakeWindows(c.mode == ScreenMode::kDesktop);
        for (const std::string& name : c.disabled) EnableWindow(w.Named(name), FALSE);
        std::map<std::string, bool> before;
        for (const auto& [name, h] : w.TopLevel()) before[name] = IsWindowEnabled(h) != FALSE;

        bool looked = false;
        s.user()
            .Do(
                [&] {
                  looked = true;
                  for (const auto& [name, h] : w.TopLevel()) {
                    bool held = false;
                    for (const std::string& x : c.held) held |= x == "*" || x == name;
                    EXPECT_EQ(IsWindowEnabled(h) != FALSE, before[name] && !held) << name;
                  }
                },
                "look at the windows")
            .Do([how] { EndLoop(how); }, "end the loop");
        HWND owner = c.owner ? w.Named(c.owner) : nullptr;
        const INT_PTR result = dialog ? DialogBox(kInstance, MAKEINTRESOURCE(kModalDialog), owner, ModalProc)
                                      : MessageBox(owner, L"Go on?", L"Attention...", MB_OKCANCEL);
        EXPECT_EQ(result, how == End::kButton ? IDOK : how == End::kEscape ? IDCANCEL : 0);
        EXPECT_TRUE(looked);
        EXPECT_TRUE(s.user().Done()) << s.user().Pending();
        if (how == End::kQuit) {
          MSG msg;
          EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0)) << "the quit was not passed on";
        }
        for (const auto& [name, h] : w.TopLevel())
          EXPECT_EQ(IsWindowEnabled(h) != FALSE, before[name]) << name << " is not as it was before";
        UndoRing(w);
      }
    }
  }
}

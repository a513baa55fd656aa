/*
 * Records the window messages that the UI layer delivers and checks them against an expected
 * sequence. MessageLog installs a delivery observer for its lifetime. The observer turns each
 * delivery kind into test flags and remembers each child's parent at delivery time. Of selects one
 * window's messages plus its parent's, marking the parent's with kParent. CheckSequence walks the
 * expected entries and those messages in order and reports the first mismatch with both full
 * listings, using MessageName and the Describe helpers.
 */
#include "platform/win32/testkit/sequences.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/keyboard.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::testkit {
namespace {

struct Name {
  UINT message;
  const char* name;
};
// clang-format off
constexpr Name kNames[] = {
    {WM_NULL, "WM_NULL"}, {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"}, {WM_SETTEXT, "WM_SETTEXT"},
    {WM_GETTEXT, "WM_GETTEXT"}, {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"}, {WM_PAINT, "WM_PAINT"},
    {WM_CLOSE, "WM_CLOSE"}, {WM_QUIT, "WM_QUIT"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"}, {WM_CANCELMODE, "WM_CANCELMODE"}, {WM_NCACTIVATE, "WM_NCACTIVATE"}, {WM_SETFONT, "WM_SETFONT"},
    {WM_NOTIFY, "WM_NOTIFY"}, {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_KEYDOWN, "WM_KEYDOWN"},
    {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
    {WM_SYSKEYUP, "WM_SYSKEYUP"}, {WM_SYSCHAR, "WM_SYSCHAR"}, {WM_GETDLGCODE, "WM_GETDLGCODE"}, {WM_INITDIALOG, "WM_INITDIALOG"},
    {WM_COMMAND, "WM_COMMAND"}, {WM_TIMER, "WM_TIMER"}, {WM_HSCROLL, "WM_HSCROLL"},
    {WM_VSCROLL, "WM_VSCROLL"}, {WM_CTLCOLORMSGBOX, "WM_CTLCOLORMSGBOX"},
    {WM_CTLCOLOREDIT, "WM_CTLCOLOREDIT"}, {WM_CTLCOLORLISTBOX, "WM_CTLCOLORLISTBOX"},
    {WM_CTLCOLORBTN, "WM_CTLCOLORBTN"}, {WM_CTLCOLORDLG, "WM_CTLCOLORDLG"},
    {WM_CTLCOLORSCROLLBAR, "WM_CTLCOLORSCROLLBAR"}, {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
    {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
    {WM_CLEAR, "WM_CLEAR"}, {WM_HIBERNATE, "WM_HIBERNATE"},
    {BM_GETCHECK, "BM_GETCHECK"}, {BM_SETCHECK, "BM_SETCHECK"}, {BM_CLICK, "BM_CLICK"},
    {EM_GETSEL, "EM_GETSEL"}, {EM_SETSEL, "EM_SETSEL"}, {EM_LIMITTEXT, "EM_LIMITTEXT"},
    {EM_SETREADONLY, "EM_SETREADONLY"}, {STM_SETIMAGE, "STM_SETIMAGE"}, {STM_GETIMAGE, "STM_GETIMAGE"},
    {CB_GETEDITSEL, "CB_GETEDITSEL"}, {CB_LIMITTEXT, "CB_LIMITTEXT"}, {CB_SETEDITSEL, "CB_SETEDITSEL"},
    {CB_ADDSTRING, "CB_ADDSTRING"}, {CB_DELETESTRING, "CB_DELETESTRING"}, {CB_GETCOUNT, "CB_GETCOUNT"},
    {CB_GETCURSEL, "CB_GETCURSEL"}, {CB_GETLBTEXT, "CB_GETLBTEXT"}, {CB_GETLBTEXTLEN, "CB_GETLBTEXTLEN"},
    {CB_INSERTSTRING, "CB_INSERTSTRING"}, {CB_RESETCONTENT, "CB_RESETCONTENT"},
    {CB_SETCURSEL, "CB_SETCURSEL"}, {CB_SHOWDROPDOWN, "CB_SHOWDROPDOWN"},
    {CB_GETITEMDATA, "CB_GETITEMDATA"}, {CB_SETITEMDATA, "CB_SETITEMDATA"},
    {CB_GETDROPPEDSTATE, "CB_GETDROPPEDSTATE"},
};
// clang-format on

std::string Hex(std::uintmax_t v) {
  // 24 bytes hold "0x", 16 hex digits and the terminator for a 64-bit value.
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%jx", v);
  return buf;
}

// For example, kSent | kPosted gives "sent|posted", and no matching flag gives "any". kWParam and
// kLParam are shown by Describe instead.
std::string FlagText(unsigned flags) {
  std::string out;
  auto add = [&out](const char* s) {
    if (!out.empty()) out += "|";
    out += s;
  };
  if (flags & kSent) add("sent");
  if (flags & kPosted) add("posted");
  if (flags & kDefWinProc) add("defwinproc");
  if (flags & kPainting) add("painting");
  if (flags & kParent) add("parent");
  if (flags & kOptional) add("optional");
  return out.empty() ? "any" : out;
}

// wParam and lParam appear only when the entry asks for them to be compared.
std::string Describe(const ExpectedMessage& e) {
  std::string out = MessageName(e.message) + " " + FlagText(e.flags);
  if (e.flags & kWParam) out += " wParam=" + Hex(e.wParam);
  if (e.flags & kLParam) out += " lParam=" + Hex(static_cast<std::uintptr_t>(e.lParam));
  return out;
}

std::string Describe(const LoggedMessage& m) {
  return MessageName(m.message) + " " + FlagText(m.flags) + " wParam=" + Hex(m.wParam) +
         " lParam=" + Hex(static_cast<std::uintptr_t>(m.lParam));
}

// Sent or posted is compared only when the entry names one; defwinproc, painting and parent must
// agree exactly either way. kOptional plays no part in matching.
bool Matches(const ExpectedMessage& e, const LoggedMessage& m) {
  constexpr unsigned kHow = kSent | kPosted;
  if (e.message != m.message) return false;
  if ((e.flags & kHow) && (e.flags & kHow) != (m.flags & kHow)) return false;
  if ((e.flags & kDefWinProc) != (m.flags & kDefWinProc)) return false;
  if ((e.flags & kPainting) != (m.flags & kPainting)) return false;
  if ((e.flags & kParent) != (m.flags & kParent)) return false;
  if ((e.flags & kWParam) && e.wParam != m.wParam) return false;
  if ((e.flags & kLParam) && e.lParam != m.lParam) return false;
  return true;
}

// Only a live window with WS_CHILD counts as having a parent here; any other gives nullptr.
HWND ParentNow(HWND h) {
  if (!IsWindow(h) || !(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & WS_CHILD)) return nullptr;
  return GetParent(h);
}

}  // namespace

std::string MessageName(UINT message) {
  for (const auto& n : kNames)
    if (n.message == message) return n.name;
  // A message in the WM_USER range is named by its offset, so WM_USER + 5 reads "WM_USER+5". Any
  // other unnamed message is shown in hex.
  if (message >= WM_USER && message < WM_APP) return "WM_USER+" + std::to_string(message - WM_USER);
  return Hex(message);
}

MessageLog::MessageLog() : MessageLog(std::vector<UINT>{WM_GETTEXT, WM_GETTEXTLENGTH}) {}

MessageLog::MessageLog(std::vector<UINT> ignored) : ignored_(std::move(ignored)) {
  // The observer captures this, and the destructor removes it, so it never outlives the log.
  SetDeliveryObserver([this](const DeliveredMessage& m) {
    if (std::find(ignored_.begin(), ignored_.end(), m.message) != ignored_.end()) return;
    // Painting deliveries are dropped unless colour_questions_ is set.
    if ((m.delivery & kDeliveryPainting) && !colour_questions_) return;
    unsigned flags = 0;
    if (m.delivery & kDeliverySent) flags |= kSent;
    if (m.delivery & kDeliveryPosted) flags |= kPosted;
    if (m.delivery & kDeliveryDefWinProc) flags |= kDefWinProc;
    if (m.delivery & kDeliveryPainting) flags |= kPainting;
    // The parent is stored while the child still exists, so Of can still find it after the child
    // is destroyed.
    if (HWND parent = ParentNow(m.hwnd)) parents_[m.hwnd] = parent;
    log_.push_back(LoggedMessage{m.hwnd, m.message, m.wParam, m.lParam, flags});
  });
}

MessageLog::~MessageLog() { SetDeliveryObserver(nullptr); }

// A remembered parent is preferred, and the current one is used otherwise. The kParent mark goes
// only on the returned copies, never on the log itself.
std::vector<LoggedMessage> MessageLog::Of(HWND window) const {
  HWND parent = nullptr;
  if (auto it = parents_.find(window); it != parents_.end()) parent = it->second;
  if (!parent) parent = ParentNow(window);
  std::vector<LoggedMessage> out;
  for (const auto& m : log_) {
    if (m.hwnd == window) {
      out.push_back(m);
    } else if (parent && m.hwnd == parent) {
      out.push_back(m);
      out.back().flags |= kParent;
    }
  }
  return out;
}

::testing::AssertionResult CheckSequence(const std::vector<LoggedMessage>& got, MessageSequence expected,
                                         const std::string& name) {
  auto listing = [&]() {
    std::string out = "\n  expected:";
    for (std::size_t k = 0; k < expected.size(); ++k)
      out += "\n    " + std::to_string(k) + ": " + Describe(expected[k]);
    out += "\n  got:";
    for (std::size_t k = 0; k < got.size(); ++k)
      out += "\n    " + std::to_string(k) + ": " + Describe(got[k]);
    return out;
  };
  // i walks the expected entries and j the messages. A match advances both; a non-matching
  // optional entry advances only i. For example, expected [optional A, B] against [B] skips A and
  // then matches B. An optional entry that does match takes its message.
  std::size_t i = 0, j = 0;
  while (i < expected.size()) {
    if (j < got.size() && Matches(expected[i], got[j])) {
      ++i;
      ++j;
      continue;
    }
    if (expected[i].flags & kOptional) {
      ++i;
      continue;
    }
    return ::testing::AssertionFailure()
           << name << ": entry " << i << " (" << Describe(expected[i]) << ") "
           << (j < got.size() ? "does not match message " + std::to_string(j) + " (" + Describe(got[j]) + ")"
                              : std::string("never came"))
           << listing();
  }
  // Messages left over after the last entry fail the check.
  if (j < got.size())
    return ::testing::AssertionFailure() << name << ": message " << j << " (" << Describe(got[j])
                                         << ") came after the last entry" << listing();
  return ::testing::AssertionSuccess();
}

}  // namespace corvane::win32::testkit

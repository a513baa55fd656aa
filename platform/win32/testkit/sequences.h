// Message-sequence tests, the way the Wine tests check Win32: a log records every message
// that reaches a window procedure with how it was delivered, and one call compares what a
// window received with a named static table of expected messages, reporting the first entry
// that does not match.
//
//   const ExpectedMessage kShowSeq[] = {
//       {WM_SHOWWINDOW, kSent | kWParam, TRUE},
//       {WM_ACTIVATE, kSent | kWParam, WA_ACTIVE},
//       {WM_SETFOCUS, kSent | kDefWinProc},
//   };
//   MessageLog log;
//   ShowWindow(hwnd, SW_SHOW);
//   EXPECT_SEQUENCE(log.Of(hwnd), kShowSeq);
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/types.h"

namespace corvane::win32::testkit {

// Flags of an expected message. Sent, posted, defwinproc and painting say how it was
// delivered (an entry with neither sent nor posted takes either; painting: a colour
// question asked while the control paints); parent: the message went to the window's
// parent; optional: it may be missing; wparam / lparam: the value must match too.
enum SequenceFlags : unsigned {
  kSent = 1u << 0,
  kPosted = 1u << 1,
  kDefWinProc = 1u << 2,
  kParent = 1u << 3,
  kOptional = 1u << 4,
  kWParam = 1u << 5,
  kLParam = 1u << 6,
  kPainting = 1u << 7,
};

struct ExpectedMessage {
  UINT message;
  unsigned flags = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
using MessageSequence = std::span<const ExpectedMessage>;

// One message as it was delivered; flags: kSent, kPosted, kDefWinProc, kPainting, kParent.
struct LoggedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  unsigned flags;
};

// Records every message delivered while it lives (one log at a time), except those it is
// told to leave out: by default WM_GETTEXT and WM_GETTEXTLENGTH, which the tests' own
// look-ups cause, and the controls' colour questions, which come at Qt's paint timing
// (RecordColourQuestions takes them in: a test that makes a control paint itself).
class MessageLog {
 public:
  MessageLog();
  explicit MessageLog(std::vector<UINT> ignored);
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // What the window received and, marked kParent, what its parent received meanwhile.
  std::vector<LoggedMessage> Of(HWND window) const;
  const std::vector<LoggedMessage>& All() const { return log_; }
  void Clear() { log_.clear(); }
  void RecordColourQuestions() { colour_questions_ = true; }

 private:
  std::vector<UINT> ignored_;
  bool colour_questions_ = false;
  std::vector<LoggedMessage> log_;
  std::map<HWND, HWND> parents_;  // each window's parent, as it was when it got a message
};

// Compares the messages with the table; the failure names the table, the first entry that
// does not match, and both sequences.
::testing::AssertionResult CheckSequence(const std::vector<LoggedMessage>& got, MessageSequence expected,
                                         const std::string& name);
#define EXPECT_SEQUENCE(got, table) \
  EXPECT_TRUE(::corvane::win32::testkit::CheckSequence((got), (table), #table))

// The name of a message ("WM_ACTIVATE"), or its number in hex.
std::string MessageName(UINT message);

}  // namespace corvane::win32::testkit

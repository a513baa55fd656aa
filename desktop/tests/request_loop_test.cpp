// The request loop on the virtual clock with the simulated S001: the request window of the
// Read and Write buttons, the scanner tick's rules, Clear, and the status texts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QEvent>
#include <string>

#include "desktop/about_form.h"
#include "desktop/config_dlg.h"
#include "desktop/request_loop.h"
#include "desktop/tests/station_fixture.h"
#include "platform/win32/ui/layer.h"

namespace corvane::desktop {
namespace {

using records::TTagRecord;
using testing::Station;

// Builds a record whose state number is the given text and whose comments read "RECORD " plus that
// text, so a test can tell from the form which tag was read. The header and owner fields are the
// same fixed values for every record here.
TTagRecord Record(const char* state_number) {
  TTagRecord r;
  r.Header = 0x0B;
  r.OwnerReaderType = 'I';
  r.OwnerReaderID = 9999;
  r.StateNumber.SetText(state_number);
  r.Comments.SetText(std::string("RECORD ") + state_number);
  return r;
}

// Answers reads of the tag itself, with the status `status` instead of the data from the
// `fail_at`-th whole-block read on (1 = the first).
void FailBlockReads(sim::CouplerFirmware& fw, int fail_at, std::uint8_t status) {
  // The counter sits behind a shared_ptr so that every copy of the handler lambda keeps adding to
  // the same count across requests.
  auto count = std::make_shared<int>(0);
  fw.SetHandler(0x01,
                [count, fail_at, status](sim::CouplerFirmware& f,
                                         const sim::CouplerRequest& r) -> std::optional<sim::CouplerReply> {
                  // The first data byte holds the block in its high nibble and the page in its low
                  // nibble, and the second byte holds the page count, at 8 bytes a page. For
                  // example, {0x21, 4} is block 2, page 1, four pages, 32 bytes.
                  const int block = r.data[0] >> 4, page = r.data[0] & 0x0F, pages = r.data[1];
                  // Only four-page reads count, so the one-page access-rights read never fails
                  // here. Because the test is >=, with fail_at 3 the first two block reads succeed
                  // and the third and every later one fail. With fail_at 99, no read of a normal
                  // record fails.
                  if (pages == 4 && ++*count >= fail_at) return sim::CouplerReply{status, {}};
                  const std::uint8_t* p = f.tag().Page(block, page);
                  // Otherwise the handler answers status 0 with pages × 8 bytes of the simulated
                  // tag, starting at the requested page.
                  return sim::CouplerReply{0, std::vector<std::uint8_t>(p, p + pages * 8)};
                });
}

// SetUp starts the station, so every test begins after the first scanner tick has run.
class Loop : public Station {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(Loop, TheFirstTickAfterStartUpShowsNoTagPresentOnce) {
  EXPECT_EQ(Status(), std::string("No Tag Present"));
  EXPECT_TRUE(w().RequestDone);
  // Requests from start-up are dropped so the check below sees only what the next 2 s would poll.
  device->firmware().ClearRequests();
  s.Advance(2000);
  EXPECT_TRUE(device->firmware().requests().empty()) << "no window open: nothing polls";
}

TEST_F(Loop, ARequestWindowWithNoTagEndsAfterTenSecondsInNoTagPresent) {
  device->tag().SetInField(false);
  Press(w().ReadTagBtn, 0);  // the click itself takes the 240 ms slide of its status text
  EXPECT_EQ(Status(), std::string("Scanning For Tag"));
  // The click already took the slide, so this advance stops 100 ms before the window ends. The 400
  // ms below then passes that end by 300 ms, leaving room for the tick that closes it.
  s.Advance(kRequestWindowMs - kStatusSlideMs - 100);
  EXPECT_EQ(Status(), std::string("Scanning For Tag"));
  EXPECT_FALSE(w().RequestDone);
  EXPECT_TRUE(w().ReadWriteLED->Active());
  // Polls keep going for the whole window even though no tag ever answers.
  EXPECT_GE(Requests(0x01).size(), 35u) << "the window polled the ids every tick";
  s.Advance(400);
  EXPECT_EQ(Status(), std::string("No Tag Present"));
  EXPECT_TRUE(w().RequestDone);
  EXPECT_FALSE(w().ReadWriteLED->Active());
  // A window that simply runs out is silent, with no sound and no message box.
  EXPECT_TRUE(NewSounds().empty());
  EXPECT_TRUE(s.message_boxes().empty());
}

TEST_F(Loop, ASecondClickInsideTheWindowChangesNothing) {
  device->tag().SetInField(false);
  // After 6000 ms, only about 4 s of the first window remain.
  Press(w().ReadTagBtn, 6000);
  Press(w().WriteTagBtn, 0);  // neither the kind nor the end of the window moves
  Press(w().ReadTagBtn, 0);
  // The Write click in between did not change the kind of request either.
  EXPECT_EQ(w().PendingRequest, "Read");
  // This is 6000 + 4300 ms after the first click, which is past its 10 s window. It is only 4300
  // ms after the later clicks, so a window restarted by them would still be open.
  s.Advance(4300);
  EXPECT_EQ(Status(), std::string("No Tag Present")) << "the window ended 10 s after the first click";

  // The tag comes after the second click: the first tick would answer the window at once.
  PutRecord(Record("FIRST"));
  // Earlier requests are dropped so that BlockReads counts only the read that follows.
  device->firmware().ClearRequests();
  Press(w().ReadTagBtn, 0);
  Press(w().ReadTagBtn, 0);
  // The tag enters the field only after both clicks, so both clicks fall inside one window.
  device->tag().SetInField(true);
  s.Advance(2000);
  // One full read takes seven four-page reads. If the second click had started a read of its own,
  // this count would be 14.
  EXPECT_EQ(BlockReads(), 7) << "the tag was read once";
  EXPECT_EQ(w().DBStateNumber->GetText(), "FIRST");
  EXPECT_EQ(NewSounds(), std::vector<std::wstring>{L"GoodRead.wav"});
}

TEST_F(Loop, AccessRightsAreClearedBeforeTheRecordIsRead) {
  // The simulated tag starts with nonzero access rights, which the read must clear before it
  // fetches the record.
  device->tag().SetAccessRights(0x00000003);
  PutRecord(Record("LOCKD"));
  device->firmware().ClearRequests();
  Press(w().ReadTagBtn);
  EXPECT_EQ(Status(), std::string("Read Successful"));
  EXPECT_EQ(w().DBStateNumber->GetText(), "LOCKD");
  // The clearing really reached the tag, not just the request log.
  EXPECT_EQ(device->tag().AccessRights(), 0u);
  // The order on the coupler: ids, access rights, login, clearing, then the blocks.
  std::vector<std::string> order;
  // This walks the coupler log in order and reduces it to one label per stage.
  for (const auto& r : device->firmware().requests()) {
    if (r.command == 0x02) order.push_back("login");
    // Command 0x03 with first data byte 0x01 is taken as the clearing. Other 0x03 requests are
    // ignored here.
    if (r.command == 0x03 && r.data[0] == 0x01) order.push_back("clear");
    // This is a one-page read of block 0, page 1 ({0x01, 1}), the read of the access rights.
    if (r.command == 0x01 && r.data == std::vector<std::uint8_t>{0x01, 1}) order.push_back("rights");
    // A run of consecutive four-page reads collapses into a single "blocks" entry. A second run
    // would show up as a second entry and fail the comparison.
    if (r.command == 0x01 && r.data[1] == 4 && (order.empty() || order.back() != "blocks"))
      order.push_back("blocks");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"rights", "login", "clear", "blocks"}));
}

TEST_F(Loop, AReadThatEndsPartWayKeepsNothingOfTheTagBefore) {
  // Each case sets the status of the third block read and whether the read still fills the form.
  struct Case {
    const char* name;
    std::uint8_t status;  // of the third block read
    bool shown;
  } cases[] = {
      {"202 (locked chip) counts as read", 202, true},
      {"any other status is a read error", 0x82, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A first tag fills the whole window.
    TTagRecord first = Record("FIRST");
    // The comments are filled with 116 'f' bytes so that any leftover of this tag would show in
    // the second read.
    first.Comments.SetText(std::string(116, 'f'));
    PutRecord(first);
    // This drops the handler left by the previous case, so the new handler starts with a count of
    // 0.
    device->firmware().SetHandler(0x01, nullptr);
    // With fail_at 99, every block read of this first tag succeeds.
    FailBlockReads(device->firmware(), 99, 0);
    Press(w().ReadTagBtn);
    ASSERT_EQ(w().DBComments->GetText(), std::string(116, 'f'));
    // The next tag's read stops after two blocks (tag bytes 0 to 63).
    TTagRecord second = Record("SECND");
    second.Comments.SetText("SHORT");
    PutRecord(second);
    // The new ids let TagID show whether the form took the second tag or kept the first.
    device->tag().SetIds(8, 4343);
    // Two block reads of 4 pages × 8 bytes each give the 64 bytes 0 to 63. The third read returns
    // c.status instead.
    FailBlockReads(device->firmware(), 3, c.status);
    // Only the error case shows a message box, so its answer is queued before the click that
    // raises it.
    if (!c.shown) AnswerMessage();
    Press(w().ReadTagBtn);
    // Every queued user answer has been used, and none is still waiting.
    EXPECT_TRUE(s.user().Done()) << s.user().Pending();
    if (c.shown) {
      EXPECT_EQ(Status(), std::string("Read Successful"));
      EXPECT_EQ(w().DBStateNumber->GetText(), "SECND");
      EXPECT_EQ(w().DBComments->GetText(), "")
          << "the rest of the record is this tag's zeros, not the first tag's";
      // The ids were taken from this tag even though its data stopped part way.
      EXPECT_EQ(w().TagID, 4343);
      // A write now puts only what the window shows on the tag.
      device->firmware().SetHandler(0x01, nullptr);
      // The write checks only the data it puts on the tag, so the block reads are allowed to
      // succeed again.
      FailBlockReads(device->firmware(), 99, 0);
      Press(w().WriteTagBtn);
      // The empty comments shown on the form are written, not the 116 'f' bytes of the first tag.
      EXPECT_EQ(records::TTagRecord::Unpack(TagArea()).Comments.Text(), "");
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0],
                "Read Error...|\nThere Was An Error Reading The Data From This Tag!\n\nError Message: " +
                    readers::TGemplusS001::GemErrorName(0x82));
      EXPECT_EQ(w().DBStateNumber->GetText(), "FIRST") << "the form keeps what it showed";
      // A failed read resets the TagID to 0 even though the fields keep their old text.
      EXPECT_EQ(w().TagID, 0);
      EXPECT_EQ(NewSounds().back(), L"Error.wav");
      EXPECT_FALSE(w().ReadWriteLED->Active());
      // The scanner timer keeps running after the error.
      EXPECT_TRUE(w().ScannerTimer->Enabled());
    }
    // The ids and messages are put back so that the next case starts from the fixture's tag.
    device->tag().SetIds(7, testing::kTagId);
    messages.clear();
  }
}

TEST_F(Loop, AnIdPollErrorShowsTagErrorAndTheWindowStaysOpen) {
  PutRecord(Record("AFTER"));
  // A status fault with 0xA0 is injected for one request, so only the first id poll fails.
  sim::Fault f;
  f.kind = sim::FaultKind::kStatus;
  f.status = 0xA0;
  device->firmware().InjectFault(f, 1);
  device->firmware().ClearRequests();
  Press(w().ReadTagBtn, 0);
  // The clock steps 1 ms at a time, for at most 260 ms, until the first poll arrives. This checks
  // the status right after the failing poll and before any later tick.
  for (int i = 0; i < 260 && device->firmware().requests().size() < 1; ++i) s.Advance(1);
  ASSERT_EQ(Requests(0x01).size(), 1u);
  EXPECT_EQ(Status(), std::string("Tag Error!!!"));
  // An id poll error does not close the window. RequestDone stays false, so the next tick tries
  // again.
  EXPECT_FALSE(w().RequestDone);
  EXPECT_TRUE(w().ScannerTimer->Enabled());
  EXPECT_TRUE(NewSounds().empty());
  // The fault has been used up, so the next poll finds the tag and reads the record.
  s.Advance(300);
  EXPECT_EQ(Status(), std::string("Read Successful")) << "the next tick polled again";
  EXPECT_EQ(w().DBStateNumber->GetText(), "AFTER");
}

TEST_F(Loop, AWriteTakesTheWindowAsItIsWhenTheTagAnswers) {
  device->tag().SetInField(false);
  // This is the form text at the moment of the click. The text set below, while no tag is present,
  // replaces it.
  w().DBStateNumber->SetText("EARLY");
  Press(w().WriteTagBtn, 2000);
  w().DBStateNumber->SetText("LATER");
  w().DBVKZ1517->SetChecked(true);
  // The tag arrives 2000 ms into the window, so the next tick writes the form as it stands then.
  device->tag().SetInField(true);
  s.Advance(300);
  EXPECT_EQ(Status(), std::string("Write Successful"));
  const TTagRecord r = TTagRecord::Unpack(TagArea());
  EXPECT_EQ(r.StateNumber.Text(), "LATER");
  // The box checked after the click reached the tag's checklist.
  EXPECT_EQ(r.Checklist[69 - 57], 1);
  EXPECT_EQ(NewSounds(), std::vector<std::wstring>{L"GoodWrite.wav"});
  EXPECT_TRUE(w().RequestDone);
  EXPECT_FALSE(w().ReadWriteLED->Active());
}

TEST_F(Loop, ADateLongerThanItsFieldIsNeverCut) {
  PutRecord(Record("KEPT"));
  const records::TagUserArea before = TagArea();
  struct Case {
    vcl::TEdit* edit;
    const char* label;
  } cases[] = {{w().DBDateInspected, "Date Inspected"}, {w().DBComplianceDate, "Compliance Date"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both fields are reset in every case, so only c.edit is over its limit. "12/16/2026" has 10
    // characters, while "16 Dec 2026" below has 11.
    w().DBDateInspected->SetText("12/16/2026");  // ten bytes fit
    w().DBComplianceDate->SetText("1/2/2027");
    c.edit->SetText("16 Dec 2026");
    messages.clear();
    // The rejection comes as a message box, so its answer is queued first.
    AnswerMessage();
    Press(w().WriteTagBtn);
    ASSERT_TRUE(s.user().Done()) << s.user().Pending();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string("Error...|\nThe ") + c.label +
                               " \"16 Dec 2026\" Is Longer Than The 10 Characters The Tag Holds!\n\nThe Tag "
                               "Has NOT Been Written.");
    // The tag area compares equal to the copy taken before the case, so no partial write happened.
    EXPECT_EQ(TagArea(), before) << "nothing was written";
    EXPECT_EQ(Status(), std::string("Tag Error!!!"));
    EXPECT_FALSE(w().ReadWriteLED->Active());
  }
  // Ten bytes are written as they stand.
  w().DBComplianceDate->SetText("12/31/2027");
  // The last case left DateInspected at "12/16/2026". With ComplianceDate now also at exactly 10
  // characters, both pass the check.
  Press(w().WriteTagBtn);
  const TTagRecord r = TTagRecord::Unpack(TagArea());
  EXPECT_EQ(r.DateInspected.Text(), "12/16/2026");
  EXPECT_EQ(r.ComplianceDate.Text(), "12/31/2027");
}

// Under an Arabic locale the short date carries right-to-left marks; a date picked from the
// calendar is written to the tag as its digits and slashes.
TEST_F(Loop, ADatePickedUnderAnArabicLocaleIsWrittenAsDigitsAndSlashes) {
  // The locale applies for the rest of this test only.
  const vcl::testkit::ScopedLocale arabic("ar_EG.UTF-8");
  struct Case {
    vcl::packs::TDateTimePicker* picker;
    QDate day;
  } cases[] = {{w().DateTimePicker1, QDate(2026, 12, 16)}, {w().DateTimePicker2, QDate(2027, 1, 5)}};
  for (const Case& c : cases) {
    // The picker is set to the first of the target month at noon, so the drop-down calendar opens
    // on the month that holds c.day.
    c.picker->SetDateTime(QDateTime(QDate(c.day.year(), c.day.month(), 1), QTime(12, 0)));
    vcl::testkit::Click(c.picker);
    // Pumping lets the click open the drop-down before DropDown() is asked for it.
    s.Pump();
    auto* cal = c.picker->DropDown();
    ASSERT_NE(cal, nullptr) << c.picker->Name();
    // The press and release land 5 pixels inside the day's cell, as a real mouse click would.
    const vcl::TRect r = cal->DayRect(c.day);
    vcl::testkit::MousePress(cal, Qt::LeftButton, r.Left + 5, r.Top + 5);
    vcl::testkit::MouseRelease(cal, Qt::LeftButton, r.Left + 5, r.Top + 5);
    s.Pump();
  }
  Press(w().WriteTagBtn);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Status(), std::string("Write Successful"));
  const records::TagUserArea area = TagArea();
  const TTagRecord r = TTagRecord::Unpack(area);
  // Under this locale the day comes before the month, with no leading zeros and no marks. So 16
  // Dec 2026 becomes "16/12/2026" and 5 Jan 2027 becomes "5/1/2027".
  EXPECT_EQ(r.DateInspected.Text(), "16/12/2026");
  EXPECT_EQ(r.ComplianceDate.Text(), "5/1/2027");
}

TEST_F(Loop, AFailedWriteIsReportedOnceAndShowsTagError) {
  sim::Fault f;
  f.kind = sim::FaultKind::kStatus;
  f.status = 0x82;
  // Every 0x03 request is answered with status 0x82, so the write fails on the coupler.
  device->firmware().SetHandler(0x03, [](sim::CouplerFirmware&, const sim::CouplerRequest&) {
    return std::optional<sim::CouplerReply>(sim::CouplerReply{0x82, {}});
  });
  AnswerMessage();
  Press(w().WriteTagBtn);
  ASSERT_TRUE(s.user().Done()) << s.user().Pending();
  EXPECT_EQ(Status(), std::string("Tag Error!!!"));
  ASSERT_EQ(messages.size(), 1u);
  // The error number 130 is 0x82 in decimal, and GemErrorName(130) names the same status.
  EXPECT_EQ(messages[0],
            "Error...|Communication With RFID Reader Has Failed!\n\nError Number: 130\n\nError Message: " +
                readers::TGemplusS001::GemErrorName(130));
  // Exactly one error sound plays, matching the single message.
  EXPECT_EQ(NewSounds(), std::vector<std::wstring>{L"Error.wav"});
}

TEST_F(Loop, TheLoopRestsWhileTheAboutBoxOrTheConfigurationDialogIsOpen) {
  struct Case {
    const char* name;
    const char* menu_item;
    // Each case closes its dialog in its own way, with its button, by Hide(), or through the close
    // box.
    std::function<void()> close;
  } cases[] = {
      {"about box", "&Help", [] { vcl::testkit::Click(AboutForm->BitBtn1); }},
      {"configuration dialog", "&Config Reader", [] { ConfigDlg->Hide(); }},
      // The window manager's close (Alt+F4) ends each as its own button does.
      {"about box closed by the window manager", "&Help",
       [] { win32::testkit::ClickCloseBox(AboutForm->Handle()); }},
      {"configuration dialog closed by the window manager", "&Config Reader",
       [] { win32::testkit::ClickCloseBox(ConfigDlg->Handle()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->tag().SetInField(false);
    // A Read window is open, with 300 ms already elapsed, before the dialog opens.
    Press(w().ReadTagBtn, 300);
    ASSERT_TRUE(w().MainPopupMenu->Choose(c.menu_item));
    s.Pump();
    // Choosing the menu item sets the pause flag.
    EXPECT_TRUE(w().ScanPaused);
    // Activating the main window here shows that the pause comes from the open dialog, not from
    // which window is active.
    vcl::testkit::Activate(MainWindowForm);  // the user goes back to the main window, the dialog stays open
    s.Pump();
    device->firmware().ClearRequests();
    // 11000 ms is longer than the 10 s window, yet the window does not end while paused.
    s.Advance(11000);
    EXPECT_TRUE(device->firmware().requests().empty()) << "no tick acted";
    EXPECT_FALSE(w().RequestDone);
    c.close();
    s.Pump();
    EXPECT_FALSE(AboutForm->Visible());
    // Closing the about box also stops its credit scroll.
    EXPECT_FALSE(AboutForm->CreditScroll->Active()) << "the credits stopped";
    EXPECT_FALSE(ConfigDlg->Visible());
    vcl::testkit::Activate(MainWindowForm);
    EXPECT_FALSE(w().ScanPaused);
    s.Advance(300);
    // The window that was open before the pause is answered by the first tick after closing,
    // because the tag is still out of the field.
    EXPECT_EQ(Status(), std::string("No Tag Present")) << "the first tick after closing";
    EXPECT_TRUE(w().RequestDone);
  }
}

TEST_F(Loop, TheLoopRestsWhileAnotherWindowIsActive) {
  device->tag().SetInField(false);
  Press(w().ReadTagBtn, 0);
  // Showing the form directly leaves ScanPaused unset, so any pause here comes only from the main
  // window being inactive.
  AboutForm->Show();  // active, without the menu's pause
  s.Pump();
  ASSERT_FALSE(w().Active());
  device->firmware().ClearRequests();
  s.Advance(1000);
  EXPECT_TRUE(device->firmware().requests().empty());
  AboutForm->Hide();
  vcl::testkit::Activate(MainWindowForm);
  // Once the main window is active again, the next tick polls.
  s.Advance(300);
  EXPECT_FALSE(device->firmware().requests().empty());
}

TEST_F(Loop, TheDatePickersFollowTheClockHourlyAlsoWhileTheLoopRests) {
  // Start() ran the first tick: the pickers show the time of that tick.
  const QDateTime first = w().DateTimePicker1->DateTime();
  // The picker time is within 1 s of the virtual wall clock at the first tick.
  EXPECT_LE(
      std::llabs(first.msecsTo(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(s.clock().WallMs())))),
      1000);
  EXPECT_EQ(w().DateTimePicker2->DateTime(), first);
  // The loop is paused to show that the hourly update runs even when no tick acts.
  w().ScanPaused = true;
  // This reaches 3598000 ms, just short of the hour. The next 2000 ms makes 3600000 ms in all.
  s.Advance(3599000 - 1000);
  EXPECT_EQ(w().DateTimePicker1->DateTime(), first) << "not before the hour";
  s.Advance(2000);
  const QDateTime second = w().DateTimePicker1->DateTime();
  // The second value is between 3600000 and 3601000 ms after the first, so it is the hourly
  // update.
  EXPECT_GE(first.msecsTo(second), 3600000);
  EXPECT_LE(first.msecsTo(second), 3601000);
  EXPECT_EQ(w().DateTimePicker2->DateTime(), second);
  EXPECT_EQ(w().DBDateInspected->GetText(), "") << "setting a picker fills nothing in";
}

TEST_F(Loop, TheActiveLedBlinksWhileTheLoopRuns) {
  std::vector<bool> seen;
  // Six samples, 250 ms apart, cover 1.5 s of blinking.
  for (int i = 0; i < 6; ++i) {
    s.Advance(250);
    seen.push_back(w().ActiveLED->Active());
  }
  // The LED was seen both lit and dark, so it changed at least once.
  EXPECT_NE(std::count(seen.begin(), seen.end(), true), 0);
  EXPECT_NE(std::count(seen.begin(), seen.end(), false), 0);
}

// What the main window painted of the LED matrix, and when.
class MatrixFrames : public QObject {
 public:
  // The filter goes on the Qt widget behind the form's handle and comes off in the destructor. The
  // form must outlive this object.
  explicit MatrixFrames(TMainWindowForm& w) : w_(w) { win32::WidgetOf(w.Handle())->installEventFilter(this); }
  ~MatrixFrames() override { win32::WidgetOf(w_.Handle())->removeEventFilter(this); }
  struct Frame {
    std::uint64_t at;
    std::string shown;
  };
  std::vector<Frame> frames;

 protected:
  // A frame is recorded only when the shown text differs from the last one, so repaints of the
  // same text add nothing. Returning false lets each paint go ahead.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      const std::string shown = w_.StatusScroller->Shown();
      // The time comes from base::NowMs(), so the gaps between frames can be compared with
      // kStatusSlideStepMs.
      if (frames.empty() || frames.back().shown != shown) frames.push_back({base::NowMs(), shown});
    }
    return false;
  }

 private:
  TMainWindowForm& w_;
};

// The 16 steps of a text sliding in from the right.
std::vector<std::string> SlideOf(const std::string& text) {
  // The text is preceded by kStatusSlideSteps spaces, and step i drops the first i characters.
  // Step 1 is 15 spaces plus "Reading Tag", and step 16 is "Reading Tag" itself, each passed
  // through Station::Cells.
  std::vector<std::string> steps;
  const std::string scroll = std::string(kStatusSlideSteps, ' ') + text;
  for (int i = 1; i <= kStatusSlideSteps; ++i) steps.push_back(Station::Cells(scroll.substr(i)));
  return steps;
}

TEST_F(Loop, TheStatusTextSlidesInBeforeTheTagIsRead) {
  PutRecord(Record("SLIDE"));
  MatrixFrames painted(w());
  std::vector<MatrixFrames::Frame> at_read;
  // This answers block reads as usual, but copies the painted frames at the first four-page read.
  device->firmware().SetHandler(
      0x01, [&](sim::CouplerFirmware& f, const sim::CouplerRequest& r) -> std::optional<sim::CouplerReply> {
        const int block = r.data[0] >> 4, page = r.data[0] & 0x0F, pages = r.data[1];
        if (pages == 4 && at_read.empty()) {
          at_read = painted.frames;
        }
        const std::uint8_t* p = f.tag().Page(block, page);
        return sim::CouplerReply{0, std::vector<std::uint8_t>(p, p + pages * 8)};
      });
  Press(w().ReadTagBtn);

  // When the first block is read, the matrix has shown every step of "Reading Tag", one
  // painted frame per step, 15 ms apart.
  const std::vector<std::string> want = SlideOf("Reading Tag");
  ASSERT_GE(at_read.size(), want.size());
  // Only the last want.size() frames before that read are compared, so earlier frames from other
  // texts do not matter.
  const auto last = at_read.end() - static_cast<std::ptrdiff_t>(want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(last[i].shown, want[i]) << "step " << i + 1;
    if (i > 0) {
      EXPECT_EQ(last[i].at - last[i - 1].at, kStatusSlideStepMs) << "step " << i + 1;
    }
  }
  EXPECT_EQ(w().DBStateNumber->GetText(), "SLIDE");

  // A text longer than the matrix ends with its first 16 characters in view.
  w().ShowStatus("Communication Lost For Good");
  // "Communication Lost For Good" has 27 characters, and only the first 16 stay in view.
  EXPECT_EQ(w().StatusScroller->Shown(), "Communication Lo");
}

// --- Clear ----------------------------------------------------------------------------

TEST_F(Loop, ClearWritesTheEmptyRecordOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::function<void(Loop&)> arrange;
    // This is checked as equality with an all-zero TagUserArea.
    bool cleared;         // the tag's user area is zero afterwards
    bool emptied;         // the form shows the empty record
    const char* message;  // the message window's start, or null
  } cases[] = {
      // The cases that replace the coupler's page write come last.
      {"a tag in the field", [](Loop&) {}, true, true, nullptr},
      {"a tag with access rights", [](Loop& t) { t.device->tag().SetAccessRights(5); }, true, true, nullptr},
      {"no tag", [](Loop& t) { t.device->tag().SetInField(false); }, false, false,
       "Error...|The Tag Has NOT Been Cleared!\n\nError Number: 193\n\nError Message: "},
      {"the reader inactive", [](Loop& t) { t.w().GemplusS001->SetActive(false); }, false, true, nullptr},
      {"a locked chip",
       [](Loop& t) {
         // A status of 202 on the page write is treated as a locked chip. The tag and the form
         // both stay as they were.
         t.device->firmware().SetHandler(0x03, [](sim::CouplerFirmware&, const sim::CouplerRequest&) {
           return std::optional<sim::CouplerReply>(sim::CouplerReply{202, {}});
         });
       },
       false, false, "Error...|The Tag Has NOT Been Cleared!\n\nError Number: 202\n\nError Message: "},
      {"a coupler failure",
       [](Loop& t) {
         // Status 0x82 fails the coupler itself. The form is emptied, but the tag keeps its
         // record.
         t.device->firmware().SetHandler(0x03, [](sim::CouplerFirmware&, const sim::CouplerRequest&) {
           return std::optional<sim::CouplerReply>(sim::CouplerReply{0x82, {}});
         });
       },
       false, true,
       "Error...|Communication With RFID Reader Has Failed!\n\nError Number: 130\n\nError Message: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The "reader inactive" case leaves the reader off, so each case turns it back on first.
    if (!w().GemplusS001->Active()) w().GemplusS001->SetActive(true);
    device->tag().SetInField(true);
    device->tag().SetAccessRights(0);
    LoadLists();
    PutRecord(Record("KEEPS"));
    // The form holds values that differ from the tag, so an emptied form can be told apart from an
    // unchanged one.
    w().DBStateNumber->SetText("SHOWN");
    w().DBDeviceName->SetItemIndex(1);
    w().DBVKZ685->SetChecked(true);
    c.arrange(*this);
    device->firmware().ClearRequests();
    // Counting sounds from here lets NewSounds() report only this case's sounds.
    sounds_before = s.sounds().size();
    if (c.message) AnswerMessage();
    Press(w().ClearTagBtn, 0);
    ASSERT_TRUE(s.user().Done()) << s.user().Pending();
    EXPECT_EQ(TagArea() == records::TagUserArea{}, c.cleared);
    EXPECT_EQ(w().DBStateNumber->GetText(), c.emptied ? "" : "SHOWN");
    // Item 1 of the loaded device names is CAROUSEL, and emptying the form resets the combo to
    // (none).
    EXPECT_EQ(Chosen(w().DBDeviceName), c.emptied ? "(none)" : "CAROUSEL");
    EXPECT_EQ(w().DBVKZ685->Checked(), !c.emptied);
    EXPECT_FALSE(w().ReadWriteLED->Active());
    if (c.message) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
      EXPECT_EQ(NewSounds(), std::vector<std::wstring>{L"Error.wav"});
    } else {
      EXPECT_TRUE(messages.empty());
      EXPECT_TRUE(NewSounds().empty()) << "no sound: the Tag ID is 0";
    }
    // With the reader inactive, Clear sends no coupler request at all.
    if (!w().GemplusS001->Active()) {
      EXPECT_TRUE(device->firmware().requests().empty())
          << device->firmware().requests().size() << " requests, first "
          << int(device->firmware().requests()[0].command);
    }
    messages.clear();
  }
}

// --- the ids of the look-up lists -----------------------------------------------------

TEST_F(Loop, AListIdWithoutAnEntryChoosesNothingAndIsWrittenBackUnlessTheUserChangedTheCombo) {
  LoadLists();
  // This id matches no entry in any loaded list.
  const std::uint16_t unknown = 0xBEEF;
  TTagRecord a = Record("TAGAA");
  a.DeviceNameCRC = records::CalculateNameCRC("BIG WHEEL");
  a.DeviceMfrCRC = records::CalculateNameCRC("SELLNER");
  a.OwnerCRC = records::CalculateNameCRC("MIDWAY");
  PutRecord(a);
  Press(w().ReadTagBtn);
  ASSERT_EQ(Chosen(w().DBDeviceName), "BIG WHEEL");

  TTagRecord b = Record("TAGBB");
  b.DeviceNameCRC = unknown;
  b.DeviceMfrCRC = unknown;
  b.OwnerCRC = unknown;
  PutRecord(b);
  Press(w().ReadTagBtn);
  // An unknown id resets the combo rather than leaving the earlier tag's choice in place.
  EXPECT_EQ(Chosen(w().DBDeviceName), "(none)") << "the previous tag's name does not stay";
  EXPECT_EQ(w().DBDeviceName->GetText(), "");
  EXPECT_EQ(Chosen(w().DBOwner), "(none)");

  // The user leaves the names alone but chooses an owner; the hourly reload of the lists
  // then empties the combos.
  QWidget* owner_window = win32::WidgetOf(w().DBOwner->Handle());
  auto* owner = qobject_cast<QComboBox*>(owner_window);
  ASSERT_TRUE(owner);
  owner->setCurrentIndex(1);
  emit owner->activated(1);
  s.Pump();
  ASSERT_EQ(Chosen(w().DBOwner), "MIDWAY");
  LoadLists();
  // The reload resets the owner combo to (none). The ids read from the tag are not touched by the
  // reload.
  ASSERT_EQ(Chosen(w().DBOwner), "(none)");
  // The tag area is zeroed first, so what is unpacked afterwards comes only from this write.
  PutTagArea(records::TagUserArea{});
  Press(w().WriteTagBtn);
  const TTagRecord written = TTagRecord::Unpack(TagArea());
  // An untouched combo with no entry writes back the id that was read from the tag.
  EXPECT_EQ(written.DeviceNameCRC, unknown) << "the id read from the tag";
  EXPECT_EQ(written.DeviceMfrCRC, unknown);
  // The owner was changed by the user, so the write takes the combo's current (none) choice and
  // writes 0 instead of the id that was read.
  EXPECT_EQ(written.OwnerCRC, 0) << "changed by the user, then no entry chosen";
}

TEST_F(Loop, OnlyTheLoadedEntriesAreSearchedAndWritten) {
  // An earlier, longer list left ids behind the three entries of today's list.
  LoadLists();
  // Slot 3 lies past the three loaded entries, so a lookup that scanned every slot would find GONE
  // here.
  w().DeviceNameIds[3] = records::CalculateNameCRC("GONE");
  TTagRecord r = Record("STALE");
  r.DeviceNameCRC = records::CalculateNameCRC("GONE");
  PutRecord(r);
  Press(w().ReadTagBtn);
  EXPECT_EQ(Chosen(w().DBDeviceName), "(none)");
  // Both the chosen item and the text stay empty, because the stale slot was not searched.
  EXPECT_EQ(w().DBDeviceName->GetText(), "");
}

TEST_F(Loop, WithNothingReadAndNothingChosenTheIdWrittenIsZero) {
  // Never a slot outside the list.
  std::fill(w().DeviceNameIds.begin(), w().DeviceNameIds.end(), 0xAAAA);
  // Every slot holds 0xAAAA and the tag is zeroed before the write. Any nonzero id written would
  // therefore come from a slot outside the list.
  PutTagArea(records::TagUserArea{});
  Press(w().WriteTagBtn);
  EXPECT_EQ(TTagRecord::Unpack(TagArea()).DeviceNameCRC, 0);
}

TEST_F(Loop, AnIdOfZeroChoosesANameWhoseIdIsZero) {
  // The empty name is loaded first, at index 0, with id 0.
  LoadList(w().DBDeviceName, w().DeviceNameIds, {"", "BIG WHEEL"});  // the empty name's id is 0
  PutRecord(Record("ZERO0"));
  // Record() sets no CRCs, and reading this record chooses index 0, the empty name, whose id is 0.
  Press(w().ReadTagBtn);
  EXPECT_EQ(w().DBDeviceName->ItemIndex(), 0);
  // The same zero id chooses nothing in the maker list.
  EXPECT_EQ(Chosen(w().DBDeviceMfr), "(none)");
}

}  // namespace
}  // namespace corvane::desktop

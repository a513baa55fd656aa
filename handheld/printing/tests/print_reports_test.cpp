// Printing the correction orders through the test kit: the pages read back from the PDF, the
// printing calls in order, the questions, and every way a print ends without losing the queue.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "handheld/printing/print_reports.h"
#include "handheld/program/program.h"
#include "handheld/queues/record_lines.h"
#include "handheld/queues/record_queues.h"
#include "handheld/tagio/tag_io.h"
#include "handheld/testing/file_sweep.h"
#include "handheld/testing/sample_line.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/printing/printing.h"
#include "platform/testmain/test_env.h"
#include "platform/text/cp1252.h"
#include "platform/win32/testkit/testkit.h"

using corvane::handheld::State;

using corvane::printing::Printed;
using corvane::printing::PrintingOptions;
using corvane::win32::testkit::Session;
namespace fs = std::filesystem;

namespace {

// The texts of the two questions PrintReports asks, print first and delete last; the helpers queue
// answers against these texts and Boxes() is compared with them in that order.
constexpr const wchar_t* kAskPrint = L"Are You Sure You Want To Print A Report?";
constexpr const wchar_t* kAskDelete = L"Delete The Report File?";

// Maps a device path such as "\Corvane\TagReport.csv" to the host file the test kit keeps for it,
// so std::filesystem, the image classes and pdftotext can reach what the program reads and writes.
std::string Dev(const std::string& device_path) { return corvane::base::MapDevicePath(device_path); }

// The sample inspection with the owner and the comments a report shows, and a checklist
// with item 1 checked and item 4 to be corrected.
std::string InspectionLine(std::int32_t tag_id, const char* name, const char* owner, const char* comments) {
  corvane::queues::InspectionLineFields f = corvane::testing::SampleInspection(tag_id, name);
  f.owner = owner;
  f.comments = comments;
  f.checklist = {};
  f.checklist[0] = 1;
  f.checklist[3] = 2;
  return corvane::queues::InspectionRecordLine(f);
}

// Returns the command's standard output; when popen fails the pipe is null, the loop never reads
// and the result is empty, which then fails the callers' checks instead of crashing.
std::string Shell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

// Splits at every separator and keeps empty parts, so text ending in the separator gives an empty
// last part: "a\fb\f" gives {"a", "b", ""}.
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(at, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PrintReportsTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh program state and an empty printing record, with the template,
  // the seal picture and a three-line queue on the device.
  void SetUp() override {
    corvane::handheld::Reset();
    corvane::printing::RegisterPrintingClasses();
    corvane::printing::ClearPrintingRecord();
    session.clock().SetWallTime(1797336000000ull);  // 2026-12-15 12:00 UTC: the inspection date
    // Only the fourth optional argument is given a type here; the other three stay VT_EMPTY from
    // VariantInit.
    for (VARIANT& v : State().objects.g_PrintArgs) VariantInit(&v);
    State().objects.g_PrintArgs[3].vt = VT_NULL;
    corvane::base::MakeDirs(Dev("\\Corvane"));
    fs::copy_file(DEMO_DIR "/InspectionFormTemplate.txt", Dev(corvane::printing::kTemplatePath));
    fs::copy_file(DEMO_DIR "/StateSeal.bmp", Dev("\\Corvane\\StateSeal.bmp"));
    // The comment line shares tag 4242 with the first inspection, so its text joins that page's
    // comments ("LAP BAR 3 LOOSE SECOND TAG NOTE"); the second inspection's tag id -7 prints as
    // "-7". The text is kept in queue to compare with the queue after prints that must keep it.
    queue = InspectionLine(4242, "TILT-A-WHIRL", "MIDWAY SHOWS", "LAP BAR 3 LOOSE") +
            corvane::queues::CommentRecordLine(4242, "SECOND TAG NOTE") +
            InspectionLine(-7, "BIG WHEEL", "FUN FAIR INC", "");
    WriteQueue(queue);
  }
  void TearDown() override {
    // The fault hook is cleared here too, so a test that fails before clearing its own does not
    // fail file steps in the next test.
    corvane::base::SetFileFaultHook({});
    ReleaseObjects();
    corvane::printing::RegisterPrintingClasses();
  }

  void CreateObjects() {
    // Released first, so a test that prints twice, as DecliningKeepsTheQueue does, drops the first
    // pair; an ASSERT failing here returns from this helper only.
    ReleaseObjects();
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(L"PrEngineCE.PrinterCE", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPrinterCE,
                               reinterpret_cast<void**>(&State().objects.g_PrinterCE)),
              S_OK);
    ASSERT_EQ(CLSIDFromProgID(L"PrEngineCE.AsciiCE2", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAsciiCE,
                               reinterpret_cast<void**>(&State().objects.g_AsciiCE)),
              S_OK);
  }
  void ReleaseObjects() {
    if (State().objects.g_PrinterCE) State().objects.g_PrinterCE->Release();
    if (State().objects.g_AsciiCE) State().objects.g_AsciiCE->Release();
    State().objects.g_PrinterCE = nullptr;
    State().objects.g_AsciiCE = nullptr;
  }
  // Prints with the inspector's answers; the engine is made with the options.
  // An error box expected after the job (before the last question) or after the last one.
  int Print(const PrintingOptions& options, int ask_print = IDYES, int ask_delete = IDYES,
            const wchar_t* error_after_job = nullptr, const wchar_t* error_at_end = nullptr) {
    // Answers are queued in the order the boxes must appear; a null message or a zero answer
    // queues nothing, so that box must not be shown, and Done() fails the test while queued
    // answers are still pending.
    corvane::printing::SetPrintingOptions(options);
    CreateObjects();
    session.user().AnswerMessageBox(kAskPrint, L"Attention...", ask_print);
    if (error_after_job) session.user().AnswerMessageBox(error_after_job, L"Error", IDOK);
    if (ask_delete) session.user().AnswerMessageBox(kAskDelete, L"Attention...", ask_delete);
    if (error_at_end) session.user().AnswerMessageBox(error_at_end, L"Error", IDOK);
    const int result = PrintReports(nullptr);
    EXPECT_TRUE(session.user().Done()) << session.user().Pending();
    return result;
  }
  // Tests that look only at the recorded calls and pages use this; the tests that read a PDF back
  // pass default options.
  static PrintingOptions RecordOnly() {
    PrintingOptions o;
    o.record_only = true;
    return o;
  }

  void WriteQueue(const std::string& text) { ASSERT_TRUE(corvane::base::WriteFileAtomic(QueuePath(), text)); }
  std::string QueuePath() { return Dev(corvane::queues::kPrintQueue); }
  // "<missing>" stands for an absent queue, so it is told apart from an emptied but present file.
  std::string QueueNow() {
    std::string text;
    return corvane::base::ReadFile(QueuePath(), &text) ? text : "<missing>";
  }
  std::vector<std::string> PrintedFolder() {
    std::vector<std::string> names;
    if (fs::exists(Dev("\\Corvane\\Printed")))
      for (const auto& e : fs::directory_iterator(Dev("\\Corvane\\Printed")))
        names.push_back(e.path().filename());
    return names;
  }
  std::vector<std::wstring> Boxes() {
    std::vector<std::wstring> texts;
    for (const auto& b : session.message_boxes()) texts.push_back(b.text);
    return texts;
  }

  Session session;
  std::string queue;
};

TEST_F(PrintReportsTest, TwoInspectionsAndAComment) {
  // The first device has a photograph, the second none.
  QImage photo(480, 640, QImage::Format_RGB32);
  // The photograph is named after the first tag id (4242.jpg); the device with tag -7 has none, so
  // its page carries only the seal.
  photo.fill(QColor(30, 120, 60));
  ASSERT_TRUE(photo.save(QString::fromStdString(Dev("\\Corvane\\4242.jpg")), "JPEG"));

  // Default answers: Yes to printing, Yes to deleting the queue.
  EXPECT_EQ(Print({}), 1);
  EXPECT_EQ(Boxes(), (std::vector<std::wstring>{kAskPrint, kAskDelete}));
  EXPECT_EQ(QueueNow(), "<missing>");  // emptied on Yes

  ASSERT_EQ(Printed().files.size(), 1u);
  const std::string pdf = Printed().files[0];
  EXPECT_EQ(PrintedFolder(), std::vector<std::string>{fs::path(pdf).filename()});  // no temporary left
  // pdftotext ends each page with a form feed, so two pages split into two parts, or three with an
  // empty last one.
  const std::vector<std::string> pages = Split(Shell("pdftotext -layout '" + pdf + "' -"), '\f');
  ASSERT_GE(pages.size(), 2u);
  EXPECT_TRUE(pages.size() == 2 || (pages.size() == 3 && pages[2].empty()));
  for (const char* text :
       {"Amusement Device Correction", "Order Form: KZ 22.15.7.2", "Owner: MIDWAY SHOWS",
        "Inspection Date: 12/15/2026", "Device Report 1 of 2", "TILT-A-WHIRL", "Alder Rides", "B12", "4242",
        "ANNUAL", "ST-4242", "01/15/2027", "D77", "LAP BAR 3 LOOSE SECOND TAG NOTE", "Ann"})
    EXPECT_TRUE(Has(pages[0], text)) << text << "\n" << pages[0];
  for (const char* text : {"Owner: FUN FAIR INC", "Device Report 2 of 2", "BIG WHEEL", "-7"})
    EXPECT_TRUE(Has(pages[1], text)) << text << "\n" << pages[1];
  // Cells are blanked for each record: nothing of the first page stays on the second.
  for (const char* text : {"TILT-A-WHIRL", "LAP BAR", "SECOND TAG NOTE", "4242"})
    EXPECT_FALSE(Has(pages[1], text)) << text;

  // The rows as printed: values at their columns, the checklist marked.
  ASSERT_EQ(Printed().pages.size(), 2u);
  const auto& first = Printed().pages[0];
  EXPECT_EQ(first.pictures, (std::vector<std::string>{"\\Corvane\\StateSeal.bmp", "\\Corvane\\4242.jpg"}));
  EXPECT_EQ(Printed().pages[1].pictures, std::vector<std::string>{"\\Corvane\\StateSeal.bmp"});
  auto row = [&](int template_line) { return first.lines[static_cast<std::size_t>(8 + template_line - 2)]; };
  EXPECT_EQ(row(2), "Device Name:         TILT-A-WHIRL");
  EXPECT_EQ(row(7).substr(0, 20), "Inspector Badge: B12");
  EXPECT_EQ(row(7).substr(52), "Tag ID:        4242");
  EXPECT_EQ(row(13).substr(0, 6), ">>  1.");
  EXPECT_EQ(row(14).substr(0, 6), "    2.");
  EXPECT_EQ(row(16).substr(0, 6), "**  4.");
  EXPECT_EQ(row(43), "LAP BAR 3 LOOSE SECOND TAG NOTE");
  EXPECT_EQ(row(50), "Hand Delivered To: Ann");

  std::string png_base = corvane::testing::TestTempDir() + "/correction-order";
  // Only page 1 is rendered, at 60 dpi, to the single file png_base + ".png".
  Shell("pdftoppm -png -r 60 -f 1 -l 1 -singlefile '" + pdf + "' '" + png_base + "'");
  QImage page(QString::fromStdString(png_base + ".png"));
  ASSERT_FALSE(page.isNull());
  // The photograph's green is in the top right of the first page.
  const QColor green = page.pixelColor(page.width() * 70 / 100, page.height() * 10 / 100);
  EXPECT_NEAR(green.red(), 30, 4);
  EXPECT_NEAR(green.green(), 120, 4);
  EXPECT_NEAR(green.blue(), 60, 4);
}

// Every character of the 8-bit texts prints as itself: the Windows-1252 letters and signs of
// 0x80 to 0x9F (the Euro sign, curly quotes, dashes, Œ, Š, Ÿ, ...) and Latin-1 letters, in
// the owner's line (Tahoma), the capacity cell and the comments (Courier New), as read back
// from the PDF.
TEST_F(PrintReportsTest, WindowsCharactersPrintAsTheFormShowsThem) {
  std::string signs;  // the 27 characters that Windows-1252 gives 0x80 to 0x9F
  for (int b = 0x80; b <= 0x9F; ++b)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) signs += static_cast<char>(b);
  const std::string latin = "\xC9t\xE9 \xDF \xF1 \xFF \xA9";  // "Été ß ñ ÿ ©"
  corvane::queues::InspectionLineFields f = corvane::testing::SampleInspection(4242, "TILT-A-WHIRL");
  f.owner = "\x80 " + latin;
  // The euro sign sits in the capacity cell, checked in Courier New like the comments.
  f.capacity = "24\x80";
  f.comments = signs + " " + latin;
  WriteQueue(corvane::queues::InspectionRecordLine(f));
  EXPECT_EQ(Print({}), 1);
  ASSERT_EQ(Printed().files.size(), 1u);
  const std::string text = Shell("pdftotext -layout '" + Printed().files[0] + "' -");
  // Every expected text is converted from Windows-1252 to UTF-8 before searching, since pdftotext
  // writes UTF-8.
  for (const std::string& expected : {"Owner: " + f.owner, f.capacity, signs, latin}) {
    const std::string utf8 = corvane::text::ToUtf8(expected);
    EXPECT_TRUE(Has(text, utf8)) << utf8 << "\n" << text;
  }
  // Each sign is also checked alone, so a failure names its byte.
  for (char c : signs) {
    const std::string utf8 = corvane::text::ToUtf8(std::string(1, c));
    EXPECT_TRUE(Has(text, utf8)) << "byte 0x" << std::hex << (static_cast<unsigned>(c) & 0xFF) << " " << utf8;
  }
}

TEST_F(PrintReportsTest, CallsInOrder) {
  WriteQueue(InspectionLine(4242, "TILT-A-WHIRL", "MIDWAY SHOWS", "X"));
  // A single inspection gives one page, and the header reads "Device Report 1 of 1".
  EXPECT_EQ(Print(RecordOnly()), 1);
  const std::vector<std::string>& calls = Printed().calls;
  // clang-format off
  const std::vector<std::string> head = {
      "SelectPrinter(5,14,5)", "Status=0", "ScaleMode(5)", "SetupPaper(1,1,8.5,11,0.5,0.5,0.5,0.5)",
      "SetupOptions(2,1,2,2,4,0,0,0)", "NewPage()", "DrawPicture(\\Corvane\\StateSeal.bmp,0,0,1.25,1.25,1)",
      "TextX(1.5)", "FontName(Tahoma)", "FontSize(14)", "FontBold(-1)", "FontItalic(0)", "PrintText( )",
      "PrintText(Amusement Device Correction)", "PrintText(Order Form: KZ 22.15.7.2)", "PrintText( )",
      "FontName(Tahoma)", "FontSize(12)", "FontBold(-1)", "FontItalic(0)", "PrintText(Owner: MIDWAY SHOWS)",
      "PrintText(Inspection Date: 12/15/2026)", "FontBold(0)", "PrintText(Device Report 1 of 1)", "PrintText( )",
      "FontName(Courier New)", "FontSize(11)", "FontBold(0)", "FontItalic(0)", "TextX(0)"};
  // clang-format on
  ASSERT_GT(calls.size(), head.size() + 4);
  // The calls up to the body must match exactly; the last three show the job ended and the engine
  // closed with status 0.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            (std::vector<std::string>{"EndDoc()", "Text.PrDone()", "Status=0"}));
  // Headings of the template and the row of item 4 (state 2) print in bold Tahoma 12.
  auto at = std::find(calls.begin(), calls.end(), "PrintText(**  4. Footings, blocking and levelling)");
  ASSERT_NE(at, calls.end());
  // Three calls before and three after the row: the switch to bold Tahoma 12 and back to regular
  // Courier New 11.
  EXPECT_EQ(std::vector<std::string>(at - 3, at + 4),
            (std::vector<std::string>{"FontName(Tahoma)", "FontSize(12)", "FontBold(-1)", *at,
                                      "FontName(Courier New)", "FontSize(11)", "FontBold(0)"}));
  EXPECT_EQ(Printed().pages.size(), 1u);
}

TEST_F(PrintReportsTest, PrinterSelection) {
  struct Case {
    int failing;
    int result;
    std::vector<std::string> head;
  };
  // failing_selections counts the SelectPrinter calls that report status 1. With one, the job
  // after the first selection is ended and the second selection (5,3,5) succeeds, so printing goes
  // on; the delete question is declined. With two, both fail, nothing follows the second
  // Text.PrDone(), the result is 0 and no delete question is asked.
  for (const Case& c : {
           Case{1,
                1,
                {"SelectPrinter(5,14,5)", "Status=1", "EndDoc()", "Text.PrDone()", "SelectPrinter(5,3,5)",
                 "Status=0", "ScaleMode(5)"}},
           Case{2,
                0,
                {"SelectPrinter(5,14,5)", "Status=1", "EndDoc()", "Text.PrDone()", "SelectPrinter(5,3,5)",
                 "Status=1", "EndDoc()", "Text.PrDone()"}},
       }) {
    SCOPED_TRACE(c.failing);
    // The record is cleared and the objects released for each case, so its calls start at the
    // first SelectPrinter.
    corvane::printing::ClearPrintingRecord();
    ReleaseObjects();
    PrintingOptions o = RecordOnly();
    o.failing_selections = c.failing;
    EXPECT_EQ(Print(o, IDYES, c.result ? IDNO : 0), c.result);
    const auto& calls = Printed().calls;
    ASSERT_GE(calls.size(), c.head.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(c.head.size())),
              c.head);
    if (!c.result) {
      EXPECT_EQ(calls.size(), c.head.size());
    }
    // The queue is kept in both cases: declined in the first, never reached in the second.
    EXPECT_EQ(QueueNow(), queue);
  }
}

TEST_F(PrintReportsTest, DecliningKeepsTheQueue) {
  // No to the first question returns 0 before any engine call and asks nothing more.
  EXPECT_EQ(Print(RecordOnly(), IDNO, 0), 0);
  EXPECT_TRUE(Printed().calls.empty());
  // Print makes new objects, so the second print starts with a fresh engine.
  EXPECT_EQ(Print(RecordOnly(), IDYES, IDNO), 1);
  EXPECT_EQ(Printed().pages.size(), 2u);
  EXPECT_EQ(QueueNow(), queue);
}

TEST_F(PrintReportsTest, ALineQueuedDuringTheLastQuestionStays) {
  const std::string late = corvane::queues::CommentRecordLine(99, "LATE");
  corvane::printing::SetPrintingOptions(RecordOnly());
  CreateObjects();
  // Do runs between the two answers and appends a line before the delete question is answered;
  // only the printed lines are removed, so the late line is all that remains.
  session.user()
      .AnswerMessageBox(kAskPrint, L"Attention...", IDYES)
      .Do([&] { ASSERT_TRUE(corvane::base::AppendFile(QueuePath(), late)); }, "queue a line")
      .AnswerMessageBox(kAskDelete, L"Attention...", IDYES);
  EXPECT_EQ(PrintReports(nullptr), 1);
  EXPECT_EQ(QueueNow(), late);
}

TEST_F(PrintReportsTest, MissingFiles) {
  struct Case {
    const char* remove;
    const wchar_t* message;
  };
  for (const Case& c :
       {Case{corvane::printing::kTemplatePath, L"Could Not Open The File InspectionFormTemplate.txt!"},
        Case{corvane::queues::kPrintQueue, L"Could Not Open The File TagReport.csv!"}}) {
    SCOPED_TRACE(c.remove);
    // The file is moved aside and put back, so the next case and the seal check find it.
    const std::string path = Dev(c.remove), keep = path + ".kept";
    fs::rename(path, keep);
    ReleaseObjects();
    corvane::printing::ClearPrintingRecord();
    // The error box takes the place of the delete question, so no delete answer is queued.
    EXPECT_EQ(Print(RecordOnly(), IDYES, 0, c.message), 0);
    EXPECT_EQ(session.message_boxes().back().text, c.message);
    // Each failure also plays the error sound.
    EXPECT_EQ(session.SoundNames().back(), L"\\WINDOWS\\Error.wav");
    EXPECT_TRUE(Printed().calls.empty());
    fs::rename(keep, path);
  }
  // A missing seal picture, like a missing photograph, leaves the page without it.
  fs::remove(Dev("\\Corvane\\StateSeal.bmp"));
  ReleaseObjects();
  corvane::printing::ClearPrintingRecord();
  EXPECT_EQ(Print({}, IDYES, IDNO), 1);
  ASSERT_EQ(Printed().pages.size(), 2u);
  EXPECT_TRUE(Printed().pages[0].pictures.empty());
}

TEST_F(PrintReportsTest, EngineFailingMidJobKeepsTheQueue) {
  PrintingOptions o;
  o.fail_from_call = 60;  // on the first page's body
  // The failure is reported before any delete question, so none is queued and the queue stays
  // whole.
  EXPECT_EQ(Print(o, IDYES, 0, L"The Report Could Not Be Printed!"), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::wstring>{kAskPrint, L"The Report Could Not Be Printed!"}));
  EXPECT_EQ(QueueNow(), queue);
  EXPECT_TRUE(Printed().files.empty());
  EXPECT_TRUE(PrintedFolder().empty());  // the partial file is gone
}

TEST_F(PrintReportsTest, AQueueThatCannotBeEmptiedIsReportedAndKept) {
  // The hook's nonzero return fails that file step with that errno; here each rename fails, so
  // replacing the queue fails.
  corvane::base::SetFileFaultHook([](corvane::base::FileStep step, const std::string&) {
    return step == corvane::base::FileStep::kRename ? EIO : 0;
  });
  // The result is still 1: the job printed, only emptying the queue failed.
  EXPECT_EQ(Print(RecordOnly(), IDYES, IDYES, nullptr, L"Could Not Delete The File TagReport.csv!"), 1);
  EXPECT_EQ(session.message_boxes().back().text, L"Could Not Delete The File TagReport.csv!");
  // Cleared before the queue is read back, so the check itself is not failed.
  corvane::base::SetFileFaultHook({});
  EXPECT_EQ(QueueNow(), queue);
}

TEST_F(PrintReportsTest, CommentLinesOnlyPrintNothingButEndTheJob) {
  // Two comment lines and no inspection: nothing to lay out.
  WriteQueue(corvane::queues::CommentRecordLine(1, "A") + corvane::queues::CommentRecordLine(1, "B"));
  EXPECT_EQ(Print(RecordOnly(), IDYES, IDYES), 1);
  EXPECT_TRUE(Printed().pages.empty());
  EXPECT_EQ(Printed().calls.back(), "Status=0");
  EXPECT_EQ(QueueNow(), "<missing>");
}

// Every file step of a print failed in turn (the template's and the queue's reads, the
// queue's replacement): the queue holds its old lines or is gone as printed, and nothing
// is left beside it; every failure is told.
TEST_F(PrintReportsTest, AFailedFileStepLeavesTheQueueOldOrNew) {
  using corvane::testing::AnswerEveryBox;
  using corvane::testing::FailNthFileStep;
  // The two files whose contents are snapshotted before and restored for each failed step.
  const std::vector<std::string> files = {QueuePath(), Dev(corvane::printing::kTemplatePath)};
  const corvane::testing::FileContents before = corvane::testing::ReadFiles(files);
  auto print = [&] {
    corvane::printing::ClearPrintingRecord();
    corvane::printing::SetPrintingOptions(RecordOnly());
    CreateObjects();
    return PrintReports(nullptr);
  };
  int steps = 0;
  corvane::testing::FileContents after;
  {
    // A first pass with FailNthFileStep(0) fails nothing and only counts the file steps; its end
    // state, with the queue gone, is the "after" that failed runs may reach.
    AnswerEveryBox boxes(session);
    FailNthFileStep count(0);
    EXPECT_EQ(print(), 1);
    boxes.End();
    steps = count.steps();
    after = corvane::testing::ReadFiles(files);
    EXPECT_EQ(boxes.answered(), (std::vector<std::wstring>{kAskPrint, kAskDelete}));
  }
  ASSERT_EQ(after.at(QueuePath()), std::nullopt);
  // The template's read, the queue's read and its replacement take at least six counted steps.
  ASSERT_GE(steps, 6);
  // Each step from 1 to the count is failed in turn, from restored files.
  for (int n = 1; n <= steps; ++n) {
    corvane::testing::RestoreFiles(before);
    AnswerEveryBox boxes(session);
    FailNthFileStep fail(n);
    print();
    boxes.End();
    SCOPED_TRACE("step " + std::to_string(n) + ": " + fail.failed_step());
    EXPECT_TRUE(fail.failed());
    // An empty answer from TornFiles means each file holds exactly its before or its after
    // contents.
    EXPECT_EQ(corvane::testing::TornFiles(before, after, corvane::testing::ReadFiles(files)), "");
    EXPECT_TRUE(corvane::testing::TemporaryFilesIn(Dev("\\Corvane")).empty());
    // A queue still present means emptying failed, so the last box answered must report it.
    if (corvane::base::FileExists(QueuePath())) {
      EXPECT_NE(boxes.answered().back().find(L"Could Not"), std::wstring::npos) << "a kept queue is told";
    }
  }
}

}  // namespace

/*
 * Prints each queued inspection as a correction order. PrintReports reads the page template into a
 * PageBuffer and takes a snapshot of the print queue. For each inspection line, Job::Header starts
 * a page with seal, photograph and heading, and FillRecord writes the record's fields into the
 * buffer rows. Job::Body prints those rows once a following comment line or the next inspection
 * closes the page. The one PageBuffer is reused for every record, and after a clean job the user
 * may drop the printed lines from the queue.
 */
#include "handheld/printing/print_reports.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "handheld/program/program.h"
#include "handheld/queues/record_lines.h"
#include "handheld/queues/record_queues.h"
#include "handheld/tagio/tag_io.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/text/cp1252.h"
#include "platform/win32/sound/sound.h"
#include "records/record_fields.h"

using corvane::handheld::State;

namespace corvane::printing {
namespace {

constexpr UINT kBoxFlags = MB_TOPMOST | MB_SETFOREGROUND;
constexpr int kCommentFirstLine = 43;
constexpr int kCommentLastLine = 47;
constexpr int kCommentWidth = 80;

using records::RecordField;

void ErrorBox(const wchar_t* text) {
  PlaySound(L"\\WINDOWS\\Error.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  MessageBox(nullptr, text, L"Error", MB_OK | kBoxFlags);
}

bool Ask(const wchar_t* text) {
  return MessageBox(nullptr, text, L"Attention...", MB_YESNO | kBoxFlags) == IDYES;
}

// The lines of a file's contents, each cut at its first control character.
std::vector<std::string> Lines(const std::string& contents) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    // A "\r\n" line ends at its '\r'; a final newline adds no empty line, because the loop stops
    // once start reaches the size.
    lines.emplace_back(records::CutAtControl(std::string_view(contents).substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// 8-bit text widened as the form widens it ("%S"): through the system's 8-bit codec, so
// that a Euro sign or a curly quote typed into the form prints as itself.
std::wstring Widen(const std::string& s) { return text::ToWide(s); }

// A photograph is named by the Tag ID: only a decimal number names one, so a queue line
// cannot point the picture at another file.
bool IsTagId(const std::string& field) {
  // Worked: "-42" skips the sign and checks two digits; "-" alone keeps i at 0 and fails on the
  // sign; "" and eleven digits fail the length check.
  std::size_t i = field.size() > 1 && field[0] == '-' ? 1 : 0;
  if (i >= field.size() || field.size() - i > 10) return false;
  for (; i < field.size(); ++i)
    if (field[i] < '0' || field[i] > '9') return false;
  return true;
}

VARIANT Real(float v) {
  VARIANT x;
  x.vt = VT_R4;
  x.fltVal = v;
  return x;
}

VARIANT Flag(bool on) {
  VARIANT x;
  x.vt = VT_BOOL;
  x.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
  return x;
}

class Job {
 public:
  Job(IPrinterCE* engine) : p_(engine) {}

  void Line(const std::wstring& text) {
    const VARIANT& none = State().objects.g_PrintArgs[3];
    p_->PrintText(text.c_str(), none, none, none);
  }
  void Font(const wchar_t* name, LONG size, bool bold) {
    p_->put_FontName(name);
    p_->put_FontSize(size);
    p_->put_FontBold(bold ? VARIANT_TRUE : VARIANT_FALSE);
  }

  void Header(const std::string& line, int report, int total) {
    p_->NewPage();
    p_->DrawPicture(kSealPicture, 0.0f, 0.0f, Real(1.25f), Real(1.25f), Flag(true));
    const std::string tag_id = RecordField(line, 1);
    if (IsTagId(tag_id)) {
      const std::string photo = "\\Corvane\\" + tag_id + ".jpg";
      // The existence check uses the mapped path, while DrawPicture is given the device path; a
      // missing photograph leaves the page without one instead of failing the job.
      if (std::FILE* f = std::fopen(base::MapDevicePath(photo).c_str(), "rb")) {
        std::fclose(f);
        p_->DrawPicture(Widen(photo).c_str(), 4.5f, 0.0f, Real(2.125f), Real(2.125f), Flag(false));
      }
    }
    p_->put_TextX(1.5f);
    Font(L"Tahoma", 14, true);
    p_->put_FontItalic(VARIANT_FALSE);
    Line(L" ");
    Line(L"Amusement Device Correction");
    Line(L"Order Form: KZ 22.15.7.2");
    Line(L" ");
    Font(L"Tahoma", 12, true);
    p_->put_FontItalic(VARIANT_FALSE);
    Line(L"Owner: " + Widen(RecordField(line, 4)));
    Line(L"Inspection Date: " + Widen(tagio::LocalDateText()));
    p_->put_FontBold(VARIANT_FALSE);
    Line(L"Device Report " + std::to_wstring(report) + L" of " + std::to_wstring(total));
    Line(L" ");
    Font(L"Courier New", 11, false);
    p_->put_FontItalic(VARIANT_FALSE);
    p_->put_TextX(0.0f);
  }

  void Body(const PageBuffer& page) {
    for (int line = kFirstBodyLine; line < kFirstBodyLine + page.BodyLines(); ++line) {
      const std::string row = page.Row(line);
      // FillRecord's "**" mark in columns 0 and 1, followed by the blanked column 2, also gives
      // this prefix, so such a row prints in bold Tahoma.
      const bool heading = StartsWith(row, "** ");
      if (heading) Font(L"Tahoma", 12, true);
      Line(Widen(row));
      if (heading) Font(L"Courier New", 11, false);
    }
  }

 private:
  IPrinterCE* p_;
};

}  // namespace

PageBuffer::PageBuffer(const std::string& template_text) {
  const std::vector<std::string> lines = Lines(template_text);
  body_lines_ = lines.size() > kFirstBodyLine ? static_cast<int>(lines.size()) - kFirstBodyLine : 0;
  // There are at least enough rows for RowData to find every template line up to kLastCellLine,
  // even when the template is shorter.
  const int rows = std::max(body_lines_, kLastCellLine - kFirstBodyLine + 1);
  rows_.assign(static_cast<std::size_t>(rows), std::string(kRowWidth, ' '));
  for (int i = 0; i < body_lines_; ++i) {
    const std::string& text = lines[static_cast<std::size_t>(i) + kFirstBodyLine];
    rows_[static_cast<std::size_t>(i)].replace(0, std::min<std::size_t>(text.size(), kRowWidth - 1), text, 0,
                                               kRowWidth - 1);
  }
}

char* PageBuffer::RowData(int template_line) {
  const int i = template_line - kFirstBodyLine;
  if (i < 0 || i >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(i)].data();
}

std::string PageBuffer::Row(int template_line) const {
  const int i = template_line - kFirstBodyLine;
  if (i < 0 || i >= static_cast<int>(rows_.size())) return {};
  // Worked: an all-space row gives npos from find_last_not_of, npos + 1 wraps to 0, and the row
  // comes back empty; a NUL written into a row ends it early.
  std::string row = rows_[static_cast<std::size_t>(i)].substr(0, kRowWidth - 1);
  row = row.substr(0, row.find('\0'));
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

void PageBuffer::Blank(int template_line, int first, int last) {
  char* row = RowData(template_line);
  if (!row) return;
  for (int c = first; c <= last && c < kRowWidth - 1; ++c) row[c] = ' ';
}

void PageBuffer::Put(int template_line, int column, const std::string& value, int last) {
  char* row = RowData(template_line);
  if (!row || column > last) return;
  // Worked: Put at column 67 with last 79 writes at most 13 characters; a column past last writes
  // nothing.
  const int count = std::min<int>(static_cast<int>(value.size()), last - column + 1);
  PutTextAtColumn(row, column, count, value.c_str());
}

void PageBuffer::FillRecord(const std::string& line) {
  // The whole cell width is blanked before the field is written, so a shorter value never shows
  // the tail of the previous record's value.
  auto cell = [&](int template_line, int first, int last, int field) {
    Blank(template_line, first, last);
    Put(template_line, first, RecordField(line, field), last);
  };
  cell(2, 21, 79, 2);    // device name
  cell(3, 21, 79, 3);    // manufacturer
  cell(4, 21, 79, 5);    // capacity
  cell(5, 21, 79, 6);    // speed
  cell(7, 17, 48, 9);    // inspector badge
  cell(7, 67, 79, 1);    // Tag ID
  cell(8, 17, 48, 10);   // inspection type
  cell(8, 67, 79, 7);    // state number
  cell(9, 17, 48, 12);   // compliance date
  cell(9, 67, 79, 8);    // dated tag number
  cell(10, 17, 48, 13);  // clearance date
  // Checklist rows 13 to 37 take fields 14 to 38: a state starting with 1 marks the row ">>", one
  // starting with 2 marks it "**", and anything else leaves the three columns blank.
  for (int k = 1; k <= 25; ++k) {
    const int template_line = 12 + k;
    Blank(template_line, 0, 2);
    const std::string state = RecordField(line, 13 + k);
    if (StartsWith(state, "1")) Put(template_line, 0, ">>", 2);
    if (StartsWith(state, "2")) Put(template_line, 0, "**", 2);
  }
  for (int l = kCommentFirstLine; l <= kCommentLastLine; ++l) Blank(l, 0, kCommentWidth - 1);
  StartComments();
  AddComment(RecordField(line, 39), 116);
  cell(50, 19, 79, 40);  // hand delivered to
}

void PageBuffer::StartComments() {
  comment_line_ = kCommentFirstLine;
  comment_column_ = 0;
}

void PageBuffer::SkipCommentColumn() {
  if (++comment_column_ >= kCommentWidth) {
    comment_column_ = 0;
    ++comment_line_;
  }
}

void PageBuffer::AddComment(const std::string& text, std::size_t max_chars) {
  for (std::size_t i = 0; i < text.size() && i < max_chars && text[i] != '\0'; ++i) {
    // Text past the last comment line is dropped; it also ends at max_chars or at the first NUL.
    if (comment_line_ > kCommentLastLine) return;
    RowData(comment_line_)[comment_column_] = text[i];
    SkipCommentColumn();
  }
}

}  // namespace corvane::printing

using namespace corvane;
using namespace corvane::printing;

int PrintReports(HWND) {
  // Declining, or failing to read the template or the queue, returns 0 before the printer is
  // touched.
  if (!Ask(L"Are You Sure You Want To Print A Report?")) return 0;
  std::string template_text;
  if (!base::ReadFile(base::MapDevicePath(kTemplatePath), &template_text)) {
    ErrorBox(L"Could Not Open The File InspectionFormTemplate.txt!");
    return 0;
  }
  PageBuffer page(template_text);

  // What is printed is this copy of the queue; lines appended while the boxes below are
  // open stay for the next time.
  const std::string queue_path = base::MapDevicePath(queues::kPrintQueue);
  std::string queue;
  if (!base::ReadFile(queue_path, &queue)) {
    ErrorBox(L"Could Not Open The File TagReport.csv!");
    return 0;
  }
  const std::vector<std::string> lines = Lines(queue);
  int total = 0;
  for (const std::string& l : lines)
    if (StartsWith(l, queues::kInspectionLineTag)) ++total;

  IPrinterCE* p = State().objects.g_PrinterCE;
  if (!p) return 0;
  auto end_job = [&] {
    p->EndDoc();
    if (State().objects.g_AsciiCE) State().objects.g_AsciiCE->PrDone();
  };
  LONG status = 0;
  // If the first selection reports a nonzero status, the job is ended and a second selection is
  // tried; a second failure ends the job again and gives up.
  p->SelectPrinter(5, 14, 5);
  p->get_Status(&status);
  if (status != 0) {
    end_job();
    p->SelectPrinter(5, 3, 5);
    p->get_Status(&status);
    if (status != 0) {
      end_job();
      return 0;
    }
  }
  p->put_ScaleMode(5);
  p->SetupPaper(1, 1, 8.5f, 11.0f, 0.5f, 0.5f, 0.5f, 0.5f);
  p->SetupOptions(2, 1.0f, 2, 2, 4, 0, 0, 0);

  Job job(p);
  int report = 1;
  // pending is true while a header is printed and the buffer filled but the body not yet printed;
  // a new inspection line prints that body first, with no comment-line text.
  bool pending = false;
  for (const std::string& line : lines) {
    if (StartsWith(line, queues::kInspectionLineTag)) {
      if (pending) job.Body(page);
      pending = true;
      job.Header(line, report++, total);
      page.FillRecord(line);
    } else if (StartsWith(line, queues::kCommentLineTag)) {
      // A comment line belongs to the inspection line just before it; one that follows an
      // already printed page (a second comment line, or one far from its inspection) is
      // left out rather than printing that page's body again.
      if (!pending) continue;
      pending = false;
      page.SkipCommentColumn();
      page.AddComment(RecordField(line, 2), 218);
      job.Body(page);
    }
  }
  if (pending) job.Body(page);
  end_job();

  // A job that failed on the way printed nothing sure: the queue stays for another try.
  p->get_Status(&status);
  if (status != 0) {
    ErrorBox(L"The Report Could Not Be Printed!");
    return 0;
  }

  if (Ask(L"Delete The Report File?")) {
    // Only the printed lines go; the queue is replaced at once, never half written.
    std::string now;
    // The queue is read again because lines may have been appended while the boxes were open.
    base::FileResult read = base::ReadFile(queue_path, &now);
    // A missing file leaves nothing to delete; any other read error reaches the error box, because
    // written then holds the failed read.
    if (read || read.error != ENOENT) {
      std::string rest = now;
      // Only when the current file still begins with the printed snapshot is that prefix cut;
      // otherwise the whole file is written back. Worked: snapshot "A\nB\n" and now "A\nB\nC\n"
      // give rest "C\n".
      if (read && now.compare(0, queue.size(), queue) == 0) rest = now.substr(queue.size());
      base::FileResult written = read ? base::WriteFileAtomic(queue_path, rest) : read;
      if (!written) {
        ErrorBox(L"Could Not Delete The File TagReport.csv!");
      } else if (rest.empty()) {
        // When nothing was appended, the emptied file is removed instead of being left empty.
        std::remove(queue_path.c_str());
      }
    }
  }
  return 1;
}

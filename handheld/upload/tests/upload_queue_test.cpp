// The queue as the upload reads it: where a line ends, which lines are records, the stamps.
#include "handheld/upload/upload_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "handheld/queues/record_lines.h"
#include "handheld/testing/sample_line.h"

namespace corvane::upload {
namespace {

using corvane::testing::SampleInspectionLine;

// The line without its CR LF.
std::string Body(const std::string& line) { return line.substr(0, line.size() - 2); }

TEST(UploadQueue, LinesEndAtLfAndOnlyRecordsWithTheirFieldsAreRecords) {
  const std::string tag = Body(SampleInspectionLine(42));
  const std::string comment = Body(queues::CommentRecordLine(7, "Loose bolt"));
  struct Case {
    const char* label;
    std::string raw;
    LineKind kind;
    std::string text, stamp;
  };
  const Case cases[] = {
      {"inspection", tag + "\r\n", LineKind::kInspection, tag, ""},
      {"comment", comment + "\r\n", LineKind::kComment, comment, ""},
      {"stamped", tag + "\t0123456789abcdef\r\n", LineKind::kInspection, tag, "0123456789abcdef"},
      // LF alone, a second CR of a text-mode write, control bytes at the end only: whole.
      {"LF only", tag + "\n", LineKind::kInspection, tag, ""},
      {"CR CR LF", tag + "\r\r\n", LineKind::kInspection, tag, ""},
      {"stamped, LF only", tag + "\t0123456789abcdef\n", LineKind::kInspection, tag, "0123456789abcdef"},
      {"0x1F at the end", tag + "\x1F\r\n", LineKind::kInspection, tag + "\x1F", ""},
      // The last field goes on after a control byte: a field held it, the line cannot be read.
      {"TAB inside", tag + "\tLee\r\n", LineKind::kNotRecord, tag + "\tLee", ""},
      {"CR inside", comment + "\rmore\r\n", LineKind::kNotRecord, comment + "\rmore", ""},
      {"NUL inside", comment + std::string("\0x", 2) + "\r\n", LineKind::kNotRecord,
       comment + std::string("\0x", 2), ""},
      {"no line end", tag, LineKind::kNotRecord, tag, ""},
      {"a field short", tag.substr(0, tag.rfind('|')) + "\r\n", LineKind::kNotRecord,
       tag.substr(0, tag.rfind('|')), ""},
      // A field more would shift every field after it.
      {"a field more", tag + "|x\r\n", LineKind::kNotRecord, tag + "|x", ""},
      {"comment without text field", "<COMMENTTAG>|7\r\n", LineKind::kNotRecord, "<COMMENTTAG>|7", ""},
      {"comment with a field more", comment + "|x\r\n", LineKind::kNotRecord, comment + "|x", ""},
      {"not a record", "hand-written note\r\n", LineKind::kNotRecord, "hand-written note", ""},
      {"indented", "\t" + tag + "\r\n", LineKind::kNotRecord, "\t" + tag, ""},
      // Not a stamp: too short, upper case, no TAB before it.
      {"short stamp", tag + "\t0123456789abcde\r\n", LineKind::kNotRecord, tag + "\t0123456789abcde", ""},
      {"upper-case stamp", tag + "\t0123456789ABCDEF\r\n", LineKind::kNotRecord, tag + "\t0123456789ABCDEF",
       ""},
      {"cut-off mark", tag + "\t<CUT OFF>\r\n", LineKind::kNotRecord, tag + "\t<CUT OFF>", ""},
      {"blank", " \t\r\n", LineKind::kBlank, "", ""},
      {"NUL only", std::string("\0\r\n", 3), LineKind::kNotRecord, std::string("\0", 1), ""},
      {"blank tail", "\n", LineKind::kBlank, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<QueueLine> lines = ParseQueue(c.raw);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, c.kind);
    EXPECT_EQ(lines[0].raw, c.raw);
    if (c.kind != LineKind::kBlank) {
      EXPECT_EQ(lines[0].text, c.text);
    }
    EXPECT_EQ(lines[0].stamp, c.stamp);
  }
  // Several lines, the last one cut off.
  const std::vector<QueueLine> lines = ParseQueue(tag + "\r\n" + comment + "\r\n" + "<TAG>|4");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].kind, LineKind::kComment);
  EXPECT_EQ(lines[2].kind, LineKind::kNotRecord);
  EXPECT_EQ(lines[2].raw, "<TAG>|4");
}

TEST(UploadQueue, ARecordLineIsOneWholeLineWhateverItsFieldsHold) {
  // Texts that did not pass the form's text rules: the line builder itself keeps the shape.
  const std::string nasty = std::string("a|b\r\nc\td\0e\x1F\0", 12);
  queues::InspectionLineFields f;
  f.device_name = f.device_mfr = f.owner = f.capacity = f.speed = f.state_number = f.dated_tag_number =
      f.inspector_badge = f.inspection_type = f.date_inspected = f.compliance_date = f.clearance_date =
          f.comments = f.hand_delivered_to = nasty;
  for (const std::string& line : {queues::InspectionRecordLine(f), queues::CommentRecordLine(5, nasty)}) {
    const std::vector<QueueLine> lines = ParseQueue(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].IsRecord()) << ::testing::PrintToString(line);
    EXPECT_EQ(lines[0].Record(), lines[0].text);  // no control character inside
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), line.starts_with("<TAG>") ? 40 : 2);
    EXPECT_NE(line.find("a/b  c d e "), std::string::npos);
  }
}

TEST(UploadQueue, AnyBytesComeBackAsTheyWere) {
  // Whatever the file holds, the lines put together again are the file: nothing is lost,
  // added or moved by reading a queue.
  std::mt19937 random(7);
  const char alphabet[] = {'\r', '\n', '\0', '\t', '|', 'a', '\x1F', '\xFF', '<'};
  for (int round = 0; round < 300; ++round) {
    std::string data;
    const int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) data += alphabet[random() % sizeof alphabet];
    if (round % 3 == 0) data = SampleInspectionLine(42) + data + SampleInspectionLine(42);
    EXPECT_EQ(QueueText(ParseQueue(data)), data) << ::testing::PrintToString(data);
  }
}

TEST(UploadQueue, StampsTellIdenticalLinesApartAndKeepTheirKey) {
  std::vector<QueueLine> lines = ParseQueue(SampleInspectionLine(42) + SampleInspectionLine(42) + "note\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(LineKey(lines[0]), LineKey(lines[1]));  // not yet stamped
  for (QueueLine& line : lines) StampLine(line);
  EXPECT_TRUE(lines[2].stamp.empty());  // only records are stamped
  EXPECT_EQ(lines[2].raw, "note\r\n");
  ASSERT_EQ(lines[0].stamp.size(), 16u);
  EXPECT_NE(lines[0].stamp, lines[1].stamp);

  // The stamped queue reads back to the same lines with the same keys; readers of record
  // lines see the line as it was queued.
  const std::vector<QueueLine> again = ParseQueue(QueueText(lines));
  ASSERT_EQ(again.size(), 3u);
  std::set<std::string> keys;
  const std::string key_of_first = LineKey(again[0]);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(again[i].kind, LineKind::kInspection);
    EXPECT_EQ(again[i].stamp, lines[i].stamp);
    EXPECT_EQ(again[i].Record(), Body(SampleInspectionLine(42)));
    const std::string key = LineKey(again[i]);
    EXPECT_EQ(key, LineKey(lines[i]));
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 2u);
  // The key is the line's: the same stamped line has it on any handheld. Only the keys of
  // older uploads held the sender's role and number.
  EXPECT_NE(SenderLineKey(again[0], 'I', 8), SenderLineKey(again[0], 'I', 7));
  EXPECT_NE(SenderLineKey(again[0], 'M', 7), SenderLineKey(again[0], 'I', 7));
  EXPECT_NE(SenderLineKey(again[0], 'I', 7), key_of_first);
}

}  // namespace
}  // namespace corvane::upload

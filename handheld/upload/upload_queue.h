// The upload queue "\Corvane\TagDatabase.csv" as the upload reads it: lines that end at LF
// (CR LF as the program writes them, LF alone as an editor may), each an inspection line, a
// comment line, a blank line or something that is not a record.
//
// Exactly once: a line's rows and its key in UPLOADLOG commit in one transaction, so a line
// whose key is there has been uploaded, whatever was killed when. The key is a digest of the
// line's stamp and text: what the line is, not which handheld sends it, so a queue moved to
// another device or a handheld registered again does not send a line twice. The stamp tells
// identical lines queued at different times apart: before it sends anything the upload gives
// every record line that has none a random stamp of its own and rewrites the queue with the
// stamps (in one atomic step), so a line keeps its key from then until it leaves the queue.
// The stamp follows the line's text after a TAB ("<TAG>|...|Ann\t0123456789abcdef\r\n"): the
// readers of record lines end a line at its first control character, so they see the line as
// it was queued. Lines are stamped only in the upload queue; the print queue and the memory
// card's copies never carry a stamp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::upload {

enum class LineKind {
  kBlank,       // spaces, TABs and line ends only: carries nothing
  kInspection,  // "<TAG>" with its 41 fields
  kComment,     // "<COMMENTTAG>" with its 3 fields
  kNotRecord,   // anything else: cut off, a field more or less, a control character inside
};

struct QueueLine {
  std::string raw;    // as in the file, with its CR LF when it has one
  std::string text;   // without the CR LF and the stamp
  std::string stamp;  // 16 hexadecimal digits; empty while the line has none
  LineKind kind = LineKind::kBlank;
  std::string why;  // for a line that is no record: why it cannot be uploaded

  bool IsRecord() const { return kind == LineKind::kInspection || kind == LineKind::kComment; }
  // The line as every reader of record lines takes it: cut at its first control character.
  std::string_view Record() const;
};

// Splits a queue file's contents into its lines. A line ends at LF; a last line without one
// is not a record (the queue's writer appends whole lines, so it was cut off), nor is a line
// whose text goes on after a control character, or one with more or fewer fields than its
// kind has.
std::vector<QueueLine> ParseQueue(std::string_view data);

// Gives the line a new random stamp (record lines only).
void StampLine(QueueLine& line);

// The queue file's contents made of lines (each as in the file, with its stamp).
std::string QueueText(const std::vector<QueueLine>& lines);

// The line's key in UPLOADLOG: 64 lowercase hexadecimal digits of a SHA-256 digest.
std::string LineKey(const QueueLine& line);
// The key that uploads before the key above gave the line, from the sending handheld's role
// letter and number as well; looked up too, so that lines they logged are not sent again.
std::string SenderLineKey(const QueueLine& line, char role, long number);

}  // namespace corvane::upload

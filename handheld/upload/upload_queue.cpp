#include "handheld/upload/upload_queue.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstdint>
#include <random>

#include "handheld/queues/record_lines.h"
#include "records/record_fields.h"

namespace corvane::upload {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kLineFeed = '\n';
constexpr char kStampMark = '\t';
constexpr size_t kStampDigits = 16;
// Separators of a whole line: fields 0 to 40 of an inspection, 0 to 2 of a comment.
constexpr size_t kInspectionSeparators = 40;
constexpr size_t kCommentSeparators = 2;

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

bool IsStamp(std::string_view s) {
  return s.size() == kStampDigits && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The kind of a line with a line end, and for a line that is no record why it is none.
LineKind KindOf(const QueueLine& line, std::string* why) {
  const std::string_view record = line.Record();
  // Text after the first control character: a field held a TAB, CR or NUL when the line was
  // written (or the file was edited). Its fields cannot be told apart any more.
  const std::string_view rest = std::string_view(line.text).substr(record.size());
  if (!std::all_of(rest.begin(), rest.end(), IsControl)) {
    *why = "a control character inside the line";
    return LineKind::kNotRecord;
  }
  const auto separators =
      static_cast<size_t>(std::count(record.begin(), record.end(), records::kFieldSeparator));
  // A field more or less shifts every field after it: the line is never read by position.
  auto count = [&](size_t wanted, LineKind kind) {
    if (separators == wanted) return kind;
    *why = std::to_string(separators + 1) + " fields where the line has " + std::to_string(wanted + 1);
    return LineKind::kNotRecord;
  };
  if (record.starts_with(queues::kInspectionLineTag))
    return count(kInspectionSeparators, LineKind::kInspection);
  if (record.starts_with(queues::kCommentLineTag)) return count(kCommentSeparators, LineKind::kComment);
  *why = "neither an inspection line nor a comment line";
  return LineKind::kNotRecord;
}

QueueLine ReadLine(std::string_view raw) {
  QueueLine line;
  line.raw = std::string(raw);
  // Spaces, TABs and line ends only: nothing to upload and nothing to keep. Any other
  // control byte (a NUL) makes the line one to set aside with its bytes.
  if (raw.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    line.kind = LineKind::kBlank;
    return line;
  }
  if (!raw.ends_with(kLineFeed)) {  // the end of a write that was cut off
    line.text = line.raw;
    line.kind = LineKind::kNotRecord;
    line.why = "cut off: the last line of the queue has no line end";
    return line;
  }
  // CR LF, LF alone, or the CR CR LF of a text-mode write of CR LF.
  std::string_view body = raw.substr(0, raw.size() - 1);
  while (body.ends_with('\r')) body.remove_suffix(1);
  if (body.size() > kStampDigits && body[body.size() - kStampDigits - 1] == kStampMark &&
      IsStamp(body.substr(body.size() - kStampDigits))) {
    line.stamp = std::string(body.substr(body.size() - kStampDigits));
    body.remove_suffix(kStampDigits + 1);
  }
  line.text = std::string(body);
  line.kind = KindOf(line, &line.why);
  return line;
}

}  // namespace

std::string_view QueueLine::Record() const { return records::CutAtControl(text); }

std::vector<QueueLine> ParseQueue(std::string_view data) {
  std::vector<QueueLine> lines;
  while (!data.empty()) {
    const size_t end = data.find(kLineFeed);
    const size_t length = end == std::string_view::npos ? data.size() : end + 1;
    lines.push_back(ReadLine(data.substr(0, length)));
    data.remove_prefix(length);
  }
  return lines;
}

void StampLine(QueueLine& line) {
  if (!line.IsRecord()) return;
  static std::random_device source;
  const std::uint64_t value = (static_cast<std::uint64_t>(source()) << 32) ^ source();
  static const char* const kDigits = "0123456789abcdef";
  std::string stamp(kStampDigits, '0');
  for (size_t i = 0; i < kStampDigits; ++i) stamp[i] = kDigits[(value >> (60 - 4 * i)) & 0xF];
  line.stamp = stamp;
  line.raw = line.text + kStampMark + stamp + std::string(kLineEnd);
}

std::string QueueText(const std::vector<QueueLine>& lines) {
  size_t size = 0;
  for (const QueueLine& line : lines) size += line.raw.size();
  std::string text;
  text.reserve(size);
  for (const QueueLine& line : lines) text += line.raw;
  return text;
}

namespace {
std::string Digest(const QByteArray& input) {
  return QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex().toStdString();
}
}  // namespace

std::string LineKey(const QueueLine& line) {
  QByteArray input("line|");
  input.append(line.stamp.data(), static_cast<qsizetype>(line.stamp.size()));
  input.append('|');
  input.append(line.text.data(), static_cast<qsizetype>(line.text.size()));
  return Digest(input);
}

std::string SenderLineKey(const QueueLine& line, char role, long number) {
  QByteArray input;
  input.append(role);
  input.append('|');
  input.append(std::to_string(number).c_str());
  input.append('|');
  input.append(line.stamp.data(), static_cast<qsizetype>(line.stamp.size()));
  input.append('|');
  input.append(line.text.data(), static_cast<qsizetype>(line.text.size()));
  return Digest(input);
}

}  // namespace corvane::upload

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

LineKind KindOf(const QueueLine& line) {
  const std::string_view record = line.Record();
  // Text after the first control character: a field held a TAB, CR or LF when the line was
  // written (or the file was edited). Its fields cannot be told apart any more.
  const std::string_view rest = std::string_view(line.text).substr(record.size());
  if (!std::all_of(rest.begin(), rest.end(), IsControl)) return LineKind::kNotRecord;
  const auto separators =
      static_cast<size_t>(std::count(record.begin(), record.end(), records::kFieldSeparator));
  if (record.starts_with(queues::kInspectionLineTag))
    return separators >= kInspectionSeparators ? LineKind::kInspection : LineKind::kNotRecord;
  if (record.starts_with(queues::kCommentLineTag))
    return separators >= kCommentSeparators ? LineKind::kComment : LineKind::kNotRecord;
  return LineKind::kNotRecord;
}

QueueLine ReadLine(std::string_view raw) {
  QueueLine line;
  line.raw = std::string(raw);
  if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; })) {
    line.kind = LineKind::kBlank;
    return line;
  }
  if (!raw.ends_with(kLineEnd)) {  // the end of a write that was cut off
    line.text = line.raw;
    line.kind = LineKind::kNotRecord;
    return line;
  }
  std::string_view body = raw.substr(0, raw.size() - kLineEnd.size());
  if (body.size() > kStampDigits && body[body.size() - kStampDigits - 1] == kStampMark &&
      IsStamp(body.substr(body.size() - kStampDigits))) {
    line.stamp = std::string(body.substr(body.size() - kStampDigits));
    body.remove_suffix(kStampDigits + 1);
  }
  line.text = std::string(body);
  line.kind = KindOf(line);
  return line;
}

}  // namespace

std::string_view QueueLine::Record() const { return records::CutAtControl(text); }

std::vector<QueueLine> ParseQueue(std::string_view data) {
  std::vector<QueueLine> lines;
  while (!data.empty()) {
    const size_t end = data.find(kLineEnd);
    const size_t length = end == std::string_view::npos ? data.size() : end + kLineEnd.size();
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

std::string LineKey(const QueueLine& line, char role, long number) {
  QByteArray input;
  input.append(role);
  input.append('|');
  input.append(std::to_string(number).c_str());
  input.append('|');
  input.append(line.stamp.data(), static_cast<qsizetype>(line.stamp.size()));
  input.append('|');
  input.append(line.text.data(), static_cast<qsizetype>(line.text.size()));
  return QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace corvane::upload

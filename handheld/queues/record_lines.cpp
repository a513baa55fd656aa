#include "handheld/queues/record_lines.h"

#include "records/text_rules.h"

namespace corvane::queues {
namespace {

// A field as it goes into a line: whatever the caller prepared, no "|" or control character
// can end the field or the line early.
std::string LineField(const std::string& text) {
  return records::ReplaceControls(records::ReplaceSeparators(text));
}

}  // namespace

std::string InspectionRecordLine(const InspectionLineFields& f) {
  std::string line = kInspectionLineTag;
  auto field = [&line](const std::string& text) {
    line += '|';
    line += LineField(text);
  };
  field(std::to_string(f.tag_id));
  for (const std::string* text :
       {&f.device_name, &f.device_mfr, &f.owner, &f.capacity, &f.speed, &f.state_number, &f.dated_tag_number,
        &f.inspector_badge, &f.inspection_type, &f.date_inspected, &f.compliance_date, &f.clearance_date})
    field(*text);
  for (int state : f.checklist) field(std::to_string(state));
  field(f.comments);
  field(f.hand_delivered_to);
  line += kLineEnd;
  return line;
}

std::string CommentRecordLine(std::uint32_t linked_tag_id, const std::string& comments) {
  return std::string(kCommentLineTag) + "|" + std::to_string(static_cast<std::int32_t>(linked_tag_id)) + "|" +
         LineField(comments) + kLineEnd;
}

}  // namespace corvane::queues

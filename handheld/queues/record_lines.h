// The two record lines of the queues, 8-bit text with fields separated by "|" and ended by
// CR LF (fields numbered as GetRecordField counts them):
//   "<TAG>|tag id|name|mfr|owner|capacity|speed|state no|dated tag no|badge|type|
//    date inspected|compliance date|clearance date|25 checklist states|comments|hand delivered to"
//   "<COMMENTTAG>|linked tag id|comments"
// The texts come prepared (text rules of records/ applied) and whole: a record keeps
// only its fields' widths, the line carries everything. Whatever a caller passes, a "|" in
// a text becomes "/" and a control character a space, so a line is always one line of 41
// (or 3) fields ended by its CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvane::queues {

inline constexpr const char* kInspectionLineTag = "<TAG>";
inline constexpr const char* kCommentLineTag = "<COMMENTTAG>";
inline constexpr const char* kLineEnd = "\r\n";
// Ends a line that a cut-off write left at the end of a queue: the TAB ends the record for
// its readers, the text after it makes the upload set the piece aside instead of taking it
// for a whole record.
inline const std::string kCutOffMark = "\t<CUT OFF>\r\n";

struct InspectionLineFields {
  std::int32_t tag_id = 0;
  std::string device_name, device_mfr, owner;
  std::string capacity, speed, state_number, dated_tag_number, inspector_badge;
  std::string inspection_type;
  std::string date_inspected, compliance_date, clearance_date;
  std::array<int, 25> checklist{};  // 0 blank, 1 check mark, 2 star
  std::string comments;
  std::string hand_delivered_to;
};

std::string InspectionRecordLine(const InspectionLineFields& f);
// The linked Tag ID is shown signed, as every Tag ID.
std::string CommentRecordLine(std::uint32_t linked_tag_id, const std::string& comments);

}  // namespace corvane::queues

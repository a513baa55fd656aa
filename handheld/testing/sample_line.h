// The sample inspection of the handheld's tests: every field of the form filled, the owner
// in Windows-1252, a checklist that uses all three states.
#pragma once

#include <string>

#include "handheld/queues/record_lines.h"

namespace corvane::testing {

inline queues::InspectionLineFields SampleInspection(int tag_id,
                                                     const std::string& device_name = "Carousel") {
  queues::InspectionLineFields f;
  f.tag_id = tag_id;
  f.device_name = device_name;
  f.device_mfr = "Alder Rides";
  f.owner = "M\xFCller & S\xF6hne";
  f.capacity = "24";
  f.speed = "12 RPM";
  f.state_number = "ST-" + std::to_string(tag_id);
  f.dated_tag_number = "D77";
  f.inspector_badge = "B12";
  f.inspection_type = "ANNUAL";
  f.date_inspected = "12/15/2026";
  f.compliance_date = "01/15/2027";
  f.clearance_date = "";
  for (int i = 0; i < 25; ++i) f.checklist[i] = (i + tag_id) % 3;
  f.comments = "Brakes worn";
  f.hand_delivered_to = "Ann";
  return f;
}

// Its queue line (CR LF at the end).
inline std::string SampleInspectionLine(int tag_id, const std::string& device_name = "Carousel") {
  return queues::InspectionRecordLine(SampleInspection(tag_id, device_name));
}

}  // namespace corvane::testing

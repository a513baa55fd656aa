#include "handheld/upload/upload_statements.h"

#include <array>

#include "handheld/records/record_fields.h"

namespace corvane::upload {
namespace {

constexpr std::array<const char*, 40> kInspectionColumns = {
    "TagID",          "DeviceName",     "DeviceMfr",      "Owner",         "Capacity",
    "Speed",          "StateNumber",    "DatedTagNumber", "InspectorBadge", "InspectionType",
    "DateInspected",  "ComplianceDate", "ClearanceDate",  "VKZ152",        "VKZ153",
    "VKZ154",         "VKZ156",         "VKZ157",         "VKZ159",        "VKZ1510",
    "VKZ1511",        "VKZ1512",        "VKZ1514",        "VKZ1515",       "VKZ1517",
    "VKZ1518",        "VKZ1520",        "VKZ1521",        "VKZ1522",       "VKZ1523",
    "VKZ1524",        "VKZ1527",        "VKZ1528",        "VKZ1529",       "VKZ1533",
    "VKZ1534",        "VKZ685",         "VKZ15Notification", "Comments",   "HandDeliveredTo"};

// Column n (0-based) of INSPECTIONS holds a number: the Tag ID and the 25 checklist states.
bool NumberColumn(size_t n) { return n == 0 || (n >= 13 && n <= 37); }

// Field n of the line with every apostrophe turned into a grave accent, as the central
// database has always stored the texts.
std::string Value(std::string_view line, int n) {
  std::string v = records::RecordField(line, n);
  for (char& c : v)
    if (c == '\'') c = '`';
  return v;
}

// Adds one column and its value to an insert being built.
void Add(Insert& insert, std::string& columns, std::string& markers, const char* column,
         bool number, std::string value) {
  const bool first = columns.empty();
  columns += first ? "" : ",";
  columns += column;
  markers += first ? "?" : ",?";
  insert.shown += first ? "" : ",";
  insert.shown += number ? value : "'" + value + "'";
  insert.parameters.push_back({number, std::move(value)});
}

void Finish(Insert& insert, const char* table, const std::string& columns,
            const std::string& markers, const std::string& shown_tail = "") {
  insert.sql = std::string("INSERT INTO ") + table + " (" + columns + ") VALUES(" + markers + ")";
  insert.shown = std::string("INSERT INTO ") + table + " (" + columns + ") VALUES(" + insert.shown +
                 shown_tail + ")";
}

}  // namespace

LineInserts BuildLineInserts(std::string_view line) {
  LineInserts out;
  if (line.starts_with("<TAG>")) {
    std::string columns, markers;
    for (size_t n = 0; n < kInspectionColumns.size(); ++n)
      Add(out.main, columns, markers, kInspectionColumns[n], NumberColumn(n),
          Value(line, static_cast<int>(n) + 1));
    Finish(out.main, "INSPECTIONS", columns, markers);

    std::string pcolumns, pmarkers;
    Add(out.picture, pcolumns, pmarkers, "TagID", true, Value(line, 1));
    Add(out.picture, pcolumns, pmarkers, "DateInspected", false, Value(line, 11));
    Finish(out.picture, "INSPECTIONPICTURES", pcolumns + ",Picture", pmarkers + ",?", ",?");
    out.picture_file = "\\Corvane\\" + records::RecordField(line, 1) + ".jpg";
  } else if (line.starts_with("<COMMENTTAG>")) {
    std::string columns, markers;
    Add(out.main, columns, markers, "TagID", true, Value(line, 1));
    Add(out.main, columns, markers, "Comments", false, Value(line, 2));
    Finish(out.main, "INSPECTIONS", columns, markers);
  }
  return out;
}

}  // namespace corvane::upload

/*
 * Turns one upload queue line into parameterised inserts, and batches of line keys into the
 * UPLOADLOG lookup and insert. Fields splits the line once at the record separator.
 * BuildLineInserts picks the statement by the line's leading tag and binds fields by position. The
 * statement texts are built on first use and then reused for every line. Shown renders a statement
 * with its values for the error log and boxes.
 */
#include "handheld/upload/upload_statements.h"

#include <array>

#include "records/record_fields.h"

namespace corvane::upload {
namespace {

// clang-format off
constexpr std::array<const char*, 40> kInspectionColumns = {
    "TagID",          "DeviceName",     "DeviceMfr",      "Owner",         "Capacity",
    "Speed",          "StateNumber",    "DatedTagNumber", "InspectorBadge", "InspectionType",
    "DateInspected",  "ComplianceDate", "ClearanceDate",  "VKZ152",        "VKZ153",
    "VKZ154",         "VKZ156",         "VKZ157",         "VKZ159",        "VKZ1510",
    "VKZ1511",        "VKZ1512",        "VKZ1514",        "VKZ1515",       "VKZ1517",
    "VKZ1518",        "VKZ1520",        "VKZ1521",        "VKZ1522",       "VKZ1523",
    "VKZ1524",        "VKZ1527",        "VKZ1528",        "VKZ1529",       "VKZ1533",
    "VKZ1534",        "VKZ685",         "VKZ15Notification", "Comments",   "HandDeliveredTo"};
// clang-format on

// Column n (0-based) of INSPECTIONS holds a number: the Tag ID and the 25 checklist states.
bool NumberColumn(size_t n) { return n == 0 || (n >= 13 && n <= 37); }

// The fields of a working line, as GetRecordField reads them one by one: split once.
class Fields {
 public:
  explicit Fields(std::string_view line) {
    // Only text before the first NUL counts; a line without separators yields one field holding
    // all of it, and an empty line yields one empty field.
    line = line.substr(0, line.find('\0'));
    for (size_t start = 0;;) {
      const size_t end = line.find(records::kFieldSeparator, start);
      // On the last field end is npos, which as a length takes the rest of the line.
      fields_.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  // Field n as it is.
  std::string_view Raw(size_t n) const { return n < fields_.size() ? fields_[n] : std::string_view(); }
  // Field n with every apostrophe turned into a grave accent, as the central database has
  // always stored the texts.
  std::string Value(size_t n) const {
    std::string v(Raw(n));
    for (char& c : v)
      if (c == '\'') c = '`';
    return v;
  }

 private:
  // Views into the caller's line, so a Fields must not outlive the text it was built from.
  std::vector<std::string_view> fields_;
};

// "INSERT INTO table (columns) VALUES(?,...)", the same for every line of a kind.
std::string InsertText(const char* table, const std::vector<const char*>& columns) {
  std::string names, markers;
  for (const char* column : columns) {
    // Separators go only between entries: columns {"TagID","Comments"} give "TagID,Comments" and
    // "?,?".
    names += names.empty() ? "" : ",";
    names += column;
    markers += markers.empty() ? "?" : ",?";
  }
  return std::string("INSERT INTO ") + table + " (" + names + ") VALUES(" + markers + ")";
}

const std::string& InspectionInsert() {
  // The function-local static is built once, on the first call.
  static const std::string text = InsertText(
      "INSPECTIONS", std::vector<const char*>(kInspectionColumns.begin(), kInspectionColumns.end()));
  return text;
}

const std::string& PictureInsert() {
  static const std::string text = InsertText("INSPECTIONPICTURES", {"TagID", "DateInspected", "Picture"});
  return text;
}

const std::string& CommentInsert() {
  static const std::string text = InsertText("INSPECTIONS", {"TagID", "Comments"});
  return text;
}

}  // namespace

std::string Insert::Shown() const {
  std::string shown;
  size_t next = 0;
  for (char c : sql) {
    // Markers beyond the bound values stay "?": the picture insert has three markers but two
    // values here.
    if (c != '?' || next >= parameters.size()) {
      shown += c;
      continue;
    }
    const OdbcParameter& p = parameters[next++];
    // A number goes in bare and a text between apostrophes, e.g. {true,"17"} becomes 17 and
    // {false,"ok"} becomes 'ok'.
    shown += p.number ? p.text : "'" + p.text + "'";
  }
  return shown;
}

LineInserts BuildLineInserts(std::string_view line) {
  LineInserts out;
  const Fields fields(line);
  // Field 0 holds the line's tag, so column n takes field n+1; DateInspected, column 10, is field
  // 11.
  if (line.starts_with("<TAG>")) {
    out.main.sql = InspectionInsert();
    out.main.parameters.reserve(kInspectionColumns.size());
    for (size_t n = 0; n < kInspectionColumns.size(); ++n)
      out.main.parameters.push_back({NumberColumn(n), fields.Value(n + 1)});
    out.picture.sql = PictureInsert();
    out.picture.parameters = {{true, fields.Value(1)}, {false, fields.Value(11)}};
    // Raw, not Value: the file name keeps any apostrophe the Tag ID field holds.
    out.picture_file = "\\Corvane\\" + std::string(fields.Raw(1)) + ".jpg";
  } else if (line.starts_with("<COMMENTTAG>")) {
    out.main.sql = CommentInsert();
    out.main.parameters = {{true, fields.Value(1)}, {false, fields.Value(2)}};
  }
  return out;
}

Insert UploadLogQuery(const std::vector<std::string>& keys) {
  Insert query;
  std::string markers;
  for (const std::string& key : keys) {
    markers += markers.empty() ? "?" : ",?";
    query.parameters.push_back({false, key});
  }
  query.sql = "SELECT LineKey FROM UPLOADLOG WHERE LineKey IN (" + markers + ")";
  return query;
}

Insert UploadLogInsert(const std::vector<std::string>& keys, const std::string& uploaded) {
  Insert insert;
  std::string rows;
  for (const std::string& key : keys) {
    // Each key binds two values, so two keys give "(?,?),(?,?)" with four parameters.
    rows += rows.empty() ? "(?,?)" : ",(?,?)";
    insert.parameters.push_back({false, key});
    insert.parameters.push_back({false, uploaded});
  }
  insert.sql = "INSERT INTO UPLOADLOG (LineKey,Uploaded) VALUES" + rows;
  return insert;
}

}  // namespace corvane::upload

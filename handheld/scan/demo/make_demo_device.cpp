// Writes a demo device for `make run`: the four list files below the device root and a demo
// tag image (an inspection tag open to every handheld) for coupler-sim. The device lists are
// the demo lists of the demo database, so the tag's names stand in them before and after a
// Download. Files that exist are kept, so what the demo wrote last time stays.
//   make-demo-device DEVICE_ROOT TAG_IMAGE
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/text/cp1252.h"
#include "records/name_crc.h"
#include "records/record_fields.h"
#include "records/tag_record.h"
#include "schema/demo_lists.h"

using namespace corvane;

namespace {

bool WriteIfMissing(const std::string& path, const std::string& data) {
  if (base::FileExists(path)) return true;
  base::FileResult r = base::WriteFileAtomic(path, data);
  if (!r) std::fprintf(stderr, "make-demo-device: %s\n", r.message.c_str());
  return r.ok;
}

// The list file of names (UTF-8) as the download writes it: 8-bit names, each with its CRC.
std::string ListFile(const std::vector<std::string>& names) {
  std::string data;
  for (const std::string& utf8 : names) {
    const std::string n = text::FromUtf8(utf8);
    data += records::ListFileLine(records::CalculateNameCRC(n), n);
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-demo-device DEVICE_ROOT TAG_IMAGE\n");
    return 2;
  }
  const std::string root = argv[1], folder = root + "/Corvane/";
  const db::DemoLists& lists = db::TheDemoLists();
  bool ok = WriteIfMissing(folder + "DeviceNames.csv", ListFile(lists.names));
  ok &= WriteIfMissing(folder + "DeviceManufacturers.csv", ListFile(lists.manufacturers));
  ok &= WriteIfMissing(folder + "DeviceOwners.csv", ListFile(lists.owners));
  std::string types;
  int id = 1;
  for (const char* t : {"ANNUAL", "RE-INSPECTION", "ACCIDENT"})
    types += records::ListFileLine(static_cast<std::uint16_t>(id++), t);
  ok &= WriteIfMissing(folder + "InspectionTypes.csv", types);

  records::TTagRecord r;
  r.Header = records::kInspectionHeader;
  r.OwnerReaderType = records::kOpenOwnerReaderType;
  r.OwnerReaderID = records::kOpenOwnerReaderID;
  r.StateNumber.SetText("10001");
  r.DatedTagNumber.SetText("D-0001");
  r.DeviceNameCRC = records::CalculateNameCRC(db::kDemoTagDeviceName);
  r.DeviceMfrCRC = records::CalculateNameCRC(db::kDemoTagManufacturer);
  r.OwnerCRC = records::CalculateNameCRC(db::kDemoTagOwner);
  r.Capacity.SetText("24");
  r.Speed.SetText("8 RPM");
  r.DateInspected.SetText("06/01/2026");
  r.ComplianceDate.SetText("N/A");
  r.ClearanceDate.SetText("N/A");
  r.Comments.SetText("DEMO TAG");
  std::string image(256, '\0');
  const unsigned char ids[8] = {0, 0, 0, 1, 0, 0, 0x10, 0x92};  // ids 1 and 4242, big-endian
  image.replace(0, 8, reinterpret_cast<const char*>(ids), 8);
  const records::TagUserArea stored = r.PackStored();
  image.replace(32, stored.size(), reinterpret_cast<const char*>(stored.data()), stored.size());
  ok &= WriteIfMissing(argv[2], image);
  return ok ? 0 : 1;
}

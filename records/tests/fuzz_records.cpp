// Feeds arbitrary tag images and lines to the record unpackers and the field readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/text/cp1252.h"
#include "records/name_crc.h"
#include "records/record_fields.h"
#include "records/tag_record.h"
#include "records/text_rules.h"

using namespace corvane::records;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);

  // A tag image: the first 224 bytes (shorter inputs read as zero-padded).
  std::span<const uint8_t> image = bytes.first(std::min(size, kTagUserAreaSize));
  TTagRecord r = TTagRecord::Unpack(image);
  TagUserArea stored = r.PackStored();
  if (!std::equal(image.begin(), image.end(), stored.begin())) std::abort();
  if (TTagRecord::Unpack(stored).InspectionTypeId != 0) std::abort();
  (void)r.StateNumber.Text();
  (void)r.Comments.Text();

  TCommentTagRecord c = TCommentTagRecord::Unpack(image);
  if (!std::equal(image.begin(), image.end(), c.Pack().begin())) std::abort();
  c.ApplyWriteMask();
  (void)c.CommentText.Text();

  switch (RecognizeRecord(image)) {
    case RecordKind::kLegacy: {
      TLegacyTagRecord l = TLegacyTagRecord::Unpack(image);
      for (auto move : {LegacyCommentMove::kHandheld116, LegacyCommentMove::kDesktop128}) {
        TTagRecord t = ConvertLegacyRecord(l, move);
        if (t.Header != kInspectionHeader || t.OwnerReaderID != kOpenOwnerReaderID) std::abort();
      }
      break;
    }
    default: break;
  }

  // The same bytes as a line.
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::string field;
  for (int n = 0; n < 45; ++n) (void)GetRecordField(line, n, field);
  (void)GetRecordField(CutAtControl(line), 1, field);
  (void)ParseListFileLine(line);
  (void)ParseListFile(line);
  (void)CalculateNameCRC(line);
  (void)PrepareCommentField(line);

  // And as text for the codec: every narrowed text widens and narrows back unchanged.
  std::string narrowed = corvane::text::FromUtf8(line);
  if (corvane::text::FromUtf8(corvane::text::ToUtf8(narrowed)) != narrowed) std::abort();
  if (corvane::text::FromUtf16(corvane::text::ToUtf16(narrowed)) != narrowed) std::abort();
  return 0;
}

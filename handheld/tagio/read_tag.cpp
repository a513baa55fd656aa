/*
 * Reads a scanned tag's record page into the shared program state, works out which kind of record
 * it holds and loads the inspection or comment image from it. It then writes those images into the
 * inspection form, when one exists. A tag with access rights set is cleared and zeroed before the
 * read. An unformatted tag leads to the tag-kind question, which decides whether it becomes an
 * inspection tag or a comment tag. A read error closes the scan dialog, reports the error and
 * returns 0. Success plays a sound, shows the notice for the kind and returns 1.
 */
#include <algorithm>
#include <cstring>

#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/small_dialogs.h"
#include "handheld/tagio/form_fields.h"
#include "handheld/tagio/scan_ui.h"
#include "handheld/tagio/tag_io.h"
#include "platform/base/clock.h"
#include "platform/text/cp1252.h"

using corvane::handheld::State;

using corvane::records::RecordKind;
using corvane::records::TCommentTagRecord;
using corvane::records::TTagRecord;
using namespace corvane::tagio;

namespace {

// The pause taken before every read, whether or not the tag has just been wiped.
constexpr std::uint64_t kSettleMs = 100;

template <std::size_t N>
std::wstring Shown(const corvane::records::TextField<N>& field) {
  return corvane::text::ToWide(field.Text());
}

// The first item whose id, as a 16-bit value, is id; -1 when there is none.
int FindListItem(FormFields& form, int list, std::uint16_t id) {
  // Only the low 16 bits of each item's data are compared, so item data 0x00012345 matches id
  // 0x2345.
  const int count = form.ListCount(list);
  for (int i = 0; i < count; ++i)
    if (static_cast<std::uint16_t>(form.ListItemData(list, i)) == id) return i;
  return -1;
}

// A device list shows the tag's entry, or nothing when its list lacks the id: a choice left
// over from another tag would be written to this one.
void ChooseDeviceListItem(FormFields& form, int list, std::uint16_t id) {
  form.SetListSelection(list, FindListItem(form, list, id));
}

// FillForm writes InspectionImage and the comment tag's text into the form. Device lists lose
// their choice on a miss, while the inspection type keeps the one it had.
void FillForm(FormFields& form) {
  const TTagRecord& r = State().tags.InspectionImage;
  form.SetText(kTagIdField, std::to_wstring(State().tags.CurrentInspectionTagID));
  form.SetText(kStateNumberField, Shown(r.StateNumber));
  form.SetText(kDatedTagNumberField, Shown(r.DatedTagNumber));
  ChooseDeviceListItem(form, kDeviceNameList, r.DeviceNameCRC);
  ChooseDeviceListItem(form, kDeviceMfrList, r.DeviceMfrCRC);
  ChooseDeviceListItem(form, kOwnerList, r.OwnerCRC);
  form.SetText(kCapacityField, Shown(r.Capacity));
  form.SetText(kSpeedField, Shown(r.Speed));
  form.SetText(kInspectorBadgeField, Shown(r.InspectorBadge));
  // The type's id is sign-extended from 8 bits; no match leaves the choice as it was.
  const auto type_id =
      static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(r.InspectionTypeId)));
  // A stored type of 0xFF becomes 0xFFFF through -1, and so matches only an item whose low 16 bits
  // are 0xFFFF. A stored 5 stays 5.
  if (int item = FindListItem(form, kInspectionTypeList, type_id); item >= 0)
    form.SetListSelection(kInspectionTypeList, item);
  form.SetText(kDateInspectedField, Shown(r.DateInspected));
  form.SetText(kComplianceDateField, Shown(r.ComplianceDate));
  form.SetText(kClearanceDateField, Shown(r.ClearanceDate));
  for (int item = 1; item <= kChecklistItems; ++item) {
    const std::uint8_t state = r.Checklist[static_cast<std::size_t>(item - 1)];
    // States above 2 are skipped, leaving that item's picture as it was.
    if (state <= 2) form.SetChecklistState(item, state);
  }
  form.SetText(kCommentsField, Shown(r.Comments));
  form.SetText(kSecondTagCommentsField, Shown(State().tags.CommentImage.CommentText));
}

void TakeInspectionTag() {
  // An inspection tag starts with no comment tag, so the comment id is zeroed.
  State().tags.CurrentInspectionTagID = State().tags.ScannedTagID;
  State().tags.CurrentCommentTagID = 0;
  State().tags.CurrentTagKind = RecordKind::kInspection;
}

void TakeCommentTag() {
  // CurrentInspectionTagID is kept so that the comment image can be linked to the inspection tag
  // read before it.
  State().tags.CurrentCommentTagID = State().tags.ScannedTagID;
  State().tags.CurrentTagKind = RecordKind::kComment;
}

// A new record starts from zero, and so does the form.
void StartAfresh(FormFields* form) {
  State().tags.InspectionImage = TTagRecord{};
  State().tags.CommentImage = TCommentTagRecord{};
  if (form) form->Clear();
}

}  // namespace

int ReadTagToForm(HWND form_window) {
  FormFields* form = GetFormFields();
  // Only the unformatted case reads this, after the tag-kind dialog has run.
  State().dialogs.TagKindInspection = 0;

  // A tag with access rights set is unlocked and wiped: it then reads as unformatted.
  if (State().reader.g_Reader->ReadAccessRights() != 0) {
    State().reader.g_Reader->ClearAccessRights();
    // The whole user area is overwritten with zeros at the record page.
    const std::uint8_t zeros[corvane::records::kTagUserAreaSize] = {};
    State().reader.g_Reader->WriteTagStruct(zeros, sizeof zeros, kRecordPage);
  }

  corvane::base::SleepMs(kSettleMs);
  State().reader.g_Reader->ReadTagStruct(State().tags.RawTagBuffer, sizeof State().tags.RawTagBuffer,
                                         kRecordPage);
  if (State().reader.g_Reader->Error() != 0) {
    // Taken before the LED call, which resets the driver's result.
    const int error = State().reader.g_Reader->Error();
    const std::wstring message = State().reader.g_Reader->ErrorMsg();
    CloseScanDialog();
    PlayFile(L"\\WINDOWS\\Error.wav");
    SetReaderLed(kLedFailure);
    ScanMessageBox(ErrorText(L"Read Tag Struct Error!", error, message), L"Error");
    return 0;
  }

  const std::span<const std::uint8_t> raw(State().tags.RawTagBuffer, sizeof State().tags.RawTagBuffer);
  switch (corvane::records::RecognizeRecord(raw)) {
    case RecordKind::kLegacy: {
      corvane::records::LegacyImage legacy_copy{};
      // Only the first legacy_copy.size() bytes of the buffer form the legacy record. It is
      // converted into a current inspection record with the kHandheld116 comment move.
      std::copy_n(State().tags.RawTagBuffer, legacy_copy.size(), legacy_copy.begin());
      TakeInspectionTag();
      StartAfresh(form);
      State().tags.InspectionImage =
          corvane::records::ConvertLegacyRecord(corvane::records::TLegacyTagRecord::Unpack(legacy_copy),
                                                corvane::records::LegacyCommentMove::kHandheld116);
      break;
    }
    case RecordKind::kInspection:
    // Both inspection markings unpack the same way and end up as kInspection.
    case RecordKind::kInspectionOlderMarking:
      TakeInspectionTag();
      StartAfresh(form);
      State().tags.InspectionImage = TTagRecord::Unpack(raw);
      break;
    // A comment tag neither clears the form nor clears InspectionImage. FillForm therefore shows
    // the earlier inspection again, with this tag's comment text.
    case RecordKind::kComment:
      TakeCommentTag();
      State().tags.CommentImage = TCommentTagRecord::Unpack(raw);
      State().tags.CommentImage.LinkedTagID = static_cast<std::uint32_t>(State().tags.CurrentInspectionTagID);
      break;
    case RecordKind::kUnformatted:
      ScanDialogBox(IDD_TAG_KIND, form_window, TagKindDlgProc);
      // A nonzero answer makes the blank tag an inspection tag, which starts from a zeroed record
      // carrying only the inspection header.
      if (State().dialogs.TagKindInspection) {
        TakeInspectionTag();
        StartAfresh(form);
        State().tags.InspectionImage.Header = corvane::records::kInspectionHeader;
      } else {
        TakeCommentTag();
        State().tags.CommentImage = TCommentTagRecord{};
        State().tags.CommentImage.Header = corvane::records::kCommentHeader;
        State().tags.CommentImage.LinkedTagID =
            static_cast<std::uint32_t>(State().tags.CurrentInspectionTagID);
      }
      break;
  }

  // With no form, only the program state is updated.
  if (form) FillForm(*form);

  State().scan.Purpose.reset();
  PlayFile(L"\\WINDOWS\\GoodRead.wav");
  CloseScanDialog();
  // The legacy and inspection cases all set kInspection, so they share the inspection notice.
  if (State().tags.CurrentTagKind == RecordKind::kInspection)
    ScanDialogBox(IDD_INSPECTION_TAG_NOTICE, form_window, InspectionTagNoticeDlgProc);
  if (State().tags.CurrentTagKind == RecordKind::kComment)
    ScanDialogBox(IDD_COMMENT_TAG_NOTICE, form_window, CommentTagNoticeDlgProc);
  // After a comment tag, the form is scrolled to its bottom.
  if (State().tags.CurrentTagKind == RecordKind::kComment && form) form->Scroll(kScrollBottom);
  SetReaderLed(kLedTagHandled);
  return 1;
}

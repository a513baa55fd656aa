/*
 * Turns the form into a tag record and writes it to the tag that the write scan found, or refuses.
 * WriteFormToTag first flushes any line still waiting from an earlier write and clears
 * State().queue.RecordLine. It then checks the owner rule on InspectionImage and stamps this
 * handheld as the owner. Next it builds either the inspection record or the comment record,
 * together with the line, and writes the packed bytes at kRecordPage. Only after a write without a
 * reader error does it schedule the line's append through the form window. Every refusal or
 * failure returns 0 with the line left empty.
 */
#include <ctime>

#include "handheld/program/program.h"
#include "handheld/queues/record_lines.h"
#include "handheld/queues/record_queues.h"
#include "handheld/tagio/form_fields.h"
#include "handheld/tagio/scan_ui.h"
#include "handheld/tagio/tag_io.h"
#include "platform/base/clock.h"
#include "platform/text/cp1252.h"
#include "records/text_rules.h"

using corvane::handheld::State;

using corvane::queues::InspectionLineFields;
using corvane::records::RecordKind;
using namespace corvane::tagio;

namespace corvane::tagio {

// An explicitly set form wins over the window provider; with neither set, GetFormFields returns
// null.
void SetFormFields(FormFields* form) { State().tags.SetForm = form; }
void SetWindowFormFields(WindowFormProvider provider) { State().tags.WindowForm = provider; }
FormFields* WindowFormFields() { return State().tags.WindowForm ? State().tags.WindowForm() : nullptr; }
FormFields* GetFormFields() { return State().tags.SetForm ? State().tags.SetForm : WindowFormFields(); }

std::string LocalDateText() {
  // WallClockMs is in milliseconds, so dividing by 1000 gives the seconds that localtime_r turns
  // into local wall time.
  std::time_t now = static_cast<std::time_t>(corvane::base::WallClockMs() / 1000);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

}  // namespace corvane::tagio

namespace {

// The form's wide text is narrowed with FromWide and then converted to UTF-16 for the date and
// comment preparers.
std::u16string Edited(FormFields& form, int id) {
  return corvane::text::ToUtf16(corvane::text::FromWide(form.Text(id)));
}

// Narrowed form text passed through PrepareTextField, the shape used for the plain text fields.
std::string TextField(FormFields& form, int id) {
  return corvane::records::PrepareTextField(corvane::text::FromWide(form.Text(id)));
}

// The chosen item's text; its id goes to *id. Nothing chosen: the id read from the tag
// stays and the line's field is empty.
template <typename Id>
std::string ChosenItem(FormFields& form, int list, Id* id, std::uint32_t mask) {
  // A negative selection means nothing is chosen, so *id keeps the value read from the tag.
  const int item = form.ListSelection(list);
  if (item < 0) return std::string();
  *id = static_cast<Id>(form.ListItemData(list, item) & mask);
  return corvane::records::PrepareTextField(corvane::text::FromWide(form.ListItemText(list, item)));
}

// Checked in order: a tag owned by this reader's type and number is allowed, then the open owner
// pair. Any other owner is allowed unless its type is 'I' or 'M'. A tag owned by 'I' 7, seen from
// reader 'I' 3, is refused.
bool OwnerAllows(const corvane::records::TTagRecord& r) {
  const auto role = static_cast<std::uint8_t>(State().reader.ReaderType[0]);
  const auto number = static_cast<std::uint16_t>(State().reader.ReaderID);
  if (r.OwnerReaderType == role && r.OwnerReaderID == number) return true;
  if (r.OwnerReaderType == corvane::records::kOpenOwnerReaderType &&
      r.OwnerReaderID == corvane::records::kOpenOwnerReaderID)
    return true;
  return r.OwnerReaderType != 'I' && r.OwnerReaderType != 'M';
}

// Ends a refused write: LED, scan closed, error sound, the box.
int Refuse(const std::wstring& text, const wchar_t* caption) {
  // Returns 0 so that WriteFormToTag can return Refuse(...) directly; RecordLine is still empty at
  // both call sites.
  SetReaderLed(kLedFailure);
  CloseScanDialog();
  PlayFile(L"\\WINDOWS\\Error.wav");
  ScanMessageBox(text, caption);
  return 0;
}

// The inspection record and its line from the form. False when "Hand Delivered To:" holds
// no name.
bool BuildInspection(FormFields& form) {
  // r is the shared InspectionImage itself, so ids and texts set here stay in it even when the
  // name check fails.
  corvane::records::TTagRecord& r = State().tags.InspectionImage;
  InspectionLineFields line;
  line.tag_id = State().tags.ScannedTagID;
  line.device_name = ChosenItem(form, kDeviceNameList, &r.DeviceNameCRC, 0xFFFF);
  line.device_mfr = ChosenItem(form, kDeviceMfrList, &r.DeviceMfrCRC, 0xFFFF);
  line.owner = ChosenItem(form, kOwnerList, &r.OwnerCRC, 0xFFFF);
  line.capacity = TextField(form, kCapacityField);
  r.Capacity.SetText(line.capacity);
  line.speed = TextField(form, kSpeedField);
  r.Speed.SetText(line.speed);
  line.state_number = TextField(form, kStateNumberField);
  r.StateNumber.SetText(line.state_number);
  line.dated_tag_number = TextField(form, kDatedTagNumberField);
  r.DatedTagNumber.SetText(line.dated_tag_number);
  line.inspector_badge = TextField(form, kInspectorBadgeField);
  r.InspectorBadge.SetText(line.inspector_badge);
  line.inspection_type = ChosenItem(form, kInspectionTypeList, &r.InspectionTypeId, 0xFF);

  // Today's date is written into the form before being read back, so the record and the line carry
  // the day of the write rather than what was typed.
  form.SetText(kDateInspectedField, corvane::text::ToWide(LocalDateText()));
  line.date_inspected = corvane::records::PrepareDateField(Edited(form, kDateInspectedField));
  r.DateInspected.SetText(line.date_inspected);
  line.compliance_date = corvane::records::PrepareDateField(Edited(form, kComplianceDateField));
  r.ComplianceDate.SetText(line.compliance_date);
  line.clearance_date = corvane::records::PrepareDateField(Edited(form, kClearanceDateField));
  r.ClearanceDate.SetText(line.clearance_date);

  // Checklist items are numbered from 1 in the form and from 0 in the record and the line.
  for (int item = 1; item <= kChecklistItems; ++item) {
    const int state = form.ChecklistState(item);
    r.Checklist[static_cast<std::size_t>(item - 1)] = static_cast<std::uint8_t>(state);
    line.checklist[static_cast<std::size_t>(item - 1)] = state;
  }
  line.comments = corvane::records::PrepareCommentField(Edited(form, kCommentsField));
  r.Comments.SetText(line.comments);
  line.hand_delivered_to = TextField(form, kHandDeliveredToField);
  // The line is set before the name check; the caller clears it when this returns false.
  State().queue.RecordLine = corvane::queues::InspectionRecordLine(line);
  // The prepared name must be longer than three characters, so a three-letter name is refused.
  return line.hand_delivered_to.size() > 3;
}

// The write mask is applied after the line is built from text, and before the caller packs the
// image.
void BuildComment(FormFields& form) {
  const std::string text = corvane::records::PrepareCommentField(Edited(form, kSecondTagCommentsField));
  State().tags.CommentImage.CommentText.SetText(text);
  State().queue.RecordLine = corvane::queues::CommentRecordLine(State().tags.CommentImage.LinkedTagID, text);
  State().tags.CommentImage.ApplyWriteMask();
}

}  // namespace

int WriteFormToTag() {
  // form may be null; that is checked only after the owner rule and the owner stamp.
  FormFields* form = GetFormFields();
  // A line of an earlier write that still waits for its timer goes to the queues first.
  corvane::queues::FlushPendingRecordLine();
  State().queue.RecordLine.clear();

  if (!OwnerAllows(State().tags.InspectionImage)) return Refuse(kNoAccessText, kNoAccessCaption);
  // The stamp goes into InspectionImage before packing, so a written inspection record names this
  // handheld as its owner.
  State().tags.InspectionImage.OwnerReaderType = static_cast<std::uint8_t>(State().reader.ReaderType[0]);
  State().tags.InspectionImage.OwnerReaderID = static_cast<std::uint16_t>(State().reader.ReaderID);

  if (!form) {
    CloseScanDialog();
    return 0;
  }
  // The record kind must match the form and the scanned tag must be the one that record was read
  // from; any other pairing falls to the refusal below.
  if (State().tags.CurrentTagKind == RecordKind::kInspection &&
      State().tags.ScannedTagID == State().tags.CurrentInspectionTagID) {
    if (!BuildInspection(*form)) {
      State().queue.RecordLine.clear();
      CloseScanDialog();
      PlayFile(L"\\WINDOWS\\Error.wav");
      SetReaderLed(kLedFailure);
      ScanMessageBox(kHandDeliveredText, L"Error");
      return 0;
    }
    const corvane::records::TagUserArea stored = State().tags.InspectionImage.PackStored();
    State().reader.g_Reader->WriteTagStruct(stored.data(), static_cast<int>(stored.size()), kRecordPage);
  } else if (State().tags.CurrentTagKind == RecordKind::kComment &&
             State().tags.ScannedTagID == State().tags.CurrentCommentTagID) {
    BuildComment(*form);
    const corvane::records::CommentImage stored = State().tags.CommentImage.Pack();
    State().reader.g_Reader->WriteTagStruct(stored.data(), static_cast<int>(stored.size()), kRecordPage);
  } else {
    // The inspection tag while the form holds its comment record: nothing is written.
    return Refuse(kCommentRecordInFormText, L"Attention...");
  }

  // One error check covers both writes; the code and message are read before the scan dialog is
  // closed.
  if (State().reader.g_Reader->Error() != 0) {
    const int error = State().reader.g_Reader->Error();
    const std::wstring message = State().reader.g_Reader->ErrorMsg();
    State().queue.RecordLine.clear();
    CloseScanDialog();
    PlayFile(L"\\WINDOWS\\Error.wav");
    SetReaderLed(kLedFailure);
    ScanMessageBox(ErrorText(L"Write Failed!", error, message), L"Error");
    return 0;
  }

  // The scan purpose is reset only on success, so a failed write leaves it in place.
  State().scan.Purpose.reset();
  PlayFile(L"\\WINDOWS\\GoodWrite.wav");
  CloseScanDialog();
  form->Scroll(kScrollTop);
  // The line is not appended here; it is scheduled through the form window, and a later write's
  // FlushPendingRecordLine sends it on first if it is still waiting.
  corvane::queues::ScheduleRecordAppend(State().objects.g_hwndForm);
  SetReaderLed(kLedTagHandled);
  return 1;
}

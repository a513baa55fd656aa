/*
 * Moves an inspection record between the bytes read from a tag, the packed image TagRecord and the
 * window's controls. UnpackTagRecord turns RawTagData into TagRecord and sets legacy_shown_, which
 * ShowTagRecord then needs to size the comment text, so it must run first. ShowTagRecord fills the
 * controls and, through ShowListId, keeps each combo's read id in its ListChoice. WriteTagRecord
 * builds a TTagRecord from the controls, takes those ids back through ListIdToWrite, packs it into
 * TagRecord and sends it to the coupler.
 */
#include "desktop/tag_record.h"

#include <algorithm>
#include <string>
#include <utility>

#include "desktop/config_dlg.h"
#include "desktop/main_window.h"
#include "desktop/super_message_dlg.h"
#include "desktop/windows.h"

namespace corvane::desktop {

using Form = TMainWindowForm;
using records::TagImage;

TagImage UnpackDesktopRecord(std::span<const std::uint8_t> raw, bool* legacy) {
  TagImage image{};
  // Bytes past the user area are dropped, so the kInspection copy below never writes past the
  // image.
  raw = raw.first(std::min(raw.size(), records::kTagUserAreaSize));
  const records::RecordKind kind = records::RecognizeRecord(raw);
  if (legacy) *legacy = kind == records::RecordKind::kLegacy;
  switch (kind) {
    case records::RecordKind::kLegacy:
      return records::ConvertLegacyRecord(records::TLegacyTagRecord::Unpack(raw),
                                          records::LegacyCommentMove::kDesktop128)
          .Pack();
    case records::RecordKind::kInspectionOlderMarking:
      // Only the first kDesktopKind1Size bytes are taken; the rest of the image stays zero.
      std::copy_n(raw.begin(), std::min(raw.size(), records::kDesktopKind1Size), image.begin());
      return image;
    case records::RecordKind::kInspection: std::copy(raw.begin(), raw.end(), image.begin()); return image;
    default: return image;  // a comment tag or an unformatted one shows as an empty record
  }
}

std::string ImageText(const TagImage& image, std::size_t offset, std::size_t width) {
  const auto begin = image.begin() + static_cast<std::ptrdiff_t>(offset);
  // The width is clamped to the bytes left after offset, so end never passes the image; offset
  // itself must not exceed the image size.
  const auto end = begin + static_cast<std::ptrdiff_t>(std::min(width, image.size() - offset));
  // With no zero byte in the range, the whole clamped width is returned.
  return std::string(begin, std::find(begin, end, std::uint8_t{0}));
}

// --- the window's side ----------------------------------------------------------------

Form::ListChoice& Form::ChoiceOf(vcl::TComboBox* combo) {
  // Any combo other than these two, DBDeviceName included, maps to the device name choice.
  if (combo == DBDeviceMfr) return device_mfr_choice_;
  if (combo == DBOwner) return owner_choice_;
  return device_name_choice_;
}

// The chosen entry's slot; with no entry chosen, the id the tag held as long as the user
// left the combo alone, else 0. A slot outside the loaded entries is never written.
std::uint16_t Form::ListIdToWrite(vcl::TComboBox* combo, const NameIdTable& ids) {
  const int index = combo->ItemIndex();
  // Only indexes covered by both the combo's items and the id table count, so a table out of step
  // with the list is never read past its end.
  const int loaded = std::min(combo->Items()->Count(), static_cast<int>(ids.size()));
  if (index >= 0 && index < loaded) return static_cast<std::uint16_t>(ids[static_cast<std::size_t>(index)]);
  const ListChoice& choice = ChoiceOf(combo);
  // Example: a tag holding id 77, which no loaded entry has, shows with nothing chosen; written
  // with changed still false it keeps 77, and once changed is set it writes 0.
  return choice.changed ? 0 : choice.read_id;
}

// Chooses the first loaded entry whose slot holds the id; with none, the combo chooses
// nothing (the previous tag's name must not stay and be written onto this tag). The id is
// kept for a write that finds no entry chosen.
void Form::ShowListId(vcl::TComboBox* combo, const NameIdTable& ids, std::uint16_t id) {
  const int loaded = std::min(combo->Items()->Count(), static_cast<int>(ids.size()));
  int found = -1;
  for (int i = 0; i < loaded && found < 0; ++i)
    if (ids[static_cast<std::size_t>(i)] == id) found = i;
  // Index -1 and an empty text clear the combo when no entry matches.
  combo->SetItemIndex(found);
  combo->SetText(found >= 0 ? combo->Items()->Get(found) : std::string());
  ListChoice& choice = ChoiceOf(combo);
  choice.read_id = id;
  choice.changed = false;
}

void Form::TellReaderFailure(const std::string& caption, const std::string& lead) {
  const int code = GemplusS001->Error();
  const std::string text = GemplusS001->ErrorMsg();
  MessageText = lead;
  // Negative codes are serial port failures that DescribeReaderError turns into an explanation;
  // any other code is shown as a number with the coupler's message.
  if (code < 0) MessageText += DescribeReaderError(code, text);
  else MessageText += "Error Number: " + std::to_string(code) + "\n\n" + "Error Message: " + text;
  PlayProgramSound("Error.wav");
  SuperMessageDlg->ShowSuperMessage(caption, MessageText);
}

bool Form::WriteTagRecord() {
  // A date that does not fit its field is not cut: the tag keeps what it holds.
  constexpr std::size_t kDateWidth = decltype(records::TTagRecord::DateInspected)::kWidth;
  for (auto [label, edit] :
       {std::pair{"Date Inspected", DBDateInspected}, std::pair{"Compliance Date", DBComplianceDate}})
    if (const std::string date = edit->GetText(); date.size() > kDateWidth) {
      MessageText = std::string("\nThe ") + label + " \"" + date + "\" Is Longer Than The " +
                    std::to_string(kDateWidth) +
                    " Characters The Tag Holds!\n\nThe Tag Has NOT Been Written.";
      PlayProgramSound("Error.wav");
      SuperMessageDlg->ShowSuperMessage("Error...", MessageText);
      return false;
    }
  ReadWriteLED->SetActive(true);
  TagRecord.fill(0);
  records::TTagRecord r;
  r.Header = records::kInspectionHeader;
  r.OwnerReaderType = records::kOpenOwnerReaderType;
  r.OwnerReaderID = records::kOpenOwnerReaderID;
  r.StateNumber.SetText(DBStateNumber->GetText());
  r.DatedTagNumber.SetText(DBDatedTagNumber->GetText());
  r.Capacity.SetText(DBCapacity->GetText());
  r.Speed.SetText(DBSpeed->GetText());
  r.DateInspected.SetText(DBDateInspected->GetText());
  r.ComplianceDate.SetText(DBComplianceDate->GetText());
  r.Comments.SetText(DBComments->GetText());
  r.DeviceNameCRC = ListIdToWrite(DBDeviceName, DeviceNameIds);
  r.DeviceMfrCRC = ListIdToWrite(DBDeviceMfr, DeviceMfrIds);
  r.OwnerCRC = ListIdToWrite(DBOwner, OwnerIds);
  for (const ChecklistByte& c : kDesktopChecklist)
    r.Checklist[c.offset - kDesktopChecklist[0].offset] = (this->*c.box)->Checked() ? 1 : 0;
  TagRecord = r.Pack();
  bool written = false;
  // With no active reader nothing is sent and no message is shown; the function returns false.
  if (GemplusS001->Active()) {
    GemplusS001->C240_WriteTagStruct(TagRecord.data(), static_cast<int>(TagRecord.size()), 4);
    if (GemplusS001->Error() != 0) {
      TellReaderFailure("Error...", "Communication With RFID Reader Has Failed!\n\n");
    } else {
      if (DBStateNumber->CanFocus()) DBStateNumber->SetFocus();
      PlayProgramSound("GoodWrite.wav");
      written = true;
    }
  }
  // Reached on every path past the date check, so the LED is not left on.
  ReadWriteLED->SetActive(false);
  return written;
}

void Form::UnpackTagRecord() {
  TagRecord = UnpackDesktopRecord(RawTagData, &legacy_shown_);
  // An older-layout record also keeps its raw bytes in LegacyTagData.
  if (legacy_shown_) std::copy_n(RawTagData.begin(), LegacyTagData.size(), LegacyTagData.begin());
}

void Form::ShowTagRecord() {
  const records::TTagRecord r = records::TTagRecord::Unpack(TagRecord);
  DBStateNumber->SetText(r.StateNumber.Text());
  DBDatedTagNumber->SetText(r.DatedTagNumber.Text());
  DBCapacity->SetText(r.Capacity.Text());
  DBSpeed->SetText(r.Speed.Text());
  DBDateInspected->SetText(r.DateInspected.Text());
  DBComplianceDate->SetText(r.ComplianceDate.Text());
  // An older-layout record shows all its 128 comment characters, more than can be typed.
  const int typed_limit = DBComments->MaxLength();
  // Zero lifts the length limit while the text is set, so a 128-character older-layout comment is
  // not cut to the typed limit, which is put back afterwards.
  DBComments->SetMaxLength(0);
  DBComments->SetText(
      ImageText(TagRecord, kCommentsOffset, legacy_shown_ ? kLegacyCommentsShown : kCommentsShown));
  DBComments->SetMaxLength(typed_limit);
  ShowListId(DBDeviceName, DeviceNameIds, r.DeviceNameCRC);
  ShowListId(DBDeviceMfr, DeviceMfrIds, r.DeviceMfrCRC);
  ShowListId(DBOwner, OwnerIds, r.OwnerCRC);
  for (const ChecklistByte& c : kDesktopChecklist) (this->*c.box)->SetChecked(TagRecord[c.offset] != 0);
  if (DBStateNumber->CanFocus()) DBStateNumber->SetFocus();
  // With TagID 0 the fields are filled without the good-read sound.
  if (TagID != 0) PlayProgramSound("GoodRead.wav");
}

}  // namespace corvane::desktop

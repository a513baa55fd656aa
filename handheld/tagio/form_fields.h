// What reading and writing a tag need of the inspection form: the text of a field, the
// choice of a list (items with their ids as item data), the checklist states, the form's
// reset and its scrolling. The form dialog provides the real one (handheld/form); tests put
// a form of their own in its place.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::tagio {

// The form's control table (handheld/form) gives each control the id index + kFormFirstId.
// The indices of the fields the tag operations fill and read, and their ids.
inline constexpr int kFormFirstId = 4096;
inline constexpr int kFormTagId = 3;
inline constexpr int kFormStateNumber = 5;
inline constexpr int kFormDatedTagNumber = 7;
inline constexpr int kFormDeviceName = 9;
inline constexpr int kFormDeviceManufacturer = 11;
inline constexpr int kFormOwner = 13;
inline constexpr int kFormCapacity = 15;
inline constexpr int kFormSpeed = 17;
inline constexpr int kFormInspectorBadge = 19;
inline constexpr int kFormInspectionType = 21;
inline constexpr int kFormDateInspected = 23;
inline constexpr int kFormComplianceDate = 25;
inline constexpr int kFormClearanceDate = 27;
inline constexpr int kFormFirstChecklist = 28;  // item k's picture is 28 + 2(k - 1), its label the next
inline constexpr int kFormComments = 79;
inline constexpr int kFormSecondTagComments = 81;
inline constexpr int kFormHandDeliveredTo = 83;
inline constexpr int kChecklistItems = 25;

inline constexpr int kTagIdField = kFormFirstId + kFormTagId;
inline constexpr int kStateNumberField = kFormFirstId + kFormStateNumber;
inline constexpr int kDatedTagNumberField = kFormFirstId + kFormDatedTagNumber;
inline constexpr int kDeviceNameList = kFormFirstId + kFormDeviceName;
inline constexpr int kDeviceMfrList = kFormFirstId + kFormDeviceManufacturer;
inline constexpr int kOwnerList = kFormFirstId + kFormOwner;
inline constexpr int kCapacityField = kFormFirstId + kFormCapacity;
inline constexpr int kSpeedField = kFormFirstId + kFormSpeed;
inline constexpr int kInspectorBadgeField = kFormFirstId + kFormInspectorBadge;
inline constexpr int kInspectionTypeList = kFormFirstId + kFormInspectionType;
inline constexpr int kDateInspectedField = kFormFirstId + kFormDateInspected;
inline constexpr int kComplianceDateField = kFormFirstId + kFormComplianceDate;
inline constexpr int kClearanceDateField = kFormFirstId + kFormClearanceDate;
inline constexpr int kCommentsField = kFormFirstId + kFormComments;
inline constexpr int kSecondTagCommentsField = kFormFirstId + kFormSecondTagComments;
inline constexpr int kHandDeliveredToField = kFormFirstId + kFormHandDeliveredTo;
// Vertical-scroll requests (SB_TOP, SB_BOTTOM).
inline constexpr int kScrollTop = 6;
inline constexpr int kScrollBottom = 7;
// The picture of checklist item 1..25.
constexpr int ChecklistPictureId(int item) { return kFormFirstId + kFormFirstChecklist + 2 * (item - 1); }

class FormFields {
 public:
  virtual ~FormFields() = default;
  virtual std::wstring Text(int id) = 0;
  virtual void SetText(int id, const std::wstring& text) = 0;
  virtual int ListCount(int id) = 0;
  virtual std::uint32_t ListItemData(int id, int index) = 0;
  virtual std::wstring ListItemText(int id, int index) = 0;
  // -1 when nothing is chosen.
  virtual int ListSelection(int id) = 0;
  // -1 chooses nothing.
  virtual void SetListSelection(int id, int index) = 0;
  // Item 1..25: 0 blank, 1 check mark, 2 star.
  virtual int ChecklistState(int item) = 0;
  // Sets the state and the picture that shows it.
  virtual void SetChecklistState(int item, int state) = 0;
  // Empties the form before a record is shown (ClearForm).
  virtual void Clear() = 0;
  // A vertical-scroll request to the form (kScrollTop, kScrollBottom).
  virtual void Scroll(int request) = 0;
};

// The form the tag operations use: the one set (tests), else the form dialog's own
// controls while the dialog exists, else null.
void SetFormFields(FormFields* form);
FormFields* GetFormFields();
// The form dialog's own controls (null while the dialog does not exist). The form unit sits
// above the tag operations and hands them its controls when its dialog is made.
using WindowFormProvider = FormFields* (*)();
void SetWindowFormFields(WindowFormProvider provider);
FormFields* WindowFormFields();

}  // namespace corvane::tagio

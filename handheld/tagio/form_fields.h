// What reading and writing a tag need of the inspection form: the text of a field, the
// choice of a list (items with their ids as item data), the checklist states, the form's
// reset and its scrolling. The form dialog provides the real one (handheld/form); tests put
// a form of their own in its place.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::tagio {

// Control ids of the form's fields (their index in the form's control table + 4096).
inline constexpr int kTagIdField = 4099;
inline constexpr int kStateNumberField = 4101;
inline constexpr int kDatedTagNumberField = 4103;
inline constexpr int kDeviceNameList = 4105;
inline constexpr int kDeviceMfrList = 4107;
inline constexpr int kOwnerList = 4109;
inline constexpr int kCapacityField = 4111;
inline constexpr int kSpeedField = 4113;
inline constexpr int kInspectorBadgeField = 4115;
inline constexpr int kInspectionTypeList = 4117;
inline constexpr int kDateInspectedField = 4119;
inline constexpr int kComplianceDateField = 4121;
inline constexpr int kClearanceDateField = 4123;
inline constexpr int kCommentsField = 4175;
inline constexpr int kSecondTagCommentsField = 4177;
inline constexpr int kHandDeliveredToField = 4179;
inline constexpr int kChecklistItems = 25;
// Vertical-scroll requests (SB_TOP, SB_BOTTOM).
inline constexpr int kScrollTop = 6;
inline constexpr int kScrollBottom = 7;
// The picture of checklist item 1..25.
constexpr int ChecklistPictureId(int item) { return 4124 + 2 * (item - 1); }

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

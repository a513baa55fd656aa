// The inspection form: one long column of 87 controls in the form container dialog (104).
// The form control table is the form's only layout description: the container moves every
// control from it while scrolling and colours and toggles controls by their kind; reading
// and writing a tag fill and read the fields through it.
#pragma once

#include <string>

#include "handheld/program/program.h"
#include "handheld/tagio/form_fields.h"
#include "platform/win32/ui/user.h"

// Control kinds of the table.
constexpr int kFormReadButton = 256;
constexpr int kFormSeparator = 257;
constexpr int kFormLabel = 258;
constexpr int kFormEdit = 259;
constexpr int kFormListCombo = 260;
constexpr int kFormWriteButton = 261;
constexpr int kFormChecklistPicture = 262;
constexpr int kFormBackToTop = 264;

// The table's entries (FormControlEntry, kFormControlRoom) are part of the program's state.

// Indices of the table's controls; those of the fields, the first id and the checklist's
// size are the tag operations' (corvane::tagio, form_fields.h).
constexpr int kFormWriteTag = 85;
constexpr int kFormTop = 86;

// Creates the 87 controls into the table as children of the form dialog and loads the four
// list combos from their files.
void BuildInspectionForm(HWND form_dialog);
// Loads a list combo from a list file (a device path such as "\Corvane\DeviceNames.csv"):
// one item per line, in file order, the line's id as the item's data; selects the first.
// A file that cannot be opened gives the error sound and a message and leaves the combo.
void LoadListCombo(const std::string& list_file, HWND combo);

// The form container dialog's procedure, and the reset of the form before a record is shown.
INT_PTR FormDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ClearForm();

namespace corvane::form {
// The form dialog's own controls behind the tag operations' FormFields (null while the
// dialog does not exist); the form dialog hands it to them when it is made.
corvane::tagio::FormFields* DialogFormFields();
}  // namespace corvane::form

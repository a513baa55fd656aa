// Reading a tag into the form and writing the form back to its tag.
//
// ReadTagToForm runs when a read scan has found a tag: a tag with access rights set is
// unlocked and wiped, the 224-byte user area is read and recognised (older layout,
// inspection record, comment record, or unformatted, when the inspector chooses what the
// tag becomes), kept as InspectionImage or CommentImage, and shown in the form.
//
// WriteFormToTag runs when a write scan has found the tag whose record the form holds: it
// applies the owner rule, stamps this handheld as the owner, builds the record line and the
// record from the form, writes the record and queues the line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/ui/user.h"
#include "records/tag_record.h"

// 1 when a record was read (or a blank tag made one in memory), 0 when the read failed.
int ReadTagToForm(HWND form);
// 1 after a successful write, 0 otherwise. Every path closes the scan dialog.
int WriteFormToTag();

namespace corvane::tagio {

inline constexpr int kRecordPage = 4;

// Today's local date as "%02d/%02d/%04d" (month, day, year), from the system clock's wall
// time (a test's virtual clock sets the day).
std::string LocalDateText();

// The texts of the program's notices.
inline constexpr const wchar_t* kNoAccessText =
    L"This Reader Does Not Have The Proper Access To Write To This Tag!";
inline constexpr const wchar_t* kNoAccessCaption = L"Tag Write Error...";
inline constexpr const wchar_t* kHandDeliveredText =
    L"A Name MUST Be Entered In The Field\r\n\r\nHand Delivered To:";
// The form holds a comment record while its inspection tag is presented for writing.
inline constexpr const wchar_t* kCommentRecordInFormText =
    L"Comment Tag Record In Form!\r\n\r\nPlease Scan The Comment Tag Or Re-Read The Inspection Tag...";

}  // namespace corvane::tagio

// The record queues: every line written to a tag is appended to the upload queue
// "\Corvane\TagDatabase.csv" and the print queue "\Corvane\TagReport.csv", and copied to the
// same names on the memory card ("\Storage Card\"), which the program never reads.
//
// A successful write leaves its line in RecordLine and arms timer 2 of the form dialog;
// AppendRecordFiles appends it 100 ms later. A line still pending when the program ends or
// when the next write starts is appended at once (FlushPendingRecordLine), so none is lost.
#pragma once

#include <string>

#include "handheld/queues/record_lines.h"
#include "platform/win32/ui/user.h"

// Procedure of timer 2: appends RecordLine to the four queue files.
void AppendRecordFiles(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
// Copies count characters of text into a fixed-width row from column on (a negative
// column counts as 0); zero bytes are copied like any other. The caller keeps the copy
// inside its row.
void PutTextAtColumn(char* row, int column, int count, const char* text);

namespace corvane::queues {

inline constexpr int kRecordAppendTimer = 2;
inline constexpr unsigned kRecordAppendDelayMs = 100;

inline constexpr const char* kUploadQueue = "\\Corvane\\TagDatabase.csv";
inline constexpr const char* kPrintQueue = "\\Corvane\\TagReport.csv";
inline constexpr const char* kCardFolder = "\\Storage Card";
inline constexpr const char* kCardUploadQueue = "\\Storage Card\\TagDatabase.csv";
inline constexpr const char* kCardPrintQueue = "\\Storage Card\\TagReport.csv";

// RecordLine becomes pending: timer 2 of window is armed to append it.
void ScheduleRecordAppend(HWND window);
// True while a line waits for timer 2.
bool RecordLinePending();
// Appends a pending line now (stopping timer 2); nothing when none waits.
void FlushPendingRecordLine();

}  // namespace corvane::queues

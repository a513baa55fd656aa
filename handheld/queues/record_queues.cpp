#include "handheld/queues/record_queues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "handheld/program/program.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/win32/sound/sound.h"

using corvane::handheld::State;

namespace corvane::queues {
namespace {

bool FolderExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when the file at path exists and its last byte is not the LF of a line end: a
// write that was cut off left the start of a line there.
bool EndsCutOff(const std::string& path) {
  // Not blocking: a queue that is a FIFO must not hold the write up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  char last = '\n';
  const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                    ::pread(fd, &last, 1, st.st_size - 1) == 1;
  ::close(fd);
  return read && last != '\n';
}

// A main queue that cannot take the line is reported; the card copies are silent (no card
// is not an error). A line cut off at the end of the file is ended first, marked so that no
// reader takes it for a whole record, and the new line starts a line of its own.
void AppendToQueue(const char* device_path, const wchar_t* failure_text) {
  const std::string path = base::MapDevicePath(device_path);
  const std::string line =
      EndsCutOff(path) ? kCutOffMark + State().queue.RecordLine : State().queue.RecordLine;
  base::FileResult r = base::AppendFile(path, line);
  if (r || !failure_text) return;
  PlaySound(L"\\WINDOWS\\Error.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  MessageBox(nullptr, failure_text, L"Error", MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
}

void AppendPending() {
  // Cleared first: a box shown below runs a loop in which nothing may append it twice.
  State().queue.LinePending = false;
  AppendToQueue(kUploadQueue, L"Could Not Open The File TagDatabase.csv!");
  AppendToQueue(kPrintQueue, L"Could Not Open The File TagReport.csv!");
  // The card's folder exists only while a card is in.
  const std::string card = base::MapDevicePath(kCardFolder);
  if (FolderExists(card)) {
    AppendToQueue(kCardUploadQueue, nullptr);
    AppendToQueue(kCardPrintQueue, nullptr);
  }
}

}  // namespace

void ScheduleRecordAppend(HWND window) {
  State().queue.LinePending = true;
  State().queue.AppendTimerWindow = window;
  SetTimer(window, kRecordAppendTimer, kRecordAppendDelayMs, AppendRecordFiles);
}

bool RecordLinePending() { return State().queue.LinePending; }

void FlushPendingRecordLine() {
  if (!State().queue.LinePending) return;
  if (State().queue.AppendTimerWindow && IsWindow(State().queue.AppendTimerWindow))
    KillTimer(State().queue.AppendTimerWindow, kRecordAppendTimer);
  AppendPending();
}

}  // namespace corvane::queues

void AppendRecordFiles(HWND hwnd, UINT, UINT_PTR, DWORD) {
  KillTimer(hwnd, corvane::queues::kRecordAppendTimer);
  if (!corvane::queues::RecordLinePending()) return;
  corvane::queues::FlushPendingRecordLine();
}

void PutTextAtColumn(char* row, int column, int count, const char* text) {
  if (column < 0) column = 0;
  if (count <= 0) return;
  std::memcpy(row + column, text, static_cast<std::size_t>(count));
}

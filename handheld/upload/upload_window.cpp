// The menu command "Upload Inspection Reports": the question, then the upload with the
// program's status window, message boxes and sounds.
#include "handheld/upload/upload_window.h"
#include "handheld/program/program.h"
#include "handheld/program/small_dialogs.h"
#include "handheld/queues/record_queues.h"
#include "handheld/upload/upload_reports.h"
#include "platform/base/clock.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/ui/user.h"

using corvane::handheld::State;

void UploadReports(HWND owner) {
  if (MessageBox(owner, L"Have You Connected To The Central Compter To Perform This Upload Operation?",
                 L"Attention...", MB_YESNO | MB_TOPMOST | MB_SETFOREGROUND) != IDYES)
    return;
  // A line written to a tag a moment ago goes into the queue before the queue is read, so
  // that the queue's rewrite or deletion cannot drop it.
  corvane::queues::FlushPendingRecordLine();

  corvane::upload::UploadUi ui;
  ui.status = [owner](char mode, const std::string& text) {
    ShowStatusWindow(owner, State().objects.g_hInst, mode, text.c_str());
  };
  ui.message = [owner](const std::wstring& text, const std::wstring& caption) {
    MessageBox(owner, text.c_str(), caption.c_str(), MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
  };
  ui.error_sound = [] {
    PlaySound(L"\\WINDOWS\\Error.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  };
  ui.wait = [](unsigned ms) { corvane::base::SleepMs(ms); };
  corvane::upload::UploadOptions options;
  options.role = State().reader.ReaderType[0];
  options.number = State().reader.ReaderID;
  corvane::upload::RunUpload(State().objects.g_Database.get(), ui, options);
}

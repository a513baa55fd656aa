// The upload as a process of its own, for the tests that kill it part-way:
//   upload_child DEVICE_ROOT DB_SERVER STOP_AT BATCH_LINES ROLE NUMBER
// runs the upload until its status window shows STOP_AT ("U Inserting Report Number: 3",
// "C Connecting To Database...") or, for STOP_AT "wait", until it waits before its last box;
// there it writes "stopped" to its output and waits to be killed, or, once a byte comes on
// its input, goes on (exit 0 at the end). STOP_AT "write queue" stops at the first write of
// the queue file (the upload has read it and is about to stamp it). Exit 3: it never got
// there.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "handheld/upload/upload_reports.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"

namespace {

std::string g_stop_at;
bool g_stopped = false;

void MaybeStop(const std::string& where) {
  if (g_stopped || where != g_stop_at) return;
  g_stopped = true;
  const char text[] = "stopped\n";
  if (::write(1, text, sizeof text - 1) < 0) std::_Exit(4);
  char go = 0;
  if (::read(0, &go, 1) == 1) return;
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: upload_child DEVICE_ROOT DB_SERVER STOP_AT BATCH_LINES ROLE NUMBER\n");
    return 2;
  }
  corvane::base::SetDeviceRoot(argv[1]);
  corvane::base::SetSettingOverride("db_server", argv[2]);
  g_stop_at = argv[3];
  corvane::upload::UploadOptions options;
  options.batch_lines = std::strtoul(argv[4], nullptr, 10);
  options.role = argv[5][0];
  options.number = std::strtol(argv[6], nullptr, 10);

  corvane::upload::UploadUi ui;
  ui.status = [](char mode, const std::string& text) {
    MaybeStop(std::string(1, mode) + (text.empty() ? "" : " " + text));
  };
  ui.message = [](const std::wstring&, const std::wstring&) {};
  ui.error_sound = [] {};
  ui.wait = [](unsigned) { MaybeStop("wait"); };
  corvane::base::SetFileFaultHook([](corvane::base::FileStep step, const std::string& path) {
    if (step == corvane::base::FileStep::kWrite && path.find("TagDatabase.csv") != std::string::npos)
      MaybeStop("write queue");
    return 0;
  });
  corvane::upload::RunUpload(nullptr, ui, options);
  return g_stopped ? 0 : 3;
}

#include "handheld/shell/entry_points.h"

#include "handheld/shell/resource_ids.h"
#include "handheld/shell/shell.h"

// The scan state and the scan itself are in handheld/scan.

namespace corvane::handheld {
std::vector<std::string>& EntryPointCalls() {
  static std::vector<std::string> calls;
  return calls;
}
}  // namespace corvane::handheld

using corvane::handheld::EntryPointCalls;

void PrintReports(HWND) { EntryPointCalls().push_back("PrintReports"); }
void UploadReports(HWND) { EntryPointCalls().push_back("UploadReports"); }

// The camera and its buffers are in handheld/camera.

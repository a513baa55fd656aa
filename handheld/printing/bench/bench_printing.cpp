// Prints what printing the correction orders costs: 100 queued inspections, each with its
// device photograph, to one PDF file through the printing layer (QPdfWriter), from the tap
// on Print Report to the delivered file. The figure is the time per page (no target).
#include <QApplication>
#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "handheld/printing/print_reports.h"
#include "handheld/program/program.h"
#include "handheld/queues/record_lines.h"
#include "handheld/queues/record_queues.h"
#include "handheld/testing/sample_line.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/printing/printing.h"
#include "platform/testmain/benchmark.h"
#include "platform/win32/ui/layer.h"

using corvane::handheld::State;

using namespace corvane;
namespace fs = std::filesystem;

namespace {

const char kProgram[] = "bench_printing";
constexpr int kInspections = 100;

// Maps a device path below the device root that main sets; valid only after SetDeviceRoot.
std::string Dev(const std::string& device_path) { return base::MapDevicePath(device_path); }

// The number 5000 + i given to SampleInspection is also the name main gives this inspection's
// photograph.
std::string Inspection(int i) {
  queues::InspectionLineFields f =
      corvane::testing::SampleInspection(5000 + i, "TILT-A-WHIRL " + std::to_string(i));
  f.comments = "LAP BAR " + std::to_string(i % 12 + 1) + " LOOSE; RESTRAINT CHECKED AND ADJUSTED ON SITE";
  return queues::InspectionRecordLine(f);
}

}  // namespace

int main(int argc, char** argv) {
  bench::StartWatchdog(kProgram, 300);
  bench::RequireQtPlatform(kProgram);
  const std::string scratch = bench::PrepareScratch(kProgram);
  // The device root must be set before any Dev() call, since every path below is mapped through
  // it.
  base::SetDeviceRoot(scratch + "/device");
  QApplication app(argc, argv);

  // The device: template, seal, the queue and a photograph of every device.
  base::MakeDirs(Dev("\\Corvane"));
  std::error_code e1, e2;
  // Errors land in e1 and e2 instead of throwing, so both copies are tried and one message covers
  // either failure.
  fs::copy_file(DEMO_DIR "/InspectionFormTemplate.txt", Dev(printing::kTemplatePath), e1);
  fs::copy_file(DEMO_DIR "/StateSeal.bmp", Dev("\\Corvane\\StateSeal.bmp"), e2);
  if (e1 || e2) bench::CannotRun(kProgram, "the page template or seal could not be copied from " DEMO_DIR);
  std::string queue;
  QImage photo(480, 640, QImage::Format_RGB32);
  for (int i = 0; i < kInspections; ++i) {
    queue += Inspection(i);
    // The red channel runs from 30 to 129 with i, so each of the 100 JPEG files has different
    // content.
    photo.fill(QColor(30 + i, 120, 60));
    if (!photo.save(QString::fromStdString(Dev("\\Corvane\\" + std::to_string(5000 + i) + ".jpg")), "JPEG",
                    80))
      bench::CannotRun(kProgram, "a photograph could not be written");
  }
  if (!base::WriteFileAtomic(Dev(queues::kPrintQueue), queue))
    bench::CannotRun(kProgram, "the queue could not be written");

  // PrintReports takes its printer from g_PrinterCE and calls PrDone on g_AsciiCE when it is set,
  // so both are created here; any failing step ends the run.
  printing::RegisterPrintingClasses();
  CLSID clsid;
  if (CLSIDFromProgID(L"PrEngineCE.PrinterCE", &clsid) != S_OK ||
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPrinterCE,
                       reinterpret_cast<void**>(&State().objects.g_PrinterCE)) != S_OK ||
      CLSIDFromProgID(L"PrEngineCE.AsciiCE2", &clsid) != S_OK ||
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAsciiCE,
                       reinterpret_cast<void**>(&State().objects.g_AsciiCE)) != S_OK)
    bench::CannotRun(kProgram, "the printing objects could not be created");
  // Job::Line passes g_PrintArgs[3] as all three optional arguments of PrintText, so that entry
  // must hold VT_NULL.
  for (VARIANT& v : State().objects.g_PrintArgs) VariantInit(&v);
  State().objects.g_PrintArgs[3].vt = VT_NULL;

  // Print: yes; empty the queue: no (it stays for the next run).
  std::wstring unexpected;
  // PrintReports asks through message boxes, and this hook answers them while the print runs; any
  // box other than the two expected ones, such as an error message, is kept in unexpected and
  // dismissed so the print does not stay blocked on it.
  win32::SetIdleHook([&]() {
    auto box = win32::TopMessageBox();
    if (!box) return false;
    if (box->text == L"Are You Sure You Want To Print A Report?") {
      win32::AnswerMessageBox(box->hwnd, IDYES);
    } else {
      if (box->text != L"Delete The Report File?") unexpected = box->text;
      win32::AnswerMessageBox(box->hwnd, IDNO);
    }
    return true;
  });

  // The timed span covers only PrintReports, from its first question to the ended job and the
  // declined delete.
  const auto t0 = std::chrono::steady_clock::now();
  const int printed = PrintReports(nullptr);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  win32::SetIdleHook(nullptr);
  // PrintReports returns 1 only after the job ended with a zero status; any other result, or any
  // extra box, means there is no complete print to measure.
  if (!unexpected.empty() || printed != 1) bench::CannotRun(kProgram, "the print did not complete");
  const std::vector<std::string>& files = printing::Printed().files;
  const std::size_t pages = printing::Printed().pages.size();
  // Job::Header starts a new page for each inspection line and no comment lines are queued, so a
  // complete print has one page per inspection.
  if (files.size() != 1 || pages != kInspections)
    bench::CannotRun(kProgram, "expected one PDF of " + std::to_string(kInspections) + " pages, got " +
                                   std::to_string(files.size()) + " files and " + std::to_string(pages) +
                                   " pages");
  std::error_code e3;
  // Size of the single PDF in KiB, reported per page below.
  const double kib = static_cast<double>(fs::file_size(files[0], e3)) / 1024.0;
  std::printf("%d inspections with photographs to one PDF: %.0f ms, %.1f ms a page, %.0f KiB\n", kInspections,
              ms, ms / kInspections, kib);
  State().objects.g_PrinterCE->Release();
  State().objects.g_AsciiCE->Release();

  bench::Report("printing_time_per_page", ms / kInspections, "none", "ms");
  bench::Report("printing_pdf_size_per_page", kib / kInspections, "none", "KiB");
  return 0;
}

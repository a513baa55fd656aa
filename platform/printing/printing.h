// Our printing layer, reached as COM objects by the program ids the handheld uses:
// "PrEngineCE.PrinterCE" (the printing engine) and "PrEngineCE.AsciiCE2" (the text printing
// object).
//
// A job starts when a printer is selected and ends with EndDoc. Its pages go to a PDF file in
// the folder named by the setting "printer_output" (a device path, default
// "\Corvane\Printed\"), written under a temporary name and renamed when the job ends; or,
// when the setting "printer_name" names a CUPS printer, to that printer. Positions and sizes
// are in inches from the top left corner inside the margins. Text lines, 1.05 times the font
// size apart, run down the page from its top; a line that no longer fits starts a new page. A page exists
// once something is drawn on it, so NewPage on an empty page only moves the text back to the top.
//
// Every call is also recorded (PrintingRecord), with the text and pictures of each page, so
// tests can follow a job without reading a PDF back.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/com/com.h"

extern const IID IID_IPrinterCE;  // {5642FB84-113D-11D3-9FBA-00A0CC275E38}
extern const IID IID_IAsciiCE;    // {BF03F317-6033-4E3E-89D8-D7CC62D47D6B}
extern const CLSID CLSID_PrinterCE;
extern const CLSID CLSID_AsciiCE;

struct IPrinterCE : IUnknown {
  virtual HRESULT get_Version(LONG* version) = 0;
  // Starts a job on the configured output. The three numbers are the caller's printer
  // choice; they are recorded. get_Status is non-zero when the output cannot be had.
  virtual HRESULT SelectPrinter(LONG port, LONG model, LONG options) = 0;
  // 0 while all is well; otherwise the first failure of the job (kept until the next
  // selection).
  virtual HRESULT get_Status(LONG* status) = 0;
  // Finishes the job: the last page is closed and the output delivered.
  virtual HRESULT EndDoc() = 0;
  // Units of positions and sizes; 5 is inches, the only unit this layer draws in.
  virtual HRESULT put_ScaleMode(LONG mode) = 0;
  // Paper: kind and orientation (recorded), width and height, margins left, top, right,
  // bottom.
  virtual HRESULT SetupPaper(LONG kind, LONG orientation, float width, float height, float left, float top,
                             float right, float bottom) = 0;
  // Further job options of the caller (recorded, no effect on the pages).
  virtual HRESULT SetupOptions(LONG a, float b, LONG c, LONG d, LONG e, LONG f, LONG g, LONG h) = 0;
  virtual HRESULT NewPage() = 0;
  // Draws a picture file (BMP, JPEG, PNG) in the box at (x, y) of width x height (VT_R4
  // values). stretch true fills the box; false keeps the picture's proportions inside it.
  // A file that cannot be read fails with E_FAIL and draws nothing.
  virtual HRESULT DrawPicture(LPCWSTR file, float x, float y, VARIANT width, VARIANT height,
                              VARIANT stretch) = 0;
  // Left edge of the text lines that follow.
  virtual HRESULT put_TextX(float x) = 0;
  virtual HRESULT put_FontName(LPCWSTR name) = 0;
  virtual HRESULT put_FontSize(LONG points) = 0;
  virtual HRESULT put_FontBold(VARIANT_BOOL bold) = 0;
  virtual HRESULT put_FontItalic(VARIANT_BOOL italic) = 0;
  // Prints text as one line at the text position and moves down by the line's height.
  // The three further values are optional (VT_NULL or VT_EMPTY: none).
  virtual HRESULT PrintText(LPCWSTR text, VARIANT a, VARIANT b, VARIANT c) = 0;
};
struct IAsciiCE : IUnknown {
  // Lets go of the printer after a job (recorded).
  virtual HRESULT PrDone() = 0;
};

namespace corvane::printing {

constexpr LONG kEngineVersion = 1700;

// Status values.
constexpr LONG kStatusOk = 0;
constexpr LONG kStatusNoOutput = 1;  // the output folder or printer cannot be had
constexpr LONG kStatusFailed = 2;    // a call failed during the job (test seam) or the output
                                     // could not be written

// Registers the two classes (done once; calling again restores them after a test).
void RegisterPrintingClasses();

// Test seams: the engine or the text object cannot be created, or the engine answers
// another version; printer selections that fail (the first n); the n-th call of a job
// (counted from 1 after a successful selection) and every later one fail; no PDF is
// written. Reset by RegisterPrintingClasses().
struct PrintingOptions {
  bool engine_fails = false;
  bool text_fails = false;
  LONG version = kEngineVersion;
  int failing_selections = 0;
  int fail_from_call = 0;
  bool record_only = false;
};
void SetPrintingOptions(const PrintingOptions& options);
// Objects created and not yet released.
int LivePrintingObjects();

// What was printed since the last ClearPrintingRecord (or RegisterPrintingClasses).
struct PrintedPage {
  std::vector<std::string> lines;     // UTF-8, in order
  std::vector<std::string> pictures;  // the files drawn, as given
};
struct PrintingRecord {
  std::vector<std::string> calls;  // "SelectPrinter(5,14,5)", "PrintText(Owner: X)", "Text.PrDone()", ...
  std::vector<PrintedPage> pages;
  std::vector<std::string> files;  // PDF files delivered
};
const PrintingRecord& Printed();
void ClearPrintingRecord();

}  // namespace corvane::printing

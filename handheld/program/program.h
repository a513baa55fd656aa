// The handheld program's state for its whole run, in one record that every unit of the
// program may read and set: the program objects (the instance, the main windows, the
// database and printing objects, the camera buffers), the reader and its port, the scan
// request, the tags the form holds, the form control table, the record queue, the small
// dialogs and the camera dialog. The shell sets most of it up at start; the units sit on
// this library and the shell on the units.
//
// Reset puts the whole record back to the state of a program start: the shell calls it
// first, and tests build a fresh program from it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "handheld/driver/gemplus_s011ce.h"
#include "handheld/program/database_object.h"
#include "platform/printing/printing.h"
#include "platform/win32/ui/user.h"
#include "records/tag_record.h"

struct FrameBuffer;  // handheld/camera/camera.h
namespace corvane::tagio {
class FormFields;  // handheld/tagio/form_fields.h
}

namespace corvane::scan {
// What a scan is started for (handheld/scan/scan.h starts one).
enum class ScanPurpose { kRead, kWrite, kClear };
}  // namespace corvane::scan

// One control of the inspection form (handheld/form/form.h has its kinds and indices).
struct FormControlEntry {
  int kind = 0;
  LONG x = 0;
  LONG y = 0;       // from the top of the whole form
  LONG width = 0;   // 0 for pictures: their bitmap gives the size
  LONG height = 0;  // a combo's includes its drop-down list
  int id = 0;       // index + 4096
  HWND window = nullptr;
  int state = 0;  // checklist pictures: 0 blank, 1 check mark, 2 star
  BYTE visible = 0;
};

constexpr int kFormControlRoom = 87;

namespace corvane::handheld {

struct ProgramState {
  // What the shell makes at start and keeps to the end of the run.
  struct ProgramObjects {
    HINSTANCE g_hInst = nullptr;
    HWND g_hwndMain = nullptr;
    HWND g_hwndMenuBar = nullptr;
    HWND g_hwndForm = nullptr;
    DatabasePtr g_Database;
    IPrinterCE* g_PrinterCE = nullptr;  // released by the shell at its end
    IAsciiCE* g_AsciiCE = nullptr;      // released by the shell at its end
    // Optional arguments of printing-engine calls: two VT_R4 0.0, a VT_BOOL true, a VT_NULL.
    VARIANT g_PrintArgs[4] = {};
    FrameBuffer* g_PreviewFrame = nullptr;  // 320 x 240, freed by the Exit command
    FrameBuffer* g_TurnedFrame = nullptr;   // 240 x 320, freed by the Exit command
    UINT g_CameraDriverMessage = 0;
  };

  // The reader driver, this reader's role and number, and the port's idle count.
  struct ReaderAndPort {
    std::unique_ptr<corvane::driver::TGemplusS011CE> g_Reader;
    char ReaderType[8] = {};  // role letter 'I' or 'M' first; at most 7 characters
    LONG ReaderID = 0;
    unsigned ReaderIdleSeconds = 0;
    // The idle timer is started once in the program's life.
    bool IdleTimerStarted = false;
    // Tag handling of a scan tick in progress (its boxes and dialogs run loops of their own).
    int ReaderUses = 0;
  };

  // What the scan in progress is for, and how far it has got.
  struct ScanRequest {
    // Set by the start of a scan; none once its operation is done or the dialog has ended.
    std::optional<corvane::scan::ScanPurpose> Purpose;
    bool ScanRead() const { return Purpose == corvane::scan::ScanPurpose::kRead; }
    bool ScanWrite() const { return Purpose == corvane::scan::ScanPurpose::kWrite; }
    bool ScanClear() const { return Purpose == corvane::scan::ScanPurpose::kClear; }
    int ScanTickCount = 0;
    // Toggled at each idle tick: the text and the LED blink with it.
    bool BlinkPhase = false;
    HWND hwndScanDialog = nullptr;  // the scan dialog while it is open
    // The scan dialog's blinking text and its brushes while it is open.
    HWND ScanText = nullptr;
    HBRUSH YellowBrush = nullptr;
    HBRUSH WhiteBrush = nullptr;
  };

  // The tag the last scan found and the records the form holds.
  struct CurrentTags {
    LONG ScannedTagID = 0;
    LONG LastScanFirstTagID = 0;
    LONG CurrentInspectionTagID = 0;
    LONG CurrentCommentTagID = 0;
    // kInspection: the form holds an inspection record (also for a tag marked kind 1);
    // kComment: a comment record; kUnformatted: none yet.
    corvane::records::RecordKind CurrentTagKind = corvane::records::RecordKind::kUnformatted;
    corvane::records::TTagRecord InspectionImage;
    corvane::records::TCommentTagRecord CommentImage;
    std::uint8_t RawTagBuffer[corvane::records::kTagUserAreaSize] = {};
    // The form the tag operations fill and read: the one a test sets, else the form
    // dialog's own controls through the form unit's provider while the dialog exists.
    corvane::tagio::FormFields* SetForm = nullptr;
    corvane::tagio::FormFields* (*WindowForm)() = nullptr;
  };

  // The form control table, its count and height (the scroll range), and the form
  // container's scroll state: the form y shown at the top edge, the page (client height)
  // and the form dialog kept at its initialisation.
  struct Form {
    FormControlEntry FormControls[kFormControlRoom];
    int FormControlCount = 0;
    LONG FormHeight = 0;
    LONG FormScrollPosition = 0;
    LONG FormPage = 0;
    HWND FormDialog = nullptr;
    // The form dialog's brushes and pictures, made at its initialisation and deleted with it.
    HBRUSH BlueBrush = nullptr;
    HBRUSH RedBrush = nullptr;
    HBRUSH WhiteBrush = nullptr;
    HBITMAP BlankBitmap = nullptr;
    HBITMAP CheckBitmap = nullptr;
    HBITMAP StarBitmap = nullptr;
    HBITMAP TopBitmap = nullptr;
    // The next paint moves the controls to the scroll position and sets their pictures again.
    bool Reposition = false;
  };

  // The line of the last write, until it is appended to the queue files.
  struct RecordQueue {
    std::string RecordLine;
    bool LinePending = false;          // timer 2 is armed to append it
    HWND AppendTimerWindow = nullptr;  // the window that owns timer 2
  };

  // The small dialogs: the tag-kind answer and the status window.
  struct SmallDialogs {
    // 1 when "Inspection Tag" was chosen in dialog 126, 0 for "Additional Comments Tag".
    BYTE TagKindInspection = 0;
    HWND g_hwndStatus = nullptr;  // the status window while it exists
    HWND g_hwndStatusText = nullptr;
    // The status window's text: 71 characters and the terminating zero.
    char StatusText[72] = {};
  };

  // The camera dialog: capturing (the preview timer leaves the camera alone) and leaving
  // (the preview timer stops re-arming).
  struct CameraDialog {
    bool CameraCapturing = false;
    bool CameraLeaving = false;
    HWND g_hwndCamera = nullptr;
    // Tests: asked before each row of a picture is written; false fails the write there.
    std::function<bool(int row)> JpegRowHook;
  };

  ProgramObjects objects;
  ReaderAndPort reader;
  ScanRequest scan;
  CurrentTags tags;
  Form form;
  RecordQueue queue;
  SmallDialogs dialogs;
  CameraDialog camera;
};

// The program's one state record.
ProgramState& State();

// Everything back to a program start: the reader driver and the database object it still
// holds are destroyed; printing objects and camera buffers are only forgotten (their owners
// release them at the program's end, as the shell does). The message hooks of the units
// below this record, the driver's and the database connection's, are put back to their
// defaults too.
void Reset();

}  // namespace corvane::handheld

// The handheld program's state for its whole run, which every unit of the program may read
// and set: the instance and the main windows, the reader driver and the database object,
// the printing objects, the camera buffers, this reader's role and number, and the scan
// state. The shell sets most of it up at start; the units sit on this library and the shell
// on the units.
#pragma once

#include <memory>

#include "handheld/driver/gemplus_s011ce.h"
#include "handheld/program/database_object.h"
#include "platform/printing/printing.h"
#include "platform/win32/ui/user.h"

struct FrameBuffer;  // handheld/camera/camera.h

extern HINSTANCE g_hInst;
extern HWND g_hwndMain;
extern HWND g_hwndMenuBar;
extern HWND g_hwndForm;
extern std::unique_ptr<corvane::driver::TGemplusS011CE> g_Reader;
extern corvane::handheld::DatabasePtr g_Database;
extern IPrinterCE* g_PrinterCE;
extern IAsciiCE* g_AsciiCE;
// Optional arguments of printing-engine calls: two VT_R4 0.0, a VT_BOOL true, a VT_NULL.
extern VARIANT g_PrintArgs[4];
extern FrameBuffer* g_PreviewFrame;  // 320 x 240
extern FrameBuffer* g_TurnedFrame;   // 240 x 320
extern char ReaderType[8];           // role letter 'I' or 'M' first; at most 7 characters
extern LONG ReaderID;
extern UINT g_CameraDriverMessage;

// Scan state (the scan, the form, the tag operations and the camera share it).
extern bool ScanRead;
extern bool ScanWrite;
extern bool ScanClear;
extern int ScanTickCount;
extern unsigned ReaderIdleSeconds;
extern LONG ScannedTagID;
extern LONG LastScanFirstTagID;
extern LONG CurrentInspectionTagID;
extern LONG CurrentCommentTagID;

// Entry points of the program's other units that the shell calls: the scan and the reader
// port, the form container, printing, upload, download and the camera; the shared state
// they own is declared here too.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/ui/user.h"

// Scan state (handheld/scan).
extern bool ScanRead;
extern bool ScanWrite;
extern bool ScanClear;
extern int ScanTickCount;
extern unsigned ReaderIdleSeconds;
extern LONG ScannedTagID;
extern LONG LastScanFirstTagID;
extern LONG CurrentInspectionTagID;
extern LONG CurrentCommentTagID;

// 0 when the reader's port is open (already or now), else the reader's Error.
int EnsureReaderOpen();
void ScanTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
INT_PTR ScanDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The form container dialog 104 (handheld/form).
INT_PTR FormDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Printing, upload and download.
int PrintReports(HWND owner);  // handheld/printing
void UploadReports(HWND owner);
void DownloadLists(HWND owner);

// Camera.
struct FrameBuffer {
  std::uint16_t width;
  std::uint16_t height;
  BYTE* pixels;  // width x height x 3 bytes, rows without gaps
};
FrameBuffer* CreateFrameBuffer(int width, int height);
void FreeFrameBuffer(FrameBuffer* frame);
INT_PTR CameraDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL Deinitial_FLY_AV();



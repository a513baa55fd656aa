#include "handheld/program/program.h"

HINSTANCE g_hInst = nullptr;
HWND g_hwndMain = nullptr;
HWND g_hwndMenuBar = nullptr;
HWND g_hwndForm = nullptr;
std::unique_ptr<corvane::driver::TGemplusS011CE> g_Reader;
corvane::handheld::DatabasePtr g_Database;
IPrinterCE* g_PrinterCE = nullptr;
IAsciiCE* g_AsciiCE = nullptr;
VARIANT g_PrintArgs[4];
FrameBuffer* g_PreviewFrame = nullptr;
FrameBuffer* g_TurnedFrame = nullptr;
char ReaderType[8] = {};
LONG ReaderID = 0;
UINT g_CameraDriverMessage = 0;

bool ScanRead = false;
bool ScanWrite = false;
bool ScanClear = false;
int ScanTickCount = 0;
unsigned ReaderIdleSeconds = 0;
LONG ScannedTagID = 0;
LONG LastScanFirstTagID = 0;
LONG CurrentInspectionTagID = 0;
LONG CurrentCommentTagID = 0;

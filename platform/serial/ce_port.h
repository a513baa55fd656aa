// The handheld's serial port as the Windows CE calls reach it: "COMn:" opened as a file,
// its device-control and time-out records, escape functions, purging, the event mask,
// and byte reads and writes bounded by the port's time-outs. "COMn:" maps to the device
// path of port index n-1 (the setting "com<n>", see PortPath).
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/types.h"

// Device-control record (28 bytes, as the system lays it out).
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
static_assert(sizeof(DCB) == 28, "DCB is 28 bytes");

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;

constexpr DWORD DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1;
constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2;
constexpr BYTE ONESTOPBIT = 0, TWOSTOPBITS = 2;

// Escape functions.
constexpr DWORD SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6, SETIR = 10, CLRIR = 11;
// PurgeComm flags.
constexpr DWORD PURGE_TXABORT = 0x1, PURGE_RXABORT = 0x2, PURGE_TXCLEAR = 0x4, PURGE_RXCLEAR = 0x8;
// Event mask.
constexpr DWORD EV_RXCHAR = 0x1;

// Opens "COMn:" (n = 1..8; nothing else is a serial port). share must be 0 (exclusive);
// a port held elsewhere fails with ERROR_DEV_NOT_EXIST (55), a missing device with
// ERROR_FILE_NOT_FOUND.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, void* security, DWORD creation, DWORD flags,
                   HANDLE template_file);

BOOL GetCommState(HANDLE port, DCB* dcb);
// Applies baud rate, byte size, parity and stop bits, and the DTR control; refused
// settings fail with ERROR_INVALID_PARAMETER.
BOOL SetCommState(HANDLE port, DCB* dcb);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL EscapeCommFunction(HANDLE port, DWORD function);
BOOL PurgeComm(HANDLE port, DWORD flags);
BOOL SetCommMask(HANDLE port, DWORD mask);
BOOL GetCommMask(HANDLE port, DWORD* mask);

// Reads up to n bytes as the time-outs say (total = multiplier * n + constant; a read
// interval of MAXDWORD with no totals returns at once). TRUE with *read < n on a time-out.
BOOL ReadFile(HANDLE file, void* buffer, DWORD n, DWORD* read, void* overlapped);
// Writes n bytes within the write time-outs (multiplier * n + constant). A write that
// could not send every byte in time fails with ERROR_TIMEOUT.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD n, DWORD* written, void* overlapped);

namespace corvane::serial {
// What the port's handle knows, for tests and simulators that check it.
struct CePortState {
  bool dtr = false;
  bool rts = false;
  bool infrared = true;
  DWORD event_mask = 0;
};
bool GetCePortStateForTests(HANDLE port, CePortState* state);
}  // namespace corvane::serial

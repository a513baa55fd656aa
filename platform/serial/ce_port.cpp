/*
 * Gives the Win32 serial calls (CreateFileW on "COM1:".."COM8:", comm state, time-outs, escapes,
 * purge, event mask, ReadFile, WriteFile) over a Line opened from the port's path. Each open port
 * is a CePort registered as a kernel handle. The free functions find it through PortOf and forward
 * to it or read its fields directly. Line failures come back as FALSE, with SystemErrorOf setting
 * the Win32 error. CePort keeps the last accepted DCB and COMMTIMEOUTS, plus a CePortState of DTR,
 * RTS, infrared and event mask that GetCePortStateForTests hands out.
 */
#include "platform/serial/ce_port.h"

#include <algorithm>
#include <string>

#include "platform/base/clock.h"
#include "platform/serial/line.h"

namespace corvane::serial {
namespace {

// A read without any time-out waits in slices of this length until its bytes have come.
constexpr std::uint64_t kUnboundedSliceMs = 1000;

// Any line code not listed here becomes ERROR_GEN_FAILURE.
DWORD SystemErrorOf(int result) {
  switch (result) {
    case kErrNoDevice: return ERROR_FILE_NOT_FOUND;
    case kErrPermission: return ERROR_ACCESS_DENIED;
    case kErrInUse: return ERROR_DEV_NOT_EXIST;
    case kErrBadSetting: return ERROR_INVALID_PARAMETER;
    case kErrHangup: return ERROR_DEVICE_NOT_CONNECTED;
    case kErrWriteTimeout: return ERROR_TIMEOUT;
    case kErrNotOpen: return ERROR_INVALID_HANDLE;
    default: return ERROR_GEN_FAILURE;
  }
}

class CePort : public win32::KernelObject {
 public:
  // These defaults (9600 baud, 8N1, binary, zero time-outs) are only what GetCommState reports.
  // The constructor does not pass them to the line.
  explicit CePort(std::unique_ptr<Line> line) : line_(std::move(line)) {
    dcb_ = DCB{};
    dcb_.DCBlength = sizeof(DCB);
    dcb_.BaudRate = 9600;
    dcb_.fBinary = 1;
    dcb_.ByteSize = 8;
    dcb_.Parity = NOPARITY;
    dcb_.StopBits = ONESTOPBIT;
    timeouts_ = COMMTIMEOUTS{};
  }

  BOOL Close() override {
    int r = line_->Close();
    if (r != kOk) {
      SetLastError(SystemErrorOf(r));
      return FALSE;
    }
    return TRUE;
  }

  // Parity other than none, odd or even is passed on as '?', and stop bits other than one or two
  // as 0, for Configure to judge.
  BOOL SetState(const DCB& dcb) {
    LineSettings s;
    s.baud = static_cast<int>(dcb.BaudRate);
    s.data_bits = dcb.ByteSize;
    s.parity = dcb.Parity == NOPARITY     ? 'N'
               : dcb.Parity == ODDPARITY  ? 'O'
               : dcb.Parity == EVENPARITY ? 'E'
                                          : '?';
    s.stop_bits = dcb.StopBits == ONESTOPBIT ? 1 : dcb.StopBits == TWOSTOPBITS ? 2 : 0;
    if (int r = line_->Configure(s); r != kOk) {
      SetLastError(SystemErrorOf(r));
      return FALSE;
    }
    // dcb_ is stored only after Configure accepts it, so a refused DCB leaves the previous one
    // reported. DTR changes only for ENABLE or DISABLE, and its result is not checked.
    dcb_ = dcb;
    if (dcb.fDtrControl == DTR_CONTROL_ENABLE) SetDtr(true);
    if (dcb.fDtrControl == DTR_CONTROL_DISABLE) SetDtr(false);
    return TRUE;
  }

  BOOL SetTimeouts(const COMMTIMEOUTS& t) {
    // The line is only notified; Read and Write work from the stored values, which change only if
    // the line accepts.
    if (int r = line_->NotifyTimeouts(); r != kOk) {
      SetLastError(SystemErrorOf(r));
      return FALSE;
    }
    timeouts_ = t;
    return TRUE;
  }

  BOOL Escape(DWORD f) {
    int r = kOk;
    switch (f) {
      case SETDTR: r = SetDtr(true); break;
      case CLRDTR: r = SetDtr(false); break;
      // clang-format off
      case SETRTS: state_.rts = true; r = line_->SetRts(true); break;
      case CLRRTS: state_.rts = false; r = line_->SetRts(false); break;
      case SETIR: state_.infrared = true; r = line_->SetInfrared(true); break;
      case CLRIR: state_.infrared = false; r = line_->SetInfrared(false); break;
      // clang-format on
      default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    if (r != kOk) {
      SetLastError(SystemErrorOf(r));
      return FALSE;
    }
    return TRUE;
  }

  // Abort and clear flags act alike, and the call always succeeds.
  BOOL Purge(DWORD flags) {
    if (flags & (PURGE_RXCLEAR | PURGE_RXABORT)) line_->DiscardInput();
    if (flags & (PURGE_TXCLEAR | PURGE_TXABORT)) line_->DiscardOutput();
    return TRUE;
  }

  // For example, intervals of MAXDWORD with 0,0 take only what is already there.
  // MAXDWORD,MAXDWORD,C waits up to C ms for the first byte. A multiplier of 10 and a constant of
  // 100 give a 5-byte read 150 ms. 0,0 waits until n bytes come. A timed-out read still returns
  // TRUE with fewer bytes.
  BOOL Read(std::uint8_t* buffer, DWORD n, DWORD* read) {
    *read = 0;
    if (n == 0) return TRUE;
    const COMMTIMEOUTS& t = timeouts_;
    base::Clock& clock = base::SystemClock();
    const bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                           t.ReadTotalTimeoutConstant == 0;
    const bool first_byte_returns =
        t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD;
    std::uint64_t total =
        immediate ? 0
        : first_byte_returns
            ? t.ReadTotalTimeoutConstant
            : static_cast<std::uint64_t>(t.ReadTotalTimeoutMultiplier) * n + t.ReadTotalTimeoutConstant;
    const bool unbounded = !immediate && !first_byte_returns && t.ReadTotalTimeoutMultiplier == 0 &&
                           t.ReadTotalTimeoutConstant == 0;
    const std::uint64_t deadline = clock.Now() + total;
    while (*read < n) {
      // One wait until the earlier of the next byte and the read's deadline.
      int avail = line_->WaitUntil(unbounded ? clock.Now() + kUnboundedSliceMs : deadline);
      if (avail < 0) {
        SetLastError(SystemErrorOf(avail));
        return FALSE;
      }
      // At most the announced bytes are taken. A negative ReadByte ends this batch without an
      // error.
      while (avail-- > 0 && *read < n) {
        int b = line_->ReadByte();
        if (b < 0) break;
        buffer[(*read)++] = static_cast<std::uint8_t>(b);
      }
      if (*read > 0 && first_byte_returns) break;
      if (!unbounded && clock.Now() >= deadline) break;
    }
    return TRUE;
  }

  BOOL Write(const std::uint8_t* data, DWORD n, DWORD* written) {
    *written = 0;
    // With a multiplier of 2 and a constant of 50, a 100-byte write gets 250 ms. A zero or
    // over-32-bit total becomes 0xFFFFFFFF.
    std::uint64_t total = static_cast<std::uint64_t>(timeouts_.WriteTotalTimeoutMultiplier) * n +
                          timeouts_.WriteTotalTimeoutConstant;
    if (total == 0 || total > 0xFFFFFFFFull) total = 0xFFFFFFFFull;  // no write time-out set
    int r = line_->Write(data, n, static_cast<std::uint32_t>(total));
    if (r != kOk) {
      SetLastError(SystemErrorOf(r));
      return FALSE;
    }
    *written = n;
    return TRUE;
  }

  // The recorded DTR changes even if the line refuses it.
  int SetDtr(bool on) {
    state_.dtr = on;
    return line_->SetDtr(on);
  }

  DCB dcb_;
  COMMTIMEOUTS timeouts_;
  CePortState state_;
  std::unique_ptr<Line> line_;
};

// Every public call uses this lookup, so an unknown handle always fails with ERROR_INVALID_HANDLE.
std::shared_ptr<CePort> PortOf(HANDLE h) {
  auto p = win32::LookupHandleAs<CePort>(h);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

// Port names are ASCII whatever the locale: only 'a'..'z' fold to upper case.
wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// "COM8:" -> 7; -1 for anything else.
int PortIndexOf(LPCWSTR name) {
  if (!name) return -1;
  std::wstring s(name);
  if (s.size() != 5 || AsciiUpper(s[0]) != L'C' || AsciiUpper(s[1]) != L'O' || AsciiUpper(s[2]) != L'M' ||
      s[4] != L':' || s[3] < L'1' || s[3] > L'8')
    return -1;
  // The digits '1'..'8' give 0..7; "COM9:" and two-digit names are refused above.
  return static_cast<int>(s[3] - L'1');
}

}  // namespace

// Unlike PortOf, this leaves the last error alone on an unknown handle.
bool GetCePortStateForTests(HANDLE port, CePortState* state) {
  auto p = win32::LookupHandleAs<CePort>(port);
  if (!p) return false;
  *state = p->state_;
  return true;
}

}  // namespace corvane::serial

using corvane::serial::PortOf;

HANDLE CreateFileW(LPCWSTR name, DWORD, DWORD share, void*, DWORD creation, DWORD, HANDLE) {
  using namespace corvane::serial;
  int index = PortIndexOf(name);
  // Only OPEN_EXISTING on a COM name opens; access and flags are ignored.
  if (index < 0 || creation != OPEN_EXISTING) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (share != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a serial port is never shared
    return INVALID_HANDLE_VALUE;
  }
  int error = kOk;
  auto line = OpenLine(PortPath(index), &error);
  if (!line) {
    SetLastError(SystemErrorOf(error));
    return INVALID_HANDLE_VALUE;
  }
  // The last error is cleared on success.
  SetLastError(ERROR_SUCCESS);
  return corvane::win32::RegisterHandle(std::make_shared<CePort>(std::move(line)));
}

BOOL GetCommState(HANDLE port, DCB* dcb) {
  auto p = PortOf(port);
  // A null dcb fails with the last error left as it was.
  if (!p || !dcb) return FALSE;
  *dcb = p->dcb_;
  return TRUE;
}

BOOL SetCommState(HANDLE port, DCB* dcb) {
  auto p = PortOf(port);
  if (!p) return FALSE;
  if (!dcb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return p->SetState(*dcb);
}

BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* t) {
  auto p = PortOf(port);
  if (!p || !t) return FALSE;
  *t = p->timeouts_;
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* t) {
  auto p = PortOf(port);
  if (!p) return FALSE;
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return p->SetTimeouts(*t);
}

BOOL EscapeCommFunction(HANDLE port, DWORD function) {
  auto p = PortOf(port);
  return p ? p->Escape(function) : FALSE;
}

BOOL PurgeComm(HANDLE port, DWORD flags) {
  auto p = PortOf(port);
  return p ? p->Purge(flags) : FALSE;
}

// The mask is only stored for GetCommMask and the test state; nothing here waits on it.
BOOL SetCommMask(HANDLE port, DWORD mask) {
  auto p = PortOf(port);
  if (!p) return FALSE;
  p->state_.event_mask = mask;
  return TRUE;
}

BOOL GetCommMask(HANDLE port, DWORD* mask) {
  auto p = PortOf(port);
  if (!p || !mask) return FALSE;
  *mask = p->state_.event_mask;
  return TRUE;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD n, DWORD* read, void*) {
  // A null count pointer is allowed; the read lands in a local instead. The overlapped argument is
  // ignored.
  DWORD dummy;
  if (!read) read = &dummy;
  *read = 0;
  auto p = PortOf(file);
  return p ? p->Read(static_cast<std::uint8_t*>(buffer), n, read) : FALSE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD n, DWORD* written, void*) {
  // As in ReadFile, a null count pointer is allowed and the overlapped argument is ignored.
  DWORD dummy;
  if (!written) written = &dummy;
  *written = 0;
  auto p = PortOf(file);
  return p ? p->Write(static_cast<const std::uint8_t*>(buffer), n, written) : FALSE;
}

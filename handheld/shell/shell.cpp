/*
 * Runs the handheld program's main window from start to end. WinMain refuses a relative device
 * root, takes a lock so that one copy runs per root, resets the shared State(), and creates the
 * main window. That window's WM_CREATE adds the menu bar and the form dialog and reads the reader
 * settings from the registry, or asks for them when they are absent. WinMain then makes the reader
 * driver, the database object and the printing COM objects, and runs the message loop until a
 * quit. Menu commands lead to download, upload, printing, clearing a tag, the camera and the about
 * box; ReleaseAtReturn frees what the run still holds on every return after the lock.
 */
#include "handheld/shell/shell.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "handheld/camera/camera.h"
#include "handheld/download/download_lists.h"
#include "handheld/driver/driver_ui.h"
#include "handheld/form/form.h"
#include "handheld/odbc/message_sink.h"
#include "handheld/printing/print_reports.h"
#include "handheld/program/program.h"
#include "handheld/program/program_objects.h"
#include "handheld/program/resource_ids.h"
#include "handheld/queues/record_queues.h"
#include "handheld/scan/scan.h"
#include "handheld/upload/upload_window.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/camera/flycam.h"
#include "platform/text/cp1252.h"
#include "platform/win32/com/com.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/shell.h"

using corvane::handheld::State;

namespace corvane::handheld {

// Reads the decimal digits at the start of text and stops at the first other character, so
// "123abc" gives 123 and "" or "abc" gives 0. The running value is a long long checked after each
// digit, so it cannot overflow before the check: "9999999999" passes LONG's maximum at its tenth
// digit and returns that maximum where LONG is 32 bits.
LONG ParseLeadingNumber(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  }
  return static_cast<LONG>(value);
}

}  // namespace corvane::handheld

namespace {

// The boxes have no owner window, so they are kept above other windows and brought to the front.
constexpr UINT kBoxFlags = MB_TOPMOST | MB_SETFOREGROUND;

// The sound plays asynchronously, so the caller does not wait, and SND_NODEFAULT keeps silence
// when the file is missing.
void Play(const wchar_t* file) { PlaySound(file, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT); }

// A dialog field's text as 8-bit characters.
std::string FieldText(HWND dialog, int id) {
  // The buffer holds 127 characters plus the terminating zero, so longer field text is cut there.
  wchar_t buffer[128] = {};
  GetDlgItemText(dialog, id, buffer, 128);
  return corvane::text::FromWide(buffer);
}

void ClearATag(HWND hwnd) {
  // Both confirmations are needed, and a No at either one ends without scanning.
  if (MessageBox(nullptr, L"Do You Want To Clear A Tag?", L"Attention...", MB_YESNO | kBoxFlags) != IDYES)
    return;
  if (MessageBox(nullptr, L"Are You Sure You Want To Clear A Tag?", L"Attention...", MB_YESNO | kBoxFlags) !=
      IDYES)
    return;
  corvane::scan::StartScan(hwnd, corvane::scan::ScanPurpose::kClear);
}

void TakeAPicture(HWND hwnd) {
  // A tag ID of 0 means that no inspection tag has been scanned, but the user may still go on to
  // the camera.
  if (State().tags.CurrentInspectionTagID == 0) {
    Play(L"\\WINDOWS\\Error.wav");
    if (MessageBox(
            nullptr,
            L"An Inspection Tag Must Be Scanned Before A Picture Can Be Taken. Do You Wish To Continue?",
            L"Attention...", MB_YESNO | kBoxFlags) != IDYES)
      return;
  }
  DialogBox(State().objects.g_hInst, MAKEINTRESOURCE(IDD_CAMERA), hwnd, CameraDlgProc);
  UpdateWindow(hwnd);
}

void ReadSettings(HWND hwnd) {
  HKEY key = nullptr;
  // Without the settings key, the setup dialog sets the reader type and ID in State() and stores
  // them, so nothing is read here.
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, corvane::handheld::kSettingsKey, 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS) {
    DialogBox(State().objects.g_hInst, MAKEINTRESOURCE(IDD_READER_SETUP), hwnd, ReaderSetupDlgProc);
    UpdateWindow(hwnd);
    return;
  }
  DWORD type = 0, size = sizeof State().reader.ReaderType;
  // size comes back as the number of bytes read. For a value "I" stored without its zero, size is
  // 1 and byte 1 becomes 0, while a value that fills the whole buffer loses its last byte to the
  // zero.
  if (RegQueryValueEx(key, L"ReaderType", nullptr, &type, reinterpret_cast<BYTE*>(State().reader.ReaderType),
                      &size) == ERROR_SUCCESS) {
    // A value stored without its terminating zero is read with one.
    State()
        .reader
        .ReaderType[size < sizeof State().reader.ReaderType ? size : sizeof State().reader.ReaderType - 1] =
        0;
  }
  DWORD id_type = 0, id_size = sizeof State().reader.ReaderID;
  RegQueryValueEx(key, L"ReaderID", nullptr, &id_type, reinterpret_cast<BYTE*>(&State().reader.ReaderID),
                  &id_size);
  RegCloseKey(key);
}

LRESULT OnCreate(HWND hwnd) {
  // The message number is registered before any camera message can arrive. Until then it is 0,
  // which MainWndProc does not match.
  State().objects.g_CameraDriverMessage = RegisterWindowMessage(L"FlyCAM-CF Driver Message");

  SHMENUBARINFO mbi;
  mbi.cbSize = sizeof mbi;
  mbi.hwndParent = hwnd;
  mbi.dwFlags = 0;
  mbi.nToolBarId = IDM_MENU;
  mbi.hInstRes = State().objects.g_hInst;
  mbi.nBmpId = 0;
  mbi.cBmpImages = 0;
  // A failed menu bar leaves g_hwndMenuBar null, and InitInstance reads that to decide whether to
  // shorten the main window.
  if (!SHCreateMenuBar(&mbi)) {
    MessageBox(hwnd, L"SHCreateMenuBar Failed", L"Error", MB_OK | kBoxFlags);
    State().objects.g_hwndMenuBar = nullptr;
  } else {
    State().objects.g_hwndMenuBar = mbi.hwndMB;
  }

  // WM_CREATE runs inside CreateWindowEx, before g_hwndMain is set, so the form's parent is hwnd.
  State().objects.g_hwndForm =
      CreateDialog(State().objects.g_hInst, MAKEINTRESOURCE(IDD_FORM), hwnd, FormDlgProc);
  if (State().objects.g_hwndForm) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The form fills the client area above the menu bar's strip of kMenuBarHeight.
    rc.bottom -= kMenuBarHeight;
    MoveWindow(State().objects.g_hwndForm, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    ShowWindow(State().objects.g_hwndForm, SW_SHOW);
    UpdateWindow(State().objects.g_hwndForm);
  }

  // The settings are read during window creation, so the reader type and ID are set before WinMain
  // makes the reader driver.
  ReadSettings(hwnd);
  return 0;
}

void OnDestroy() {
  // Each pointer is nulled after its release, so ReleaseAtReturn, which releases only non-null
  // pointers, does not release it a second time.
  if (State().objects.g_PrinterCE) {
    State().objects.g_PrinterCE->Release();
    State().objects.g_PrinterCE = nullptr;
  }
  if (State().objects.g_AsciiCE) {
    State().objects.g_AsciiCE->Release();
    State().objects.g_AsciiCE = nullptr;
  }
  if (State().reader.g_Reader) {
    // The form's timers are stopped before the reader's port is closed with SetActive(false) and
    // the driver is freed.
    KillTimer(State().objects.g_hwndForm, IDT_SCAN);
    KillTimer(State().objects.g_hwndForm, IDT_RECORD_APPEND);
    KillTimer(State().objects.g_hwndForm, IDT_CAMERA_PREVIEW);
    KillTimer(State().objects.g_hwndForm, IDT_READER_IDLE);
    corvane::base::SleepMs(100);
    State().reader.g_Reader->SetActive(false);
    State().reader.g_Reader.reset();
  }
  State().objects.g_Database.reset();
  // The form and the menu bar are destroyed before the quit is posted; PostQuitMessage makes
  // GetMessage in WinMain return 0, which ends the loop.
  DestroyWindow(State().objects.g_hwndForm);
  State().objects.g_hwndForm = nullptr;
  DestroyWindow(State().objects.g_hwndMenuBar);
  State().objects.g_hwndMenuBar = nullptr;
  PostQuitMessage(0);
}

// "" when the device root is absolute; else the message that names the setting, where it
// was read and its fix. A relative root would put every file below the folder the program
// happens to start in.
std::wstring RelativeDeviceRootMessage() {
  const std::string root = corvane::base::DeviceRoot();
  // A root such as "/data/dev" passes, while "data" or "" fails. If the program starts in /home/u,
  // "data" gives the suggestion "/home/u/data", and when absolute() fails the suggestion is "/" +
  // root.
  if (!root.empty() && root[0] == '/') return L"";
  const std::string source = corvane::base::SettingSource("device_root");
  // A source that starts with '/' is a file path and is named "the file …"; any other source is
  // quoted as it is.
  std::string from = source.empty() || source[0] != '/' ? source : "the file " + source;
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(root, ec).lexically_normal().string();
  return corvane::text::ToWide(corvane::text::FromUtf8(
      "The setting device_root is \"" + root + "\" (from " + from +
      "), a relative path: the files would be looked for below whatever folder the program "
      "starts in.\r\n\r\nSet device_root to an absolute path there, e.g. device_root=" +
      (ec ? "/" + root : absolute) + "."));
}

// Takes the program's lock of its device root: "" when taken, else the box's text.
std::wstring TakeOneCopyLock(corvane::base::FileLock* lock) {
  const std::string folder = corvane::base::MapDevicePath("\\Corvane");
  const std::string path = corvane::base::MapDevicePath("\\Corvane\\Inspection.lock");
  corvane::base::FileResult taken = corvane::base::TakeFileLock(path, false, lock);
  // On a first start a missing folder (ENOENT) is created and the lock is tried once more; no
  // other failure is retried.
  if (!taken && taken.error == ENOENT && corvane::base::MakeDirs(folder))  // a first start
    taken = corvane::base::TakeFileLock(path, false, lock);
  if (taken) return L"";
  const std::wstring root = corvane::text::ToWide(corvane::text::FromUtf8(corvane::base::DeviceRoot()));
  // EWOULDBLOCK means that another holder has the lock, so another copy runs on this root; other
  // errors give their own reason.
  if (taken.error == EWOULDBLOCK)
    return L"The Program Is Already Running On This Device (" + root +
           L").\r\n\r\nOnly One Copy May Use A Device At A Time.";
  return L"The Program Cannot Make Sure That It Runs Only Once On This Device (" + root + L"): " +
         corvane::text::ToWide(corvane::text::FromUtf8(taken.message)) + L".";
}

// Releases what the run holds behind a handle, a port, a file or a connection, however the
// run ended: the Exit command has released most of it already, while a close, hibernate or
// quit message and a failed start leave it. Left to the process's exit handlers, which
// destroy the layers below in an order of their own, the reader would close its port on a
// handle table already gone. The port is closed as the end of the process closes it: the
// reader is not deactivated (no DTR off), only freed.
class ReleaseAtReturn {
 public:
  ReleaseAtReturn() = default;
  ReleaseAtReturn(const ReleaseAtReturn&) = delete;
  ReleaseAtReturn& operator=(const ReleaseAtReturn&) = delete;
  // The COM pointers are checked for null before Release, so those that OnDestroy already released
  // and nulled are skipped.
  ~ReleaseAtReturn() {
    auto& objects = State().objects;
    if (objects.g_PrinterCE) objects.g_PrinterCE->Release();
    if (objects.g_AsciiCE) objects.g_AsciiCE->Release();
    objects.g_PrinterCE = nullptr;
    objects.g_AsciiCE = nullptr;
    State().reader.g_Reader.reset();
    objects.g_Database.reset();
    FreeFrameBuffer(objects.g_PreviewFrame);
    FreeFrameBuffer(objects.g_TurnedFrame);
    objects.g_PreviewFrame = nullptr;
    objects.g_TurnedFrame = nullptr;
  }
};

}  // namespace

// The order of steps matters. The root check comes first, because the lock file lies below the
// root. Reset comes only after the lock, so a refused second copy leaves the state alone.
// release_at_return is declared after one_copy, so it is destroyed first and the lock is held
// until everything else is freed.
int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show_command) {
  wchar_t title[100] = {};
  wchar_t class_name[100] = {};
  LoadString(instance, IDS_APP_TITLE, title, 100);
  LoadString(instance, IDS_APP_CLASS, class_name, 100);

  if (const std::wstring bad_root = RelativeDeviceRootMessage(); !bad_root.empty()) {
    MessageBox(nullptr, bad_root.c_str(), L"Settings Error...", MB_OK | MB_ICONERROR | kBoxFlags);
    return 0;
  }

  // One copy per device root, whatever the user or the runtime folder: the lock file below
  // the root is held for the whole run. A second start brings the running copy to the front
  // when it can find its window (same runtime folder), else it says that one runs.
  corvane::base::FileLock one_copy;
  if (const std::wstring refused = TakeOneCopyLock(&one_copy); !refused.empty()) {
    // FindWindow uses the same title and class strings that InitInstance gives the main window.
    if (HWND running = FindWindow(class_name, title)) {
      SetForegroundWindow(running);
      return 0;
    }
    MessageBox(nullptr, refused.c_str(), L"Attention...", MB_OK | kBoxFlags);
    return 0;
  }
  // Every run starts from the state of a first start (tests run the program many times in
  // one process; a second copy leaves the running one's state alone).
  corvane::handheld::Reset();
  // It is declared before InitInstance, so a failed start and every later return free what was
  // made.
  ReleaseAtReturn release_at_return;
  if (!InitInstance(instance, show_command)) return 0;

  // The driver's and the database code's messages are the program's message boxes.
  corvane::driver::SetDriverMessageBoxHook([](const wchar_t* text, const wchar_t* caption, unsigned flags) {
    return MessageBox(nullptr, text, caption, flags);
  });
  corvane::handheld::SetMessageSink(
      [](const std::wstring& text, const std::wstring& caption, unsigned flags) {
        MessageBox(nullptr, text.c_str(), caption.c_str(), flags);
      });

  // A factory's null result is stored as it is, and OnDestroy and the about box check g_Reader
  // before they use it.
  State().reader.g_Reader = corvane::handheld::MakeReaderDriver();
  State().objects.g_Database = corvane::handheld::MakeDatabaseObject();

  // COM is initialized for the CoCreateInstance calls below, and kAnyServer accepts either object
  // from any kind of server.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  constexpr DWORD kAnyServer =
      CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
  CLSID clsid;
  State().objects.g_PrinterCE = nullptr;
  HRESULT hr = CLSIDFromProgID(L"PrEngineCE.PrinterCE", &clsid);
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, kAnyServer, IID_IPrinterCE,
                          reinterpret_cast<void**>(&State().objects.g_PrinterCE));
  // PrinterCE is required: without it the run ends here, and ReleaseAtReturn frees what was made.
  if (FAILED(hr) || !State().objects.g_PrinterCE) {
    State().objects.g_PrinterCE = nullptr;
    MessageBox(nullptr, L"Failed to init PrinterCE", L"Init Failed...", MB_OK | kBoxFlags);
    return 0;
  }
  LONG version = 0;
  State().objects.g_PrinterCE->get_Version(&version);
  if (version <= 1602) {
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    MessageBox(
        nullptr,
        L"Early version of PrinterCE found...\r\n\r\nPlease contact the maker of PrinterCE for the latest "
        L"version.",
        L"Error - Cannot continue", MB_OK | kBoxFlags);
    return 0;
  }

  State().objects.g_AsciiCE = nullptr;
  hr = CLSIDFromProgID(L"PrEngineCE.AsciiCE2", &clsid);
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, kAnyServer, IID_IAsciiCE,
                          reinterpret_cast<void**>(&State().objects.g_AsciiCE));
  // AsciiCE is optional: without it the run goes on, and IDM_PRINT then does nothing because it
  // checks g_AsciiCE.
  if (FAILED(hr) || !State().objects.g_AsciiCE) {
    State().objects.g_AsciiCE = nullptr;
    MessageBox(nullptr, L"No AsciiCE printing unavailable.", L"AsciiCE not found...", MB_OK | kBoxFlags);
  }

  // VariantInit gives every entry a defined empty type before the first entries get their values.
  for (VARIANT& v : State().objects.g_PrintArgs) VariantInit(&v);
  State().objects.g_PrintArgs[0].vt = VT_R4;
  State().objects.g_PrintArgs[0].fltVal = 0.0f;
  State().objects.g_PrintArgs[1].vt = VT_R4;
  State().objects.g_PrintArgs[1].fltVal = 0.0f;
  State().objects.g_PrintArgs[2].vt = VT_BOOL;
  State().objects.g_PrintArgs[2].boolVal = VARIANT_TRUE;
  State().objects.g_PrintArgs[3].vt = VT_NULL;

  MSG msg;
  // GetMessage returns 0 on WM_QUIT, whose wParam carries PostQuitMessage's 0, so a normal end
  // returns 0.
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // A record line that a close, hibernate or quit message left waiting still reaches the queues.
  corvane::queues::FlushPendingRecordLine();
  return static_cast<int>(msg.wParam);
}

ATOM RegisterMainWindowClass(HINSTANCE instance, LPCWSTR class_name) {
  INITCOMMONCONTROLSEX icc;
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_DATE_CLASSES | ICC_COOL_CLASSES;
  // The common control classes are registered before the window and its form dialog use them.
  InitCommonControlsEx(&icc);
  WNDCLASS wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, L"INSPECTION");
  wc.hCursor = nullptr;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = class_name;
  return RegisterClass(&wc);
}

BOOL InitInstance(HINSTANCE instance, int show_command) {
  // g_hInst is set first, because OnCreate, which runs inside CreateWindowEx, loads the menu bar
  // and the form dialog from it.
  State().objects.g_hInst = instance;
  wchar_t title[100] = {};
  wchar_t class_name[100] = {};
  LoadString(instance, IDS_APP_TITLE, title, 100);
  LoadString(instance, IDS_APP_CLASS, class_name, 100);
  RegisterMainWindowClass(instance, class_name);

  State().objects.g_hwndMain =
      CreateWindowEx(0, class_name, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                     CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!State().objects.g_hwndMain) return FALSE;

  // The menu bar takes the foot of the screen.
  if (State().objects.g_hwndMenuBar) {
    RECT rc;
    GetWindowRect(State().objects.g_hwndMain, &rc);
    rc.bottom -= kMenuBarHeight;
    MoveWindow(State().objects.g_hwndMain, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
  }
  ShowWindow(State().objects.g_hwndMain, show_command);
  UpdateWindow(State().objects.g_hwndMain);

  // Each buffer holds width × height × 3 bytes, here 320 × 240 × 3 = 230400, and the second buffer
  // has the two sizes swapped.
  State().objects.g_PreviewFrame = CreateFrameBuffer(320, 240);
  State().objects.g_TurnedFrame = CreateFrameBuffer(240, 320);
  return TRUE;
}

LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The registered message is checked before the switch because its number is known only at run
  // time. The != 0 test keeps WM_NULL, which is also 0, from matching before OnCreate registers
  // the message.
  if (State().objects.g_CameraDriverMessage != 0 && message == State().objects.g_CameraDriverMessage) {
    if (LOWORD(wParam) == 1) Deinitial_FLY_AV();
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_CREATE: return OnCreate(hwnd);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_DOWNLOAD:
          UpdateWindow(hwnd);
          DownloadLists(hwnd);
          UpdateWindow(hwnd);
          return 0;
        case IDM_UPLOAD:
          UpdateWindow(hwnd);
          UploadReports(hwnd);
          UpdateWindow(hwnd);
          return 0;
        case IDM_PRINT:
          if (State().objects.g_AsciiCE) PrintReports(hwnd);
          UpdateWindow(hwnd);
          return 0;
        case IDM_OPTIONS: ClearATag(hwnd); return 0;
        case IDM_EXIT:
          // Exit frees the frame buffers and destroys the window, which leads to WM_DESTROY and
          // OnDestroy. The pointers are nulled so that ReleaseAtReturn does not free them again.
          FreeFrameBuffer(State().objects.g_PreviewFrame);
          FreeFrameBuffer(State().objects.g_TurnedFrame);
          State().objects.g_PreviewFrame = nullptr;
          State().objects.g_TurnedFrame = nullptr;
          DestroyWindow(hwnd);
          return 0;
        case IDM_TAKE_PICTURE: TakeAPicture(hwnd); return 0;
        case IDM_ABOUT:
          DialogBox(State().objects.g_hInst, MAKEINTRESOURCE(IDD_ABOUT), hwnd, AboutDlgProc);
          UpdateWindow(hwnd);
          return 0;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
      }
    case WM_DESTROY: OnDestroy(); return 0;
    // Close, quit and hibernate end the loop without destroying the window, so OnDestroy does not
    // run and ReleaseAtReturn frees what it leaves.
    case WM_CLOSE:
    case WM_QUIT:
    case WM_HIBERNATE: PostQuitMessage(0); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

INT_PTR ReaderSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, IDC_SETUP_MESSAGE, L"");
      // The type is one letter and the number fits a LONG: the fields take no more.
      SendDlgItemMessage(dialog, IDC_SETUP_TYPE, EM_LIMITTEXT, 1, 0);
      SendDlgItemMessage(dialog, IDC_SETUP_ID, EM_LIMITTEXT, 10, 0);
      return TRUE;
    case WM_COMMAND: {
      WORD id = LOWORD(wParam);
      if (id != IDOK && id != IDCANCEL) return FALSE;
      Play(L"\\WINDOWS\\ButtonPress.wav");
      std::string type = FieldText(dialog, IDC_SETUP_TYPE);
      if (type.empty() || (type[0] != 'I' && type[0] != 'M')) {
        SetDlgItemText(dialog, IDC_SETUP_MESSAGE, L"Invalid Application Type...");
        return TRUE;
      }
      // At most the buffer's size less one byte is copied, which leaves room for the zero.
      std::size_t n = std::min(type.size(), sizeof State().reader.ReaderType - 1);
      std::memcpy(State().reader.ReaderType, type.data(), n);
      State().reader.ReaderType[n] = 0;
      // Only the leading digits count: "12a" stores 12, and an empty field stores 0.
      State().reader.ReaderID = corvane::handheld::ParseLeadingNumber(FieldText(dialog, IDC_SETUP_ID));

      HKEY key = nullptr;
      DWORD disposition = 0;
      if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, corvane::handheld::kSettingsKey, 0, nullptr,
                         REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                         &disposition) == ERROR_SUCCESS) {
        if (disposition == REG_CREATED_NEW_KEY) {
          RegSetValueEx(key, L"ReaderType", 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(State().reader.ReaderType),
                        static_cast<DWORD>(std::strlen(State().reader.ReaderType) + 1));
          RegSetValueEx(key, L"ReaderID", 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&State().reader.ReaderID),
                        sizeof State().reader.ReaderID);
        }
        RegCloseKey(key);
      }
      EndDialog(dialog, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

INT_PTR AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // The dialog fills the screen, without the menu bar and without the input panel's button.
      SHFullScreen(State().objects.g_hwndMain, SHFS_HIDESIPBUTTON);
      SHINITDLGINFO shidi;
      shidi.dwMask = SHIDIM_FLAGS;
      shidi.hDlg = dialog;
      shidi.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR;
      SHInitDialog(&shidi);
      SetDlgItemText(dialog, IDC_ABOUT_VERSION, L"v1.4");
      // A port that opened shows what the coupler answers, nothing when it is silent (its
      // silence also fails the opening's RF-on); a port that did not open leaves the line.
      if (EnsureReaderOpen() == 0 || (State().reader.g_Reader && State().reader.g_Reader->Active())) {
        std::wstring line = L"Coupler Version: " + State().reader.g_Reader->GetVersion();
        SetDlgItemText(dialog, IDC_ABOUT_COUPLER, line.c_str());
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        Play(L"\\WINDOWS\\ButtonPress.wav");
        // EndDialog hands the button's ID back to DialogBox as its result.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

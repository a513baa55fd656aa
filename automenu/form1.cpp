/*
 * Runs the menu window. Run holds a named mutex, so a second copy ends at once. It sets g_current
 * so Form1Proc passes its messages to Handle, and StartUp builds the window, picture and button 0,
 * then loads the menu. Clicks reach LButton_Click, which opens a submenu, launches a command
 * through ShellExecute, or searches for a missing file. Timer2 steps the logo animation. Handlers
 * that let messages run hold a Busy, and each checks ended_ afterward. A close asked for meanwhile
 * waits in close_pending_ until the outermost handler is done.
 */
#include "automenu/form1.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "automenu/fs_text.h"
#include "automenu/layout.h"
#include "automenu/menu_file.h"
#include "automenu/menu_paths.h"
#include "automenu/reminder.h"
#include "automenu/resources.h"
#include "platform/base/clock.h"
#include "platform/win32/shellexec/shell_execute.h"
#include "platform/win32/sound/snd_play_sound.h"
#include "platform/win32/ui/font.h"
#include "platform/win32/ui/gdi.h"
#include "platform/win32/ui/image_file.h"
#include "platform/win32/ui/user.h"

namespace corvane::automenu {
namespace {

constexpr wchar_t kClassName[] = L"LumbrelForm1";
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU;
constexpr char kInstanceMutex[] = "Lumbrel";
constexpr WPARAM kSizeMaximized = 2;  // WM_SIZE of a window that has been maximised
constexpr int kDesignedButtonHeight = 25;

// The window being run; set and cleared by Run.
Form1* g_current = nullptr;

LRESULT Form1Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent while CreateWindowEx runs arrive before hwnd_ is set, so they get the default
  // handling.
  if (g_current && g_current->hwnd() == hwnd) return g_current->Handle(message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

std::string Fs(const std::wstring& text) { return ToFsBytes(text); }

}  // namespace

// Marks a handler that may let messages run: a close asked for meanwhile waits until the
// outermost one is done, so no handler runs on a window that has gone.
struct Form1::Busy {
  explicit Busy(Form1* f) : form(f) { ++form->busy_; }
  ~Busy() {
    // Only the outermost handler performs the deferred close, and only if nothing ended the
    // program meanwhile.
    if (--form->busy_ == 0 && form->close_pending_ && !form->ended_) {
      form->close_pending_ = false;
      form->CloseWindow();
    }
  }
  Form1* form;
};

ProgramPlace PlaceOfThisProgram() {
  char exe[PATH_MAX];
  // readlink does not end the text with a zero, so only n bytes are used. A failure falls back to
  // ".".
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string(".");
  std::size_t slash = path.find_last_of('/');
  // Example: "/media/cd/lumbrel" gives "/media/cd", and "/lumbrel" gives "/".
  std::string dir =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
  ProgramPlace place;
  place.program_dir = dir;
  place.medium = Medium::Holding(dir);
  return place;
}

Form1::Form1(ProgramPlace place, std::wstring command_line)
    : place_(std::move(place)), command_line_(std::move(command_line)) {}

Form1::~Form1() {
  if (hwnd_ && IsWindow(hwnd_)) {
    // ended_ is set first, so the close and end handlers do nothing while the window is destroyed.
    ended_ = true;
    DestroyWindow(hwnd_);
  }
  if (instance_mutex_) CloseHandle(instance_mutex_);
  if (g_current == this) g_current = nullptr;
}

HWND Form1::button(int index) const {
  // An index outside the button list gives nullptr.
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(index)]
                                                                 : nullptr;
}

int Form1::Message(const std::wstring& text, const std::wstring& caption, UINT type) {
  return MessageBox(hwnd_, text.c_str(), caption.c_str(), type);
}

int Form1::Run() {
  if (g_current) return 0;  // one window per process
  // Another running copy holds the mutex: end at once, without a message.
  instance_mutex_ = CreateMutexA(nullptr, FALSE, kInstanceMutex);
  // A zero wait only takes the mutex if it is free.
  if (!instance_mutex_ || WaitForSingleObject(instance_mutex_, 0) != WAIT_OBJECT_0) return 0;
  g_current = this;
  if (StartUp()) {
    MSG msg;
    // The loop also ends on WM_QUIT, which EndProgram posts.
    while (!ended_ && GetMessage(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // The mutex is released on every path that took it, including a failed StartUp.
  ReleaseMutex(instance_mutex_);
  CloseHandle(instance_mutex_);
  instance_mutex_ = nullptr;
  g_current = nullptr;
  return exit_code_;
}

bool Form1::StartUp() {
  HINSTANCE instance = GetModuleHandle(nullptr);
  RegisterLumbrelResources(instance);
  WNDCLASS wc;
  wc.lpfnWndProc = Form1Proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, kIconName);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = kClassName;
  RegisterClass(&wc);
  // A fixed-size tool window: thin caption with a close box, no minimise or maximise box.
  hwnd_ = CreateWindowEx(WS_EX_TOOLWINDOW, kClassName, kTitle, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!hwnd_) return false;
  picture_ = CreateWindowEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, kPictureLeft, kPictureTop,
                            32, 32, hwnd_, nullptr, instance, nullptr);
  // The window's own icon, until the menu's pictures load.
  SendMessage(picture_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(LoadIcon(instance, kIconName)));
  buttons_.push_back(MakeButton(0));
  ShowWindow(buttons_[0], SW_SHOW);

  // The program folder is the medium's text for the folder holding the executable.
  state_.program_folder = ProgramFolderFromAppPath(place_.medium.FolderText(place_.program_dir));
  ReadButtonFont();
  state_.menu_name = MenuNameFromCommandLine(command_line_);
  if (!place_.medium.FileExists(state_.program_folder + L"\\" + state_.menu_name)) {
    Message(L"\"" + state_.menu_name + L"\" menu not found, exiting", kTitle, MB_OK | MB_ICONHAND);
    // No Busy is held here, so CloseWindow ends the program, and the false return skips the
    // message loop.
    CloseWindow();
    return !ended_;
  }
  LoadMenuFile();
  // The load can end the program, either on too many buttons or through a close during DoEvents.
  if (ended_) return false;
  LayOut();
  ShowWindow(hwnd_, SW_SHOW);
  return true;
}

// Starts from button 0's current font when its details can be read. The file's face and size
// override it; the result goes to button 0, and MakeButton copies it to the other buttons.
void Form1::ReadButtonFont() {
  std::wstring path = state_.program_folder + L"\\font.txt";
  if (!place_.medium.FileExists(path)) return;
  std::string data;
  bool cut = false;
  if (!ReadFileCapped(place_.medium.ToLinux(path), kMaxFontFileBytes, &data, &cut)) return;
  ButtonFont font = ParseFontFile(data, cut);
  LOGFONT lf;
  HFONT current = reinterpret_cast<HFONT>(SendMessage(buttons_[0], WM_GETFONT, 0, 0));
  if (current) {
    FontInfo info;
    if (GetFontInfo(current, &info)) {
      lf.lfHeight = -info.pixel_height;
      for (std::size_t i = 0; i < info.face.size() && i + 1 < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = info.face[i];
    }
  }
  if (font.face) {
    // The old face is cleared first, so a shorter new name keeps none of its tail.
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), L'\0');
    for (std::size_t i = 0; i < font.face->size() && i + 1 < LF_FACESIZE; ++i)
      lf.lfFaceName[i] = (*font.face)[i];
  }
  // Points at 96 dots per inch: 8.25 points are 11 pixels.
  if (font.points) lf.lfHeight = -static_cast<LONG>(std::lround(*font.points * 96.0 / 72.0));
  // A file naming neither face nor size leaves the font as it is.
  if (!font.face && !font.points) return;
  SendMessage(buttons_[0], WM_SETFONT, reinterpret_cast<WPARAM>(CreateFontIndirect(&lf)), TRUE);
}

HWND Form1::MakeButton(int index) {
  HWND b =
      CreateWindowEx(0, L"BUTTON", L"", WS_CHILD | BS_PUSHBUTTON, kPictureLeft, 0, 100, kDesignedButtonHeight,
                     hwnd_, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kButtonIdBase + index)),
                     GetModuleHandle(nullptr), nullptr);
  // A copy of button 0: the same font.
  if (index > 0 && !buttons_.empty())
    SendMessage(b, WM_SETFONT, static_cast<WPARAM>(SendMessage(buttons_[0], WM_GETFONT, 0, 0)), FALSE);
  return b;
}

// Runs the waiting messages and returns false when the program ended meanwhile; every caller must
// then return at once. A WM_QUIT taken here is posted again, so Run's GetMessage loop ends too.
bool Form1::DoEvents() {
  MSG msg;
  while (!ended_ && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return !ended_;
}

void Form1::StartTimer2(int interval) {
  // An interval of zero or less stops the animation.
  if (interval <= 0) {
    StopTimer2();
    return;
  }
  // A nonzero timer_interval_ marks the timer as running, so a tick handled after StopTimer2 does
  // nothing.
  timer_interval_ = static_cast<UINT>(interval);
  SetTimer(hwnd_, kTimer2, timer_interval_, nullptr);
}

void Form1::StopTimer2() {
  timer_interval_ = 0;
  KillTimer(hwnd_, kTimer2);
}

bool Form1::LoadPicture(const std::wstring& text) {
  std::string path = place_.medium.ToLinux(text);
  // An empty path means the text names nothing on the medium.
  if (path.empty()) return false;
  HANDLE image = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  if (!image) return false;
  auto old = reinterpret_cast<HGDIOBJ>(
      SendMessage(picture_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)));
  // The control returns the image it showed before; that image is freed once replaced.
  if (old) DeleteObject(old);
  return true;
}

void Form1::LoadMenuFile() {
  // A load that lets messages run must not start a second one: the buttons are being
  // rebuilt, and a click meanwhile is not taken either.
  if (loading_ || ended_) return;
  Busy busy(this);
  loading_ = true;
  // Done is declared after busy, so it is destroyed first. loading_ is therefore cleared before
  // Busy may perform a deferred close.
  struct Done {
    bool* flag;
    ~Done() { *flag = false; }
  } done{&loading_};

  // The animation stops before the buttons and logo change.
  StopTimer2();
  if (!DoEvents()) return;
  // Checked again after DoEvents, because a handler may have removed the file.
  const std::wstring menu_path = state_.program_folder + L"\\" + state_.menu_name;
  if (!place_.medium.FileExists(menu_path)) {
    Message(L"Menu Definition File " + state_.menu_name + L" is missing...", kTitle, MB_OK);
    return;
  }
  std::string data;
  bool cut = false;
  if (!ReadFileCapped(place_.medium.ToLinux(menu_path), kMaxMenuFileBytes, &data, &cut)) return;
  ParsedMenu menu = ParseMenuFile(data, cut);
  ApplyParsedHeader(menu);
  if (menu.header_lines < kHeaderLines) return;  // the old buttons stay as they were
  // Too many buttons ends the program after the message.
  if (menu.end == ParsedMenu::End::kTooManyButtons) {
    Message(kTooManyButtonsText, kTitle, MB_OK);
    EndProgram();
    return;
  }
  ApplyRecords(menu);
  if (menu.end == ParsedMenu::End::kError) {
    LayOut();  // what was read completely is usable; the load ends here
    return;
  }

  // Each frame from 1 up is loaded into the picture in turn, stopping at the first gap. The logo
  // loaded next is what stays shown.
  for (int n = 1; n <= kMaxFrames && place_.medium.FileExists(FrameFile(state_.animation_base, n)); ++n)
    LoadPicture(FrameFile(state_.animation_base, n));
  // The logo counts as missing when the file is absent or cannot be loaded; that message waits
  // until after the reminder.
  bool logo_missing = !place_.medium.FileExists(state_.logo_path) || !LoadPicture(state_.logo_path);
  sndPlaySoundA(place_.medium.ToLinux(state_.program_folder + L"\\change.wav").c_str(), SND_ASYNC);
  LayOut();
  // Frame 0 going forward, so the first tick shows frame 1.
  state_.animation = AnimationState{};
  // A negative year means no reminder.
  if (state_.reminder_year >= 0 &&
      ReminderDue(state_.reminder_year, state_.reminder_month, state_.reminder_day, base::WallClockMs())) {
    Message(state_.reminder_text, kTitle, MB_OK);
    if (ended_) return;
  }
  if (logo_missing) {
    Message(L"Logo Image \"" + state_.logo_path + L"\" is missing, Logo could not be changed...", kTitle,
            MB_OK);
    if (ended_) return;
  }
  if (!DoEvents()) return;
  // The timer only starts when frame 1 exists; a nonpositive interval keeps it stopped.
  if (place_.medium.FileExists(state_.animation_base + L"1.bmp")) StartTimer2(state_.interval);
}

// Each field is applied only when the header reached its line, so a short header keeps the earlier
// menu's values for the rest. Example: logo "logo.bmp" in "E:\cd" gives logo path "E:\cd\logo.bmp"
// and animation base "E:\cd\logo". The last four characters are cut whatever they are.
void Form1::ApplyParsedHeader(const ParsedMenu& menu) {
  const MenuHeader& h = menu.header;
  const int lines = menu.header_lines;
  if (lines >= 3) SetWindowText(hwnd_, h.title.c_str());
  if (lines >= 4) {
    state_.logo_path = state_.program_folder + L"\\" + h.logo;
    state_.animation_base =
        state_.logo_path.substr(0, state_.logo_path.size() >= 4 ? state_.logo_path.size() - 4 : 0);
  }
  if (lines >= 5) state_.button_gap = h.button_gap;
  if (lines >= 8) state_.interval = h.interval;
  if (lines >= 9) state_.mode = h.mode;
  if (lines >= 10) state_.reminder_year = h.reminder_year;
  // Month and day change only when the parser found a value for them.
  if (lines >= 11 && h.reminder_month) state_.reminder_month = *h.reminder_month;
  if (lines >= 12 && h.reminder_day) state_.reminder_day = *h.reminder_day;
  if (lines >= 13) state_.reminder_text = h.reminder_text;
}

void Form1::ApplyRecords(const ParsedMenu& menu) {
  // Every button but 0 is destroyed; button 0 is reused for the first record.
  for (std::size_t i = buttons_.size(); i-- > 1;) DestroyWindow(buttons_[i]);
  buttons_.resize(1);
  for (ButtonEntry& e : state_.buttons) e = ButtonEntry{};
  // Records beyond kMaxButtons are dropped.
  const std::size_t count = std::min<std::size_t>(menu.records.size(), kMaxButtons);
  for (std::size_t i = 0; i < count; ++i) {
    const MenuRecord& r = menu.records[i];
    if (i > 0) buttons_.push_back(MakeButton(static_cast<int>(i)));
    HWND b = buttons_[i];
    SetWindowText(b, r.caption.c_str());
    RECT rc;
    GetWindowRect(b, &rc);
    // Each button keeps its width and takes the record's height, with a negative height clamped to
    // 0.
    SetWindowPos(b, nullptr, 0, 0, rc.right - rc.left, std::max<int>(0, r.height), SWP_NOMOVE | SWP_NOZORDER);
    // Each record fills its own table entry; entries past count were cleared above and hold no
    // command.
    state_.buttons[i] = ButtonEntry{r.command, r.parameters, r.exit_flag};
    ShowWindow(b, SW_SHOW);
  }
  // A menu without buttons shows its picture alone; button 0 keeps no command.
  if (count == 0) ShowWindow(buttons_[0], SW_HIDE);
  // With no buttons, last_button is 0; button 0 is hidden, so it gets no clicks.
  state_.last_button = count == 0 ? 0 : static_cast<int>(count) - 1;
}

void Form1::LayOut() {
  RECT pr;
  GetWindowRect(picture_, &pr);
  const int pw = pr.right - pr.left, ph = pr.bottom - pr.top;
  std::vector<int> heights;
  for (HWND b : buttons_) {
    // Only visible buttons are measured. The placing loop below skips the same ones, so heights[k]
    // and button_tops[k] stay aligned.
    if (!(GetWindowLong(b, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT br;
    GetWindowRect(b, &br);
    heights.push_back(br.bottom - br.top);
  }
  MenuLayout l = LayOutMenu(kPictureLeft, kPictureTop, pw, ph, heights, state_.button_gap);
  SetWindowPos(picture_, nullptr, kPictureLeft, kPictureTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  std::size_t k = 0;
  for (HWND b : buttons_) {
    if (!(GetWindowLong(b, GWL_STYLE) & WS_VISIBLE)) continue;
    MoveWindow(b, l.button_left, l.button_tops[k], l.button_width, heights[k], TRUE);
    ++k;
  }
  // The outer size is the client size plus the window's frame.
  RECT outer{0, 0, l.client_width, l.client_height};
  AdjustWindowRectEx(&outer, kWindowStyle, FALSE, WS_EX_TOOLWINDOW);
  const WindowPlace place = PlaceOnScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                          outer.right - outer.left, outer.bottom - outer.top);
  // The window takes the place and size PlaceOnScreen chose for the framed size.
  SetWindowPos(hwnd_, nullptr, place.left, place.top, place.width, place.height, SWP_NOZORDER);
}

void Form1::LButton_Click(int index) {
  // Clicks during a load, after the end, or past the menu's last button are dropped.
  if (loading_ || ended_ || index < 0 || index > state_.last_button) return;
  Busy busy(this);
  // The entry is copied, because LoadMenuFile rewrites the button table.
  const ButtonEntry entry = state_.buttons[static_cast<std::size_t>(index)];
  // A button without a command closes the menu.
  if (entry.command.empty()) {
    CloseWindow();
    return;
  }
  if (IsSubMenuCommand(entry.command)) {
    state_.menu_name = entry.command;
    LoadMenuFile();
    return;
  }
  LaunchCommand launch = RewriteCommand(entry.command, entry.parameters, state_.program_folder);
  std::wstring command = launch.command;
  std::wstring working_folder;
  if (launch.from_drive_root) {
    // Only commands run from the drive root are searched for. The working folder is the folder of
    // the file used.
    if (!place_.medium.FileExists(command)) command = FindMissingFile(command);
    // The search's message box lets messages run, so the program may have ended.
    if (ended_) return;
    working_folder = DirectoryPart(command);
  }
  if (!DoEvents()) return;
  const std::string file = place_.medium.ToLinux(command);
  const std::string parameters = Fs(launch.parameters);
  const std::string directory =
      working_folder.empty() ? std::string() : place_.medium.ToLinux(working_folder);
  const int result =
      win32::ShellResult(ShellExecuteA(hwnd_, nullptr, file.c_str(), parameters.c_str(),
                                       directory.empty() ? nullptr : directory.c_str(), SW_SHOWNORMAL));
  if (result == SE_ERR_FNF) {
    Message(std::wstring(kNotFoundText) + L"\r\n" + command, kTitle, MB_OK | MB_ICONHAND);
    return;
  }
  if (result == SE_ERR_NOASSOC) {
    std::wstring menu = AssociationMenuName(command);
    if (IsPlainFileName(menu) && place_.medium.FileExists(state_.program_folder + L"\\" + menu)) {
      state_.menu_name = menu;
      LoadMenuFile();
    } else {
      Message(std::wstring(kNoProgramText) + L"\r\n" + command, kNoProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    }
    return;
  }
  // ShellExecute results of 32 and below are failures; the two above get their own handling.
  if (result <= 32) {
    // Any other failure is told, and the menu stays whatever the exit flag says.
    Message(L"Lumbrel could not start the file:\r\n" + command + L"\r\n\r\nShell error " +
                std::to_wstring(result),
            kTitle, MB_OK | MB_ICONHAND);
    return;
  }
  // Exit flag 1 ends the program without the exit sound that CloseWindow plays.
  if (entry.exit_flag == 1) EndProgram();
}

// When the file is not found, the path comes back unchanged and the launch that follows reports it
// as not found.
std::wstring Form1::FindMissingFile(const std::wstring& path) {
  if (!DoEvents()) return path;
  SearchResult r = SearchMissingFile(place_.medium, path, state_.program_folder, limits_);
  if (r.found) return r.path;
  std::wstring text = std::wstring(kNotFoundText) + L"\r\n" + path;
  // The message says when a bound stopped the scan, and how many folders it reached.
  if (r.scan.limit_hit)
    text += L"\r\n\r\nThe search stopped after " + std::to_wstring(r.scan.folders) +
            L" folders, short of the whole drive.";
  Message(text, kTitle, MB_OK | MB_ICONHAND);
  return path;
}

void Form1::Timer2_Timer() {
  // A tick that arrives after the timer stopped, or while messages run and the program ends, does
  // nothing.
  if (!DoEvents() || timer_interval_ == 0) return;
  AnimationStep step = NextAnimationStep(state_.animation, state_.mode, [this](int frame) {
    return place_.medium.FileExists(FrameFile(state_.animation_base, frame));
  });
  if (step.what == AnimationStep::What::kShow) {
    LoadPicture(FrameFile(state_.animation_base, step.frame));
  } else if (step.what == AnimationStep::What::kStop) {
    StopTimer2();
  }
}

void Form1::CloseWindow() {
  if (ended_) return;
  // While a handler runs, the close waits until it is done.
  if (busy_ > 0) {
    close_pending_ = true;  // after the handler that runs now
    return;
  }
  std::wstring sound = state_.program_folder + L"\\exit.wav";
  // The exit sound plays to its end before the window goes.
  if (place_.medium.FileExists(sound)) sndPlaySoundA(place_.medium.ToLinux(sound).c_str(), SND_SYNC);
  EndProgram();
}

void Form1::EndProgram() {
  if (ended_) return;
  // ended_ is set before anything else, so a second call, or a message run during DestroyWindow,
  // finds the program ended.
  ended_ = true;
  StopTimer2();
  if (hwnd_) DestroyWindow(hwnd_);
  PostQuitMessage(exit_code_);
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Only clicks on ids in the button table's range are taken.
      if (HIWORD(wParam) == BN_CLICKED && id >= kButtonIdBase && id < kButtonIdBase + kButtonTableSize)
        LButton_Click(id - kButtonIdBase);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kTimer2) Timer2_Timer();
      return 0;
    case WM_CLOSE: CloseWindow(); return 0;
    case WM_SIZE:
      // A maximised window is restored at once, keeping the laid-out size.
      if (wParam == kSizeMaximized) ShowWindow(hwnd_, SW_RESTORE);
      return 0;
    // Once the window is gone, the destructor and EndProgram do not destroy it again.
    case WM_DESTROY: hwnd_ = nullptr; return 0;
    default: return DefWindowProc(hwnd_, message, wParam, lParam);
  }
}

int LumbrelMain(const ProgramPlace& place, const std::wstring& command_line) {
  Form1 form(place, command_line);
  return form.Run();
}

}  // namespace corvane::automenu

// `Form1`, the menu window of `Lumbrel`: the logo in `Picture1`, the column of `LButton`
// buttons, the animation timer `Timer2`; its start-up, `LoadMenuFile`, the button clicks
// with `FindMissingFile`, the animation step and the closing sound. One instance runs
// at a time, on the window's one thread.
//
// Menu paths are the medium's texts (medium.h): the program folder is "E:\cd" for a
// program in the folder cd of the drive, and every file test, picture, sound and start
// maps its text onto the drive first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "automenu/animation.h"
#include "automenu/find_missing_file.h"
#include "automenu/medium.h"
#include "platform/win32/ui/types.h"

namespace corvane::automenu {

// Where the program runs: its folder on this machine and the medium that holds it.
struct ProgramPlace {
  std::string program_dir;
  Medium medium{"/"};
};
// The place of this process's program file (/proc/self/exe).
ProgramPlace PlaceOfThisProgram();

// Texts the menu shows.
inline constexpr wchar_t kTitle[] = L"Lumbrel";
inline constexpr wchar_t kDefaultMenu[] = L"Lumbrel.ini";
inline constexpr wchar_t kNotFoundText[] = L"Lumbrel cannot find the specified file:";
inline constexpr wchar_t kNoProgramText[] = L"You do not appear to have a program able to open the file:";
inline constexpr wchar_t kNoProgramTitle[] = L"Taveth";
inline constexpr wchar_t kTooManyButtonsText[] =
    L"No more than 20 buttons allowed. Please define fewer and restart";

constexpr UINT_PTR kTimer2 = 2;
constexpr int kButtonIdBase = 100;  // LButton(i) has the control id kButtonIdBase + i
constexpr int kButtonTableSize = 26;
constexpr std::size_t kMaxFontFileBytes = 64 * 1024;
constexpr int kMaxFrames = 32767;  // frame numbers are 16-bit

struct ButtonEntry {
  std::wstring command;
  std::wstring parameters;
  std::int16_t exit_flag = 0;
};

// The menu state the window keeps for its whole run.
struct MenuState {
  std::wstring program_folder;
  std::wstring menu_name;
  std::wstring logo_path;
  std::wstring animation_base;
  std::int16_t button_gap = 0;
  std::int16_t interval = 0;
  std::int16_t mode = 0;
  std::int16_t reminder_year = -1, reminder_month = 0, reminder_day = 0;
  std::wstring reminder_text;
  std::array<ButtonEntry, kButtonTableSize> buttons;
  int last_button = 0;
  AnimationState animation;
};

class Form1 {
 public:
  Form1(ProgramPlace place, std::wstring command_line);
  ~Form1();
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Start-up, then the message loop until the menu ends. Returns the program's exit code.
  int Run();

  // Reads the menu named in the state and rebuilds the window from it.
  void LoadMenuFile();
  // What a click on LButton(index) does.
  void LButton_Click(int index);
  // Searches for a file that is not where its path says (messages included).
  std::wstring FindMissingFile(const std::wstring& path);
  // One animation step.
  void Timer2_Timer();

  // For tests and the window procedure.
  HWND hwnd() const { return hwnd_; }
  HWND picture() const { return picture_; }
  HWND button(int index) const;
  int button_count() const { return static_cast<int>(buttons_.size()); }
  const MenuState& state() const { return state_; }
  const Medium& medium() const { return place_.medium; }
  bool timer_running() const { return timer_interval_ > 0; }
  UINT timer_interval() const { return timer_interval_; }
  bool ended() const { return ended_; }
  void set_search_limits(const SearchLimits& limits) { limits_ = limits; }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Busy;
  bool StartUp();
  void ReadButtonFont();
  void ApplyParsedHeader(const struct ParsedMenu& menu);
  void ApplyRecords(const struct ParsedMenu& menu);
  void LayOut();
  bool LoadPicture(const std::wstring& text);
  void StartTimer2(int interval);
  void StopTimer2();
  // Lets waiting window messages run; false when the program ended meanwhile.
  bool DoEvents();
  void CloseWindow();  // the close box, an empty command: plays exit.wav
  void EndProgram();   // ends at once, without the closing sound
  HWND MakeButton(int index);
  int Message(const std::wstring& text, const std::wstring& caption, UINT type);

  ProgramPlace place_;
  std::wstring command_line_;
  MenuState state_;
  HWND hwnd_ = nullptr;
  HWND picture_ = nullptr;
  std::vector<HWND> buttons_;  // LButton(0) .. LButton(last)
  UINT timer_interval_ = 0;
  HANDLE instance_mutex_ = nullptr;
  SearchLimits limits_;
  int busy_ = 0;
  bool loading_ = false;
  bool close_pending_ = false;
  bool ended_ = false;
  int exit_code_ = 0;
};

// The program: Form1 on this process's command line (argv[1..] joined by blanks).
int LumbrelMain(const ProgramPlace& place, const std::wstring& command_line);

}  // namespace corvane::automenu

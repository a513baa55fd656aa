// The handheld program's own form and scan on the real clock, with "COM8:" served by
// coupler-sim on a pseudo-terminal: the end-to-end test and the benchmark press the form's
// Read Tag and Write Tag buttons as the inspector does. The notices are answered with OK;
// any other box is recorded and answered with OK.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "handheld/driver/gemplus_s011ce.h"
#include "handheld/form/form.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/resources.h"
#include "handheld/scan/scan.h"
#include "handheld/tagio/form_fields.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/ui/layer.h"
#include "platform/win32/ui/user.h"
#include "records/name_crc.h"
#include "records/record_fields.h"

namespace corvane::road_testing {

inline std::uint64_t WallMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

class RealTimeRoad {
 public:
  // Starts the program's form with the demo lists; com8 must already name the coupler.
  explicit RealTimeRoad(const std::vector<std::pair<std::string, std::vector<std::string>>>& lists) {
    for (const auto& [file, names] : lists) {
      std::string data;
      for (const std::string& n : names) data += records::ListFileLine(records::CalculateNameCRC(n), n);
      base::WriteFileAtomic(base::MapDevicePath("\\Corvane\\" + file), data);
    }
    handheld::Reset();
    handheld::State().objects.g_hInst = GetModuleHandle(nullptr);
    handheld::RegisterInspectionResources(handheld::State().objects.g_hInst);
    win32::SetSoundSink([this](const win32::SoundRequest& r) {
      sounds.push_back(r.name);
      return TRUE;
    });
    win32::SetIdleHook([this]() { return OnIdle(); });
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = handheld::State().objects.g_hInst;
    wc.lpszClassName = L"RoadMain";
    RegisterClass(&wc);
    handheld::State().objects.g_hwndMain =
        CreateWindow(L"RoadMain", L"Road", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                     CW_USEDEFAULT, nullptr, nullptr, handheld::State().objects.g_hInst, nullptr);
    handheld::State().objects.g_hwndForm =
        CreateDialog(handheld::State().objects.g_hInst, MAKEINTRESOURCE(IDD_FORM),
                     handheld::State().objects.g_hwndMain, FormDlgProc);
    handheld::State().reader.g_Reader = std::make_unique<driver::TGemplusS011CE>();
    std::strcpy(handheld::State().reader.ReaderType, "M");
    handheld::State().reader.ReaderID = 7;
  }
  ~RealTimeRoad() {
    if (handheld::State().reader.g_Reader) handheld::State().reader.g_Reader->SetActive(false);
    handheld::State().reader.g_Reader.reset();
    win32::SetIdleHook(nullptr);
    win32::SetSoundSink(nullptr);
    win32::ResetWindowSystem();
    handheld::State().objects.g_hwndMain = handheld::State().objects.g_hwndForm = nullptr;
  }
  RealTimeRoad(const RealTimeRoad&) = delete;
  RealTimeRoad& operator=(const RealTimeRoad&) = delete;

  // A tap on the form's Read Tag or Write Tag button; returns when the scan has ended.
  void PressRead() { Press(0); }
  void PressWrite() { Press(kFormWriteTag); }

  // Delivers the program's messages until done() or ms have passed.
  bool RunUntil(const std::function<bool()>& done, std::uint64_t ms) {
    const std::uint64_t until = WallMs() + ms * 1000;
    while (!done()) {
      if (WallMs() > until) return false;
      win32::PumpMessages();
      usleep(200);
    }
    return true;
  }

  tagio::FormFields& form() { return *tagio::WindowFormFields(); }

  std::vector<std::wstring> sounds;
  std::vector<std::wstring> boxes;
  // When the last tag notice appeared (wall clock, microseconds).
  std::uint64_t notice_at_us = 0;

 private:
  void Press(int index) {
    SendMessage(handheld::State().objects.g_hwndForm, WM_COMMAND,
                MAKEWPARAM(static_cast<WORD>(corvane::tagio::kFormFirstId + index), BN_CLICKED),
                reinterpret_cast<LPARAM>(handheld::State().form.FormControls[index].window));
  }
  bool OnIdle() {
    if (auto box = win32::TopMessageBox()) {
      boxes.push_back(box->text);
      win32::AnswerMessageBox(box->hwnd, IDOK);
      return true;
    }
    for (HWND d : win32::VisibleDialogs()) {
      const int id = win32::DialogTemplateId(d);
      if (id == IDD_INSPECTION_TAG_NOTICE || id == IDD_COMMENT_TAG_NOTICE) {
        notice_at_us = WallMs();
        SendDlgItemMessage(d, IDOK, BM_CLICK, 0, 0);
        return true;
      }
    }
    return false;
  }
};

}  // namespace corvane::road_testing

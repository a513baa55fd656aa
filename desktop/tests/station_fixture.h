// The desktop tag station started through the test kit on the virtual clock, with the
// simulated S001 on COM1 holding one C240 tag and the SQLite data source "CorvaneDB":
// after Start() the start-up is over and the scanner ticks every 250 ms.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/main_window.h"
#include "desktop/request_loop.h"
#include "desktop/super_message_dlg.h"
#include "desktop/windows.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "platform/vcl/application.h"
#include "platform/vcl/registry.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "records/name_crc.h"
#include "records/tag_record.h"
#include "schema/testing/test_database.h"
#include "sim/coupler/sim_device.h"

namespace corvane::desktop {
using corvane::testing::WriteTestDataSources;
}

namespace corvane::desktop::testing {

inline constexpr std::uint32_t kTagId = 4242;
inline constexpr std::size_t kUserArea = 32;  // tag byte of linear page 4

class Station : public ::testing::Test {
 public:
  Station() {
    device = sim::RegisterCouplerSim("s001", sim::CouplerModel::kS001);
    base::SetSettingOverride("com1", "inproc:s001");
    device->tag().SetIds(7, kTagId);
  }
  ~Station() override {
    if (MainWindowForm) {
      MainWindowForm->Close();
      s.Pump();
    }
    app.reset();
    MainWindowForm = nullptr;
    serial::UnregisterInProcessDevice("s001");
    base::ClearSettingOverrides();
  }

  // Starts the program on a configured S001 and lets the start-up finish.
  void Start() {
    {
      vcl::TRegistry r;
      ASSERT_TRUE(r.OpenKey("Software\\Brennix\\Corvane", true));
      r.WriteString("ReaderType", "S001");
      r.WriteInteger("ReaderCOMPort", 0);
    }
    ASSERT_EQ(WriteTestDataSources(false), "");
    app = std::make_unique<vcl::TApplication>();
    app->SetTitle("Corvane");
    CreateWindows();
    MainWindowForm->Show();
    s.Advance(1000);
    ASSERT_EQ(MainWindowForm->StartupStep(), 3);
    ASSERT_TRUE(MainWindowForm->GemplusS001->Active());
    ASSERT_TRUE(MainWindowForm->Active());
    sounds_before = s.sounds().size();
  }

  TMainWindowForm& w() { return *MainWindowForm; }

  // The tag's user area (linear page 4 to the end).
  records::TagUserArea TagArea() {
    records::TagUserArea a{};
    std::copy_n(device->tag().memory().begin() + kUserArea, a.size(), a.begin());
    return a;
  }
  void PutTagArea(std::span<const std::uint8_t> bytes) {
    auto& m = device->tag().memory();
    std::fill(m.begin() + kUserArea, m.end(), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), records::kTagUserAreaSize), m.begin() + kUserArea);
  }
  void PutRecord(const records::TTagRecord& r) { PutTagArea(r.PackStored()); }

  // A list as the look-up lists load it: the names in order, each with its id in the slot
  // of the same index.
  static void LoadList(vcl::TComboBox* combo, NameIdTable& ids, const std::vector<std::string>& names) {
    combo->Items()->Clear();
    combo->SetText("");
    for (std::size_t i = 0; i < names.size(); ++i) {
      ids[i] = records::CalculateNameCRC(names[i]);
      combo->Items()->Add(names[i]);
    }
  }
  void LoadLists() {
    LoadList(w().DBDeviceName, w().DeviceNameIds, {"BIG WHEEL", "CAROUSEL", "TILT-A-WHIRL"});
    LoadList(w().DBDeviceMfr, w().DeviceMfrIds, {"CHANCE", "SELLNER"});
    LoadList(w().DBOwner, w().OwnerIds, {"FUN FAIR INC", "MIDWAY"});
  }
  static std::string Chosen(vcl::TComboBox* combo) {
    const int i = combo->ItemIndex();
    return i < 0 ? "(none)" : combo->Items()->Get(i);
  }

  // The status text last given to the LED matrix (whether or not it has slid in yet).
  std::string Status() {
    const std::string t = w().StatusScroller->GetText();
    return t.substr(std::min(t.find_first_not_of(' '), t.size()));
  }
  static std::string Cells(const std::string& text) {
    std::string t = text.substr(0, 16);
    t.resize(16, ' ');
    return t;
  }

  // Presses a button and lets ms pass.
  void Press(vcl::TControl* button, std::uint64_t ms = 300) {
    vcl::testkit::Click(button);
    s.Advance(ms);
  }

  // The program's sound files played since Start() (without the message window's beep).
  std::vector<std::wstring> NewSounds() {
    std::vector<std::wstring> all = s.SoundNames(), out;
    for (std::size_t i = sounds_before; i < all.size(); ++i)
      if (all[i] != L"SystemDefault") out.push_back(all[i]);
    return out;
  }

  // Answers the next message window, keeping its caption and text.
  void AnswerMessage() {
    s.user().Do(
        [this] {
          std::string text = SuperMessageDlg->Message->Text();
          for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
          messages.push_back(SuperMessageDlg->Caption() + "|" + text);
          vcl::testkit::Click(SuperMessageDlg->OKBtn);
        },
        "answer the message window");
  }

  // Requests of one command the coupler received since the last ClearRequests.
  std::vector<sim::CouplerRequest> Requests(std::uint8_t command) {
    std::vector<sim::CouplerRequest> out;
    for (const auto& r : device->firmware().requests())
      if (r.command == command) out.push_back(r);
    return out;
  }
  // Whole-block reads (the tag-struct walk) since the last ClearRequests.
  int BlockReads() {
    int n = 0;
    for (const auto& r : Requests(0x01)) n += r.data.size() == 2 && r.data[1] == 4;
    return n;
  }

  win32::testkit::Session s{win32::ScreenMode::kDesktop};
  vcl::testkit::UserRegistry registry;
  std::shared_ptr<sim::CouplerSimDevice> device;
  std::unique_ptr<vcl::TApplication> app;
  std::size_t sounds_before = 0;
  std::vector<std::string> messages;
};

}  // namespace corvane::desktop::testing

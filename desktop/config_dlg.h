// The reader configuration dialog and the text shown for a serial-port failure. The
// dialog is shown modally by an unconfigured start-up and non-modally from the menu;
// hiding it ends the pause of the request loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/buttons.h"
#include "platform/vcl/packs/gradient_form.h"
#include "platform/vcl/registry.h"
#include "platform/vcl/stdctrls.h"

namespace corvane::desktop {

// "Error Code: N -> message", a blank line and the explanation of the code.
std::string DescribeReaderError(int code, const std::string& message);

// Shown, it reads the reader settings of the main window's registry key and keeps the key
// open until it is hidden. OK starts the reader on the checked port, Auto Config looks for
// the coupler on COM1 to COM4; each stores "ReaderType" "S001" and the port only once the
// reader has started. Every start is at 38400 baud and leaves the coupler as the program's
// start-up does (automatic scanning off, tag type 8). A failure is explained in Memo; shown
// modally, the dialog then stays open.
class TConfigDlg : public vcl::packs::TdfsGradientForm {
 public:
  explicit TConfigDlg(vcl::TComponent* owner);
  ~TConfigDlg() override;
  void FormShow(vcl::TComponent* Sender);
  void FormHide(vcl::TComponent* Sender);
  void OKBtnClick(vcl::TComponent* Sender);
  void CANCELBtnClick(vcl::TComponent* Sender);
  void AutoConfigBtnClick(vcl::TComponent* Sender);

  // As read at showing.
  std::string ReaderTypeSetting;
  std::int32_t ReaderPortSetting = 0;
  // Auto Config found, started and stored a reader.
  bool ReaderFound = false;

  vcl::TGroupBox* GroupBox2 = nullptr;
  vcl::TRadioButton* COM1RB = nullptr;
  vcl::TRadioButton* COM2RB = nullptr;
  vcl::TRadioButton* COM3RB = nullptr;
  vcl::TRadioButton* COM4RB = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TMemo* Memo = nullptr;
  vcl::TBitBtn* AutoConfigBtn = nullptr;
  vcl::TBitBtn* OKBtn = nullptr;
  vcl::TBitBtn* CANCELBtn = nullptr;

 private:
  // Starts GemplusS001 on port at 38400 and sets it up as the start-up does; "" or the text
  // of the failure (the reader is then inactive). need_version: a coupler that reported no
  // version ("0.0") counts as a failure.
  std::string StartReader(int port, bool need_version);
  // Stores "ReaderType" "S001" and, unless port is negative, the port; "" or the text of
  // the registry's failure.
  std::string StoreSettings(int port);

  std::unique_ptr<vcl::TRegistry> registry_;
  bool key_open_ = false;
};

}  // namespace corvane::desktop

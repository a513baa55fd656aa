// The main window of the desktop tag station: its controls on the 800 x 600 face, the
// components it owns (reader, timers, database), the start-up that starts the reader and
// connects the database, and closing. The request loop, the record and the look-up lists
// work on the fields and components declared here.
#pragma once

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/casetimer/case_timer.h"
#include "desktop/lookup_lists.h"
#include "platform/vcl/db/database.h"
#include "platform/vcl/db/query.h"
#include "platform/vcl/packs/adv_edit.h"
#include "platform/vcl/packs/caption_btn.h"
#include "platform/vcl/packs/check_radio_box.h"
#include "platform/vcl/packs/cool_btn.h"
#include "platform/vcl/packs/date_picker.h"
#include "platform/vcl/packs/form_shape.h"
#include "platform/vcl/packs/gradient_form.h"
#include "platform/vcl/packs/led.h"
#include "platform/vcl/packs/lu_combo.h"
#include "platform/vcl/packs/matrix.h"
#include "platform/vcl/registry.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/timer.h"
#include "readers/s001/gemplus_s001.h"
#include "records/tag_record.h"

namespace corvane::desktop {

// The window's face: title band, heading, field labels and checklist texts, 800 x 600.
QImage DrawFace();

// A text of the face's labels and checklist as DrawFace lays it out: the rectangle its
// glyphs take and the top of its row, where its control or box begins (face coordinates).
struct FaceText {
  std::string text;
  QRect drawn;
  int row_top;
};
std::vector<FaceText> FaceTexts();

class TMainWindowForm : public vcl::packs::TdfsGradientForm {
 public:
  explicit TMainWindowForm(vcl::TComponent* owner);
  ~TMainWindowForm() override;

  void StartupTimerTimer(vcl::TComponent* Sender);
  void QueryTimerTimer(vcl::TComponent* Sender);  // lookup_lists.cpp
  bool StartReader();
  void dfsGradientFormClose(vcl::TComponent* Sender, vcl::TCloseAction& Action);
  void CoolCaptionBtn2Click(vcl::TComponent* Sender);
  void CoolCaptionBtn3Click(vcl::TComponent* Sender);
  void ConfigReader1Click(vcl::TComponent* Sender);
  void Help1Click(vcl::TComponent* Sender);
  void Exit1Click(vcl::TComponent* Sender);
  void DateTimePicker1Change(vcl::TComponent* Sender);
  void DateTimePicker2Change(vcl::TComponent* Sender);
  void DBDeviceNameEnter(vcl::TComponent* Sender);
  void DBDeviceNameExit(vcl::TComponent* Sender);
  void DBDeviceMfrEnter(vcl::TComponent* Sender);
  void DBDeviceMfrExit(vcl::TComponent* Sender);
  void DBOwnerEnter(vcl::TComponent* Sender);
  void DBOwnerExit(vcl::TComponent* Sender);
  void DBCommentsEnter(vcl::TComponent* Sender);
  void DBCommentsExit(vcl::TComponent* Sender);

  // The request loop (request_loop.cpp): the buttons open a 10 s request window, the
  // scanner tick answers it once; Clear writes the empty record at once.
  void ReadTagBtnClick(vcl::TComponent* Sender);
  void WriteTagBtnClick(vcl::TComponent* Sender);
  void ClearTagBtnClick(vcl::TComponent* Sender);
  void ScannerTimerTimer(vcl::TComponent* Sender);
  void ShowStatus(const std::string& text);
  // The record (tag_record.cpp): built from the controls and written, unpacked from the
  // raw tag data, shown in the controls.
  bool WriteTagRecord();
  void UnpackTagRecord();
  void ShowTagRecord();

  // The start-up step the next tick does (3 once the sequence is over).
  int StartupStep() const { return startup_step_; }

  // --- state ---------------------------------------------------------------------------
  std::string RegistryKeyPath;
  std::string ReaderTypeSetting;
  std::int32_t ReaderPortSetting = 0;
  std::string MessageText;
  bool ScanPaused = false;
  bool RequestDone = false;
  std::string PendingRequest;
  // The look-up lists (lookup_lists.h): an id table per combo, the entry counter of the
  // load and the last SELECT text.
  NameIdTable DeviceNameIds = NameIdTable(kNameIdSlots, 0);
  NameIdTable DeviceMfrIds = NameIdTable(kNameIdSlots, 0);
  NameIdTable OwnerIds = NameIdTable(kNameIdSlots, 0);
  int EntryCounter = 0;
  std::string SelectText;
  // The two tag ids of the last poll; the second is the Tag ID, 0 when no tag answered.
  std::int32_t FirstTagID = 0;
  std::int32_t TagID = 0;
  records::TagUserArea RawTagData{};
  records::LegacyImage LegacyTagData{};
  records::TagImage TagRecord{};

  // --- components ----------------------------------------------------------------------
  readers::TGemplusS001* GemplusS001 = nullptr;
  vcl::TTimer* StartupTimer = nullptr;
  vcl::TTimer* ScannerTimer = nullptr;
  vcl::TTimer* QueryTimer = nullptr;
  components::TCaseTimer* ActiveTimer = nullptr;
  components::TCaseTimer* UpdateDTTimer = nullptr;
  components::TCaseTimer* FindTagTimer = nullptr;
  vcl::TDatabase* CorvaneDB = nullptr;
  vcl::TQuery* SQLQuery = nullptr;
  vcl::packs::TVrFormShape* VrFormShape1 = nullptr;
  vcl::packs::TPopupMenu* MainPopupMenu = nullptr;

  // --- controls ------------------------------------------------------------------------
  vcl::packs::TVrLed* ActiveLED = nullptr;
  vcl::packs::TVrLed* ReadWriteLED = nullptr;
  vcl::TLabel* ActiveLabel = nullptr;
  vcl::TLabel* ReadWriteLabel = nullptr;
  vcl::packs::TVrMatrix* StatusScroller = nullptr;
  vcl::packs::TDBAdvEdit* DBStateNumber = nullptr;
  vcl::packs::TDBAdvEdit* DBDatedTagNumber = nullptr;
  vcl::packs::TDBLUCombo* DBDeviceName = nullptr;
  vcl::packs::TDBLUCombo* DBDeviceMfr = nullptr;
  vcl::packs::TDBLUCombo* DBOwner = nullptr;
  vcl::packs::TDBAdvEdit* DBCapacity = nullptr;
  vcl::packs::TDBAdvEdit* DBSpeed = nullptr;
  vcl::packs::TDBAdvEdit* DBDateInspected = nullptr;
  vcl::packs::TDBAdvEdit* DBComplianceDate = nullptr;
  vcl::packs::TDateTimePicker* DateTimePicker1 = nullptr;
  vcl::packs::TDateTimePicker* DateTimePicker2 = nullptr;
  vcl::TMemo* DBComments = nullptr;
  vcl::packs::TCoolCheckRadioBox *DBVKZ152 = nullptr, *DBVKZ153 = nullptr, *DBVKZ154 = nullptr,
                                 *DBVKZ156 = nullptr, *DBVKZ157 = nullptr, *DBVKZ159 = nullptr,
                                 *DBVKZ1510 = nullptr, *DBVKZ1511 = nullptr, *DBVKZ1512 = nullptr,
                                 *DBVKZ1514 = nullptr, *DBVKZ1515 = nullptr, *DBVKZ1516 = nullptr,
                                 *DBVKZ1517 = nullptr, *DBVKZ1520 = nullptr, *DBVKZ1521 = nullptr,
                                 *DBVKZ1522 = nullptr, *DBVKZ1523 = nullptr, *DBVKZ1524 = nullptr,
                                 *DBVKZ1527 = nullptr, *DBVKZ1528 = nullptr, *DBVKZ1529 = nullptr,
                                 *DBVKZ1533 = nullptr, *DBVKZ1534 = nullptr, *DBVKZ685 = nullptr,
                                 *DBVKZDOCS = nullptr;
  vcl::packs::TCoolBtn* ClearTagBtn = nullptr;
  vcl::packs::TCoolBtn* ReadTagBtn = nullptr;
  vcl::packs::TCoolBtn* WriteTagBtn = nullptr;
  vcl::packs::TCoolCaptionBtn* CoolCaptionBtn1 = nullptr;
  vcl::packs::TCoolCaptionBtn* CoolCaptionBtn2 = nullptr;
  vcl::packs::TCoolCaptionBtn* CoolCaptionBtn3 = nullptr;

 protected:
  void Paint() override;

 private:
  void DatabaseStep();
  // Whether a control of this window (not the window itself) has the keyboard focus.
  bool FieldHasFocus();
  void ShowPopup(const std::string& mode, const std::string& message);

  // The request loop's and the record's own state.
  struct ListChoice {
    std::uint16_t read_id = 0;  // the id the last shown record held for this list
    bool changed = false;       // the user changed the combo since
  };
  ListChoice& ChoiceOf(vcl::TComboBox* combo);
  std::uint16_t ListIdToWrite(vcl::TComboBox* combo, const NameIdTable& ids);
  void ShowListId(vcl::TComboBox* combo, const NameIdTable& ids, std::uint16_t id);
  void TellReaderFailure(const std::string& caption, const std::string& lead);
  void HookRequestLoop();

  ListChoice device_name_choice_, device_mfr_choice_, owner_choice_;
  bool legacy_shown_ = false;  // the record image came from the older layout
  std::string scroll_text_;

  int startup_step_ = 0;
  bool closed_ = false;  // the window closed: the start-up ends where it is
  std::unique_ptr<vcl::TRegistry> registry_;
  bool key_open_ = false;
};

}  // namespace corvane::desktop

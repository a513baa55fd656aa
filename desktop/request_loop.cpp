#include "desktop/request_loop.h"

#include <QDateTime>
#include <string>

#include "desktop/main_window.h"
#include "desktop/super_message_dlg.h"
#include "desktop/windows.h"
#include "platform/base/clock.h"
#include "platform/vcl/formtable.h"

namespace corvane::desktop {

using Form = TMainWindowForm;
using vcl::TComponent;

void Form::HookRequestLoop() {
  ReadTagBtn->OnClick = vcl::Event(*this, &Form::ReadTagBtnClick);
  WriteTagBtn->OnClick = vcl::Event(*this, &Form::WriteTagBtnClick);
  ClearTagBtn->OnClick = vcl::Event(*this, &Form::ClearTagBtnClick);
  ScannerTimer->SetOnTimer(vcl::Event(*this, &Form::ScannerTimerTimer));
  // A combo the user changes no longer stands for the id the tag held.
  for (vcl::TComboBox* combo :
       {static_cast<vcl::TComboBox*>(DBDeviceName), static_cast<vcl::TComboBox*>(DBDeviceMfr),
        static_cast<vcl::TComboBox*>(DBOwner)})
    combo->OnChange = [this](TComponent* sender) {
      ChoiceOf(static_cast<vcl::TComboBox*>(sender)).changed = true;
    };
}

// The text slides in from the right: 16 spaces and the text, then one character off the
// front every 15 ms until the text's first 16 characters are in view. The matrix is
// repainted at each step and the thread sleeps between them without taking messages, so
// the user sees the text before the tag is read or written, and no click is taken meanwhile.
void Form::ShowStatus(const std::string& text) {
  scroll_text_ = std::string(kStatusSlideSteps, ' ') + text;
  StatusScroller->SetText(scroll_text_);
  for (int step = 0; step < kStatusSlideSteps; ++step) {
    scroll_text_.erase(0, 1);
    StatusScroller->SetText(scroll_text_);
    StatusScroller->Repaint();
    base::SleepMs(kStatusSlideStepMs);
  }
}

namespace {
void OpenRequest(Form& f, vcl::TControl* button, const char* kind) {
  button->SetEnabled(false);
  button->SetEnabled(true);
  if (!f.FindTagTimer->HasTimeExpired()) return;  // a window is open: the click does nothing
  f.PendingRequest = kind;
  f.RequestDone = false;
  f.FindTagTimer->Set(kRequestWindowMs);
  f.ShowStatus("Scanning For Tag");
}
}  // namespace

void Form::ReadTagBtnClick(TComponent*) { OpenRequest(*this, ReadTagBtn, "Read"); }
void Form::WriteTagBtnClick(TComponent*) { OpenRequest(*this, WriteTagBtn, "Write"); }

void Form::ScannerTimerTimer(TComponent*) {
  // The date pickers follow the clock, also while the loop rests.
  if (UpdateDTTimer->HasTimeExpired()) {
    UpdateDTTimer->Set(kDateRefreshMs);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(base::SystemClock().WallMs()));
    DateTimePicker1->SetDateTime(now);
    DateTimePicker2->SetDateTime(now);
  }
  if (ScanPaused || !GemplusS001->Active() || !Active()) return;
  if (ActiveTimer->HasTimeExpired()) {
    ActiveTimer->Set(kActiveBlinkMs);
    ActiveLED->SetActive(!ActiveLED->Active());
    ActiveLED->Repaint();
  }
  // No tick starts while this one works, also not inside a modal message.
  ScannerTimer->SetEnabled(false);
  if (!FindTagTimer->HasTimeExpired()) {
    if (!ReadWriteLED->Active()) ReadWriteLED->SetActive(true);
    GemplusS001->C210_C240_ReadTagIDs(FirstTagID, TagID);
    if (!ToleratedStatus(GemplusS001->Error())) {
      ShowStatus("Tag Error!!!");  // the window stays open: the next tick polls again
      ScannerTimer->SetEnabled(true);
      return;
    }
    if (TagID != 0 && PendingRequest == "Read") {
      RequestDone = true;
      FindTagTimer->Set(1);
      ShowStatus("Reading Tag");
      if (GemplusS001->C240_ReadAccessRights() != 0) GemplusS001->C240_ClearAccessRights();
      // Nothing of an earlier tag may remain behind a read that stops part-way.
      RawTagData.fill(0);
      GemplusS001->C240_ReadTagStruct(RawTagData.data(), static_cast<int>(RawTagData.size()), 4);
      const int error = GemplusS001->Error();
      if (error != 0 && error != readers::kStatusLockedChip) {
        TagID = 0;
        MessageText = std::string("\n") + "There Was An Error Reading The Data From This Tag!\n\n" +
                      "Error Message: " + GemplusS001->ErrorMsg();
        PlayProgramSound("Error.wav");
        SuperMessageDlg->ShowSuperMessage("Read Error...", MessageText);
        ScannerTimer->SetEnabled(true);
        ReadWriteLED->SetActive(false);
        return;
      }
      UnpackTagRecord();
      ShowTagRecord();
      ShowStatus("Read Successful");
      ReadWriteLED->SetActive(false);
    } else if (TagID != 0 && PendingRequest == "Write") {
      RequestDone = true;
      FindTagTimer->Set(1);
      ShowStatus("Writing Tag");
      ShowStatus(WriteTagRecord() ? "Write Successful" : "Tag Error!!!");
      ReadWriteLED->SetActive(false);
    }
  }
  if (FindTagTimer->HasTimeExpired() && !RequestDone) {
    RequestDone = true;
    ReadWriteLED->SetActive(false);
    ShowStatus("No Tag Present");
  }
  ScannerTimer->SetEnabled(true);
}

void Form::ClearTagBtnClick(TComponent*) {
  ClearTagBtn->SetEnabled(false);
  ClearTagBtn->SetEnabled(true);
  ShowStatus("Clearing Tag");
  ReadWriteLED->SetActive(true);
  TagID = 0;
  TagRecord.fill(0);
  if (GemplusS001->Active()) {
    if (GemplusS001->C240_ReadAccessRights() != 0) GemplusS001->C240_ClearAccessRights();
    GemplusS001->C240_WriteTagStruct(TagRecord.data(), static_cast<int>(TagRecord.size()), 4);
    const int error = GemplusS001->Error();
    if (error != 0) {
      if (!ToleratedStatus(error)) {
        TellReaderFailure("Error...", "Communication With RFID Reader Has Failed!\n\n");
      } else {
        // No tag answered or its chip is locked: nothing was cleared, and the form keeps
        // what it shows.
        TellReaderFailure("Error...", "The Tag Has NOT Been Cleared!\n\n");
        ShowStatus("Tag Error!!!");
        ReadWriteLED->SetActive(false);
        return;
      }
    }
  }
  legacy_shown_ = false;
  ShowTagRecord();
  ReadWriteLED->SetActive(false);
}

}  // namespace corvane::desktop

// The QD media dialogs: the file-open and file-save dialogs with a preview of sound and
// video files right of the standard controls. The selected file plays in the panel (a
// video inside a frame, a sound as a loudspeaker picture) once the selection has rested
// for 1500 ms, from a private temporary copy; "Show preview" plays automatically, "Loop"
// plays it again whenever it stops, and the preview button opens a video in its own
// resizable window (Escape closes it).
#pragma once

#include <string>

#include "components/qdmediadialogs/file_dialogs.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/mplayer.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/timer.h"

namespace corvane::components {

class TQDMediaDialogImpl : public vcl::TComponent {
 public:
  explicit TQDMediaDialogImpl(TOpenDialog* dialog);
  ~TQDMediaDialogImpl() override;

  void ExecuteEnter();
  void ExecuteExit();
  void DoShow();
  void DoClose();
  void DoSelectionChange();
  void DoFolderChange();
  void UpdateNotify(vcl::TComponent* Sender);
  void MediaNotify(vcl::TComponent* Sender);
  void OnShowCheck(vcl::TComponent* Sender);
  void PreviewClick(vcl::TComponent* Sender);
  void PreviewKeyPress(vcl::TComponent* Sender, char& Key);
  void OnResize(vcl::TComponent* Sender);
  void OnPreviewShow(vcl::TComponent* Sender);
  // The file exists (it has attributes) and is a regular file.
  static bool ValidFile(const std::string& name);

  vcl::TPanel* PicturePanel;
  vcl::TLabel* PictureLabel;
  vcl::TSpeedButton* PreviewButton;
  vcl::TPanel* PaintPanel;
  vcl::TMediaPlayer* MediaPlayer;
  vcl::TImage* SoundImage;
  vcl::TPanel* CommandPanel;
  vcl::TCheckBox* LoopCheckBox;
  vcl::TCheckBox* ShowCheckBox;

  // For tests.
  vcl::TTimer* MediaTimer() const { return media_timer_; }
  vcl::TTimer* UpdateTimer() const { return update_timer_; }
  const std::string& TemporaryName() const { return temporary_name_; }
  const std::string& CurrentName() const { return current_name_; }
  vcl::TRect NaturalRect() const { return natural_rect_; }
  vcl::TRect FittedRect() const { return fitted_rect_; }
  vcl::TRect ShownRect() const { return display_rect_; }
  bool Previewing() const { return previewing_; }
  bool Settled() const { return settled_; }
  vcl::TForm* PreviewForm() const { return preview_form_; }

  // The temporary folder (TMPDIR, else /tmp) with a closing "/".
  static std::string TempFolder();
  // How many names QDMD0... the search for a temporary copy tries.
  static constexpr int kMaxTemporaryNames = 1000;

 private:
  class TPreviewForm;
  bool HasVideo() const;
  void CloseAndDeleteTemporary();
  // Makes the temporary copy of current_name_; answers whether the copy worked.
  bool MakeTemporaryCopy();
  void Realign();
  void PlacePreview();

  TOpenDialog* dialog_;
  vcl::TTimer* media_timer_;
  vcl::TTimer* update_timer_;
  std::string temporary_name_;
  std::string current_name_;
  vcl::TRect natural_rect_;
  bool previewing_ = false;
  bool settled_ = true;
  vcl::TRect fitted_rect_;
  vcl::TRect display_rect_;
  vcl::TForm* preview_form_ = nullptr;
  vcl::TPanel* preview_panel_ = nullptr;
};

class TQDOpenMediaDialog : public TOpenDialog {
 public:
  explicit TQDOpenMediaDialog(vcl::TComponent* owner = nullptr);
  ~TQDOpenMediaDialog() override;
  bool AutoShow() const { return impl_->ShowCheckBox->Checked(); }
  void SetAutoShow(bool v) { impl_->ShowCheckBox->SetChecked(v); }
  bool Loop() const { return impl_->LoopCheckBox->Checked(); }
  void SetLoop(bool v) { impl_->LoopCheckBox->SetChecked(v); }
  bool Execute() override;
  TQDMediaDialogImpl* Impl() const { return impl_; }

 protected:
  void DoShow() override;
  void DoClose() override;
  void DoSelectionChange() override;
  void DoFolderChange() override;

 private:
  TQDMediaDialogImpl* impl_;
};

class TQDSaveMediaDialog : public TSaveDialog {
 public:
  explicit TQDSaveMediaDialog(vcl::TComponent* owner = nullptr);
  ~TQDSaveMediaDialog() override;
  bool AutoShow() const { return impl_->ShowCheckBox->Checked(); }
  void SetAutoShow(bool v) { impl_->ShowCheckBox->SetChecked(v); }
  bool Loop() const { return impl_->LoopCheckBox->Checked(); }
  void SetLoop(bool v) { impl_->LoopCheckBox->SetChecked(v); }
  bool Execute() override;
  TQDMediaDialogImpl* Impl() const { return impl_; }

 protected:
  void DoShow() override;
  void DoClose() override;
  void DoSelectionChange() override;
  void DoFolderChange() override;

 private:
  TQDMediaDialogImpl* impl_;
};

// The dialog template "DLGTEMPLATE": 316 x 76 units, its static item 204 x 76.
extern const TDialogTemplate kQDMediaDialogTemplate;
// Puts both dialogs on the palette page "Tessaly".
void RegisterQDMediaDialogs();

}  // namespace corvane::components

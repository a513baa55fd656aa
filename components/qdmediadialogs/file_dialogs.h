// The class library's file-open and file-save dialogs, on Qt's own (non-native) file
// dialog placed inside a form of the class library: that form is the dialog window, the
// file dialog fills its standard area (the static rectangle), and a dialog template can
// widen the window so that a component puts its own controls right of that area.
//
// While Execute runs, the dialog reports what the user does through its dynamic event
// methods: DoShow once the dialog window exists, DoSelectionChange for every change of the
// selected file (FileName is then the file under the cursor), DoFolderChange when another
// folder is entered, DoClose when the window goes. FileName is the chosen file afterwards.
#pragma once

#include <string>

#include "platform/vcl/forms.h"

class QFileDialog;

namespace corvane::components {

enum TOpenOption {
  // clang-format off
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,
  ofEnableSizing
};
// clang-format on
using TOpenOptions = vcl::TSet<TOpenOption>;

// A dialog template: the size of the whole dialog and of its static item (where the
// standard controls go), in dialog units of its font (MS Sans Serif 8: 4 units are 6
// pixels across, 8 units are 13 pixels down).
struct TDialogTemplate {
  const char* name;
  int width_du, height_du;
  int static_width_du, static_height_du;
};

class TOpenDialog : public vcl::TComponent {
 public:
  explicit TOpenDialog(vcl::TComponent* owner = nullptr);
  ~TOpenDialog() override;

  // "Description|pattern;pattern|Description|pattern..."
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& f) { filter_ = f; }
  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& f) { file_name_ = f; }
  const std::string& InitialDir() const { return initial_dir_; }
  void SetInitialDir(const std::string& d) { initial_dir_ = d; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions o) { options_ = o; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& t) { title_ = t; }
  // Null: the standard dialog alone.
  const TDialogTemplate* Template() const { return template_; }
  void SetTemplate(const TDialogTemplate* t) { template_ = t; }

  // Runs the dialog modally; true when the user chose a file.
  virtual bool Execute();

  // While Execute runs: the dialog window, its client area and the static rectangle (the
  // area of the standard controls); the file dialog itself (for tests).
  vcl::TForm* DialogWindow() const { return window_; }
  vcl::TRect StaticRect() const { return static_rect_; }
  QFileDialog* FileDialog() const { return file_dialog_; }

  vcl::TNotifyEvent OnShow, OnClose, OnSelectionChange, OnFolderChange;

  // The size of the standard area in pixels.
  static constexpr int kStandardWidth = 440, kStandardHeight = 380;

 protected:
  virtual void DoShow();
  virtual void DoClose();
  virtual void DoSelectionChange();
  virtual void DoFolderChange();
  virtual bool SaveMode() const { return false; }

 private:
  std::string filter_, file_name_, initial_dir_, title_;
  TOpenOptions options_ = {ofHideReadOnly, ofEnableSizing};
  const TDialogTemplate* template_ = nullptr;
  vcl::TForm* window_ = nullptr;
  QFileDialog* file_dialog_ = nullptr;
  vcl::TRect static_rect_;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(vcl::TComponent* owner = nullptr) : TOpenDialog(owner) {}

 protected:
  bool SaveMode() const override { return true; }
};

// The Qt name filters of a filter text ("Wave files (*.wav)|*.wav" gives
// "Wave files (*.wav)"); a description without a pattern is dropped.
QStringList QtNameFilters(const std::string& filter);

}  // namespace corvane::components

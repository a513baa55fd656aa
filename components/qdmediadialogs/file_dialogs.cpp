/*
 * Builds and runs the file dialog. Execute sizes a class-library form from the standard area and
 * the optional template, places a non-native QFileDialog inside it as a plain child, wires its
 * signals to the Do... hooks and runs the form modally. The finished signal decides the result and
 * sets the form's modal result, which ends ShowModal. The form is then freed on both the normal
 * and the exception path, and FileName is put back when nothing was chosen. QtNameFilters turns
 * the pipe-separated filter text into Qt name filters.
 */
#include "components/qdmediadialogs/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>

#include "platform/text/cp1252.h"
#include "platform/win32/ui/layer.h"

namespace corvane::components {
namespace {

// Filter text goes through text::ToWide on its way to Qt; paths take the UTF-8 route of QPath
// instead.
QString Q(const std::string& s) { return QString::fromStdWString(text::ToWide(s)); }

// Paths of this machine are UTF-8 on the way to Qt.
QString QPath(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// The way back: a Qt path as UTF-8 bytes, the form file_name_ is kept in.
std::string APath(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
  QStringList out;
  QStringList parts = Q(filter).split(QLatin1Char('|'));
  // Reads description and pattern pairs; a trailing description with no pattern part fails i + 1 <
  // size and is dropped. Example: "Wave (*.wav)|*.wav;*.wave" loses its own "(*.wav)" and gives
  // "Wave (*.wav *.wave)". A description that starts with '(' has open == 0 and is kept whole.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    if (patterns.isEmpty()) continue;
    // Qt reads the patterns from the last parentheses, separated by spaces.
    qsizetype open = description.lastIndexOf(QLatin1Char('('));
    if (open > 0 && description.endsWith(QLatin1Char(')'))) description = description.left(open).trimmed();
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out;
}

TOpenDialog::TOpenDialog(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TOpenDialog::~TOpenDialog() {
  if (window_) vcl::Free(window_);
}

bool TOpenDialog::Execute() {
  // window_ is set for the length of a run, so a second call made from inside the run, from an
  // event handler say, is refused.
  if (window_) throw vcl::EInvalidOperation("The dialog is already shown");
  int width = kStandardWidth, height = kStandardHeight;
  if (template_) {
    // Only the part of the template beyond its static item widens the window. For the 316-wide
    // template with a 204-wide static item, (316 - 204) * 6 / 4 = 168 pixels, giving 608; its
    // height of 76 gives 123, below the standard 380.
    width += (template_->width_du - template_->static_width_du) * 6 / 4;
    int h = template_->height_du * 13 / 8;
    if (h > height) height = h;
  }
  // The static rectangle keeps the standard width but takes the final height, so everything right
  // of kStandardWidth is left for a component's controls.
  static_rect_ = vcl::Rect(0, 0, kStandardWidth, height);

  window_ = new vcl::TForm(nullptr);
  window_->SetName("OpenDialog");
  window_->SetCaption(!title_.empty() ? title_ : SaveMode() ? "Save As" : "Open");
  window_->SetBorderStyle(vcl::bsDialog);
  window_->SetBorderIcons({vcl::biSystemMenu});
  window_->SetPosition(vcl::poScreenCenter);
  window_->SetClientSize(width, height);
  QWidget* host = win32::WidgetOf(window_->Handle());

  // Held through a QPointer so that the finished handler can tell whether the dialog still exists
  // before it reads the selection.
  QPointer<QFileDialog> fd = new QFileDialog(host, Qt::Widget);
  file_dialog_ = fd;
  // A dialog is a window of its own whatever its flags say at construction: make it a
  // plain child of the dialog window.
  fd->setWindowFlags(Qt::Widget);
  // Only Qt's own dialog can live as a widget inside another window.
  fd->setOption(QFileDialog::DontUseNativeDialog, true);
  fd->setOption(QFileDialog::ReadOnly, options_.Contains(ofReadOnly));
  fd->setOption(QFileDialog::DontConfirmOverwrite, !options_.Contains(ofOverwritePrompt));
  fd->setAcceptMode(SaveMode() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Open mode asks for an existing file only with ofFileMustExist; save mode accepts any name.
  fd->setFileMode(SaveMode() || !options_.Contains(ofFileMustExist) ? QFileDialog::AnyFile
                                                                    : QFileDialog::ExistingFile);
  QStringList filters = QtNameFilters(filter_);
  if (!filters.isEmpty()) fd->setNameFilters(filters);
  std::string folder = initial_dir_;
  std::string name = file_name_;
  // With no initial folder, an absolute FileName supplies its own folder, and only its file part
  // is selected. A relative name leaves the current directory in charge.
  if (folder.empty() && !name.empty() && QFileInfo(QPath(name)).isAbsolute())
    folder = APath(QFileInfo(QPath(name)).absolutePath());
  fd->setDirectory(folder.empty() ? QDir::currentPath() : QPath(folder));
  if (!name.empty()) fd->selectFile(QFileInfo(QPath(name)).fileName());
  fd->setGeometry(static_rect_.Left, static_rect_.Top, static_rect_.Width(), static_rect_.Height());

  // Each move of the current item overwrites file_name_ before the event fires. This is why a run
  // that chooses nothing has to put the earlier value back.
  QObject::connect(fd, &QFileDialog::currentChanged, fd, [this](const QString& path) {
    file_name_ = APath(path);
    DoSelectionChange();
  });
  // Every change of the folder shown, by the user or by the program.
  if (auto* model = fd->findChild<QFileSystemModel*>())
    QObject::connect(model, &QFileSystemModel::rootPathChanged, fd,
                     [this](const QString&) { DoFolderChange(); });
  bool chosen = false;
  // chosen is captured by reference; the handler is called from inside ShowModal below, while
  // chosen is still alive.
  QObject::connect(fd, &QFileDialog::finished, fd, [this, &chosen, fd](int result) {
    chosen = result == QDialog::Accepted && fd && !fd->selectedFiles().isEmpty();
    if (chosen) file_name_ = APath(fd->selectedFiles().first());
    if (window_) window_->SetModalResult(chosen ? vcl::mrOk : vcl::mrCancel);
  });
  // DoShow is raised from the form's own show event, so handlers already find DialogWindow and
  // StaticRect set.
  window_->OnShow = [this](vcl::TComponent*) { DoShow(); };
  fd->show();

  // Taken after setup. Selection changes during the run overwrite file_name_, and a cancelled run
  // restores this value.
  std::string before = file_name_;
  try {
    window_->ShowModal();
  } catch (...) {
    DoClose();
    file_dialog_ = nullptr;
    vcl::Free(window_);
    window_ = nullptr;
    throw;
  }
  // DoClose comes before the form is freed so that handlers can still reach DialogWindow.
  // file_dialog_ is cleared because the file dialog is a child of the form's widget.
  DoClose();
  file_dialog_ = nullptr;
  vcl::Free(window_);
  window_ = nullptr;
  if (!chosen) file_name_ = before;
  return chosen;
}

void TOpenDialog::DoShow() {
  if (OnShow) OnShow(this);
}
void TOpenDialog::DoClose() {
  if (OnClose) OnClose(this);
}
void TOpenDialog::DoSelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}
void TOpenDialog::DoFolderChange() {
  if (OnFolderChange) OnFolderChange(this);
}

}  // namespace corvane::components

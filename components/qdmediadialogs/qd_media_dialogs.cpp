/*
 * Media open and save dialogs that add a preview strip to the file dialog. It holds a label, a
 * video frame and Show/Loop check boxes, placed right of the standard area in the room a template
 * adds. TQDMediaDialogImpl, owned by the dialog, is called at each dialog step through the
 * macro-generated overrides. It adopts the panel and player into the dialog window on show and
 * releases them on close. Once a selection has stayed put for 1500 ms, it opens the file in the
 * media player, through a private temporary copy when one can be made, and fits any video into the
 * frame. A preview button opens a resizable modal window that plays the video at its natural size.
 */
#include "components/qdmediadialogs/qd_media_dialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/vcl/application.h"

namespace corvane::components {
namespace {

const char* const kMediaFilter =
    "All media (*.wav;*.mid;*.avi)|*.wav;*.mid;*.avi|Wave File (*.wav)|*.wav|MIDI File (*.mid)|*.mid|Video "
    "(*.avi)|*.avi|All files (*.*)|*.*";

// Each '#' fills one pixel at (x0 + x, y0 + y); each row ends at its terminator, so rows may
// differ in length.
void FillRows(vcl::TCanvas* c, int x0, int y0, const char* const rows[], int count, vcl::TColor color) {
  c->Brush()->SetColor(color);
  for (int y = 0; y < count; ++y)
    for (int x = 0; rows[y][x]; ++x)
      if (rows[y][x] == '#') c->FillRect(vcl::Rect(x0 + x, y0 + y, x0 + x + 1, y0 + y + 1));
}

// 16 x 16: a small screen with a play mark, on the button's face colour.
void DrawPreviewGlyph(vcl::TBitmap* b) {
  b->SetSize(16, 16);
  vcl::TCanvas* c = b->Canvas();
  c->Brush()->SetColor(vcl::clSilver);
  c->FillRect(vcl::Rect(0, 0, 16, 16));
  c->Brush()->SetColor(vcl::clBlack);
  c->FrameRect(vcl::Rect(1, 2, 15, 13));
  c->Brush()->SetColor(vcl::clNavy);
  c->FillRect(vcl::Rect(2, 3, 14, 12));
  static const char* const play[] = {"#", "##", "###", "####", "###", "##", "#"};
  FillRows(c, 6, 4, play, 7, vcl::clWhite);
  c->Brush()->SetColor(vcl::clBlack);
  c->FillRect(vcl::Rect(5, 13, 11, 15));
}

// 32 x 32: a loudspeaker with two sound waves.
void DrawSoundGlyph(vcl::TBitmap* b) {
  b->SetSize(32, 32);
  vcl::TCanvas* c = b->Canvas();
  c->Brush()->SetColor(vcl::clBtnFace);
  c->FillRect(vcl::Rect(0, 0, 32, 32));
  c->Brush()->SetColor(vcl::clBlack);
  c->FillRect(vcl::Rect(4, 11, 11, 21));
  // Eight one-pixel columns, each one pixel longer at both ends than the last, widen into the cone
  // right of the box.
  for (int i = 0; i < 8; ++i) c->FillRect(vcl::Rect(11 + i, 11 - i, 12 + i, 21 + i));
  c->Brush()->SetColor(vcl::clGray);
  c->FillRect(vcl::Rect(5, 12, 10, 20));
  c->Brush()->SetColor(vcl::clBlack);
  // Two arcs, at r = 4 and 8 around row 16: a vertical stroke at x = 21 + r / 2, with a short
  // piece one column further left at its top and at its bottom.
  for (int r : {4, 8}) {
    c->FillRect(vcl::Rect(21 + r / 2, 16 - r, 22 + r / 2, 16 + r));
    c->FillRect(vcl::Rect(20 + r / 2, 15 - r, 21 + r / 2, 16 - r + 1));
    c->FillRect(vcl::Rect(20 + r / 2, 16 + r - 1, 21 + r / 2, 17 + r));
  }
}

// The extension with its dot, or empty when there is no dot or the last dot lies in a folder name.
// "/a.b/c" gives "" and "/a/c.wav" gives ".wav"; only '/' counts as a separator.
std::string Extension(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot);
}

// Copies a regular file into an already open descriptor and returns false if the open, the stat, a
// read or a write fails, or if the source is not a regular file. O_NONBLOCK keeps open from
// waiting on a FIFO, which the S_ISREG test then turns away.
bool CopyInto(int out, const std::string& source) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat st {};
  bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[65536];
  while (ok) {
    ssize_t r = ::read(in, buffer, sizeof buffer);
    // Interrupted calls are retried. A read of 0 is end of file and ends the loop with ok
    // unchanged.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ok = false;
    if (r <= 0) break;
    // write may accept only part of the buffer, so the loop goes on from where it stopped; a write
    // of 0 counts as a failure, so the loop cannot spin.
    for (ssize_t done = 0; ok && done < r;) {
      ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
  }
  ::close(in);
  return ok;
}

}  // namespace

const TDialogTemplate kQDMediaDialogTemplate{"DLGTEMPLATE", 316, 76, 204, 76};

// The preview window: Escape closes it, and its panel follows its size.
class TQDMediaDialogImpl::TPreviewForm : public vcl::TForm {
 public:
  TPreviewForm(TQDMediaDialogImpl* impl) : vcl::TForm(impl), impl_(impl) {}

 protected:
  // WM_CHAR goes to PreviewKeyPress first, and a key it sets to 0 (Escape) is swallowed. After the
  // form has handled WM_SIZE, the panel and player are laid out again for the new client size.
  void WndProc(vcl::TMessage& m) override {
    if (m.Msg == WM_CHAR) {
      char key = static_cast<char>(m.WParam);
      impl_->PreviewKeyPress(this, key);
      if (key == 0) return;
    }
    vcl::TForm::WndProc(m);
    if (m.Msg == WM_SIZE) impl_->PlacePreview();
  }

 private:
  TQDMediaDialogImpl* impl_;
};

// The controls are built here without a window; PicturePanel gets one only in DoShow, and the rest
// hang below it. The bounds set here are provisional: Realign and DoShow replace them.
TQDMediaDialogImpl::TQDMediaDialogImpl(TOpenDialog* dialog) : vcl::TComponent(dialog), dialog_(dialog) {
  PicturePanel = new vcl::TPanel(this);
  PicturePanel->SetName("PicturePanel");
  PicturePanel->SetBounds(204, 5, 169, 200);
  PicturePanel->SetCaption("");
  PicturePanel->SetBevelOuter(vcl::bvNone);
  PicturePanel->SetBorderWidth(6);

  PictureLabel = new vcl::TLabel(this);
  PictureLabel->SetName("PictureLabel");
  PictureLabel->SetParent(PicturePanel);
  PictureLabel->SetAutoSize(false);
  PictureLabel->SetBounds(6, 6, 157, 33);
  PictureLabel->SetCaption("");

  CommandPanel = new vcl::TPanel(this);
  CommandPanel->SetName("CommandPanel");
  CommandPanel->SetParent(PicturePanel);
  CommandPanel->SetBounds(0, 2, 150, 26);
  CommandPanel->SetCaption("");

  PreviewButton = new vcl::TSpeedButton(this);
  PreviewButton->SetName("PreviewButton");
  PreviewButton->SetParent(PicturePanel);
  PreviewButton->SetBounds(77, 1, 23, 22);
  // Enabled only once a file with a usable picture has settled.
  PreviewButton->SetEnabled(false);
  PreviewButton->SetHint("Show Preview");
  PreviewButton->SetShowHint(true);
  DrawPreviewGlyph(PreviewButton->Glyph());
  PreviewButton->OnClick = [this](vcl::TComponent* s) { PreviewClick(s); };

  PaintPanel = new vcl::TPanel(this);
  PaintPanel->SetName("PaintPanel");
  PaintPanel->SetParent(PicturePanel);
  PaintPanel->SetBounds(6, 29, 157, 145);
  PaintPanel->SetCaption("");
  PaintPanel->SetBevelInner(vcl::bvRaised);
  PaintPanel->SetBevelOuter(vcl::bvLowered);

  SoundImage = new vcl::TImage(this);
  SoundImage->SetName("SoundImage");
  SoundImage->SetParent(PaintPanel);
  DrawSoundGlyph(SoundImage->Picture()->Bitmap());
  SoundImage->SetBounds(0, 0, 32, 32);
  SoundImage->SetVisible(false);

  MediaPlayer = new vcl::TMediaPlayer(this);
  MediaPlayer->SetName("MediaPlayer");
  MediaPlayer->SetDisplay(PaintPanel);
  MediaPlayer->SetVisible(false);
  // The player draws on PaintPanel. Its button bar stays hidden until the preview window shows it,
  // and Record and Eject are dropped from it.
  MediaPlayer->SetVisibleButtons(MediaPlayer->VisibleButtons() >> vcl::btRecord >> vcl::btEject);

  // Polls every 50 ms from construction on, reapplying the display rectangle and restarting looped
  // playback.
  media_timer_ = new vcl::TTimer(this);
  media_timer_->SetInterval(50);
  media_timer_->SetOnTimer([this](vcl::TComponent* s) { MediaNotify(s); });
  // The settle delay: each selection change restarts it, so only a selection held for 1500 ms gets
  // opened.
  update_timer_ = new vcl::TTimer(this);
  update_timer_->SetEnabled(false);
  update_timer_->SetInterval(1500);
  update_timer_->SetOnTimer([this](vcl::TComponent* s) { UpdateNotify(s); });

  LoopCheckBox = new vcl::TCheckBox(this);
  LoopCheckBox->SetName("LoopCheckBox");
  LoopCheckBox->SetParent(CommandPanel);
  LoopCheckBox->SetBounds(100, 5, 50, 15);
  LoopCheckBox->SetChecked(true);
  LoopCheckBox->SetCaption("Loop");

  ShowCheckBox = new vcl::TCheckBox(this);
  ShowCheckBox->SetName("ShowCheckBox");
  ShowCheckBox->SetParent(CommandPanel);
  ShowCheckBox->SetBounds(6, 5, 90, 15);
  ShowCheckBox->SetChecked(true);
  ShowCheckBox->SetCaption("Show preview");
  ShowCheckBox->OnClick = [this](vcl::TComponent* s) { OnShowCheck(s); };
  // Fits the children to the panel's initial size.
  Realign();
}

TQDMediaDialogImpl::~TQDMediaDialogImpl() {
  // The player stops before its display goes.
  MediaPlayer->Close();
  // A temporary copy still on disk is removed.
  if (!temporary_name_.empty()) ::unlink(temporary_name_.c_str());
}

// The label along the top, the check boxes along the bottom, the video frame in between,
// inside the panel's border.
void TQDMediaDialogImpl::Realign() {
  // Example with the initial 169 x 200 panel and border 6: w = 157 and h = 188. The label goes at
  // (6, 6), 33 high; the check-box strip at y = 6 + 188 - 26 = 168; the video frame at y = 39, 188
  // - 33 - 26 = 129 high.
  const int b = PicturePanel->BorderWidth();
  const int w = PicturePanel->Width() - 2 * b;
  const int h = PicturePanel->Height() - 2 * b;
  const int label_h = PictureLabel->Height(), command_h = CommandPanel->Height();
  PictureLabel->SetBounds(b, b, w, label_h);
  CommandPanel->SetBounds(b, b + h - command_h, w, command_h);
  PaintPanel->SetBounds(b, b + label_h, w, h - label_h - command_h);
}

std::string TQDMediaDialogImpl::TempFolder() {
  const char* env = std::getenv("TMPDIR");
  // TMPDIR is used only when it is an absolute path; the result always ends in '/'.
  std::string folder = env && env[0] == '/' ? env : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool TQDMediaDialogImpl::ValidFile(const std::string& name) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes; an embedded NUL would cut the
  // path short and is refused first.
  return !name.empty() && name.find('\0') == std::string::npos && ::stat(name.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

bool TQDMediaDialogImpl::HasVideo() const {
  // A medium that reports a picture of no size has no picture to fit.
  return MediaPlayer->HasVideo() && natural_rect_.Width() > 0 && natural_rect_.Height() > 0;
}

void TQDMediaDialogImpl::ExecuteEnter() {
  // Runs before each run. With ofOldStyleDialog no template is set and the window is not widened;
  // otherwise the template makes room for the panel.
  dialog_->SetTemplate(dialog_->Options().Contains(ofOldStyleDialog) ? nullptr : &kQDMediaDialogTemplate);
}

void TQDMediaDialogImpl::ExecuteExit() {
  // Runs after every run, normal or thrown: the temporary copy is removed and forgotten.
  if (!temporary_name_.empty()) {
    ::unlink(temporary_name_.c_str());
    temporary_name_.clear();
  }
}

void TQDMediaDialogImpl::DoShow() {
  vcl::TForm* window = dialog_->DialogWindow();
  vcl::TRect client = window->ClientRect();
  vcl::TRect st = dialog_->StaticRect();
  // The panel fills the strip from the static rectangle's right edge to the client's right, from 4
  // pixels below the top to the bottom. With the template, 608 - 440 = 168 pixels wide.
  PicturePanel->SetBounds(st.Right, client.Top + 4, client.Right - st.Right,
                          client.Bottom - (client.Top + 4));
  Realign();
  // Placed after Realign so that it sits 2 pixels inside the final right edge of the video frame.
  PreviewButton->SetLeft(PaintPanel->BoundsRect().Right - PreviewButton->Width() - 2);
  PicturePanel->SetParent(window);
  MediaPlayer->SetParent(window);
}

void TQDMediaDialogImpl::DoClose() {
  MediaPlayer->SetWait(true);
  MediaPlayer->Close();
  // The dialog window goes: the panel and the player stay with this object.
  PicturePanel->SetParent(nullptr);
  MediaPlayer->SetParent(nullptr);
}

// The player is closed before the file it may have open is unlinked. The caller clears the name.
void TQDMediaDialogImpl::CloseAndDeleteTemporary() {
  MediaPlayer->SetWait(true);
  MediaPlayer->Close();
  ::unlink(temporary_name_.c_str());
}

void TQDMediaDialogImpl::DoFolderChange() {
  // Entering another folder drops the temporary copy and clears the label, the sound image and the
  // preview button.
  if (!temporary_name_.empty()) CloseAndDeleteTemporary();
  temporary_name_.clear();
  SoundImage->SetVisible(false);
  PreviewButton->SetEnabled(false);
  PictureLabel->SetCaption("");
}

void TQDMediaDialogImpl::DoSelectionChange() {
  // Each change disables the preview and restarts the settle timer by turning it off and on. With
  // settled_ false, MediaNotify neither restarts nor repaints meanwhile; a playing medium pauses
  // until the selection settles.
  PreviewButton->SetEnabled(false);
  update_timer_->SetEnabled(false);
  settled_ = false;
  PictureLabel->SetEnabled(false);
  update_timer_->SetEnabled(true);
  if (MediaPlayer->Mode() == vcl::mpPlaying) MediaPlayer->Pause();
}

bool TQDMediaDialogImpl::MakeTemporaryCopy() {
  const std::string base = TempFolder() + "/QDMD";
  const std::string ext = Extension(current_name_);
  // Tries QDMD0, QDMD1 and so on, each with the source's extension, up to kMaxTemporaryNames
  // names. "clip.avi" gives QDMD0.avi, or QDMD1.avi if that name is taken.
  for (int n = 0; n < kMaxTemporaryNames; ++n) {
    std::string name = base + std::to_string(n) + ext;
    // Only a new file of our own: never an existing one, never through a symbolic link.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      // Any error other than a taken name ends the search.
      break;  // the folder takes no file at all
    }
    // Set as soon as the file exists, so a copy that fails part way still gets unlinked later.
    temporary_name_ = name;
    bool copied = CopyInto(fd, current_name_);
    if (::close(fd) != 0) copied = false;
    return copied;
  }
  return false;
}

void TQDMediaDialogImpl::UpdateNotify(vcl::TComponent*) {
  update_timer_->SetEnabled(false);
  settled_ = true;
  PictureLabel->SetEnabled(true);
  const std::string file = dialog_->FileName();
  bool valid = ValidFile(file);
  // The same file as last time only resumes a paused player and does not reopen it.
  if (file == current_name_) {
    if (MediaPlayer->Mode() == vcl::mpPaused) MediaPlayer->Resume();
    PreviewButton->SetEnabled(HasVideo());
    return;
  }
  // Centred in the frame: a panel 157 wide gives (157 - 32) / 2 = 62.
  SoundImage->SetLeft((PaintPanel->Width() - 32) / 2);
  SoundImage->SetTop((PaintPanel->Height() - 32) / 2);
  PaintPanel->Repaint();
  if (valid) {
    try {
      current_name_ = file;
      if (!temporary_name_.empty()) CloseAndDeleteTemporary();
      temporary_name_.clear();
      bool copied = MakeTemporaryCopy();
      // With no copy, the player opens the original file.
      MediaPlayer->SetFileName(copied ? temporary_name_ : current_name_);
      MediaPlayer->Open();
      natural_rect_ = MediaPlayer->DisplayRect();
      // vcl::Rect takes right and bottom edges here, so the box is W - 18 by H - 18. A 157 x 129
      // panel gives (6, 6, 145, 117), which is 139 x 111.
      fitted_rect_ = vcl::Rect(6, 6, PaintPanel->Width() - 12, PaintPanel->Height() - 12);
      if (HasVideo()) {
        const int nw = natural_rect_.Right - natural_rect_.Left,
                  nh = natural_rect_.Bottom - natural_rect_.Top;
        const int bw = fitted_rect_.Right - fitted_rect_.Left, bh = fitted_rect_.Bottom - fitted_rect_.Top;
        // Keeps the video's aspect. The cross-multiplied test, done in 64 bits, finds which side
        // limits. For 320 x 240 into 139 x 111, 320 * 111 = 35520 is not below 240 * 139 = 33360,
        // so the width stays 139 and the height becomes 240 * 139 / 320 = 104.
        if (static_cast<long long>(nw) * bh < static_cast<long long>(nh) * bw)
          fitted_rect_.Right = fitted_rect_.Left + static_cast<int>(static_cast<long long>(nw) * bh / nh);
        else fitted_rect_.Bottom = fitted_rect_.Top + static_cast<int>(static_cast<long long>(nh) * bw / nw);
        MediaPlayer->SetDisplayRect(fitted_rect_);
        display_rect_ = fitted_rect_;
      }
      PictureLabel->SetCaption(HasVideo() ? "Movie : " + std::to_string(natural_rect_.Right) + " : " +
                                                std::to_string(natural_rect_.Bottom)
                                          : "Sound");
      if (ShowCheckBox->Checked()) MediaPlayer->Play();
      PreviewButton->SetEnabled(HasVideo());
      // The loudspeaker shows for any medium without a previewable picture.
      SoundImage->SetVisible(!PreviewButton->Enabled());
    } catch (const std::exception&) {
      // A failure to open or play is handled like an invalid file.
      valid = false;
    }
  }
  if (!valid) {
    // Forgotten, so that coming back to the file last shown opens and shows it again.
    current_name_.clear();
    PictureLabel->SetCaption("");
    PreviewButton->SetEnabled(false);
    SoundImage->SetVisible(false);
  }
}

void TQDMediaDialogImpl::MediaNotify(vcl::TComponent*) {
  // Each tick reapplies display_rect_, which holds the fitted frame, or the preview's size while
  // previewing.
  MediaPlayer->SetDisplayRect(display_rect_);
  // Before a selection has settled, and during the preview, nothing is restarted or repainted.
  if (!settled_ || previewing_) return;
  if (ShowCheckBox->Checked()) {
    if (LoopCheckBox->Checked() && MediaPlayer->Mode() == vcl::mpStopped) MediaPlayer->Play();
  } else if (MediaPlayer->Mode() == vcl::mpStopped) {
    PaintPanel->Repaint();
  }
}

void TQDMediaDialogImpl::OnShowCheck(vcl::TComponent*) {
  // Loop only counts while Show is checked; checking Show starts playback when the medium can
  // play.
  LoopCheckBox->SetEnabled(ShowCheckBox->Checked());
  if (ShowCheckBox->Checked() && MediaPlayer->Capabilities().Contains(vcl::mpCanPlay)) MediaPlayer->Play();
}

void TQDMediaDialogImpl::PlacePreview() {
  if (!preview_form_ || !preview_panel_) return;
  const int w = preview_form_->ClientWidth(), h = preview_form_->ClientHeight();
  const int bar = MediaPlayer->Height();
  // The button bar takes the full width at the bottom at its own height, and the panel gets the
  // rest, never a negative height. With a 324 x 270 client and a 30-pixel bar, the panel is 324 x
  // 240 and the bar starts at y = 240.
  preview_panel_->SetBounds(0, 0, w, h - bar > 0 ? h - bar : 0);
  MediaPlayer->SetBounds(0, h - bar, w, bar);
  OnResize(preview_panel_);
}

void TQDMediaDialogImpl::PreviewClick(vcl::TComponent*) {
  auto* form = new TPreviewForm(this);
  preview_form_ = form;
  form->SetName("PreviewForm");
  form->SetCaption("Preview");
  form->SetBorderStyle(vcl::bsSizeToolWin);
  form->SetPosition(vcl::poScreenCenter);
  form->OnShow = [this](vcl::TComponent* s) { OnPreviewShow(s); };

  preview_panel_ = new vcl::TPanel(form);
  preview_panel_->SetName("Panel");
  preview_panel_->SetCaption("");
  preview_panel_->SetBevelOuter(vcl::bvNone);
  preview_panel_->SetBorderStyle(vcl::bsSingle);
  preview_panel_->SetBorderWidth(5);
  preview_panel_->SetColor(vcl::clWindow);
  preview_panel_->SetParent(form);

  // The natural picture plus 4 pixels each way, plus the player's bar below it.
  form->SetClientSize(natural_rect_.Right - natural_rect_.Left + 4,
                      natural_rect_.Bottom - natural_rect_.Top + MediaPlayer->Height() + 4);
  PaintPanel->Repaint();
  previewing_ = true;
  MediaPlayer->SetDisplay(preview_panel_);
  // The player is taken off the dialog window before it goes onto the preview form, and shows its
  // button bar there.
  MediaPlayer->SetParent(nullptr);
  MediaPlayer->SetParent(form);
  MediaPlayer->SetVisible(true);
  PlacePreview();
  try {
    MediaPlayer->Stop();
    // The preview starts from the beginning at the natural size; OnResize later sizes the picture
    // to the panel.
    display_rect_ = natural_rect_;
    MediaPlayer->Rewind();
    form->ShowModal();
  } catch (...) {
    // The player goes back to the dialog below whatever happened.
  }
  // The player goes back to PaintPanel and to the dialog window, if that still exists, and the
  // display goes back to the fitted frame. The preview pointers are cleared before the form is
  // freed, so PlacePreview and OnResize then do nothing.
  previewing_ = false;
  MediaPlayer->SetParent(nullptr);
  MediaPlayer->SetVisible(false);
  if (dialog_->DialogWindow()) MediaPlayer->SetParent(dialog_->DialogWindow());
  MediaPlayer->SetDisplay(PaintPanel);
  display_rect_ = fitted_rect_;
  preview_form_ = nullptr;
  preview_panel_ = nullptr;
  vcl::Free(form);
}

void TQDMediaDialogImpl::PreviewKeyPress(vcl::TComponent*, char& Key) {
  // Escape (27) closes the preview; setting Key to 0 tells WndProc to drop the message.
  if (Key == 27 && preview_form_) {
    preview_form_->Close();
    Key = 0;
  }
}

// The picture follows the preview's panel, 4 pixels short of its right and bottom; the
// panel ends above the player's button bar, so the picture never runs under the bar.
void TQDMediaDialogImpl::OnResize(vcl::TComponent*) {
  if (!preview_panel_) return;
  // Left and Top keep the values set from natural_rect_ when the preview opened.
  display_rect_.Right = preview_panel_->ClientWidth() - 4;
  display_rect_.Bottom = preview_panel_->ClientHeight() - 4;
  MediaPlayer->SetDisplayRect(display_rect_);
}

void TQDMediaDialogImpl::OnPreviewShow(vcl::TComponent*) {}

// The two dialogs: the preview object does the work around each step of the dialog.
// clang-format off
#define QD_MEDIA_DIALOG(Class, Base)                                                  \
  Class::Class(vcl::TComponent* owner) : Base(owner) {                                \
    SetOptions(Options() << ofShareAware);                                            \
    impl_ = new TQDMediaDialogImpl(this);                                             \
    SetFilter(kMediaFilter);                                                          \
  }                                                                                   \
  Class::~Class() { vcl::Free(impl_); }                                               \
  bool Class::Execute() {                                                             \
    impl_->ExecuteEnter();                                                            \
    bool result = false;                                                              \
    try {                                                                             \
      result = Base::Execute();                                                       \
    } catch (...) {                                                                   \
      impl_->ExecuteExit();                                                           \
      throw;                                                                          \
    }                                                                                 \
    impl_->ExecuteExit();                                                             \
    return result;                                                                    \
  }                                                                                   \
  void Class::DoShow() {                                                              \
    impl_->DoShow();                                                                  \
    Base::DoShow();                                                                   \
  }                                                                                   \
  void Class::DoClose() {                                                             \
    impl_->DoClose();                                                                 \
    Base::DoClose();                                                                  \
    if (vcl::Application) vcl::Application->HideHint();                               \
  }                                                                                   \
  void Class::DoSelectionChange() {                                                   \
    impl_->DoSelectionChange();                                                       \
    Base::DoSelectionChange();                                                        \
  }                                                                                   \
  void Class::DoFolderChange() {                                                      \
    impl_->DoFolderChange();                                                          \
    Base::DoFolderChange();                                                           \
  }
// clang-format on

QD_MEDIA_DIALOG(TQDOpenMediaDialog, TOpenDialog)
QD_MEDIA_DIALOG(TQDSaveMediaDialog, TSaveDialog)
#undef QD_MEDIA_DIALOG

void RegisterQDMediaDialogs() {
  // Both media dialogs go on the palette page "Tessaly".
  vcl::RegisterComponents("Tessaly", {"TQDOpenMediaDialog", "TQDSaveMediaDialog"});
}

}  // namespace corvane::components

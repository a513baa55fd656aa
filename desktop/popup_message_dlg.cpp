/*
 * Builds the status dialog from a form table: a 455 x 89 silver dialog, centred on screen and kept
 * on top, with a busy animation loaded from embedded bytes and a borderless, read-only, centred
 * rich edit for the text. ShowPopup then picks its action from the mode string.
 */
#include "desktop/popup_message_dlg.h"

#include <cstddef>
#include <string>

#include "platform/vcl/formtable.h"

namespace corvane::desktop {

// The bytes reach the GIF loader as one string of exactly this length, so zero bytes inside the
// data are kept.
extern const unsigned char kBusyGif[];
extern const std::size_t kBusyGif_size;

using namespace vcl;

namespace {
const FormDecl<TPopupMessageDlg> kForm{
    .name = "PopupMessageDlg",
    .caption = "Message...",
    .client_width = 455,
    .client_height = 89,
    .color = clSilver,
    .border_style = bsDialog,
    .border_icons = {},
    .position = poScreenCenter,
    .form_style = fsStayOnTop,
    .components = {
        Control(&TPopupMessageDlg::Image1, "Image1", Bounds(10, 29, 26, 32),
                [](TPopupMessageDlg&, packs::TGIFImage& g) {
                  g.LoadFromData(std::string(reinterpret_cast<const char*>(kBusyGif), kBusyGif_size));
                }),
        Control(&TPopupMessageDlg::Message, "Message", Bounds(41, 36, 373, 42),
                [](TPopupMessageDlg&, TRichEdit& m) {
                  // The text cannot be edited and Tab skips it, so the dialog takes no input of
                  // its own.
                  m.SetReadOnly(true);
                  m.SetAlignment(taCenter);
                  m.SetBorderStyle(bsNone);
                  m.SetColor(clSilver);
                  m.Font()->SetName("Comic Sans MS");
                  m.Font()->SetHeight(-13);
                  m.SetTabStop(false);
                  m.SetText("Message");
                }),
    }};
}  // namespace

TPopupMessageDlg::TPopupMessageDlg(TComponent* owner) : TForm(owner) { LoadForm(*this, kForm); }

void TPopupMessageDlg::ShowPopup(const std::string& mode, const std::string& caption,
                                 const std::string& message) {
  if (mode == "Show") {
    Message->Clear();
    Message->SetText(message);
    SetCaption(caption);
    // It only tells what runs: the window the user works in keeps the keyboard, so what is
    // typed or clicked meanwhile reaches the field it was meant for.
    ShowInactive();
    // The text appears even when the caller keeps the thread busy right after this call.
    Repaint();
  } else if (mode == "Update") {
    Message->Clear();
    Message->SetText(message);
    Message->Repaint();
  } else if (mode == "Hide") {
    // The texts stay as they were; the next "Show" replaces both.
    Hide();
  }
}

}  // namespace corvane::desktop

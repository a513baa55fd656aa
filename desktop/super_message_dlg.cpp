/*
 * Shows read, write and database errors in a fixed-size, stay-on-top, screen-centred dialog laid
 * out from the form table below. ShowSuperMessage sets the caption and text, beeps and runs the
 * window modally; the OK button, of kind bkOK, hides it through OKBtnClick.
 */
#include "desktop/super_message_dlg.h"

#include "platform/vcl/formtable.h"
#include "platform/win32/sound/sound.h"

namespace corvane::desktop {

using namespace vcl;

namespace {
const FormDecl<TSuperMessageDlg> kForm{
    .name = "SuperMessageDlg",
    .caption = "Super Message...",
    .client_width = 485,
    .client_height = 182,
    .color = clSilver,
    .border_style = bsDialog,
    .border_icons = {},
    .position = poScreenCenter,
    .form_style = fsStayOnTop,
    .components = {
        Control(&TSuperMessageDlg::Bevel1, "Bevel1", Bounds(8, 8, 470, 133)),
        Control(&TSuperMessageDlg::Image, "Image", Bounds(20, 34, 65, 80)),
        Control(&TSuperMessageDlg::Message, "Message", Bounds(110, 14, 361, 121),
                [](TSuperMessageDlg&, TRichEdit& m) {
                  // Read-only, borderless and silver like the form, so the message reads as plain
                  // text, with a vertical scroll bar for long messages.
                  m.SetReadOnly(true);
                  m.SetBorderStyle(bsNone);
                  m.SetColor(clSilver);
                  m.SetScrollBars(ssVertical);
                  m.SetText("Message");
                }),
        Control(&TSuperMessageDlg::OKBtn, "OKBtn", Bounds(201, 147, 83, 31),
                [](TSuperMessageDlg& f, TBitBtn& b) {
                  b.SetKind(bkOK);
                  b.OnClick = Event(f, &TSuperMessageDlg::OKBtnClick);
                }),
    }};
}  // namespace

TSuperMessageDlg::TSuperMessageDlg(TComponent* owner) : TForm(owner) { LoadForm(*this, kForm); }

void TSuperMessageDlg::ShowSuperMessage(const std::string& caption, const std::string& message) {
  // A timer firing inside the modal loop can call this again; the Visible check keeps it from
  // nesting a second ShowModal.
  if (Visible()) return;  // one message at a time: a new one while it is shown is dropped
  SetCaption(caption);
  Message->Clear();
  Message->SetText(message);
  MessageBeep(MB_OK);
  ShowModal();
}

void TSuperMessageDlg::OKBtnClick(TComponent*) { Hide(); }

}  // namespace corvane::desktop

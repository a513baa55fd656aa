/*
 * Builds the about box from a declaration table: a fixed-size dialog, centered on the screen and
 * kept on top, that holds a scrolling credits control and an OK button. Showing the box starts the
 * credits scrolling and hiding it stops them. OK hides the box. Both OK and a close from the
 * window manager clear the main window's ScanPaused flag, and only when MainWindowForm is set.
 */
#include "desktop/about_form.h"

#include "desktop/main_window.h"
#include "desktop/windows.h"
#include "platform/vcl/formtable.h"

namespace corvane::desktop {

using namespace vcl;

namespace {
// LoadForm applies this table in the constructor; it sets the form's size, its style, the
// components placed at their bounds, and the event handlers bound to the instance being built.
const FormDecl<TAboutForm> kForm{
    .name = "AboutForm",
    .caption = "About This Software...",
    .client_width = 402,
    .client_height = 188,
    .color = clSilver,
    .border_style = bsDialog,
    .border_icons = {},
    .position = poScreenCenter,
    .form_style = fsStayOnTop,
    .setup =
        [](TAboutForm& f) {
          // OnShow and OnHide switch the scroller on and off, so the credits never scroll while
          // the box is hidden.
          f.OnShow = Event(f, &TAboutForm::FormShow);
          f.OnHide = Event(f, &TAboutForm::FormHide);
          f.OnClose = Event(f, &TAboutForm::FormClose);
        },
    .components = {
        Control(&TAboutForm::CreditScroll, "CreditScroll", Bounds(3, 5, 397, 126),
                [](TAboutForm&, packs::TzcCreditScroll& c) {
                  c.SetColor(clSilver);
                  c.Font()->SetName("Times New Roman");
                  c.Font()->SetHeight(-24);
                  c.Font()->SetColor(clFuchsia);
                  c.Font()->SetStyle({fsBold});
                  c.SetInterval(25);
                  c.Credits()->SetText(
                      "Microsoft Windows 9x/NT/2000\n\nWexmoor Corvane\nv1.3\n\n"
                      "Programming\nThe Corvane Developers\n\nTag Readers\nS001 Coupler Support");
                }),
        Control(&TAboutForm::BitBtn1, "BitBtn1", Bounds(153, 148, 96, 28),
                [](TAboutForm& f, TBitBtn& b) {
                  b.SetKind(bkOK);
                  b.Font()->SetName("Times New Roman");
                  b.Font()->SetHeight(-19);
                  b.Font()->SetColor(clBlack);
                  b.Font()->SetStyle({fsBold});
                  b.OnClick = Event(f, &TAboutForm::BitBtn1Click);
                }),
    }};
}  // namespace

TAboutForm::TAboutForm(TComponent* owner) : TForm(owner) { LoadForm(*this, kForm); }

void TAboutForm::FormShow(TComponent*) { CreditScroll->SetActive(true); }
void TAboutForm::FormHide(TComponent*) { CreditScroll->SetActive(false); }

void TAboutForm::BitBtn1Click(TComponent*) {
  Hide();
  // MainWindowForm may be null, so the flag is only cleared when a main window exists.
  if (MainWindowForm) MainWindowForm->ScanPaused = false;
}

void TAboutForm::FormClose(TComponent*, TCloseAction&) {
  // The box goes (the default action hides it) and the request loop goes on.
  if (MainWindowForm) MainWindowForm->ScanPaused = false;
}

}  // namespace corvane::desktop

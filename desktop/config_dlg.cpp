#include "desktop/config_dlg.h"

#include "desktop/main_window.h"
#include "desktop/windows.h"
#include "platform/vcl/formtable.h"

namespace corvane::desktop {

using namespace vcl;

std::string DescribeReaderError(int code, const std::string& message) {
  std::string why;
  switch (code) {
    case -1: why = "General Communications Port Error"; break;
    case -2: why = "The Communications Port Selected Under File|Configure Gemplus Reader Is Invalid Or Not Open."; break;
    case -3:
      why = "The Communications Port Selected Under File|Configure Gemplus Reader Is Already Being Used.  "
            "Please Exit All Other Applications That May Be Using This Communications Port.  "
            "These May Include Programs For Communication With Portable Palm Devices Such As: "
            "ActiveSync or HotSync.";
      break;
    case -8:
      why = "The Communications Port Selected Under File|Configure Gemplus Reader Is Not Unable To Communicate With "
            "The Tag Reader.  Please Check The Power Supply As Well As All Cables.";
      break;
    case -14:
      why = "There Is No 8250/16550 Hardware To Support The Communications Port Selected Under File|Configure "
            "Gemplus Reader. Please Select Another Communications Port.";
      break;
    case -20:
      why = "There Is A Multiple Port Shared Interrupt Conflict For The Communications Port Selected Under "
            "File|Configure Gemplus Reader. Please Select Another Communications Port.";
      break;
    default:
      why = "An Undefined Communications Error Has Occured.  Please Exit All Other Applications And Attempt To "
            "Restart This Program.";
  }
  return "Error Code: " + std::to_string(code) + " -> " + message + "\r\n\r\n" + why;
}

namespace {
template <TRadioButton* TConfigDlg::*Field>
ComponentDecl<TConfigDlg> Port(const char* name, int n) {
  return Control(Field, name, Bounds(15, 30 + 25 * (n - 1), 136, 17),
                 [n](TConfigDlg&, TRadioButton& r) { r.SetCaption("COM Port #" + std::to_string(n)); })
      .In("GroupBox2");
}

const FormDecl<TConfigDlg> kForm{
    .name = "ConfigDlg",
    .caption = "Reader Configuration...",
    .client_width = 530,
    .client_height = 216,
    .color = clSilver,
    .border_style = bsDialog,
    .border_icons = {},
    .position = poScreenCenter,
    .form_style = fsStayOnTop,
    .setup =
        [](TConfigDlg& f) {
          f.SetColors(clSilver, clSilver);
          f.OnHide = Event(f, &TConfigDlg::FormHide);
        },
    .components = {
        Control(&TConfigDlg::GroupBox2, "GroupBox2", Bounds(16, 15, 157, 141),
                [](TConfigDlg&, TGroupBox& g) { g.SetCaption("Communications Port"); }),
        Port<&TConfigDlg::COM1RB>("COM1RB", 1),
        Port<&TConfigDlg::COM2RB>("COM2RB", 2),
        Port<&TConfigDlg::COM3RB>("COM3RB", 3),
        Port<&TConfigDlg::COM4RB>("COM4RB", 4),
        Control(&TConfigDlg::Label1, "Label1", Bounds(192, 15, 100, 13),
                [](TConfigDlg&, TLabel& l) { l.SetCaption("Auto Config Status:"); }),
        Control(&TConfigDlg::Memo, "Memo", Bounds(192, 30, 324, 126),
                [](TConfigDlg&, TMemo& m) { m.SetWantReturns(false); }),
        Control(&TConfigDlg::AutoConfigBtn, "AutoConfigBtn", Bounds(47, 175, 103, 31),
                [](TConfigDlg&, TBitBtn& b) {
                  b.SetKind(bkHelp);
                  b.SetCaption("&Auto Config");
                }),
        Control(&TConfigDlg::OKBtn, "OKBtn", Bounds(214, 175, 103, 31),
                [](TConfigDlg& f, TBitBtn& b) {
                  b.SetKind(bkOK);
                  b.OnClick = [&f](TComponent*) { f.Hide(); };
                }),
        Control(&TConfigDlg::CANCELBtn, "CANCELBtn", Bounds(380, 175, 103, 31),
                [](TConfigDlg& f, TBitBtn& b) {
                  b.SetKind(bkCancel);
                  b.OnClick = [&f](TComponent*) { f.Hide(); };
                }),
    }};
}  // namespace

TConfigDlg::TConfigDlg(TComponent* owner) : TdfsGradientForm(owner) { LoadForm(*this, kForm); }

void TConfigDlg::FormHide(TComponent*) {
  if (MainWindowForm) {
    MainWindowForm->Show();
    MainWindowForm->ScanPaused = false;
  }
}

}  // namespace corvane::desktop

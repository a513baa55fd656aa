/*
 * Builds the reader configuration dialog from a declaration table and turns the reader's error
 * codes into text for the user. Showing the dialog opens the main window's registry key into
 * registry_ and reads the stored type and port; hiding it closes the key and lets the main window
 * scan again. OK and Auto Config both stop the main window's GemplusS001, then go through
 * StartReader and StoreSettings. StoreSettings writes only through the key that FormShow opened,
 * so settings are stored only while the dialog is shown. A failure is written into Memo, and the
 * modal result is reset so that the dialog stays open.
 */
#include "desktop/config_dlg.h"

#include "desktop/main_window.h"
#include "desktop/windows.h"
#include "platform/base/clock.h"
#include "platform/serial/com_port.h"
#include "platform/vcl/formtable.h"

namespace corvane::desktop {

using namespace vcl;

// Any code that is not listed, zero and positive codes included, falls to the default text. For
// example, code -3 with message "busy" gives "Error Code: -3 -> busy", a blank line, and then the
// port-in-use explanation.
std::string DescribeReaderError(int code, const std::string& message) {
  std::string why;
  switch (code) {
    case -1: why = "General Communications Port Error"; break;
    case -2:
      why = "The Communications Port Selected Under File|Configure Gemplus Reader Is Invalid Or Not Open.";
      break;
    // clang-format off
    case -3:
      why = "The Communications Port Selected Under File|Configure Gemplus Reader Is Already Being Used.  "
            "Please Exit All Other Applications That May Be Using This Communications Port.  "
            "These May Include Programs For Communication With Portable Palm Devices Such As: "
            "ActiveSync or HotSync.";
      // clang-format on
      break;
    // clang-format off
    case -8:
      why = "The Communications Port Selected Under File|Configure Gemplus Reader Is Not Unable To Communicate With "
            "The Tag Reader.  Please Check The Power Supply As Well As All Cables.";
      // clang-format on
      break;
    case -14:
      why =
          "There Is No 8250/16550 Hardware To Support The Communications Port Selected Under File|Configure "
          "Gemplus Reader. Please Select Another Communications Port.";
      break;
    case -20:
      why =
          "There Is A Multiple Port Shared Interrupt Conflict For The Communications Port Selected Under "
          "File|Configure Gemplus Reader. Please Select Another Communications Port.";
      break;
    // clang-format off
    default:
      why = "An Undefined Communications Error Has Occured.  Please Exit All Other Applications And Attempt To "
            "Restart This Program.";
      // clang-format on
  }
  // The two CRLF pairs put a blank line between the code line and the explanation, both in Memo
  // and in a message box.
  return "Error Code: " + std::to_string(code) + " -> " + message + "\r\n\r\n" + why;
}

namespace {
// Radio button n (1 to 4) sits 25 pixels below the one before it, inside GroupBox2. COM1RB's top
// is 30 and COM4RB's is 30 + 75 = 105.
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
          f.SetColors(6891367, 15703240);
          f.SetColorSteps(255);
          // These two handlers bound the life of the registry key: FormShow opens it and FormHide
          // closes it.
          f.OnShow = Event(f, &TConfigDlg::FormShow);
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
                [](TConfigDlg& f, TBitBtn& b) {
                  b.SetKind(bkHelp);
                  b.SetCaption("&Auto Config");
                  b.OnClick = Event(f, &TConfigDlg::AutoConfigBtnClick);
                }),
        Control(&TConfigDlg::OKBtn, "OKBtn", Bounds(214, 175, 103, 31),
                [](TConfigDlg& f, TBitBtn& b) {
                  b.SetKind(bkOK);
                  b.OnClick = Event(f, &TConfigDlg::OKBtnClick);
                }),
        Control(&TConfigDlg::CANCELBtn, "CANCELBtn", Bounds(380, 175, 103, 31),
                [](TConfigDlg& f, TBitBtn& b) {
                  b.SetKind(bkCancel);
                  b.OnClick = Event(f, &TConfigDlg::CANCELBtnClick);
                }),
    }};
}  // namespace

TConfigDlg::TConfigDlg(TComponent* owner) : TdfsGradientForm(owner) { LoadForm(*this, kForm); }

TConfigDlg::~TConfigDlg() = default;

namespace {
// Maps the zero-based port 0 to 3 onto COM1RB to COM4RB. Any other value, such as a stored 255,
// gives nullptr, which FormShow checks; the loops in the click handlers stay within 0 to 3.
TRadioButton* PortButton(TConfigDlg& d, int port) {
  switch (port) {
    case 0: return d.COM1RB;
    case 1: return d.COM2RB;
    case 2: return d.COM3RB;
    case 3: return d.COM4RB;
    default: return nullptr;
  }
}
}  // namespace

// Each showing gets a fresh TRegistry, and the key is opened without being created. A value that
// is missing, or a key that did not open, leaves the setting as it was before.
void TConfigDlg::FormShow(TComponent*) {
  registry_ = std::make_unique<TRegistry>();
  Memo->Clear();
  key_open_ = MainWindowForm && registry_->OpenKey(MainWindowForm->RegistryKeyPath, false);
  if (key_open_) {
    try {
      ReaderTypeSetting = registry_->ReadString("ReaderType");
    } catch (const ERegistryException&) {}
    try {
      ReaderPortSetting = registry_->ReadInteger("ReaderCOMPort");
    } catch (const ERegistryException&) {}
  }
  // Cleared on every showing, so an OK after showing the dialog again tries the reader instead of
  // just closing.
  ReaderFound = false;
  // Only an S001 setting checks a button; a port outside 0 to 3 checks none.
  if (ReaderTypeSetting == "S001")
    if (TRadioButton* b = PortButton(*this, ReaderPortSetting)) b->SetChecked(true);
}

// Clearing ScanPaused undoes the pause that ConfigReader1Click sets, so the request loop resumes
// after either a modal or a menu showing.
void TConfigDlg::FormHide(TComponent*) {
  if (registry_) registry_->CloseKey();
  key_open_ = false;
  registry_.reset();
  if (MainWindowForm) {
    MainWindowForm->Show();
    MainWindowForm->ScanPaused = false;
  }
}

// Error and ErrorMsg are read before any deactivation, so the failure text describes the start
// itself. A negative code goes through DescribeReaderError. Otherwise a code of 0 with an inactive
// reader, or with version "0.0" when need_version is set, produces "Error Number: 0" together with
// the reader's message.
std::string TConfigDlg::StartReader(int port, bool need_version) {
  readers::TGemplusS001& reader = *MainWindowForm->GemplusS001;
  reader.SetCOMPort(static_cast<readers::TGEMS001COMPorts>(port));
  // The same rate the main window's start-up uses, in place of the component's declared 19200.
  reader.BaudRate = 38400;
  reader.SetActive(true);
  const int code = reader.Error();
  const std::string message = reader.ErrorMsg();
  if (code == 0 && reader.Active()) {
    if (!need_version || reader.CouplerVersion() != "0.0") {
      reader.SetAutoScanning(false);
      reader.SetTagType(8);
      return "";
    }
  }
  reader.SetActive(false);
  if (code < 0) return DescribeReaderError(code, message);
  return "Error Number: " + std::to_string(code) + "\r\n\r\nError Message: " + message;
}

// When registry_ is null, either before a showing or after FormHide, the thrown exception turns
// into the same failure text a registry write error would give.
std::string TConfigDlg::StoreSettings(int port) {
  try {
    if (!registry_) throw ERegistryException("The reader settings key is not open");
    registry_->WriteString("ReaderType", "S001");
    if (port >= 0) registry_->WriteInteger("ReaderCOMPort", port);
  } catch (const ERegistryException& e) {
    return "The Reader Settings Could Not Be Stored In The Registry: " + std::string(e.what());
  }
  return "";
}

// ReaderFound means Auto Config already started and stored a reader, so OK only closes the dialog.
void TConfigDlg::OKBtnClick(TComponent*) {
  if (ReaderFound) {
    Hide();
    return;
  }
  readers::TGemplusS001& reader = *MainWindowForm->GemplusS001;
  if (reader.Active()) reader.SetActive(false);
  // A 100 ms pause after deactivating, before the port is used again.
  base::SleepMs(100);
  Memo->Clear();
  ReaderTypeSetting = "S001";
  // The type is stored first, whether or not a port is checked.
  const std::string type_failure = StoreSettings(-1);
  // 255 stands for "no port" unless a checked button overrides it; the value read back from the
  // reader decides which path follows.
  reader.SetCOMPort(static_cast<readers::TGEMS001COMPorts>(255));
  for (int port = 0; port < 4; ++port)
    if (PortButton(*this, port)->Checked()) reader.SetCOMPort(static_cast<readers::TGEMS001COMPorts>(port));
  const int port = reader.COMPort();
  if (port == 255) {
    if (type_failure.empty()) {
      Hide();
      return;
    }
    Memo->Lines()->Add(type_failure);
    SetModalResult(mrNone);
    return;
  }
  // The port is stored only after the reader has started on it, so a port that failed never
  // reaches the registry.
  std::string failure = StartReader(port, false);
  if (failure.empty()) failure = StoreSettings(port);
  if (failure.empty()) {
    Hide();
    return;
  }
  Memo->Lines()->Add(failure);
  // Shown modally, the OK button's result would end the dialog: it stays with its text.
  SetModalResult(mrNone);
}

void TConfigDlg::CANCELBtnClick(TComponent*) { Hide(); }

// Every button is unchecked first, so at the end at most the port where a reader started is
// checked.
void TConfigDlg::AutoConfigBtnClick(TComponent*) {
  ReaderFound = false;
  readers::TGemplusS001& reader = *MainWindowForm->GemplusS001;
  if (reader.Active()) reader.SetActive(false);
  base::SleepMs(100);
  for (int port = 0; port < 4; ++port) PortButton(*this, port)->SetChecked(false);
  Memo->Clear();
  Memo->Lines()->Add("Start Search...");
  ReaderTypeSetting = "S001";
  bool started = false;
  for (int port = 0; port < 4 && !started; ++port) {
    Memo->Lines()->Add("Searching COM Port #" + std::to_string(port + 1));
    // Opening the port directly first skips a port that cannot be opened. The probe is closed and
    // released before StartReader so that the reader can open the same port. The loop ends at the
    // first port where the reader starts.
    std::unique_ptr<serial::ComPort> probe = serial::OpenComPort(port, 38400, 'N', 8, 1);
    if (probe->Status() != 0) continue;
    probe->Close();
    probe.reset();
    // Found only when the reader started and the coupler told its version.
    if (!StartReader(port, true).empty()) continue;
    started = true;
    PortButton(*this, port)->SetChecked(true);
    Memo->Lines()->Add("Tag Reader v" + reader.CouplerVersion() + " Has Been Found On COM Port #" +
                       std::to_string(port + 1) + "!!!");
    // Stored, a following OK only closes the dialog; otherwise OK tries again.
    const std::string stored = StoreSettings(port);
    if (stored.empty()) {
      ReaderFound = true;
    } else {
      Memo->Lines()->Add(stored);
    }
  }
  // A reader that started but whose settings failed to store has already written its failure, so
  // this message appears only when no port started a reader.
  if (!started)
    Memo->Lines()->Add(
        "A Tag Reader Has NOT Been Found On Any Of The Communications Ports. Please Check The Power Supply As Well "
        "As All Cables.");
}

}  // namespace corvane::desktop

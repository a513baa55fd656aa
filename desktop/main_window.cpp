/*
 * Declares the main window's controls, timers, database and reader in one table, draws its face
 * image, and runs the start-up sequence. The constructor loads the declaration and enables
 * StartupTimer. Each tick then runs one step: the reader settings from the registry, then the
 * database connection and schema check. It re-enables the timer until the last step turns on
 * scanning, the other timers and the list refresh. PlaceTexts feeds both DrawFace and FaceTexts,
 * so the drawn texts and the reported text rectangles always agree. Closing the window sets
 * closed_, which ends the start-up sequence, and stops the reader and the database.
 */
#include "desktop/main_window.h"

#include <QFontMetrics>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "desktop/about_form.h"
#include "desktop/checklist.h"
#include "desktop/config_dlg.h"
#include "desktop/popup_message_dlg.h"
#include "desktop/windows.h"
#include "platform/base/clock.h"
#include "platform/odbc/connect_hint.h"
#include "platform/text/cp1252.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/formtable.h"
#include "platform/win32/ui/message_box_ext.h"
#include "platform/win32/ui/user.h"
#include "schema/schema_version.h"

namespace corvane::desktop {

using namespace vcl;
using namespace vcl::packs;
using Form = TMainWindowForm;

namespace {

// The Enter and Exit handlers at the end of the file switch the combos and the comments memo
// between these two colours.
constexpr TColor kFieldColor = 14603982;
constexpr TColor kFocusColor = 16764572;

struct FieldLabel {
  const char* text;
  int left, right, y;  // the room between the controls of its row
};
// clang-format off
const FieldLabel kLabels[] = {
    {"State Number :", 8, 250, 101}, {"Dated Tag Number :", 8, 250, 124}, {"Device Name :", 8, 250, 147},
    {"Device Manufacturer :", 8, 250, 170}, {"Name of Owner:", 8, 250, 193}, {"Capacity :", 8, 250, 216},
    {"Speed :", 400, 570, 101}, {"Date Inspected :", 400, 570, 124}, {"Compliance Date :", 455, 570, 147},
    {"Comments :", 455, 570, 170},
};
// clang-format on

QFont LabelFont(int pixels) {
  // Sized in whole pixels, so PlaceTexts can shrink a label one pixel at a time.
  QFont f("Sans");
  f.setPixelSize(pixels);
  f.setBold(true);
  return f;
}

QFont ChecklistFont() {
  QFont f("Sans");
  f.setPixelSize(10);
  return f;
}

struct PlacedText {
  std::string text;
  QFont font;
  QRect box;
  int flags;
};

// Each label ends 4 pixels left of its control, in a smaller size where the room before
// it is too narrow; each checklist text sits beside its box, and one that needs two lines
// begins at the box's top and takes the room down to the next row of its column.
std::vector<PlacedText> PlaceTexts() {
  std::vector<PlacedText> out;
  for (const FieldLabel& l : kLabels) {
    // A label too wide at 12 px tries 11, 10 and 9. At 8 px it is used however wide it is.
    int pixels = 12;
    while (pixels > 8 && QFontMetrics(LabelFont(pixels)).horizontalAdvance(l.text) > l.right - l.left)
      --pixels;
    out.push_back({l.text, LabelFont(pixels), QRect(l.left, l.y, l.right - l.left, 21),
                   Qt::AlignRight | Qt::AlignVCenter});
  }
  const QFont font = ChecklistFont();
  const QFontMetrics metrics(font);
  for (const ChecklistByte& c : kDesktopChecklist) {
    // A text starts 26 px right of the left edge of its 22 px box: at 150 in the left column and
    // 487 in the right. Both widths work out to 305: 461 − 150 − 6 and 800 − 487 − 8.
    const int x = c.right ? 461 + 26 : 124 + 26;
    const int width = c.right ? 800 - x - 8 : 461 - x - 6;
    // The nearest top below this item in the same column bounds a two-line text; the last item of
    // a column reaches down to 600. For example, the left-column item at 272 is followed by one at
    // 298, so its tall box is 298 − 272 − 1 = 25 high.
    int next = 600;
    for (const ChecklistByte& o : kDesktopChecklist)
      if (o.right == c.right && o.top > c.top) next = std::min(next, o.top);
    const std::string text = std::string("*") + c.text;
    const QRect one_row(x, c.top, width, 22);
    const int flags = Qt::AlignLeft | Qt::TextWordWrap;
    // Wrapped into the 22 px row, a text whose height still fits is centred in that row. Otherwise
    // it gets the tall box, aligned to the top.
    if (metrics.boundingRect(one_row, flags, QString::fromStdString(text)).height() <= one_row.height())
      out.push_back({text, font, one_row, flags | Qt::AlignVCenter});
    else out.push_back({text, font, QRect(x, c.top, width, next - c.top - 1), flags | Qt::AlignTop});
  }
  return out;
}

// Upper-case fields turn what is typed into capitals. Every field gets the same normal and focus
// colours.
ComponentDecl<Form> Edit(TDBAdvEdit* Form::*field, const char* name, TRect bounds, int max_length,
                         bool upper) {
  return Control(field, name, bounds, [max_length, upper](Form&, TDBAdvEdit& e) {
    if (upper) e.SetCharCase(ecUpperCase);
    e.SetMaxLength(max_length);
    e.SetNormalColor(kFieldColor);
    e.SetFocusColor(kFocusColor);
    e.SetTabStop(true);
  });
}

// All three combos share left 254 and width 197; only the top and the handlers differ.
ComponentDecl<Form> Combo(TDBLUCombo* Form::*field, const char* name, int top,
                          void (Form::*enter)(TComponent*), void (Form::*exit)(TComponent*)) {
  return Control(field, name, Bounds(254, top, 197, 22), [enter, exit](Form& f, TDBLUCombo& c) {
    c.SetColor(kFieldColor);
    c.SetTabStop(true);
    c.OnEnter = Event(f, enter);
    c.OnExit = Event(f, exit);
  });
}

ComponentDecl<Form> Button(TCoolBtn* Form::*field, const char* name, int left, const char* caption) {
  return Control(field, name, Bounds(left, 567, 136, 26), [caption](Form&, TCoolBtn& b) {
    b.SetCaption(caption);
    b.Font()->SetStyle({fsBold});
    b.SetGradient(10270150, 15724527);
  });
}

ComponentDecl<Form> CaptionButton(TCoolCaptionBtn* Form::*field, const char* name, int left,
                                  TCaptionBtnKind kind, const char* hint) {
  return Control(field, name, Bounds(left, 23, 16, 14), [kind, hint](Form&, TCoolCaptionBtn& b) {
    b.SetKind(kind);
    b.SetHint(hint);
  });
}

ComponentDecl<Form> Led(TVrLed* Form::*field, const char* name, int top, TColor off, TColor on) {
  return Control(field, name, Bounds(788, top, 11, 11),
                 [off, on](Form&, TVrLed& l) { l.SetColors(off, on); });
}

ComponentDecl<Form> LedLabel(TLabel* Form::*field, const char* name, int left, int top, const char* text) {
  return Control(field, name, Bounds(left, top, 30, 10), [text](Form&, TLabel& l) {
    l.SetCaption(text);
    l.SetTransparent(true);
    l.Font()->SetHeight(-9);
    l.Font()->SetColor(clWhite);
  });
}

std::vector<ComponentDecl<Form>> Components() {
  std::vector<ComponentDecl<Form>> c = {
      Component(&Form::GemplusS001, "GemplusS001",
                [](Form&, readers::TGemplusS001& r) {
                  // The component's declared rate; every start (StartReader here and in the
                  // dialog) sets 38400 before activating.
                  r.SetAutoScanDelay(100);
                  r.BaudRate = 19200;
                }),
      Component(&Form::StartupTimer, "StartupTimer",
                [](Form& f, TTimer& t) {
                  // Kept off during LoadForm; the constructor enables it only after the form is
                  // built.
                  t.SetEnabled(false);
                  t.SetInterval(50);
                  t.SetOnTimer(Event(f, &Form::StartupTimerTimer));
                }),
      // The request loop gives this its handler.
      Component(&Form::ScannerTimer, "ScannerTimer",
                [](Form&, TTimer& t) {
                  t.SetEnabled(false);
                  t.SetInterval(250);
                }),
      Component(&Form::QueryTimer, "QueryTimer",
                [](Form& f, TTimer& t) {
                  t.SetEnabled(false);
                  // 100 marks the first load. QueryTimerTimer changes this interval to an hour on
                  // its first tick, so the first refresh comes 100 ms after the start-up enables
                  // the timer.
                  t.SetInterval(100);
                  t.SetOnTimer(Event(f, &Form::QueryTimerTimer));
                }),
      Component(&Form::ActiveTimer, "ActiveTimer"),
      Component(&Form::UpdateDTTimer, "UpdateDTTimer"),
      Component(&Form::FindTagTimer, "FindTagTimer"),
      Component(&Form::CorvaneDB, "CorvaneDB",
                [](Form&, TDatabase& d) {
                  d.SetAliasName("CorvaneDB");
                  d.SetDatabaseName("CorvaneDB");
                  d.SetSessionName("Default");
                  d.SetLoginPrompt(false);
                }),
      Component(&Form::SQLQuery, "SQLQuery",
                [](Form&, TQuery& q) {
                  q.SetDatabaseName("CorvaneDB");
                  q.SetSessionName("Default");
                }),
      Component(&Form::MainPopupMenu, "MainPopupMenu",
                [](Form& f, TPopupMenu& m) {
                  m.SetRightAligned(true);
                  m.Add("&Config Reader", Event(f, &Form::ConfigReader1Click));
                  m.Add("&Help", Event(f, &Form::Help1Click));
                  m.Add("-");
                  m.Add("E&xit", Event(f, &Form::Exit1Click));
                }),
      Component(&Form::VrFormShape1, "VrFormShape1",
                [](Form& f, TVrFormShape& s) {
                  // The face is drawn once, while the form is declared. DrawFace keeps every pixel
                  // off clOlive, so the mask colour removes none of it.
                  s.Picture()->SetImage(DrawFace());
                  s.SetMaskColor(clOlive);
                  s.SetPopupMenu(f.MainPopupMenu);
                }),
      Led(&Form::ActiveLED, "ActiveLED", 1, clMaroon, clRed),
      LedLabel(&Form::ActiveLabel, "ActiveLabel", 758, 1, "Active"),
      Led(&Form::ReadWriteLED, "ReadWriteLED", 11, clGreen, clLime),
      LedLabel(&Form::ReadWriteLabel, "ReadWriteLabel", 767, 11, "R/W"),
      Control(&Form::StatusScroller, "StatusScroller", Bounds(603, 70, 174, 13),
              [](Form&, TVrMatrix& m) {
                m.SetCells(16);
                m.SetDots(9, 13);
                m.SetColors(clBlack, clPurple);
                m.SetColor(kFieldColor);
                m.SetText("SCANNING FOR TAG");
              }),
      Edit(&Form::DBStateNumber, "DBStateNumber", Bounds(254, 101, 142, 21), 5, true),
      Edit(&Form::DBDatedTagNumber, "DBDatedTagNumber", Bounds(254, 124, 142, 21), 6, true),
      Combo(&Form::DBDeviceName, "DBDeviceName", 147, &Form::DBDeviceNameEnter, &Form::DBDeviceNameExit),
      Combo(&Form::DBDeviceMfr, "DBDeviceMfr", 170, &Form::DBDeviceMfrEnter, &Form::DBDeviceMfrExit),
      Combo(&Form::DBOwner, "DBOwner", 193, &Form::DBOwnerEnter, &Form::DBOwnerExit),
      Edit(&Form::DBCapacity, "DBCapacity", Bounds(254, 216, 142, 21), 8, true),
      Edit(&Form::DBSpeed, "DBSpeed", Bounds(574, 101, 142, 21), 8, true),
      Edit(&Form::DBDateInspected, "DBDateInspected", Bounds(574, 124, 141, 20), 0, false),
      Edit(&Form::DBComplianceDate, "DBComplianceDate", Bounds(574, 147, 141, 20), 0, false),
      Control(&Form::DateTimePicker1, "DateTimePicker1", Bounds(695, 124, 21, 21),
              [](Form& f, TDateTimePicker& p) { p.OnChange = Event(f, &Form::DateTimePicker1Change); }),
      Control(&Form::DateTimePicker2, "DateTimePicker2", Bounds(695, 147, 21, 21),
              [](Form& f, TDateTimePicker& p) { p.OnChange = Event(f, &Form::DateTimePicker2Change); }),
      Control(&Form::DBComments, "DBComments", Bounds(574, 170, 189, 66),
              [](Form& f, TMemo& m) {
                m.SetMaxLength(116);
                m.SetScrollBars(ssVertical);
                m.SetColor(kFieldColor);
                m.SetTabStop(true);
                m.OnEnter = Event(f, &Form::DBCommentsEnter);
                m.OnExit = Event(f, &Form::DBCommentsExit);
              }),
  };
  // Each checklist box sits at 124 or 461 according to its column, which are the lefts that
  // PlaceTexts measures its text positions from.
  for (const ChecklistByte& p : kDesktopChecklist)
    c.push_back(Control(p.box, p.name, Bounds(p.right ? 461 : 124, p.top, 22, 22),
                        [](Form&, TCoolCheckRadioBox& b) { b.SetTransparent(true); }));
  c.push_back(Button(&Form::ClearTagBtn, "ClearTagBtn", 100, "CLEAR TAG DATA"));
  c.push_back(Button(&Form::ReadTagBtn, "ReadTagBtn", 364, "READ TAG DATA"));
  c.push_back(Button(&Form::WriteTagBtn, "WriteTagBtn", 627, "WRITE TAG DATA"));
  c.push_back(CaptionButton(&Form::CoolCaptionBtn2, "CoolCaptionBtn2", 749, cbMinimize, "Minimize"));
  c.push_back(CaptionButton(&Form::CoolCaptionBtn1, "CoolCaptionBtn1", 766, cbMaximize, ""));
  c.push_back(CaptionButton(&Form::CoolCaptionBtn3, "CoolCaptionBtn3", 783, cbClose, "Close"));
  return c;
}

const FormDecl<Form>& Decl() {
  // Built on the first call and kept afterwards. The setup wires the caption buttons, so it
  // depends on the buttons declared in Components.
  static const FormDecl<Form> decl{
      .name = "MainWindowForm",
      .caption = "Corvane",
      .client_width = 801,
      .client_height = 601,
      .color = clBlack,
      .border_style = bsNone,
      .border_icons = {},
      .position = poDesktopCenter,
      .setup =
          [](Form& f) {
            f.SetColors(clBlack, clBlack);
            f.OnClose = Event(f, &Form::dfsGradientFormClose);
            f.CoolCaptionBtn1->SetEnabled(false);
            f.CoolCaptionBtn2->OnClick = Event(f, &Form::CoolCaptionBtn2Click);
            f.CoolCaptionBtn3->OnClick = Event(f, &Form::CoolCaptionBtn3Click);
          },
      .components = Components(),
  };
  return decl;
}

}  // namespace

// For each placed text, gives the rectangle the text actually covers inside its box, together with
// the box's top.
std::vector<FaceText> FaceTexts() {
  std::vector<FaceText> out;
  for (const PlacedText& t : PlaceTexts())
    out.push_back({t.text, QFontMetrics(t.font).boundingRect(t.box, t.flags, QString::fromStdString(t.text)),
                   t.box.top()});
  return out;
}

QImage DrawFace() {
  // The sky runs top to bottom, so each row has one colour: the gradient is drawn down one
  // column and each row filled with its pixel (the same pixels, without a gradient step for
  // every one of them).
  QImage column(1, 600, QImage::Format_RGB32);
  {
    QPainter c(&column);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(0x10, 0x20, 0x58));
    sky.setColorAt(1, QColor(0x04, 0x08, 0x20));
    c.fillRect(column.rect(), sky);
  }
  // 800 by 600, so a checklist item can run down to 600 and still fit on the face.
  QImage face(800, 600, QImage::Format_RGB32);
  for (int y = 0; y < face.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(face.scanLine(y));
    std::fill(row, row + face.width(), column.pixel(0, y));
  }
  QPainter p(&face);
  p.fillRect(QRect(0, 0, 800, 40), QColor(0x30, 0x40, 0x90));  // title band
  p.setPen(Qt::white);
  QFont title("Sans", 14, QFont::Bold);
  p.setFont(title);
  p.drawText(QRect(10, 8, 600, 26), Qt::AlignLeft | Qt::AlignVCenter, "Wexmoor Corvane");
  QFont heading("Serif", 17, QFont::Bold);
  p.setFont(heading);
  p.setPen(QColor(0xF0, 0xE0, 0x80));
  p.drawText(QRect(0, 52, 600, 34), Qt::AlignCenter, "Amusement Device Correction Order");
  p.setFont(ChecklistFont());
  p.setPen(QColor(0xFF, 0xC0, 0xC0));
  p.drawText(QRect(20, 243, 400, 16), Qt::AlignLeft | Qt::AlignVCenter,
             "Items marked with an asterisk (*) must be corrected before the device operates.");
  p.setPen(Qt::white);
  for (const PlacedText& t : PlaceTexts()) {
    p.setFont(t.font);
    p.drawText(t.box, t.flags, QString::fromStdString(t.text));
  }
  p.end();
  // Olive is the shape's mask colour: no pixel of the face may have it.
  for (int y = 0; y < face.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(face.scanLine(y));
    // Each pixel exactly equal to the mask colour moves one blue step, from 0x808000 to 0x808001,
    // so it looks the same but is not masked.
    for (int x = 0; x < face.width(); ++x)
      if ((row[x] & 0xFFFFFF) == 0x808000) row[x] = qRgb(0x80, 0x80, 0x01);
  }
  return face;
}

TMainWindowForm::TMainWindowForm(TComponent* owner) : TdfsGradientForm(owner) {
  LoadForm(*this, Decl());
  // Gives ScannerTimer its handler, which the component table leaves without one.
  HookRequestLoop();
  RegistryKeyPath = "Software\\Brennix\\Corvane";
  RequestDone = false;
  ScanPaused = false;
  // Enabled last, so the first start-up tick sees every flag already set.
  StartupTimer->SetEnabled(true);
}

TMainWindowForm::~TMainWindowForm() = default;

void TMainWindowForm::Paint() {
  TdfsGradientForm::Paint();
  VrFormShape1->Draw(Canvas());
}

void TMainWindowForm::ShowPopup(const std::string& mode, const std::string& message) {
  if (PopupMessageDlg) PopupMessageDlg->ShowPopup(mode, "", message);
}

// Disabled on entry, so a step that blocks in a modal dialog or message box is never entered
// again. Step 0 starts the reader, step 1 connects the database, and any step after 2 finishes.
// Each step is followed by a 50 ms sleep and the timer's 50 ms interval.
void TMainWindowForm::StartupTimerTimer(TComponent*) {
  StartupTimer->SetEnabled(false);
  switch (startup_step_) {
    case 0:
      ShowPopup("Show", "Connecting To Tag Reader...");
      StartReader();
      break;
    case 1:
      ShowPopup("Update", "Connecting To Database...");
      DatabaseStep();
      break;
    // Runs nothing; the sequence goes on to the final step one tick later.
    case 2: break;
    default:
      StartupTimer->SetEnabled(false);
      ScannerTimer->SetEnabled(true);
      ActiveTimer->Set(1);
      UpdateDTTimer->Set(1);
      // The first field takes the focus, unless the user has already put it into a field
      // during the start-up: what is being typed there stays in that field.
      if (!FieldHasFocus() && DBStateNumber->CanFocus()) DBStateNumber->SetFocus();
      ShowPopup("Hide", "");
      // The hourly list refresh starts only with an open database connection.
      if (CorvaneDB->Connected()) QueryTimer->SetEnabled(true);
      return;
  }
  // The window closed during the step (a failed database, the end of the program): the
  // sequence ends here.
  if (closed_ || (Application && Application->Terminated())) return;
  ++startup_step_;
  base::SleepMs(50);
  StartupTimer->SetEnabled(true);
}

namespace {

// The engine's message and the data source that was tried: its name, the file it was read
// from and the database it names, so that the user sees what to mend.
std::string ConnectionFailureDetails(const std::string& engine_message) {
  // Reads the CorvaneDB section of the user's data source file, looking keys up by lower-case
  // name, with a missing key counting as empty. For example, database "tags", server "dbhost" and
  // port "5432" give "Database: tags on dbhost:5432".
  const std::string file = odbc::UserDataSourceFile();
  const auto keys = odbc::ReadDataSourceSection(file, "CorvaneDB");
  std::string source = "Data Source: CorvaneDB in " + file;
  if (!keys) {
    source += " (the file holds no such data source)";
  } else {
    auto key = [&keys](const char* name) {
      auto it = keys->find(name);
      return it == keys->end() ? std::string() : it->second;
    };
    const std::string server = key("servername");
    source += "\nDatabase: " + (key("database").empty() ? std::string("(none named)") : key("database"));
    if (!server.empty()) source += " on " + server + (key("port").empty() ? "" : ":" + key("port"));
  }
  // The engine's text comes first, and only when there is one. The source lines are converted from
  // UTF-8 with text::FromUtf8.
  return (engine_message.empty() ? std::string() : "\n\n" + engine_message) + "\n\n" + text::FromUtf8(source);
}

}  // namespace

// Walks up from the window that has the focus and is true when some window on the way is a direct
// child of the form. Focus on the form itself, or no focus at all, gives false.
bool TMainWindowForm::FieldHasFocus() {
  HWND window = Handle();
  for (HWND h = GetFocus(); h && h != window; h = GetParent(h))
    if (GetParent(h) == window) return true;
  return false;
}

// A failure closes the window. Through dfsGradientFormClose that sets closed_, so
// StartupTimerTimer stops the sequence after this step.
void TMainWindowForm::DatabaseStep() {
  std::string failure;
  if (!CorvaneDB->Connected()) {
    // An engine error while connecting counts as a connection not made; its text is shown.
    try {
      CorvaneDB->SetConnected(true);
    } catch (const EDatabaseError& e) {
      failure = e.Message();
    }
  }
  if (!CorvaneDB->Connected()) {
    MessageDlg(
        "Database Connection Error!\n\nPlease Check The BDE Administration Under The Control\nPanel For Proper "
        "Configuration..." +
            ConnectionFailureDetails(failure),
        mtError, {mbOK}, 0);
    Close();
    return;
  }
  // Only a database known to be older is refused: the desktop reads just the list tables.
  std::string schema = db::RefuseOlderSchema(CorvaneDB->Handle(), db::kDesktopNeedsVersion);
  if (!schema.empty()) {
    MessageDlg(schema, mtError, {mbOK}, 0);
    Close();
  }
}

bool TMainWindowForm::StartReader() {
  registry_ = std::make_unique<TRegistry>();
  // Opened without creating it. A missing key is created, reopened, and given "None" and 255, so
  // this run and the next ask for configuration.
  key_open_ = registry_->OpenKey(RegistryKeyPath, false);
  if (!key_open_) {
    if (registry_->OpenKey(RegistryKeyPath, true)) {
      registry_->CloseKey();
      key_open_ = registry_->OpenKey(RegistryKeyPath, false);
      if (key_open_) {
        try {
          registry_->WriteString("ReaderType", "None");
          registry_->WriteInteger("ReaderCOMPort", 255);
        } catch (const ERegistryException&) {}
      }
    }
  }
  // Neither open worked, so the program ends; the popup is hidden first so the message box is not
  // covered.
  if (!key_open_) {
    ShowPopup("Hide", "");
    Application->MessageBox("This program has NOT been installed properly.  Please re-install the program.",
                            "Error!!!", MB_TASKMODAL);
    registry_.reset();
    Application->Terminate();
    return false;
  }
  try {
    ReaderTypeSetting = registry_->ReadString("ReaderType");
  } catch (const ERegistryException&) {}
  try {
    ReaderPortSetting = registry_->ReadInteger("ReaderCOMPort");
  } catch (const ERegistryException&) {}
  if (ReaderTypeSetting == "None") {
    ShowPopup("Hide", "");
    Application->MessageBox(
        "This Program Has NOT Been Configured!!!\n\nPlease Configure This Program In The Next Window.",
        "Error!!!", MB_TASKMODAL);
    // The key is closed before the modal dialog, which opens its own. The dialog starts the reader
    // itself; these settings stay as they were read, so the S001 branch below does not run on this
    // start.
    registry_->CloseKey();
    key_open_ = false;
    ConfigDlg->ShowModal();
  }
  registry_->CloseKey();
  key_open_ = false;
  registry_.reset();
  if (ReaderTypeSetting == "S001" && ReaderPortSetting != 255) {
    // Only the low byte goes to the port enum; 255 is excluded just above.
    GemplusS001->SetCOMPort(static_cast<readers::TGEMS001COMPorts>(ReaderPortSetting & 0xFF));
    GemplusS001->BaudRate = 38400;
    GemplusS001->SetActive(true);
    // Success leaves the coupler as the dialog's StartReader does: automatic scanning off and tag
    // type 8. StartupTimerTimer ignores the result, so the database step follows either way.
    if (GemplusS001->Error() == 0) {
      GemplusS001->SetAutoScanning(false);
      GemplusS001->SetTagType(8);
      return true;
    }
    int code = GemplusS001->Error();
    std::string text = GemplusS001->ErrorMsg();
    GemplusS001->SetActive(false);
    ShowPopup("Hide", "");
    MessageText = DescribeReaderError(code, text);
    PlayProgramSound("Error.wav");
    Application->MessageBox(MessageText, "Error!!!", MB_TASKMODAL | MB_ICONERROR);
    return false;
  }
  return true;
}

void TMainWindowForm::dfsGradientFormClose(TComponent*, TCloseAction&) {
  // Set before anything else, so a start-up tick that returns from a step ends the sequence.
  closed_ = true;
  ScanPaused = true;
  if (GemplusS001->Active()) {
    // Automatic scanning is turned off before the reader is deactivated.
    GemplusS001->SetAutoScanning(false);
    GemplusS001->SetActive(false);
  }
  if (CorvaneDB->Connected()) CorvaneDB->Close();
}

void TMainWindowForm::CoolCaptionBtn2Click(TComponent*) { Application->Minimize(); }
void TMainWindowForm::CoolCaptionBtn3Click(TComponent*) { Close(); }
void TMainWindowForm::Exit1Click(TComponent*) { Close(); }

void TMainWindowForm::ConfigReader1Click(TComponent*) {
  // The dialog's FormHide clears this flag again and shows the window.
  ScanPaused = true;
  ConfigDlg->Show();
}

void TMainWindowForm::Help1Click(TComponent*) {
  ScanPaused = true;
  AboutForm->Show();
}

// clang-format off
void TMainWindowForm::DateTimePicker1Change(TComponent*) { DBDateInspected->SetText(DateTimePicker1->DateText()); }
// Each picker copies its date text into the edit beside it.
void TMainWindowForm::DateTimePicker2Change(TComponent*) { DBComplianceDate->SetText(DateTimePicker2->DateText()); }
// clang-format on

void TMainWindowForm::DBDeviceNameEnter(TComponent*) { DBDeviceName->SetColor(kFocusColor); }
void TMainWindowForm::DBDeviceNameExit(TComponent*) { DBDeviceName->SetColor(kFieldColor); }
void TMainWindowForm::DBDeviceMfrEnter(TComponent*) { DBDeviceMfr->SetColor(kFocusColor); }
void TMainWindowForm::DBDeviceMfrExit(TComponent*) { DBDeviceMfr->SetColor(kFieldColor); }
void TMainWindowForm::DBOwnerEnter(TComponent*) { DBOwner->SetColor(kFocusColor); }
void TMainWindowForm::DBOwnerExit(TComponent*) { DBOwner->SetColor(kFieldColor); }
void TMainWindowForm::DBCommentsEnter(TComponent*) { DBComments->SetColor(kFocusColor); }
void TMainWindowForm::DBCommentsExit(TComponent*) { DBComments->SetColor(kFieldColor); }

}  // namespace corvane::desktop

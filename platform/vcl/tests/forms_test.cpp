// The application and its forms on the window layer's test kit, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/formtable.h"
#include "platform/vcl/registry.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/sound/sound.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/message_box_ext.h"

namespace corvane::vcl {
namespace {

using win32::testkit::Session;

// Tests the application and its forms against the window layer's test kit, where time is a virtual
// clock. Each test builds a TApplication and queues scripted user steps on the session. A message
// loop (Run, ShowModal, a message box or ProcessMessages) then carries those steps out, and the
// test checks timing, enabled state and results afterwards. g_log is shared by every Logged form
// and cleared in SetUp, so a test's expected log holds only its own events.
std::vector<std::string> g_log;

// A form that writes each of its events to the log.
template <int N>
class Logged : public TForm {
 public:
  // N names the form "FormN", and each handler appends that name plus the event, so the log shows
  // both which form fired and in what order.
  explicit Logged(TComponent* owner) : TForm(owner) {
    std::string me = "Form" + std::to_string(N);
    SetName(me);
    SetClientSize(200, 100);
    OnCreate = [me](TComponent*) { g_log.push_back(me + ".Create"); };
    OnShow = [me](TComponent*) { g_log.push_back(me + ".Show"); };
    OnHide = [me](TComponent*) { g_log.push_back(me + ".Hide"); };
    // Captures this so close_action is read at the moment of closing; a test can change it after
    // construction, as caNone is set on f3 below.
    OnClose = [me, this](TComponent*, TCloseAction& action) {
      g_log.push_back(me + ".Close");
      action = close_action;
    };
    OnDestroy = [me](TComponent*) { g_log.push_back(me + ".Destroy"); };
    OnActivate = [me](TComponent*) { g_log.push_back(me + ".Activate"); };
    OnDeactivate = [me](TComponent*) { g_log.push_back(me + ".Deactivate"); };
  }
  // Copied into OnClose's action; caNone leaves the form shown after Close, as the third step of
  // the first test expects.
  TCloseAction close_action = caHide;
};

// A fresh desktop-mode Session per test gives each test its own clock, windows, message-box record
// and sounds.
class Forms : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  Session s{win32::ScreenMode::kDesktop};
};

TEST_F(Forms, AreMadeInOrderKeptAndFireTheirEvents) {
  // Declared outside the inner block so the handles can be checked after the application and its
  // forms are gone.
  HWND windows[3] = {};
  {
    TApplication app;
    Logged<1>* f1;
    Logged<2>* f2;
    Logged<3>* f3;
    app.CreateForm(f1);
    app.CreateForm(f2);
    app.CreateForm(f3);
    // The first CreateForm becomes the main form even though it is not yet shown.
    EXPECT_EQ(app.MainForm(), f1);
    EXPECT_EQ(TForm::Forms(), (std::vector<TForm*>{f1, f2, f3}));
    EXPECT_FALSE(f1->Visible());
    EXPECT_FALSE(f1->HandleAllocated()) << "a form's window is made when it is needed";
    f3->close_action = caNone;
    // The steps run only once app.Run enters its loop, which by then has shown and activated the
    // main form, as the first step checks.
    s.user()
        .Do([&] {
          EXPECT_TRUE(f1->Visible());
          EXPECT_TRUE(f1->Active());
          f2->Show();
          EXPECT_TRUE(f2->Active());
        })
        .Do([&] { win32::testkit::ClickCloseBox(f2->Handle()); })
        .Do([&] {
          f3->Show();
          f3->Close();
          EXPECT_TRUE(f3->Visible()) << "caNone keeps it";
        })
        .Do([&] { f1->Close(); });
    // Returns only because the last step closes the main form, which terminates the application.
    app.Run();
    EXPECT_TRUE(app.Terminated());
    // Form3 was the last form activated, and caNone left it shown, so it is still active when Run
    // returns.
    EXPECT_TRUE(f3->Active());
    // Clearing these handlers keeps any activation changes during teardown out of the log, so the
    // expected list ends with the three Destroy entries.
    for (TForm* f : std::initializer_list<TForm*>{f1, f2, f3}) f->OnActivate = f->OnDeactivate = nullptr;
    windows[0] = f1->Handle();
    windows[1] = f2->Handle();
    windows[2] = f3->Handle();
  }
  // Closing by the close box logs Close first, then the focus moves to Form1, and only then is
  // Form2 hidden.
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "Form1.Create",  "Form2.Create",     "Form3.Create",    // made in order
                       "Form1.Show",    "Form1.Activate",                      // Run shows the main form
                       "Form2.Show",    "Form1.Deactivate", "Form2.Activate",  // another in front
                       "Form2.Close",   "Form2.Deactivate", "Form1.Activate", "Form2.Hide",   // its close box
                       "Form3.Show",    "Form1.Deactivate", "Form3.Activate", "Form3.Close",  // caNone: stays
                       "Form1.Close",                                            // the main form ends it
                       "Form3.Destroy", "Form2.Destroy",    "Form1.Destroy"}));  // last made first
  for (HWND h : windows) EXPECT_FALSE(IsWindow(h)) << "the forms' windows went with them";
  EXPECT_TRUE(TForm::Forms().empty());
  // The global Application is reset when the app object is destroyed.
  EXPECT_EQ(Application, nullptr);
}

TEST_F(Forms, AModalFormRunsTimersAndMessageBoxesAndEndsByItsResult) {
  TApplication app;
  TForm* main;
  TForm* dialog;
  app.CreateForm(main);
  app.CreateForm(dialog);
  main->Show();
  // Every tick time below is relative to this, so the expected values are whole intervals: 100,
  // 200, 300.
  const std::uint64_t t0 = s.clock().Now();
  std::vector<std::uint64_t> ticks;
  std::vector<bool> box_up, main_enabled;
  TTimer ticker;
  ticker.SetInterval(100);
  // Records, for each tick, the time, whether a message box is up, and whether the main form takes
  // input.
  ticker.SetOnTimer([&](TComponent*) {
    ticks.push_back(s.clock().Now() - t0);
    box_up.push_back(win32::TopMessageBox().has_value());
    main_enabled.push_back(IsWindowEnabled(main->Handle()) != FALSE);
    // A timer may switch itself off and on in its handler: the next tick is a whole
    // interval after the switching on.
    ticker.SetEnabled(false);
    // The re-enable restarts the 100 ms interval from now, which here matches the old schedule
    // because the handler takes no virtual time.
    ticker.SetEnabled(true);
    // The third tick, at 300, sets the result that ends the modal loop.
    if (ticks.size() == 3) dialog->SetModalResult(mrOk);
  });
  TTimer opener;
  opener.SetInterval(50);
  opener.SetOnTimer([&](TComponent*) {
    // Disabled before the box opens, because the box's own loop would otherwise fire this 50 ms
    // timer again inside it.
    opener.SetEnabled(false);
    Application->MessageBox("Connecting To Tag Reader...", "Corvane", MB_OK);
  });
  std::vector<TCloseAction> closed;
  dialog->OnClose = [&](TComponent*, TCloseAction& a) { closed.push_back(a); };
  // The box opens at 50 and is answered 260 ms into the script. Ticks 100 and 200 therefore come
  // while the box is up, and 300 comes after, matching box_up.
  s.user().Wait(260).AnswerMessageBox(L"Connecting To Tag Reader...", L"Corvane", IDOK);

  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{100, 200, 300}));
  EXPECT_EQ(box_up, (std::vector<bool>{true, true, false})) << "the ticks ran inside the box's loop";
  // The main form stays disabled for every tick, including the ones run inside the message box's
  // nested loop.
  EXPECT_EQ(main_enabled, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(IsWindowEnabled(main->Handle())) << "the other forms take input again";
  EXPECT_TRUE(main->Active()) << "and the one active before is active again";
  EXPECT_FALSE(dialog->Visible());
  // Ending by a modal result still calls OnClose, with caHide as the action the handler receives.
  EXPECT_EQ(closed, std::vector<TCloseAction>{caHide});
  EXPECT_THROW(main->ShowModal(), EInvalidOperation) << "a visible form cannot be made modal";

  // Hidden by its own handler without a result, a modal form ends as cancelled.
  int hidden_ticks = 0;
  // The ticker keeps running with its 100 ms interval; only its handler is swapped. A second tick
  // here would mean Hide did not end the modal loop.
  ticker.SetOnTimer([&](TComponent*) {
    if (++hidden_ticks == 1) {
      dialog->Hide();
    } else {
      ADD_FAILURE() << "the hidden form is still modal";
      dialog->SetModalResult(mrAbort);
    }
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // Close on a modal form is cancel; an OnClose of caNone keeps it open once.
  int closes = 0;
  // The first Close is refused by caNone, so the next tick closes again; this gives two OnClose
  // calls and one mrCancel.
  dialog->OnClose = [&](TComponent*, TCloseAction& a) {
    if (++closes == 1) a = caNone;
  };
  ticker.SetOnTimer([&](TComponent*) { dialog->Close(); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(closes, 2);
}

TEST_F(Forms, WindowTimersAreDueAgainWhileTheirHandlerWaitsUnlessItStopsThem) {
  TApplication app;
  // Runs the same schedule twice with a fresh timer, once letting it fire while its handler waits
  // in a box and once stopping it first.
  for (bool stop_while_waiting : {false, true}) {
    SCOPED_TRACE(stop_while_waiting);
    const std::uint64_t t0 = s.clock().Now();
    std::vector<std::uint64_t> at;
    int depth = 0, deepest = 0;
    TTimer t;
    t.SetInterval(100);
    // depth counts nested entries; it reaches 2 only if a tick runs inside the first tick's
    // message box.
    t.SetOnTimer([&](TComponent*) {
      at.push_back(s.clock().Now() - t0);
      deepest = std::max(deepest, ++depth);
      if (at.size() == 1) {
        if (stop_while_waiting) t.SetEnabled(false);
        Application->MessageBox("Waiting", "Corvane", MB_OK);
        if (stop_while_waiting) t.SetEnabled(true);
      }
      --depth;
    });
    // The box opens at the 100 tick and is answered 250 ms later, at 350. Unstopped, ticks 200 and
    // 300 run inside it; stopped, the restart at 350 puts the next tick at 450.
    s.user().Wait(250).AnswerMessageBox(L"Waiting", L"Corvane", IDOK);
    // Moves the virtual clock to t0 + 500, delivering every tick due on the way.
    s.Advance(500);
    t.SetEnabled(false);
    if (stop_while_waiting) {
      EXPECT_EQ(at, (std::vector<std::uint64_t>{100, 450}))
          << "the next tick a whole interval after the restart at 350";
      EXPECT_EQ(deepest, 1);
    } else {
      EXPECT_EQ(at, (std::vector<std::uint64_t>{100, 200, 300, 400, 500}))
          << "200 and 300 inside its own box";
      EXPECT_EQ(deepest, 2);
    }
  }
}

TEST_F(Forms, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
  TApplication app;
  app.SetTitle("Corvane");
  TForm* form;
  app.CreateForm(form);
  auto* boom = new TButton(form);
  boom->SetParent(form);
  boom->SetBounds(10, 10, 80, 25);
  // Throws a library Exception from a click; the loop shows its message in an error box instead of
  // ending.
  boom->OnClick = [](TComponent*) { throw Exception("The reader has gone"); };
  auto* fine = new TButton(form);
  fine->SetParent(form);
  fine->SetBounds(10, 50, 80, 25);
  fine->OnClick = [](TComponent*) { g_log.push_back("still here"); };
  TTimer failing;
  failing.SetInterval(100);
  failing.SetOnTimer([&](TComponent*) {
    // Disabled before throwing, so the tick fails once and produces exactly one box.
    failing.SetEnabled(false);
    throw std::runtime_error("tick failed");
  });
  s.user()
      .Do([&] { testkit::Click(boom); })
      .AnswerMessageBox(L"The reader has gone", L"Corvane", IDOK)
      .AnswerMessageBox(L"tick failed", L"Corvane", IDOK)
      .Do([&] { testkit::Click(fine); })
      .Wait(10)
      .Do([&] { form->Close(); });
  app.Run();
  // The second button's click still runs after both failures, so the loop went on.
  EXPECT_EQ(g_log, std::vector<std::string>{"still here"});
  ASSERT_EQ(s.message_boxes().size(), 2u);
  EXPECT_EQ(s.message_boxes()[0].type, MB_OK | MB_ICONERROR);
  // Both boxes use MB_OK | MB_ICONERROR with the title set above as caption; the timer's box comes
  // at its tick, 100 ms after the click's.
  EXPECT_EQ(s.message_boxes()[1].at_ms, s.message_boxes()[0].at_ms + 100) << "the timer's came with its tick";
}

TEST_F(Forms, MessageDialogsAreAnsweredByTheScriptedUser) {
  TApplication app;
  app.SetTitle("Corvane");
  TForm* main;
  app.CreateForm(main);
  main->Show();
  // clang-format off
  struct Case {
    std::string text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const wchar_t* caption;
    int answer;
    int result;
    UINT box;
  } cases[] = {
      {"Database Connection Error!\n\nPlease Check The BDE Administration Under The Control\nPanel For Proper "
       "Configuration...",
       mtError, {mbOK}, L"Error", IDOK, mrOk, MB_OK | MB_ICONERROR},
      {"Clear the tag?", mtConfirmation, {mbYes, mbNo}, L"Confirm", IDNO, mrNo, MB_YESNO | MB_ICONQUESTION},
      {"Stored.", mtInformation, {mbOK, mbCancel}, L"Information", IDCANCEL, mrCancel, MB_OKCANCEL | MB_ICONINFORMATION},
      {"Careful.", mtWarning, {mbYes, mbNo}, L"Warning", IDYES, mrYes, MB_YESNO | MB_ICONEXCLAMATION},
      {"Mine.", mtCustom, {mbOK}, L"Corvane", IDOK, mrOk, MB_OK},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Widens byte by byte, which matches the box text only because every case text is ASCII.
    std::wstring wide(c.text.begin(), c.text.end());
    s.user().AnswerMessageBox(wide, c.caption, c.answer);
    EXPECT_EQ(MessageDlg(c.text, c.type, c.buttons, 0), c.result) << c.text;
    EXPECT_EQ(s.message_boxes().back().type, c.box);
  }
  std::size_t shown = s.message_boxes().size();
  // Abort, Retry and Ignore together have no matching box style, so MessageDlg throws before
  // showing anything.
  EXPECT_THROW(MessageDlg("Retry?", mtError, {mbAbort, mbRetry, mbIgnore}, 0), EInvalidOperation);
  EXPECT_EQ(s.message_boxes().size(), shown) << "no box for buttons it cannot show";

  // The program's own boxes keep its forms from input while they wait.
  TForm* other;
  app.CreateForm(other);
  other->Show();
  s.user()
      .Do([&] {
        EXPECT_FALSE(IsWindowEnabled(main->Handle()));
        EXPECT_FALSE(IsWindowEnabled(other->Handle()));
        // clang-format off
      })
      .AnswerMessageBox(L"This program has NOT been installed properly.  Please re-install the program.", L"Error!!!",
                        IDOK);
  // A task-modal box disables every form of the program while it waits, as the scripted step
  // checks.
  EXPECT_EQ(app.MessageBox("This program has NOT been installed properly.  Please re-install the program.", "Error!!!",
                           MB_TASKMODAL),
            IDOK);
  // clang-format on
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_TRUE(IsWindowEnabled(other->Handle()));
  // other was shown last, so it was the active form before the box and gets activation back.
  EXPECT_TRUE(other->Active()) << "the form in front before the box is active again";

  EXPECT_TRUE(MessageBeep(MB_OK));
  // The session records MB_OK beeps under the sound name "SystemDefault".
  EXPECT_EQ(s.SoundNames(), std::vector<std::wstring>{L"SystemDefault"});
}

TEST_F(Forms, ProcessMessagesDeliversWhatWaitsWithoutWaitingAndTheProgramMinimises) {
  TApplication app;
  TForm* main;
  app.CreateForm(main);
  auto* button = new TButton(main);
  button->SetParent(main);
  button->SetBounds(10, 10, 80, 25);
  int clicks = 0, ticks = 0;
  button->OnClick = [&](TComponent*) { ++clicks; };
  TTimer later;
  later.SetInterval(100);
  later.SetOnTimer([&](TComponent*) { ++ticks; });
  main->Show();
  const std::uint64_t t0 = s.clock().Now();
  testkit::Click(button);
  // Delivers the queued click without advancing the clock, so the 100 ms timer is not yet due.
  app.ProcessMessages();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ticks, 0) << "nothing waited for";
  EXPECT_EQ(s.clock().Now(), t0);
  app.Minimize();
  EXPECT_TRUE(IsIconic(main->Handle()));
  app.Terminate();
  // Terminate only sets a flag; ProcessMessages still returns and the flag stays set.
  app.ProcessMessages();
  EXPECT_TRUE(app.Terminated());
}

TEST_F(Forms, EachUserRegistryStartsEmpty) {
  for (int round = 0; round < 2; ++round) {
    // Each round gets an empty user hive, so round 1 sees no key even though round 0 wrote one.
    testkit::UserRegistry fresh;
    TRegistry reg;
    // With false, OpenKey does not create the key and fails when it is absent.
    EXPECT_FALSE(reg.OpenKey("Software\\Brennix\\Corvane", false)) << round;
    ASSERT_TRUE(reg.OpenKey("Software\\Brennix\\Corvane", true));
    reg.WriteString("ReaderType", "S001");
  }
}

// A form from a table.
class TTableForm : public TForm {
 public:
  // Builds its components from kTableForm and fills the member pointers below.
  explicit TTableForm(TComponent* owner);
  TPanel* Panel1 = nullptr;
  TButton* OKBtn = nullptr;
  TLabel* Label1 = nullptr;
  TTimer* StartupTimer = nullptr;
  void OKBtnClick(TComponent* Sender) { clicked_by = Sender; }
  void FormShow(TComponent*) { ++shows; }
  TComponent* clicked_by = nullptr;
  int shows = 0;
};

// A declarative description of the form: window properties, a setup run on the form, and
// components set through member pointers. Each component has a name and bounds, an optional setup,
// and a parent named with In; without In, the parent is the form itself.
const FormDecl<TTableForm> kTableForm{
    .name = "TableForm",
    .caption = "Reader Configuration...",
    .client_width = 530,
    .client_height = 216,
    .color = clSilver,
    .border_style = bsDialog,
    .border_icons = {},
    .position = poScreenCenter,
    .form_style = fsStayOnTop,
    .setup = [](TTableForm& f) { f.OnShow = Event(f, &TTableForm::FormShow); },
    .components =
        {
            Control(&TTableForm::Panel1, "Panel1", Bounds(16, 15, 157, 141)),
            Control(&TTableForm::OKBtn, "OKBtn", Bounds(15, 30, 103, 31),
                    [](TTableForm& f, TButton& b) {
                      b.SetCaption("OK");
                      // mrOk on the button ends ShowModal with that result when it is clicked.
                      b.SetModalResult(mrOk);
                      b.OnClick = Event(f, &TTableForm::OKBtnClick);
                    })
                .In("Panel1"),
            Control(&TTableForm::Label1, "Label1", Bounds(192, 15, 0, 0),
                    [](TTableForm&, TLabel& l) { l.SetCaption("Auto Config Status:"); }),
            Component(&TTableForm::StartupTimer, "StartupTimer",
                      [](TTableForm&, TTimer& t) {
                        t.SetInterval(50);
                        // Left off so loading the form starts no timer ticks.
                        t.SetEnabled(false);
                      }),
        },
};

TTableForm::TTableForm(TComponent* owner) : TForm(owner) { LoadForm(*this, kTableForm); }

class TPanelForm : public TForm {
 public:
  using TForm::TForm;
  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TButton* Button1 = nullptr;
};

TEST_F(Forms, ATableMakesTheComponentsItDeclaresAndRefusesABadOne) {
  TApplication app;
  TTableForm* f;
  app.CreateForm(f);
  EXPECT_EQ(f->Name(), "TableForm");
  EXPECT_EQ(f->Caption(), "Reader Configuration...");
  EXPECT_EQ(f->ClientWidth(), 530);
  EXPECT_EQ(f->ClientHeight(), 216);
  ASSERT_TRUE(f->Panel1 && f->OKBtn && f->Label1 && f->StartupTimer);
  EXPECT_EQ(f->FindComponent("OKBtn"), f->OKBtn);
  EXPECT_EQ(f->OKBtn->Owner(), f);
  EXPECT_EQ(f->OKBtn->Parent(), f->Panel1);
  EXPECT_EQ(f->Label1->Parent(), f);
  EXPECT_EQ(f->OKBtn->BoundsRect(), Bounds(15, 30, 103, 31));
  EXPECT_GT(f->Label1->Width(), 0) << "a label takes the size of its caption";
  EXPECT_EQ(f->StartupTimer->Interval(), 50u);
  s.user().Do([&] { testkit::Click(f->OKBtn); });
  // The click fires OKBtnClick and, through the button's modal result, ends the loop; OnShow runs
  // once on the way in.
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->clicked_by, f->OKBtn);
  EXPECT_EQ(f->shows, 1);
  RECT r;
  GetWindowRect(f->Handle(), &r);
  // poScreenCenter puts the outer window, not only the client area, in the middle of the screen
  // width.
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - f->Width()) / 2) << "centred on the screen";
  // A fixed dialog frame without caption buttons, around the client area the table gives.
  LONG style = GetWindowLong(f->Handle(), GWL_STYLE);
  EXPECT_FALSE(style & WS_SYSMENU);
  RECT expected{0, 0, 530, 216};
  // Derives the expected outer size from the 530 x 216 client size and the window's real styles,
  // so the check holds whatever frame the desktop draws.
  AdjustWindowRectEx(&expected, static_cast<DWORD>(style), FALSE,
                     static_cast<DWORD>(GetWindowLong(f->Handle(), GWL_EXSTYLE)));
  EXPECT_GT(expected.bottom - expected.top, 216) << "the desktop gives it a frame";
  EXPECT_EQ(r.right - r.left, expected.right - expected.left);
  EXPECT_EQ(r.bottom - r.top, expected.bottom - expected.top);
  // fsStayOnTop shows as the topmost extended style.
  EXPECT_TRUE(GetWindowLong(f->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);

  using Decl = FormDecl<TPanelForm>;
  // Each declaration breaks one rule: a duplicate name, the form's own name, a name that is not an
  // identifier, a parent that does not exist, or a label used as a parent.
  std::vector<std::pair<std::string, Decl>> bad = {
      {"a name taken", Decl{.components = {Control(&TPanelForm::Panel1, "Panel1", Bounds(0, 0, 9, 9)),
                                           Control(&TPanelForm::Label1, "Panel1", Bounds(0, 0, 9, 9))}}},
      {"the form's own name",
       Decl{.name = "Main", .components = {Control(&TPanelForm::Panel1, "Main", Bounds(0, 0, 9, 9))}}},
      {"not a name", Decl{.components = {Control(&TPanelForm::Panel1, "1st panel", Bounds(0, 0, 9, 9))}}},
      {"an unknown parent",
       Decl{.components = {Control(&TPanelForm::Label1, "Label1", Bounds(0, 0, 9, 9)).In("Panel9")}}},
      {"a parent that holds nothing",
       Decl{.components = {Control(&TPanelForm::Label1, "Label1", Bounds(0, 0, 9, 9)),
                           Control(&TPanelForm::Button1, "Button1", Bounds(0, 0, 9, 9)).In("Label1")}}},
  };
  for (auto& [what, decl] : bad) {
    SCOPED_TRACE(what);
    // A fresh ownerless form per case, so a partly loaded earlier form cannot affect the next one.
    TPanelForm form(nullptr);
    EXPECT_THROW(LoadForm(form, decl), EComponentError);
  }
}

}  // namespace
}  // namespace corvane::vcl

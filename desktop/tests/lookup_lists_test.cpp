// The look-up lists of the main window, loaded from a real central database through the
// user data source "CorvaneDB": the same cases with the SQLite driver and with the
// PostgreSQL driver (CORVANE_TEST_POSTGRES picks the engine of this binary). The program
// runs through the test kit on the virtual clock, without a reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/lookup_lists.h"
#include "desktop/main_window.h"
#include "desktop/popup_message_dlg.h"
#include "desktop/super_message_dlg.h"
#include "desktop/windows.h"
#include "platform/base/files.h"
#include "platform/text/cp1252.h"
#include "platform/vcl/application.h"
#include "platform/vcl/registry.h"
#include "platform/vcl/testkit/vcl_testkit.h"
#include "platform/win32/testkit/testkit.h"
#include "records/name_crc.h"
#include "schema/testing/test_database.h"

namespace corvane::desktop {
namespace {

constexpr bool kPostgres = CORVANE_TEST_POSTGRES != 0;
#if CORVANE_TEST_POSTGRES
#define LookupLists PostgresLookupLists
#define LookupListCases PostgresLookupListCases
#else
#define LookupLists SqliteLookupLists
#define LookupListCases SqliteLookupListCases
#endif

using win32::ScreenMode;
using win32::testkit::Session;

const char* const kTables[3] = {"DeviceNames", "DeviceManufacturers", "DeviceOwners"};

// One central database per process (the driver manager reads odbc.ini once), reached by
// the data source "CorvaneDB".
struct Central {
  std::string direct;
  std::string error;
};
const Central& Db() {
  static const Central c = [] {
    Central d;
    const std::string tmp = std::getenv("CORVANE_TEST_TMP");
    ::setenv("ODBCINI", (tmp + "/odbc.ini").c_str(), 1);
    testing::CentralDatabase db;
    if (!testing::CreateCentralDatabase(kPostgres, &db, &d.error)) return d;
    d.direct = db.direct_connection;
    std::string keys = db.dsn_text.substr(db.dsn_text.find('\n') + 1);  // without "[ODBC]"
    if (kPostgres) keys += "Servername=127.0.0.1\n";
    if (auto r = base::WriteFileAtomic(tmp + "/odbc.ini", "[CorvaneDB]\n" + keys); !r) d.error = r.message;
    return d;
  }();
  return c;
}

std::string Sql(const std::string& sql) {
  std::string error;
  testing::RunSql(Db().direct, sql, &error);
  return error;
}

// Runs the statements in order; PostgreSQL takes them as one text, in one commit (each
// commit of the test cluster waits for its disk), SQLite one at a time. "" or the failure.
std::string Script(const std::vector<std::string>& statements) {
  if (kPostgres) {
    std::string all;
    for (const std::string& st : statements) all += st + ";\n";
    return Sql(all);
  }
  for (const std::string& st : statements)
    if (std::string e = Sql(st); !e.empty()) return e;
  return "";
}

// The statements that make table a fresh list table holding rows (UTF-8 names as the
// database keeps them).
void AddFill(const char* table, const std::vector<std::string>& rows, std::vector<std::string>* out) {
  const std::string t = table;
  out->push_back("DROP TABLE IF EXISTS " + t);
  out->push_back("CREATE TABLE " + t + " (Name TEXT NOT NULL)");
  if (rows.empty()) return;
  std::string insert = "INSERT INTO " + t + " (Name) VALUES ";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    insert += i ? ", ('" : "('";
    for (char c : rows[i]) insert += c == '\'' ? std::string("''") : std::string(1, c);
    insert += "')";
  }
  out->push_back(insert);
}

void FillList(const char* table, const std::vector<std::string>& rows) {
  std::vector<std::string> script;
  AddFill(table, rows, &script);
  ASSERT_EQ(Script(script), "");
}

// A text with its CR LF line ends as LF.
std::string Lf(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::vector<std::string> Entries(vcl::TComboBox* combo) {
  std::vector<std::string> out;
  for (int i = 0; i < combo->Items()->Count(); ++i) out.push_back(combo->Items()->Get(i));
  return out;
}

class LookupLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Db().error, "");
    vcl::TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software\\Brennix\\Corvane", true));
    r.WriteString("ReaderType", "S011");  // no reader: the lists alone
    r.WriteInteger("ReaderCOMPort", 0);
    std::vector<std::string> script;
    for (const char* t : kTables) AddFill(t, {}, &script);
    ASSERT_EQ(Script(script), "");
  }
  void TearDown() override {
    if (MainWindowForm) {
      MainWindowForm->Close();
      s.Pump();
    }
    app.reset();
  }
  void Start() {
    app = std::make_unique<vcl::TApplication>();
    CreateWindows();
    MainWindowForm->Show();
  }
  // Runs the start-up up to its end (step 3 has run), before the first load.
  void StartUp() {
    Start();
    for (int i = 0; i < 2000 && !MainWindowForm->ScannerTimer->Enabled(); ++i) s.Advance(1);
    ASSERT_TRUE(MainWindowForm->ScannerTimer->Enabled());
  }
  vcl::packs::TDBLUCombo* Combo(int list) const {
    vcl::packs::TDBLUCombo* c[3] = {MainWindowForm->DBDeviceName, MainWindowForm->DBDeviceMfr,
                                    MainWindowForm->DBOwner};
    return c[list];
  }
  const NameIdTable& Ids(int list) const {
    const NameIdTable* t[3] = {&MainWindowForm->DeviceNameIds, &MainWindowForm->DeviceMfrIds,
                               &MainWindowForm->OwnerIds};
    return *t[list];
  }
  // The next "SQL Select Error..." window is noted and closed.
  void ExpectSelectError() {
    s.user().Do(
        [this] {
          if (SuperMessageDlg->Visible()) {
            shown_errors.push_back(SuperMessageDlg->Caption() + "|" + MainWindowForm->MessageText);
            EXPECT_EQ(Lf(SuperMessageDlg->Message->Text()), MainWindowForm->MessageText);
            popup_visible_at_error = PopupMessageDlg->Visible();
            vcl::testkit::Click(SuperMessageDlg->OKBtn);
          }
        },
        "close the error window");
  }

  Session s{ScreenMode::kDesktop};
  vcl::testkit::UserRegistry registry;
  std::unique_ptr<vcl::TApplication> app;
  std::vector<std::string> shown_errors;
  bool popup_visible_at_error = false;
};

struct ListCase {
  const char* name;
  std::vector<std::string> rows[3];   // UTF-8, in the order they are inserted
  const char* drop;                   // a table that does not exist, or null
  std::vector<std::string> shown[3];  // the entries afterwards, Windows-1252
  const char* error_table;            // the table the error names, or null
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// "RIDE AIC" and "RIDE PAB" have the same id.
// clang-format off
const ListCase kCases[] = {
    {"SortedRowsWithTheirIds",
     {{"Wave Swinger", "Bumper Cars", "Ferris Wheel"}, {"Zamperla", "Chance"}, {"O'Brien Shows"}},
     nullptr,
     {{"Bumper Cars", "Ferris Wheel", "Wave Swinger"}, {"Chance", "Zamperla"}, {"O'Brien Shows"}},
     nullptr},
    {"EmptyTable", {{}, {"Chance"}, {}}, nullptr, {{}, {"Chance"}, {}}, nullptr},
    {"DuplicateIdsBothShown", {{"RIDE PAB", "RIDE AIC"}, {}, {}}, nullptr, {{"RIDE AIC", "RIDE PAB"}, {}, {}},
     nullptr},
    {"NonAsciiNamesInTheSystemCodec",
     {{"Karussell M\xC3\xBCller", "Gr\xC3\xB6\xC3\x9F" "e", "\xC5\x92uvre \xE2\x82\xAC"}, {}, {}},
     nullptr,
     {{"Gr\xF6\xDF" "e", "Karussell M\xFCller", "\x8Cuvre \x80"}, {}, {}},
     nullptr},
    // Names load; the manufacturers' combo is emptied and the owners' keeps what it had.
    {"MissingTable", {{"Ferris Wheel"}, {}, {"Owner"}}, "DeviceManufacturers",
     {{"Ferris Wheel"}, {}, {"Earlier Owner"}}, "DeviceManufacturers"},
    {"MissingFirstTable", {{}, {"Chance"}, {}}, "DeviceNames", {{}, {"Earlier Mfr"}, {"Earlier Owner"}},
     "DeviceNames"},
};
// clang-format on

class LookupListCases : public LookupLists, public ::testing::WithParamInterface<ListCase> {};

TEST_P(LookupListCases, FillTheCombosAndTheirIdTables) {
  const ListCase& c = GetParam();
  std::vector<std::string> script;
  for (int l = 0; l < 3; ++l) AddFill(kTables[l], c.rows[l], &script);
  if (c.drop) script.push_back(std::string("DROP TABLE ") + c.drop);
  ASSERT_EQ(Script(script), "");
  StartUp();
  // What the combos held before: a list not reached keeps it.
  Combo(1)->Items()->Add("Earlier Mfr");
  Combo(2)->Items()->Add("Earlier Owner");
  if (c.error_table) ExpectSelectError();
  s.Advance(200);
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();

  int failing = 3;  // the lists before it loaded
  for (int l = 0; l < 3; ++l)
    if (c.error_table && std::string(c.error_table) == kTables[l]) failing = l;
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(Entries(Combo(l)), c.shown[l]) << kTables[l];
    if (l < failing) {
      for (std::size_t i = 0; i < c.shown[l].size(); ++i)
        EXPECT_EQ(Ids(l).at(i), records::CalculateNameCRC(c.shown[l][i])) << kTables[l] << " " << i;
    }
    // Slots beyond the entries are as they were (0 on the first load).
    const std::size_t entries = l < failing ? c.shown[l].size() : 0;
    for (std::size_t i = entries; i < kNameIdSlots; ++i)
      if (Ids(l)[i] != 0) {
        ADD_FAILURE() << kTables[l] << " slot " << i << " = " << Ids(l)[i];
        break;
      }
  }
  EXPECT_FALSE(PopupMessageDlg->Visible());
  EXPECT_FALSE(SuperMessageDlg->Visible());
  if (c.error_table) {
    ASSERT_EQ(shown_errors.size(), 1u);
    const std::string select = std::string("SELECT Name FROM ") + c.error_table + " Order By Name Asc";
    const std::string start =
        std::string("SQL Select Error...|") + c.error_table + " Table Error: \n\n\n" + select + "\n\n";
    EXPECT_EQ(shown_errors[0].substr(0, start.size()), start);
    EXPECT_GT(shown_errors[0].size(), start.size()) << "the driver's message follows";
    EXPECT_FALSE(popup_visible_at_error) << "the status window went before the error window";
    EXPECT_EQ(s.SoundNames(), (std::vector<std::wstring>{L"Error.wav", L"SystemDefault"}))
        << "the sound, then the window's beep";
    // The refresh has ended: an hour later nothing loads again.
    EXPECT_FALSE(MainWindowForm->QueryTimer->Enabled());
    FillList(kTables[0], {"Later"});
    s.Advance(3700000);
    EXPECT_NE(Entries(Combo(0)), std::vector<std::string>{"Later"});
  } else {
    EXPECT_TRUE(shown_errors.empty());
    EXPECT_TRUE(s.SoundNames().empty());
    EXPECT_TRUE(MainWindowForm->QueryTimer->Enabled());
  }
}

INSTANTIATE_TEST_SUITE_P(Desktop, LookupListCases, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LookupLists, IdsAreTheHandheldsListIds) {
  // The ids the handheld's list files and the tags in service hold for these names.
  FillList("DeviceNames",
           {"Karussell M\xC3\xBCller", "\xC5\x92uvre \xE2\x82\xAC", "Bumper Cars", "Tab\tName"});
  StartUp();
  s.Advance(200);
  EXPECT_EQ(Entries(MainWindowForm->DBDeviceName),
            (std::vector<std::string>{"Bumper Cars", "Karussell M\xFCller", "Tab Name", "\x8Cuvre \x80"}));
  EXPECT_EQ(MainWindowForm->DeviceNameIds[0], 2334u);   // Bumper Cars
  EXPECT_EQ(MainWindowForm->DeviceNameIds[1], 15804u);  // Karussell Müller
  // A control character shows as a space; the id is that of the name as stored.
  EXPECT_EQ(MainWindowForm->DeviceNameIds[2], records::CalculateNameCRC("Tab\tName"));
  EXPECT_EQ(MainWindowForm->DeviceNameIds[3], 49940u);  // Œuvre €
  // Of two names with one id, the first in name order is the one a tag's id finds.
  FillList("DeviceNames", {"RIDE PAB", "RIDE AIC"});
  MainWindowForm->QueryTimerTimer(nullptr);
  EXPECT_EQ(MainWindowForm->DeviceNameIds[0], MainWindowForm->DeviceNameIds[1]);
  EXPECT_EQ(FindNameIdSlot(MainWindowForm->DeviceNameIds, MainWindowForm->DeviceNameIds[1]), 0);
}

TEST_F(LookupLists, LoadsAHundredMillisecondsAfterTheStartUpThenHourly) {
  FillList("DeviceNames", {"Ferris Wheel"});
  StartUp();
  EXPECT_TRUE(MainWindowForm->QueryTimer->Enabled());
  EXPECT_EQ(MainWindowForm->QueryTimer->Interval(), 100u);
  s.Advance(90);
  EXPECT_EQ(MainWindowForm->DBDeviceName->Items()->Count(), 0);
  s.Advance(20);
  EXPECT_EQ(Entries(MainWindowForm->DBDeviceName), std::vector<std::string>{"Ferris Wheel"});
  EXPECT_EQ(MainWindowForm->QueryTimer->Interval(), 3600000u);
  EXPECT_TRUE(MainWindowForm->QueryTimer->Enabled());

  FillList("DeviceNames", {"Ferris Wheel", "Bumper Cars"});
  s.Advance(3600000 - 100);
  EXPECT_EQ(MainWindowForm->DBDeviceName->Items()->Count(), 1) << "not before the hour";
  s.Advance(200);
  EXPECT_EQ(Entries(MainWindowForm->DBDeviceName), (std::vector<std::string>{"Bumper Cars", "Ferris Wheel"}));
  EXPECT_EQ(MainWindowForm->QueryTimer->Interval(), 3600000u);
}

TEST_F(LookupLists, AReloadKeepsTheChoiceAndTheOlderSlots) {
  FillList("DeviceNames", {"Ferris Wheel", "Bumper Cars", "Wave Swinger"});
  FillList("DeviceOwners", {"Owner A", "Owner B"});
  StartUp();
  s.Advance(200);
  MainWindowForm->DBDeviceName->SetItemIndex(1);  // Ferris Wheel
  MainWindowForm->DBOwner->SetItemIndex(1);       // Owner B: gone after the reload
  const std::uint32_t swinger = MainWindowForm->DeviceNameIds[2];

  FillList("DeviceNames", {"Ferris Wheel", "Autoscooter"});
  FillList("DeviceOwners", {"Owner A"});
  MainWindowForm->QueryTimerTimer(nullptr);
  EXPECT_EQ(Entries(MainWindowForm->DBDeviceName), (std::vector<std::string>{"Autoscooter", "Ferris Wheel"}));
  EXPECT_EQ(MainWindowForm->DBDeviceName->ItemIndex(), 1);
  EXPECT_EQ(MainWindowForm->DBDeviceName->GetText(), "Ferris Wheel");
  EXPECT_EQ(MainWindowForm->DBOwner->ItemIndex(), -1);
  EXPECT_EQ(MainWindowForm->DBOwner->GetText(), "");
  // The slot beyond the shorter list keeps the id of the longer one.
  EXPECT_EQ(MainWindowForm->DeviceNameIds[2], swinger);
}

TEST_F(LookupLists, ListsLongerThanTheTableGrowIt) {
  // 5000 names N00000 ... N04999, inserted in one statement.
  const std::string pad = kPostgres ? "lpad(CAST(n AS TEXT), 5, '0')" : "substr('0000' || n, -5, 5)";
  const std::string series = kPostgres
                                 ? "SELECT 'N' || " + pad + " FROM generate_series(0, 4999) n"
                                 : "WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < "
                                   "4999) SELECT 'N' || " +
                                       pad + " FROM c";
  ASSERT_EQ(Script({"DROP TABLE DeviceNames", "CREATE TABLE DeviceNames (Name TEXT NOT NULL)",
                    "INSERT INTO DeviceNames (Name) " + series}),
            "");
  StartUp();
  s.Advance(200);
  ASSERT_EQ(MainWindowForm->DBDeviceName->Items()->Count(), 5000);
  ASSERT_GE(MainWindowForm->DeviceNameIds.size(), 5000u);
  for (int i : {0, 4095, 4096, 4999}) {
    char name[8];
    std::snprintf(name, sizeof name, "N%05d", i);
    EXPECT_EQ(MainWindowForm->DBDeviceName->Items()->Get(i), name);
    EXPECT_EQ(MainWindowForm->DeviceNameIds[static_cast<std::size_t>(i)], records::CalculateNameCRC(name))
        << i;
  }
}

TEST_F(LookupLists, AFailureAfterTheQueryOpenedEndsTheLoadLikeAFailedSelect) {
  // The fourth row cannot be computed. Both drivers report it when the statement runs (the
  // sort needs every row); a fetch that fails later ends the load the same way.
  ASSERT_EQ(
      Script({"DROP TABLE DeviceNames",
              kPostgres
                  ? "CREATE VIEW DeviceNames AS SELECT CASE WHEN n < 4 THEN 'N' || n ELSE "
                    "CAST(1 / (n - n) AS TEXT) END AS Name FROM generate_series(1, 5) n"
                  : "CREATE VIEW DeviceNames AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                    "FROM c WHERE n < 5) SELECT CASE WHEN n < 4 THEN 'N' || n ELSE "
                    "abs(-9223372036854775807 - 1) END AS Name FROM c"}),
      "");
  struct DropView {
    ~DropView() { Sql("DROP VIEW DeviceNames"); }
  } drop_view;
  FillList("DeviceOwners", {"Owner A"});
  StartUp();
  ExpectSelectError();
  s.Advance(200);
  EXPECT_TRUE(s.user().Done()) << s.user().Pending();
  ASSERT_EQ(shown_errors.size(), 1u);
  EXPECT_EQ(shown_errors[0].rfind("SQL Select Error...|DeviceNames Table Error: \n\n\n", 0), 0u)
      << shown_errors[0];
  EXPECT_FALSE(popup_visible_at_error);
  EXPECT_FALSE(PopupMessageDlg->Visible());
  EXPECT_FALSE(MainWindowForm->QueryTimer->Enabled());
  EXPECT_EQ(MainWindowForm->DBOwner->Items()->Count(), 0) << "the lists after it are not loaded";
}

#if !CORVANE_TEST_POSTGRES
TEST(LookupListTexts, ControlCharactersShowAsSpacesAndKeepTheirId) {
  EXPECT_EQ(ComboText(std::string("A\0B\tC\r\nD\x7F\xA0", 10)), std::string("A B C  D\x7F\xA0"));
  NameIdTable t(4, 0);
  t[2] = 7;
  t[3] = 7;
  EXPECT_EQ(FindNameIdSlot(t, 7), 2);
  EXPECT_EQ(FindNameIdSlot(t, 0), 0);
  EXPECT_EQ(FindNameIdSlot(t, 9), -1);
}
#endif

}  // namespace
}  // namespace corvane::desktop

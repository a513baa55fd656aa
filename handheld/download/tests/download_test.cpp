// The download of the device lists against a real database: the same cases run with the
// SQLite driver and with the PostgreSQL driver (CORVANE_TEST_POSTGRES picks the engine).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "handheld/download/device_lists.h"
#include "handheld/download/download_lists.h"
#include "handheld/form/form.h"
#include "handheld/odbc/message_sink.h"
#include "handheld/program/program.h"
#include "handheld/program/resource_ids.h"
#include "handheld/program/resources.h"
#include "handheld/program/small_dialogs.h"
#include "handheld/testing/file_sweep.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/win32/testkit/testkit.h"
#include "platform/win32/ui/combobox.h"
#include "platform/win32/ui/layer.h"
#include "records/name_crc.h"
#include "schema/testing/test_database.h"

using corvane::handheld::State;
using corvane::tagio::kFormDeviceManufacturer;
using corvane::tagio::kFormDeviceName;
using corvane::tagio::kFormOwner;

namespace {

using corvane::base::FileStep;
using corvane::download::DeviceListLine;
using corvane::records::CalculateNameCRC;
using corvane::testing::CentralDatabase;
using corvane::win32::testkit::Session;

// Picks the database engine for every fixture case at compile time, and the macro below renames
// the fixture so that the SQLite and PostgreSQL builds report their cases under different suite
// names.
constexpr bool kPostgres = CORVANE_TEST_POSTGRES != 0;
#if CORVANE_TEST_POSTGRES
#define DownloadTest PostgresDownloadTest
#else
#define DownloadTest SqliteDownloadTest
#endif

// Must equal, character for character, the question the download asks before it connects, because
// each scripted answer is matched against the box text.
constexpr const wchar_t* kQuestion =
    L"Have You Connected To The Central Compter To Perform This Download Operation?";
// The old lists carry ids 1, 2 and 3, which no downloaded name in these cases produces, so an old
// line or combo entry is told apart from a new one by its id alone.
constexpr const char* kOldNames = "1|old name\r\n";
constexpr const char* kOldMfrs = "2|old mfr\r\n";
constexpr const char* kOldOwners = "3|old owner\r\n";

// Builds the line expected in a list file: the name's CRC, a "|", the name and CR LF, e.g. "abc"
// gives "18444|abc\r\n". It fits only names without "|" or line breaks, which the download
// rewrites in the text.
std::string Line(const std::string& name) {
  return std::to_string(CalculateNameCRC(name)) + "|" + name + "\r\n";
}

// The list files live in the device's \Corvane folder, mapped to a host path; an empty file name
// gives the folder itself.
std::string ListPath(const std::string& file) { return corvane::base::MapDevicePath("\\Corvane\\" + file); }

// Returns "<missing>" when the file cannot be read, so an absent file compares as a plain string
// in the expectations.
std::string ReadList(const std::string& file) {
  std::string data;
  if (!corvane::base::ReadFile(ListPath(file), &data)) return "<missing>";
  return data;
}

// Writes through the same atomic write the program uses, failing the case at once if the old list
// cannot be put in place.
void WriteList(const std::string& file, const std::string& contents) {
  ASSERT_TRUE(corvane::base::WriteFileAtomic(ListPath(file), contents));
}

// The host window only has to carry the form's controls, so every message gets the default
// handling.
LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// One combo entry as the form holds it: the shown text and the item data, which the download sets
// to the name's id.
struct Item {
  std::wstring text;
  LPARAM id;
  bool operator==(const Item&) const = default;
};
// Lets gtest print an Item in a failure message; each wide character is narrowed to one char, so
// only ASCII text prints as written.
std::ostream& operator<<(std::ostream& os, const Item& i) {
  return os << std::string(i.text.begin(), i.text.end()) << "=" << i.id;
}

// Reads a form combo back through the same messages the form uses, in display order, each text
// into a 512-character buffer, with the item data as the id.
std::vector<Item> Items(int form_index) {
  HWND combo = State().form.FormControls[form_index].window;
  std::vector<Item> items;
  const int n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t buf[512] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    items.push_back({buf, SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)});
  }
  return items;
}

// Each case starts from a reset program state, a fresh central database, the three old list files
// and the inspection form built over them, so every expectation compares against the old lists.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::handheld::Reset();
    State().objects.g_hInst = GetModuleHandle(nullptr);
    corvane::handheld::RegisterInspectionResources(State().objects.g_hInst);
    std::string error;
    // The central database is made anew for each case; db_ holds the direct connection the
    // fixture's SQL runs on and the data source texts used by the connection cases.
    ASSERT_TRUE(corvane::testing::CreateCentralDatabase(kPostgres, &db_, &error)) << error;
    // The database code's messages are the program's message boxes, as in the shell.
    corvane::handheld::SetMessageSink(
        [](const std::wstring& text, const std::wstring& caption, unsigned flags) {
          MessageBox(nullptr, text.c_str(), caption.c_str(), flags);
        });
    // Records the status window's life as one sequence: "<C>" when the status dialog opens, each
    // text set on its text control, and "<D>" when it is destroyed, so a case can check order and
    // that the window is both made and gone.
    corvane::win32::SetMessageObserver([this](HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
      if (message == WM_INITDIALOG && IsStatusWindow(hwnd)) statuses_.push_back(L"<C>");
      if (message == WM_SETTEXT && hwnd == State().dialogs.g_hwndStatusText && lParam)
        statuses_.push_back(reinterpret_cast<const wchar_t*>(lParam));
      if (message == WM_DESTROY && hwnd == State().dialogs.g_hwndStatus) statuses_.push_back(L"<D>");
    });
    // The download works through this database object; the connection cases use it as well.
    State().objects.g_Database = corvane::handheld::MakeDatabaseObject();
    WriteList("DeviceNames.csv", kOldNames);
    WriteList("DeviceManufacturers.csv", kOldMfrs);
    WriteList("DeviceOwners.csv", kOldOwners);
    // The inspection types list is written too, since the form built below is given every list
    // file it loads.
    WriteList("InspectionTypes.csv", "0|Annual\r\n");
    // The form's controls on a plain window; the combos load the old lists.
    WNDCLASS wc;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = L"DownloadHost";
    RegisterClass(&wc);
    // A plain visible window stands in for the main window; it owns the form and is the owner
    // passed to the download.
    State().objects.g_hwndMain = CreateWindowEx(0, L"DownloadHost", L"Corvane...", WS_VISIBLE, 0, 26, 240,
                                                268, nullptr, nullptr, State().objects.g_hInst, nullptr);
    BuildInspectionForm(State().objects.g_hwndMain);
    // Processes the pending messages so the combos hold the old lists before the case runs.
    session.Pump();
  }
  // Clears every hook and observer a case may have set before the state is reset, so a case that
  // fails part-way does not leak a fault hook, sink or setting into the next one.
  void TearDown() override {
    corvane::win32::SetMessageObserver(nullptr);
    corvane::base::SetFileFaultHook(nullptr);
    corvane::handheld::SetMessageSink(nullptr);
    DestroyWindow(State().objects.g_hwndMain);
    corvane::handheld::Reset();
    corvane::base::ClearSettingOverrides();
  }

  // The status window is recognised by its dialog template, since its handle is only known once
  // the download has made it.
  static bool IsStatusWindow(HWND hwnd) { return corvane::win32::DialogTemplateId(hwnd) == IDD_STATUS; }

  // Runs SQL on the direct connection, beside the program's own database object, and fails the
  // case with the error and the statement.
  void Sql(const std::string& sql) {
    std::string error;
    ASSERT_TRUE(corvane::testing::RunSql(db_.direct_connection, sql, &error)) << error << "\n" << sql;
  }
  // Names, manufacturers and owners as the desktop would enter them (UTF-8 in the database),
  // with a "|" and a line break that a list-file line cannot carry.
  void FillTables() {
    // The two engines spell the character function differently: chr on PostgreSQL, char on SQLite.
    const std::string cr_lf = kPostgres ? "chr(13) || chr(10)" : "char(13) || char(10)";
    Sql("INSERT INTO DeviceNames (Name) VALUES ('ferris wheel'), ('abc'), (''), ('bumper cars')");
    // The é is stored as UTF-8 (C3 A9); the list file carries it as the single Windows-1252 byte
    // E9.
    Sql("INSERT INTO DeviceManufacturers (Name) VALUES ('Chance Rides'), ('Caf\xc3\xa9 Rides')");
    // One owner spans two lines and the other holds a "|", the two characters a list line cannot
    // carry.
    Sql("INSERT INTO DeviceOwners (Name) VALUES ('Two' || " + cr_lf + " || 'Lines'), ('Midway|Shows')");
  }
  void Download() { DownloadLists(State().objects.g_hwndMain); }
  // Both must hold: the program's status handle is cleared and no dialog is still visible.
  void ExpectStatusGone() {
    EXPECT_EQ(State().dialogs.g_hwndStatus, nullptr);
    EXPECT_TRUE(corvane::win32::VisibleDialogs().empty());
  }

  // The session runs the message pump, the scripted user answers, the clock and the record of
  // sounds and message boxes.
  Session session;
  CentralDatabase db_;
  std::vector<std::wstring> statuses_;
};

#if !CORVANE_TEST_POSTGRES  // no database: once is enough
// Each case pairs a name with its line: the id is the CRC of the name as given, and only the text
// is changed, "|" to "/" and CR, LF and tab each to a space, so "x\r\ny\tz" becomes "x  y z". An
// empty name gives id 0.
TEST(DeviceListLine, KeepsTheDatabaseNamesIdAndMakesItsTextFitOneLine) {
  struct Case {
    std::string name, line;
  };
  for (const Case& c : {
           Case{"abc", "18444|abc\r\n"},
           Case{"", "0|\r\n"},
           Case{"Caf\xe9", std::to_string(CalculateNameCRC("Caf\xe9")) + "|Caf\xe9\r\n"},
           Case{"a|b", std::to_string(CalculateNameCRC("a|b")) + "|a/b\r\n"},
           Case{"x\r\ny\tz", std::to_string(CalculateNameCRC("x\r\ny\tz")) + "|x  y z\r\n"},
       }) {
    EXPECT_EQ(DeviceListLine(c.name), c.line) << c.name;
  }
  // The id depends on case, so names that differ only in case keep different ids.
  EXPECT_NE(CalculateNameCRC("abc"), CalculateNameCRC("ABC"));
}
#endif

TEST_F(DownloadTest, DownloadsTheThreeListsWithTheirIdsAndReloadsTheCombos) {
  FillTables();
  EXPECT_EQ(Items(kFormDeviceName), (std::vector<Item>{{L"old name", 1}}));
  // The summary's totals count every row, so the empty name counts among the 4 device names.
  session.user()
      .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
      .AnswerMessageBox(
          L"All Data Has Been Processed:\n\nTotal Device Names: 4\nTotal Device Mfrs: 2\nTotal Device Owners: 2",
          L"Download Successful...", IDOK);
  Download();
  // Done fails the case when a scripted box was never shown, and Pending names it.
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();

  // Ids over the Windows-1252 bytes; "|" and the line break replaced in the text only.
  const std::string cafe = "Caf\xe9 Rides";
  const LPARAM two_lines = CalculateNameCRC("Two\r\nLines");
  const LPARAM midway = CalculateNameCRC("Midway|Shows");
  // Name order places the empty name first: "", "abc", "bumper cars", "ferris wheel".
  EXPECT_EQ(ReadList("DeviceNames.csv"), "0|\r\n18444|abc\r\n" + Line("bumper cars") + Line("ferris wheel"));
  EXPECT_EQ(ReadList("DeviceManufacturers.csv"), Line(cafe) + Line("Chance Rides"));
  // "Midway/Shows" sorts before "Two  Lines" by their first letters; each id is the CRC of the
  // name as stored, with its "|" and CR LF, not of the rewritten text.
  EXPECT_EQ(ReadList("DeviceOwners.csv"),
            std::to_string(midway) + "|Midway/Shows\r\n" + std::to_string(two_lines) + "|Two  Lines\r\n");

  // The combos are reloaded from the new files, so each entry shows the file's text and its id as
  // item data.
  EXPECT_EQ(Items(kFormDeviceName), (std::vector<Item>{{L"", 0},
                                                       {L"abc", 18444},
                                                       {L"bumper cars", CalculateNameCRC("bumper cars")},
                                                       {L"ferris wheel", CalculateNameCRC("ferris wheel")}}));
  // The combo shows é as the wide character U+00E9, read back from the file's one-byte E9.
  EXPECT_EQ(Items(kFormDeviceManufacturer),
            (std::vector<Item>{{L"Caf\u00e9 Rides", CalculateNameCRC(cafe)},
                               {L"Chance Rides", CalculateNameCRC("Chance Rides")}}));
  EXPECT_EQ(Items(kFormOwner), (std::vector<Item>{{L"Midway/Shows", midway}, {L"Two  Lines", two_lines}}));
  // After the reload each combo selects its first entry.
  for (int index : {kFormDeviceName, kFormDeviceManufacturer, kFormOwner})
    EXPECT_EQ(SendMessage(State().form.FormControls[index].window, CB_GETCURSEL, 0, 0), 0);

  // The status window: created once, a text per step and the first and last row of each
  // list (no time passes between the rows here), destroyed before the summary.
  EXPECT_EQ(statuses_, (std::vector<std::wstring>{
                           L"<C>",
                           L"Connecting To Database...",
                           L"Querying Device Names From Server...",
                           L"Device Name Record: 1\r\n",
                           L"Device Name Record: 4\r\nferris wheel",
                           L"Querying Device Manufacturers From Server...",
                           L"Device Manufacturer Record: 1\r\nCaf\u00e9 Rides",
                           L"Device Manufacturer Record: 2\r\nChance Rides",
                           L"Querying Device Owners From Server...",
                           L"Device Owner Record: 1\r\nMidway|Shows",
                           L"Device Owner Record: 2\r\nTwo\r\nLines",
                           L"Disconnecting From Database...",
                           L"Loading New Device Names List...",
                           L"Loading New Device Manufacturers List...",
                           L"Loading New Device Owners List...",
                           L"<D>",
                       }));
  // Success ends with no status window, and no sound is played.
  ExpectStatusGone();
  EXPECT_TRUE(session.SoundNames().empty());
}

// A clock that moves 1 ms each time it is read.
class TickingClock : public corvane::base::Clock {
 public:
  // Every read moves time on by 1 ms, so the download's once-a-row read makes the gap between rows
  // measurable: from row 1, row 51 comes 50 reads, 50 ms, later.
  std::uint64_t Now() override { return now_++; }
  // Idle jumps by the whole wait and then runs whatever has come due.
  void Idle(std::uint64_t max_ms) override {
    now_ += max_ms;
    RunDue();
  }
  // The wall clock returns the current time without advancing it.
  std::uint64_t WallMs() override { return now_; }

 private:
  std::uint64_t now_ = 1000000;
};

// Rows are shown as a screen can show them: the first, then one each 50 ms, and the last;
// the list file holds every row all the same.
TEST_F(DownloadTest, RowsReachTheStatusWindowAtMostEvery50Ms) {
  // Names n001 to n200 are zero-padded, so their text order is their numeric order and row n holds
  // name n.
  Sql(kPostgres
          ? "INSERT INTO DeviceNames (Name) SELECT 'n' || lpad(x::text, 3, '0') FROM generate_series(1, 200) AS x"
          : "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200) "
            "INSERT INTO DeviceNames (Name) SELECT printf('n%03d', x) FROM n");
  ASSERT_TRUE(corvane::download::ConnectDatabase(*State().objects.g_Database));
  std::vector<std::string> shown;
  TickingClock ticking;  // the download reads the clock once a row
  corvane::base::SetSystemClock(&ticking);
  const corvane::download::ListResult result =
      corvane::download::DownloadList(*State().objects.g_Database, corvane::download::kDeviceLists[0],
                                      [&](const std::string& text) { shown.push_back(text); });
  // The session clock goes back before the database is closed, so nothing later reads the ticking
  // clock.
  corvane::base::SetSystemClock(&session.clock());
  corvane::download::CloseDatabase(*State().objects.g_Database);
  EXPECT_EQ(result.outcome, corvane::download::ListOutcome::kReplaced);
  EXPECT_EQ(result.total, 200);
  // Row 1 is shown at once; rows 51, 101 and 151 each come 50 reads after the last shown, and row
  // 200 is shown as the last.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Querying Device Names From Server...", "Device Name Record: 1\r\nn001",
                                      "Device Name Record: 51\r\nn051", "Device Name Record: 101\r\nn101",
                                      "Device Name Record: 151\r\nn151", "Device Name Record: 200\r\nn200"}));
  const std::string list = ReadList("DeviceNames.csv");
  // 200 line ends: every row reaches the file, including the 195 not shown.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 200);
  EXPECT_EQ(list.substr(list.size() - Line("n200").size()), Line("n200"));
}

// A list far longer than one write to the file: the file gets every line in order, and a
// write that fails part-way through leaves the old list and nothing beside it.
TEST_F(DownloadTest, ALongListReachesItsFileWholeOrNotAtAll) {
  // 20,000 names of 16 characters each; the id prefix and CR LF make the file well over the 256
  // KiB checked below.
  constexpr int kNames = 20000;
  Sql(kPostgres ? "INSERT INTO DeviceNames (Name) SELECT 'DEVICE NAME ' || lpad(x::text, 5, '0') "
                  "FROM generate_series(1, 20000) AS x"
                : "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
                  "INSERT INTO DeviceNames (Name) SELECT printf('DEVICE NAME %05d', x) FROM n");
  std::string lines;
  for (int i = 1; i <= kNames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "DEVICE NAME %05d", i);
    lines += Line(name);
  }
  ASSERT_GT(lines.size(), 4u * 64 * 1024);
  // Connects, downloads the names list and closes; the total counts all 20,000 rows read even when
  // the file write fails.
  const auto download = [&]() {
    EXPECT_TRUE(corvane::download::ConnectDatabase(*State().objects.g_Database));
    const corvane::download::ListResult result = corvane::download::DownloadList(
        *State().objects.g_Database, corvane::download::kDeviceLists[0], [](const std::string&) {});
    corvane::download::CloseDatabase(*State().objects.g_Database);
    EXPECT_EQ(result.total, kNames);
    return result;
  };
  struct Case {
    FileStep step;
    int nth;  // the failing one of the list file's steps of this kind
  };
  // Fails the first write, the third write, and a second write that gets through only part of its
  // data.
  for (const Case& c :
       {Case{FileStep::kWrite, 1}, Case{FileStep::kWrite, 3}, Case{FileStep::kPartWrite, 2}}) {
    // The trace shows the step's enum value times 100 plus nth, so step value 1 with nth 3 reads
    // as 103.
    SCOPED_TRACE(static_cast<int>(c.step) * 100 + c.nth);
    int seen = 0;
    corvane::base::SetFileFaultHook([&](FileStep s, const std::string& path) {
      // The short-circuit lets seen count only this step kind on the names file; the nth such step
      // returns 28, ENOSPC, and 0 lets a step go through.
      return s == c.step && path.find("DeviceNames") != std::string::npos && ++seen == c.nth ? 28 : 0;
    });
    const corvane::download::ListResult result = download();
    corvane::base::SetFileFaultHook(nullptr);
    // Proves the fault was reached, so the outcome below comes from the injected failure.
    EXPECT_EQ(seen, c.nth);
    EXPECT_EQ(result.outcome, corvane::download::ListOutcome::kWriteFailed);
    EXPECT_NE(result.write_error.find("DeviceNames.csv"), std::string::npos) << result.write_error;
    // The old names list stays whole, and no temporary file is left in the folder.
    EXPECT_EQ(ReadList("DeviceNames.csv"), kOldNames);
    EXPECT_TRUE(corvane::testing::TemporaryFilesIn(ListPath("")).empty());
  }
  EXPECT_EQ(download().outcome, corvane::download::ListOutcome::kReplaced);
  // Compared as one boolean so a mismatch does not print both 20,000-line strings.
  EXPECT_TRUE(ReadList("DeviceNames.csv") == lines) << "the list file is not the list";
  EXPECT_TRUE(corvane::testing::TemporaryFilesIn(ListPath("")).empty());
}

// Names are replaced; the empty manufacturers table keeps its old file and the old combo; the
// empty owners table has no file, so the owners reload cannot open it and reports that, with the
// error sound.
TEST_F(DownloadTest, EmptyTablesKeepTheirListFiles) {
  // Names come; manufacturers are empty with an old file; owners are empty and have none.
  Sql("INSERT INTO DeviceNames (Name) VALUES ('abc')");
  // The owners list file is removed so its table is empty and has no old file.
  ASSERT_EQ(std::remove(ListPath("DeviceOwners.csv").c_str()), 0);
  session.user()
      .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
      .AnswerMessageBox(L"Could Not Open The File DeviceOwners.csv!", L"Error", IDOK)
      .AnswerMessageBox(
          L"All Data Has Been Processed:\n\nTotal Device Names: 1\nTotal Device Mfrs: 0\nTotal Device Owners: 0",
          L"Download Successful...", IDOK);
  Download();
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();
  EXPECT_EQ(ReadList("DeviceNames.csv"), "18444|abc\r\n");
  EXPECT_EQ(ReadList("DeviceManufacturers.csv"), kOldMfrs);
  EXPECT_EQ(ReadList("DeviceOwners.csv"), "<missing>");
  EXPECT_EQ(Items(kFormDeviceName), (std::vector<Item>{{L"abc", 18444}}));
  EXPECT_EQ(Items(kFormDeviceManufacturer), (std::vector<Item>{{L"old mfr", 2}}));
  // The one failure, the owners file, plays the error sound once.
  EXPECT_EQ(session.SoundNames(), (std::vector<std::wstring>{L"\\WINDOWS\\Error.wav"}));
  ExpectStatusGone();
}

// A No shows no status window and changes nothing; a data source file that cannot connect ends
// after the connection step.
TEST_F(DownloadTest, NoAnswerOrNoConnectionChangesNothing) {
  FillTables();
  session.user().AnswerMessageBox(kQuestion, L"Attention...", IDNO);
  Download();
  EXPECT_TRUE(statuses_.empty());

  // The broken data source text is written over the data source file the download reads.
  ASSERT_TRUE(corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\Corvane\\CorvaneDB.dsn"),
                                             db_.broken_dsn_text));
  session.user()
      .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
      .AnswerMessageBox(L"SQLState: *", L"SQL Error...", IDOK);
  Download();
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();
  // The last box shown must contain the driver's message for the broken data source.
  EXPECT_NE(session.message_boxes().back().text.find(
                std::wstring(db_.broken_dsn_message.begin(), db_.broken_dsn_message.end())),
            std::wstring::npos);
  // The status window opens, shows the connection step and is destroyed, with no query step.
  EXPECT_EQ(statuses_, (std::vector<std::wstring>{L"<C>", L"Connecting To Database...", L"<D>"}));
  EXPECT_EQ(ReadList("DeviceNames.csv"), kOldNames);
  EXPECT_EQ(Items(kFormDeviceName), (std::vector<Item>{{L"old name", 1}}));
  ExpectStatusGone();
}

// With the manufacturers table gone, the names list is already replaced when the second query
// fails; the download stops there and the owners list is never queried.
TEST_F(DownloadTest, AFailedQueryKeepsItsOldFileAndReports) {
  FillTables();
  Sql("DROP TABLE DeviceManufacturers");
  // The box's own text, then what mends it: the check that names the missing table's
  // statement.
  session.user()
      .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
      .AnswerMessageBox(
          L"There Was An Error Downloading Data From The Server.\r\n\r\nPlease Try Again.\r\n\r\n"
          L"The Table DeviceManufacturers Does Not Exist In The Central Database. Fix: Run "
          L"corvane-db check, Which Prints The Statement That Creates It.",
          L"Error...", IDOK)
      .AnswerMessageBox(L"SQLState: *", L"SQL Error...", IDOK);
  Download();
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();
  // The second box is the SQL error, and it carries the failing statement.
  const std::wstring& sql_box = session.message_boxes().back().text;
  EXPECT_NE(sql_box.find(L"SQL Str: SELECT Name FROM DeviceManufacturers ORDER BY Name ASC"),
            std::wstring::npos)
      << std::string(sql_box.begin(), sql_box.end());
  // The names came before the failure and stay replaced; the combos keep the old lists.
  EXPECT_EQ(ReadList("DeviceNames.csv"), "0|\r\n18444|abc\r\n" + Line("bumper cars") + Line("ferris wheel"));
  EXPECT_EQ(ReadList("DeviceManufacturers.csv"), kOldMfrs);
  EXPECT_EQ(ReadList("DeviceOwners.csv"), kOldOwners);
  // No reload follows a failed query, so the combos still show the old lists.
  EXPECT_EQ(Items(kFormDeviceName), (std::vector<Item>{{L"old name", 1}}));
  EXPECT_EQ(statuses_.back(), L"<D>");
  ExpectStatusGone();
}

// A table whose names are NULL (a Name column added again to a table that had lost it):
// no NULL becomes a line, and a list of NULLs alone leaves its file, saying so.
TEST_F(DownloadTest, NullNamesAreNoNamesAndAListOfThemAloneKeepsItsFile) {
  // Each table is rebuilt with Name added after Id, so rows can be inserted with Name NULL.
  for (const char* table : {"DeviceNames", "DeviceManufacturers"}) {
    Sql(std::string("DROP TABLE ") + table);
    Sql(std::string("CREATE TABLE ") + table + " (Id INTEGER)");
    Sql(std::string("ALTER TABLE ") + table + " ADD COLUMN Name TEXT");
  }
  // The two NULL names are left out and counted; the two real names are the list.
  Sql("INSERT INTO DeviceNames (Id, Name) VALUES (1, 'abc'), (2, NULL), (3, 'zed'), (4, NULL)");
  // A table of NULLs alone holds no names, so its file is left as it was and the summary says so.
  Sql("INSERT INTO DeviceManufacturers (Id) VALUES (1), (2), (3)");
  Sql("INSERT INTO DeviceOwners (Name) VALUES ('Midway Shows')");
  session.user()
      .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
      .AnswerMessageBox(
          L"All Data Has Been Processed:\n\nTotal Device Names: 2\nTotal Device Mfrs: 0\nTotal "
          L"Device Owners: 1\n\nDeviceNames: 2 NULL Values Were Left Out.\nDeviceManufacturers "
          L"Holds No Names, Only 3 NULL Values: DeviceManufacturers.csv Was Not Changed.",
          L"Download Successful...", IDOK);
  Download();
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();
  EXPECT_EQ(ReadList("DeviceNames.csv"), "18444|abc\r\n" + Line("zed"));
  EXPECT_EQ(ReadList("DeviceManufacturers.csv"), kOldMfrs);
  EXPECT_EQ(ReadList("DeviceOwners.csv"), Line("Midway Shows"));
  EXPECT_EQ(Items(kFormDeviceName), (std::vector<Item>{{L"abc", 18444}, {L"zed", CalculateNameCRC("zed")}}));
  EXPECT_EQ(Items(kFormDeviceManufacturer), (std::vector<Item>{{L"old mfr", 2}}));
  // NULL rows are not numbered: "abc" and "zed" are records 1 and 2, and no record 3 is shown.
  for (const std::wstring& status : statuses_) EXPECT_EQ(status.find(L"Record: 3"), std::wstring::npos);
  ExpectStatusGone();
}

// A name is read as at most 4095 8-bit characters: a longer one is cut there (between
// characters, not between the bytes of one), and its line carries the cut name and its id;
// the next row reads whole.
TEST_F(DownloadTest, ANameIsReadTo4095CharactersAndCarriesTheIdOfWhatWasRead) {
  // 5,000 characters, the 4095th of them two bytes long in the database.
  const std::string long_utf8 = std::string(4094, 'a') + "\xc3\xa9" + std::string(905, 'b');
  // The name as read: 4094 "a" and the é as the single byte E9, 4095 characters, with all the "b"s
  // cut off.
  const std::string cut = std::string(4094, 'a') + "\xe9";
  // The next row, "zed", follows the long one to show the cut does not spill into it.
  Sql("INSERT INTO DeviceNames (Name) VALUES ('" + long_utf8 + "'), ('zed')");
  ASSERT_TRUE(corvane::download::ConnectDatabase(*State().objects.g_Database));
  std::vector<std::string> shown;
  const corvane::download::ListResult result =
      corvane::download::DownloadList(*State().objects.g_Database, corvane::download::kDeviceLists[0],
                                      [&](const std::string& text) { shown.push_back(text); });
  corvane::download::CloseDatabase(*State().objects.g_Database);
  EXPECT_EQ(result.outcome, corvane::download::ListOutcome::kReplaced);
  EXPECT_EQ(result.total, 2);
  // The long name's line carries the id of the cut text, and "zed" follows whole.
  const std::string expected = std::to_string(CalculateNameCRC(cut)) + "|" + cut + "\r\n" + Line("zed");
  EXPECT_TRUE(ReadList("DeviceNames.csv") == expected)
      << ReadList("DeviceNames.csv").size() << " bytes, not " << expected.size();
  // The id depends on the cut, so ids of the cut name and a longer one differ.
  EXPECT_NE(CalculateNameCRC(cut), CalculateNameCRC(cut + "b"));
}

#if CORVANE_TEST_POSTGRES
// A role without the SELECT right on a list table: the box names the GRANT that mends it,
// as the role of the data source file.
TEST_F(DownloadTest, AMissingSelectRightNamesItsGrant) {
  FillTables();
  // The process id in the role name keeps runs that share a server from clashing over one role.
  const std::string role = "corvane_lists_" + std::to_string(::getpid());
  Sql("CREATE ROLE " + role + " LOGIN");
  // The role may read names and owners but not manufacturers, so the second list's query is
  // refused.
  Sql("GRANT SELECT ON DeviceNames, DeviceOwners TO " + role);
  std::string dsn = db_.dsn_text;
  // Replaces the 17 characters of "Username=postgres" in the data source text, so the download
  // connects as the new role.
  dsn.replace(dsn.find("Username=postgres"), 17, "Username=" + role);
  ASSERT_TRUE(corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\Corvane\\CorvaneDB.dsn"), dsn));
  session.user()
      .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
      .AnswerMessageBox(
          L"There Was An Error Downloading Data From The Server.\r\n\r\nPlease Try Again.\r\n\r\n"
          L"The Database Role Lacks A Right: SELECT ON DeviceManufacturers Is Not Granted. Fix: "
          L"GRANT SELECT ON DeviceManufacturers TO " +
              std::wstring(role.begin(), role.end()) + L";",
          L"Error...", IDOK)
      .AnswerMessageBox(L"SQLState: 42501*", L"SQL Error...", IDOK);
  Download();
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();
  EXPECT_EQ(ReadList("DeviceManufacturers.csv"), kOldMfrs);
  // The GRANT as printed mends it.
  Sql("GRANT SELECT ON DeviceManufacturers TO " + role);
  session.user()
      .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
      .AnswerMessageBox(L"All Data Has Been Processed:*", L"Download Successful...", IDOK);
  Download();
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();
  EXPECT_EQ(ReadList("DeviceManufacturers.csv"), Line("Caf\xe9 Rides") + Line("Chance Rides"));
  ExpectStatusGone();
}
#else
// No database file, or one that is no database: the connection fails with the driver's
// words, nothing changes, and no file is made.
TEST_F(DownloadTest, AMissingOrForeignDatabaseFileIsNeitherMadeNorRead) {
  // A database file beside the one the fixture made, in the device's \Database folder.
  const std::string file = corvane::base::MapDevicePath("\\Database") + "/other.db";
  std::string noise;
  // 8192 bytes computed from their index, the same on every run, each below 251.
  for (int i = 0; i < 8192; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  struct Case {
    const char* what;
    bool exists;
    std::string content;
    std::wstring words;
  };
  for (const Case& c : {Case{"missing", false, "", L"connect failed"},
                        Case{"random bytes", true, noise, L"file is not a database"}}) {
    SCOPED_TRACE(c.what);
    ::unlink(file.c_str());
    if (c.exists) {
      ASSERT_TRUE(corvane::base::WriteFileAtomic(file, c.content));
    }
    // The data source file's own NoCreat=0 does not make one either.
    ASSERT_TRUE(corvane::base::WriteFileAtomic(corvane::base::MapDevicePath("\\Corvane\\CorvaneDB.dsn"),
                                               "[ODBC]\nDriver=SQLite3\nDatabase=" + file + "\nNoCreat=0\n"));
    statuses_.clear();
    session.user()
        .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
        .AnswerMessageBox(L"SQLState: HY000*", L"SQL Error...", IDOK);
    Download();
    EXPECT_TRUE(session.user().Done()) << session.user().Pending();
    EXPECT_NE(session.message_boxes().back().text.find(c.words), std::wstring::npos);
    EXPECT_EQ(statuses_, (std::vector<std::wstring>{L"<C>", L"Connecting To Database...", L"<D>"}));
    std::string now;
    // The file exists afterwards only where it existed before, and its bytes are unchanged; for
    // the missing case both read as empty.
    EXPECT_EQ(static_cast<bool>(corvane::base::ReadFile(file, &now)), c.exists) << "the file was made";
    EXPECT_TRUE(now == c.content) << "the file changed";
    EXPECT_EQ(ReadList("DeviceNames.csv"), kOldNames);
    EXPECT_EQ(Items(kFormDeviceName), (std::vector<Item>{{L"old name", 1}}));
    ExpectStatusGone();
  }
}
#endif

// Fails each step of replacing the manufacturers file in turn: names are already replaced,
// manufacturers keep their old file and combo, and owners are never reached.
TEST_F(DownloadTest, AFailedWriteKeepsTheOldFileWholeAndReports) {
  FillTables();
  for (FileStep step : {FileStep::kOpen, FileStep::kWrite, FileStep::kSync, FileStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    // The names file is set back to the old list each round, since the round before replaced it.
    WriteList("DeviceNames.csv", kOldNames);
    corvane::base::SetFileFaultHook([step](FileStep s, const std::string& path) {
      return s == step && path.find("DeviceManufacturers") != std::string::npos ? 28 /* ENOSPC */ : 0;
    });
    session.user()
        .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
        .AnswerMessageBox(L"Could Not Write The File DeviceManufacturers.csv!*", L"Error", IDOK);
    Download();
    corvane::base::SetFileFaultHook(nullptr);
    EXPECT_TRUE(session.user().Done()) << session.user().Pending();
    EXPECT_EQ(ReadList("DeviceNames.csv"),
              "0|\r\n18444|abc\r\n" + Line("bumper cars") + Line("ferris wheel"));
    EXPECT_EQ(ReadList("DeviceManufacturers.csv"), kOldMfrs);
    EXPECT_EQ(ReadList("DeviceOwners.csv"), kOldOwners);
    EXPECT_EQ(Items(kFormDeviceManufacturer), (std::vector<Item>{{L"old mfr", 2}}));
    EXPECT_EQ(session.SoundNames().back(), L"\\WINDOWS\\Error.wav");
    EXPECT_EQ(statuses_.back(), L"<D>");
    ExpectStatusGone();
    // Nothing half-written is left beside the list files.
    std::vector<std::string> files;
    // Only the data source file and the four list files may be in the folder, so any temporary
    // file left by a failed step shows here.
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(ListPath("DeviceNames.csv")).parent_path()))
      files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"CorvaneDB.dsn", "DeviceManufacturers.csv", "DeviceNames.csv",
                                               "DeviceOwners.csv", "InspectionTypes.csv"}));
  }
}

// The download reads the three list tables only: a database that holds nothing else, or
// whose version table cannot be read or is newer, gives its lists all the same.
TEST_F(DownloadTest, ADatabaseOfTheListTablesAloneDownloadsItsLists) {
  // Every case downloads the three lists unchanged, whatever the other tables hold.
  struct Case {
    const char* what;
    std::string sql;
  };
  for (const Case& c : {
           Case{"the three list tables alone",
                "DROP TABLE UPLOADLOG; DROP TABLE INSPECTIONPICTURES; DROP TABLE INSPECTIONS; "
                "DROP TABLE SCHEMAVERSION"},
           Case{"a version table without a row", "DELETE FROM SCHEMAVERSION"},
           Case{"a newer version", "UPDATE SCHEMAVERSION SET Version = 9"},
       }) {
    SCOPED_TRACE(c.what);
    std::string error;
    // Each case gets a new database, so the dropped or changed tables of one case do not reach the
    // next.
    ASSERT_TRUE(corvane::testing::CreateCentralDatabase(kPostgres, &db_, &error)) << error;
    WriteList("DeviceNames.csv", kOldNames);
    Sql(c.sql);
    Sql("INSERT INTO DeviceNames (Name) VALUES ('abc')");
    Sql("INSERT INTO DeviceManufacturers (Name) VALUES ('Chance Rides')");
    Sql("INSERT INTO DeviceOwners (Name) VALUES ('Midway Shows')");
    statuses_.clear();
    session.user()
        .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
        .AnswerMessageBox(
            L"All Data Has Been Processed:\n\nTotal Device Names: 1\nTotal Device Mfrs: "
            L"1\nTotal Device Owners: 1",
            L"Download Successful...", IDOK);
    Download();
    EXPECT_TRUE(session.user().Done()) << session.user().Pending();
    EXPECT_EQ(ReadList("DeviceNames.csv"), "18444|abc\r\n");
    EXPECT_EQ(ReadList("DeviceManufacturers.csv"), Line("Chance Rides"));
    EXPECT_EQ(ReadList("DeviceOwners.csv"), Line("Midway Shows"));
    EXPECT_EQ(Items(kFormDeviceName), (std::vector<Item>{{L"abc", 18444}}));
    EXPECT_TRUE(session.SoundNames().empty());
    ExpectStatusGone();
  }
}

#if !CORVANE_TEST_POSTGRES  // the files are the same with either driver
// Every file step of a download failed in turn (the data source file's read, each list
// file's replacement, also half-way through a write, and the reloads): each list file is
// the old list or the new one, whole, and nothing is left beside them.
TEST_F(DownloadTest, AFailedFileStepLeavesEveryListOldOrNew) {
  using corvane::testing::AnswerEveryBox;
  using corvane::testing::FailNthFileStep;
  // A first run with no fault counts the file steps of a full download and records the lists it
  // writes; then each step is failed in a run of its own.
  FillTables();
  const std::vector<std::string> lists = {ListPath("DeviceNames.csv"), ListPath("DeviceManufacturers.csv"),
                                          ListPath("DeviceOwners.csv")};
  const corvane::testing::FileContents before = corvane::testing::ReadFiles(lists);
  int steps = 0;
  corvane::testing::FileContents after;
  {
    // Answers every box shown; End stops answering and keeps the list of answered boxes.
    AnswerEveryBox boxes(session);
    // Counts the file steps without failing any, so this run succeeds.
    FailNthFileStep count(0);
    Download();
    boxes.End();
    steps = count.steps();
    after = corvane::testing::ReadFiles(lists);
    // A run without a fault shows only the question and the summary.
    ASSERT_EQ(boxes.answered().size(), 2u);  // the question and the summary
  }
  // At least six steps for each of the three list files.
  ASSERT_GE(steps, 3 * 6);
  for (int n = 1; n <= steps; ++n) {
    // Each run starts from the old lists, so every run's failure meets the same files.
    corvane::testing::RestoreFiles(before);
    AnswerEveryBox boxes(session);
    FailNthFileStep fail(n);
    Download();
    boxes.End();
    SCOPED_TRACE("step " + std::to_string(n) + ": " + fail.failed_step());
    EXPECT_TRUE(fail.failed());
    // TornFiles returns an empty text when each list file equals either its old or its new
    // contents.
    EXPECT_EQ(corvane::testing::TornFiles(before, after, corvane::testing::ReadFiles(lists)), "");
    EXPECT_TRUE(corvane::testing::TemporaryFilesIn(ListPath("")).empty());
    // At least the question and one more box, so no failure passes in silence.
    EXPECT_GE(boxes.answered().size(), 2u);  // every failure is told
    ExpectStatusGone();
  }
}
#endif

}  // namespace

// The download waits a bounded time for a lock held by another session, then ends as busy with the
// lists not yet downloaded unchanged.
TEST_F(DownloadTest, ALockHeldByAnotherSessionEndsTheDownloadAsBusyAfterABoundedWait) {
  FillTables();
  // Another session keeps every reader of the manufacturers out until it ends.
  auto holder = std::make_unique<corvane::testing::HeldSession>(
      db_.direct_connection,
      kPostgres ? std::vector<std::string>{"BEGIN", "LOCK TABLE DeviceManufacturers IN ACCESS EXCLUSIVE MODE"}
                : std::vector<std::string>{"BEGIN EXCLUSIVE"});
  ASSERT_TRUE(holder->ok()) << holder->error();
  // The busy box is matched whole, so its text must stay as written.
  const std::wstring busy =
      L"There Was An Error Downloading Data From The Server.\r\n\r\nThe Database Is Busy: Another Session Held "
      L"A Lock For Longer Than The Download Waits. The Lists Not Yet Downloaded Were Not Changed.\r\n\r\nPlease "
      L"Try Again.";
  session.user()
      .AnswerMessageBox(kQuestion, L"Attention...", IDYES)
      .AnswerMessageBox(busy, L"Error...", IDOK)
      .AnswerMessageBox(L"SQLState: *", L"SQL Error...", IDOK);
  Download();
  EXPECT_TRUE(session.user().Done()) << session.user().Pending();
  // On PostgreSQL the names came before the lock and stay replaced; SQLite locks the whole
  // file, so its first query waits.
  if (!kPostgres) {
    EXPECT_EQ(ReadList("DeviceNames.csv"), kOldNames);
  }
  // On either engine the manufacturers and owners lists keep their old files.
  EXPECT_EQ(ReadList("DeviceManufacturers.csv"), kOldMfrs);
  EXPECT_EQ(ReadList("DeviceOwners.csv"), kOldOwners);
  ExpectStatusGone();
}

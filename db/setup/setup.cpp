/*
 * Carries out the corvane-db verbs. RunSetupCommand parses the arguments into a Command, checks
 * the target and hands the verb to create, upgrade, attach-handheld, attach-desktop,
 * install-handheld or check. Each verb speaks through a Report that prefixes its lines with the
 * verb, writes progress to out and failures with their fix to err, and gives 1 as the status of a
 * failure. Database work runs over OdbcSession with connection texts built from the Target. The
 * verbs refuse rather than change what exists: create fills only an empty database,
 * install-handheld keeps files already there, and the attach verbs rewrite a different data source
 * only with --replace.
 */
#include "db/setup/setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "db/setup/desktop_connect.h"
#include "db/setup/embedded_sql.h"
#include "db/setup/odbc_ini.h"
#include "db/setup/odbc_session.h"
#include "db/setup/schema_gaps.h"
#include "db/setup/target.h"
#include "platform/base/files.h"
#include "platform/base/installed_files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/odbc/connect_hint.h"
#include "platform/odbc/connection_string.h"
#include "platform/text/cp1252.h"
#include "schema/central_tables.h"
#include "schema/demo_lists.h"
#include "schema/schema_version.h"
#include "schema/sql_script.h"

namespace corvane::db {
namespace {

namespace fs = std::filesystem;

// The handheld's data source file as the handheld names it; MapDevicePath turns it into a path
// below the device root, so SetDeviceRoot has to come first.
constexpr const char* kHandheldDsn = odbc::kHandheldDataSourceFile;
// The section of odbc.ini that attach-desktop writes and check --desktop reads.
constexpr const char* kDesktopDsn = "CorvaneDB";

// Printed whole for help and after every usage error; the verbs and options it names are the ones
// the table in Parse allows.
constexpr const char* kUsage =
    "corvane-db: sets up the central database of the inspection system.\n"
    "\n"
    "  corvane-db create DATABASE [--demo]\n"
    "      Creates the database and its schema (--demo: also the demo lists). A database\n"
    "      that exists and holds tables is refused; an empty one is filled.\n"
    "  corvane-db attach-handheld --root DIR DATABASE [--replace]\n"
    "      Writes the handheld's data source file DIR/Corvane/CorvaneDB.dsn. A different\n"
    "      file there is kept unless --replace is given. The database is not touched.\n"
    "  corvane-db attach-desktop DATABASE [--replace]\n"
    "      Writes the desktop's user data source \"CorvaneDB\" into the odbc.ini the driver\n"
    "      manager reads ($ODBCINI, else .odbc.ini in the account's home folder). A\n"
    "      different one is kept unless --replace is given.\n"
    "  corvane-db upgrade DATABASE\n"
    "      Brings the database to the current schema version, one step at a time, each\n"
    "      in one transaction.\n"
    "  corvane-db install-handheld --root DIR\n"
    "      Copies the files installed with the handheld program (its inspection types, page\n"
    "      template, seal picture, sounds, and empty device lists until the first Download)\n"
    "      into the device root DIR. A file that is there already is kept as it is.\n"
    "  corvane-db check [--root DIR]\n"
    "      Connects exactly as the handheld does (its device root, data source file,\n"
    "      settings and driver) and prints what it sees, or what to fix.\n"
    "  corvane-db check --desktop\n"
    "      The same for the desktop: its data source \"CorvaneDB\" in the odbc.ini that\n"
    "      the driver manager reads for this user, through the desktop's own connection.\n"
    "\n"
    "DATABASE is --sqlite FILE, or --server HOST [--port 5432] [--user corvane]\n"
    "[--dbname corvane] for PostgreSQL (a password comes from ~/.pgpass, never from here).\n"
    "Nothing here deletes or empties a database.\n";

// What a verb says: progress on out, a failure and its fix on err.
class Report {
 public:
  // Keeps references to both streams, so they must outlive the Report.
  Report(std::string verb, std::ostream& out, std::ostream& err)
      : verb_(std::move(verb)), out_(out), err_(err) {}
  void Say(const std::string& text) { out_ << "corvane-db " << verb_ << ": " << text << "\n"; }
  // Always returns 1, so a verb can end with return report.Fail(...); an empty fix prints no Fix
  // line.
  int Fail(const std::string& problem, const std::string& fix = "") {
    err_ << "corvane-db " << verb_ << ": " << problem << "\n";
    if (!fix.empty()) err_ << "Fix: " << fix << "\n";
    return 1;
  }
  // What the programs get along with, but should be mended: said on out, and no failure.
  void Warn(const std::string& problem, const std::string& fix = "") {
    // Written to out and returning nothing: the verb carries on and can still end with OK.
    out_ << "corvane-db " << verb_ << ": warning: " << problem << "\n";
    if (!fix.empty()) out_ << "Mend: " << fix << "\n";
  }
  // A failed connection: the driver's message, then the hint that names its own fix.
  int FailConnect(const std::string& problem, const std::string& hint) {
    // The hint is printed without the "Fix: " prefix, as it names its own fix.
    err_ << "corvane-db " << verb_ << ": " << problem << "\n";
    if (!hint.empty()) err_ << hint << "\n";
    return 1;
  }

 private:
  std::string verb_;
  std::ostream& out_;
  std::ostream& err_;
};

// One parsed command line. root stays empty unless --root was given, which lets Check tell a root
// given on the command line from the handheld's own.
struct Command {
  std::string verb;
  Target target;
  std::optional<std::string> root;
  bool demo = false;
  bool replace = false;
  bool desktop = false;
};

// Parses args into options; "" or the usage error.
std::string Parse(const std::vector<std::string>& args, Command* o) {
  // The verb is always the first argument; the options after it come in any order, and a repeated
  // one keeps its last value.
  if (args.empty()) return "no verb given";
  o->verb = args[0];
  // Which options each verb takes; "database" stands for the whole group --sqlite, --server,
  // --port, --user and --dbname.
  const std::map<std::string, std::vector<std::string>> allowed = {
      {"create", {"database", "--demo"}},
      {"attach-handheld", {"database", "--root", "--replace"}},
      {"attach-desktop", {"database", "--replace"}},
      {"upgrade", {"database"}},
      {"check", {"--root", "--desktop"}},
      {"install-handheld", {"--root"}},
  };
  auto verb = allowed.find(o->verb);
  if (verb == allowed.end()) return "unknown verb \"" + o->verb + "\"";
  auto may = [&verb](const std::string& option) {
    for (const std::string& a : verb->second)
      if (a == option) return true;
    return false;
  };
  bool sqlite = false, server = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool database_option =
        a == "--sqlite" || a == "--server" || a == "--port" || a == "--user" || a == "--dbname";
    // An option is checked against the verb before its value is read: create --root X fails here
    // with "\"--root\" is not an option of create".
    if (!(database_option ? may("database") : may(a))) return "\"" + a + "\" is not an option of " + o->verb;
    if (a == "--demo") {
      o->demo = true;
      continue;
    }
    if (a == "--replace") {
      o->replace = true;
      continue;
    }
    if (a == "--desktop") {
      o->desktop = true;
      continue;
    }
    // Every other option takes the next argument as its value, whatever it looks like: --root
    // --demo makes the root "--demo".
    if (i + 1 >= args.size()) return a + " needs a value";
    const std::string& v = args[++i];
    if (a == "--root") {
      o->root = v;
    } else if (a == "--sqlite") {
      sqlite = true;
      o->target.sqlite_file = v;
    } else if (a == "--server") {
      server = true;
      o->target.server = v;
    } else if (a == "--port") {
      o->target.port = v;
    } else if (a == "--user") {
      o->target.user = v;
    } else {
      // Only --dbname is left here, since the table allows no other option with a value.
      o->target.dbname = v;
    }
  }
  if (sqlite && server) return "give either --sqlite or --server, not both";
  // An option counts as given when its value differs from the default: --sqlite F --port 5433 is
  // refused, --sqlite F --port 5432 is not.
  if (!sqlite && !server &&
      (o->target.port != "5432" || o->target.user != "corvane" || o->target.dbname != "corvane"))
    return "--port, --user and --dbname belong to --server";
  if (sqlite && (o->target.port != "5432" || o->target.user != "corvane" || o->target.dbname != "corvane"))
    return "--port, --user and --dbname belong to --server, not to --sqlite";
  // With neither option the kind stays kNone, which only the verbs without a database accept.
  o->target.kind = sqlite ? Target::Kind::kSqlite : server ? Target::Kind::kPostgres : Target::Kind::kNone;
  // check and install-handheld take no database, so only the other verbs need one here.
  if (may("database") && o->target.kind == Target::Kind::kNone)
    return o->verb + " needs the database: --sqlite FILE or --server HOST";
  if (o->verb == "attach-handheld" && !o->root) return "attach-handheld needs --root DIR";
  if (o->verb == "install-handheld" && !o->root) return "install-handheld needs --root DIR";
  // --desktop with --root is refused only after every option was read, so any option order gives
  // the same answer.
  if (o->desktop && o->root) return "check --desktop takes no --root: the desktop has no device root";
  return "";
}

std::string FirstLine(const std::string& statement) {
  // A long statement shows in a message as its first line, cut at 72 characters with "..." added.
  const std::string line = statement.substr(0, statement.find('\n'));
  return line.size() > 72 ? line.substr(0, 72) + "..." : line;
}

// --- device roots ---------------------------------------------------------------------

struct HandheldRoot {
  std::string path;
  std::string from;  // where the handheld takes it from
};

// The handheld's device root, as the handheld resolves its setting device_root.
HandheldRoot TheHandheldsRoot() {
  // The path is base::DeviceRoot()'s; only the label that names its source is decided here.
  HandheldRoot r{base::DeviceRoot(), "the default"};
  const char* env = std::getenv("CORVANE_DEVICE_ROOT");
  // An empty CORVANE_DEVICE_ROOT names neither source and leaves "the default"; a set variable,
  // even empty, keeps the settings file out of the label.
  if (env && *env) r.from = "CORVANE_DEVICE_ROOT";
  else if (!env && !base::GetSetting("device_root", "").empty())
    r.from = "device_root in " + base::SettingsFilePath();
  return r;
}

bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const fs::path pa = fs::weakly_canonical(a, ea), pb = fs::weakly_canonical(b, eb);
  // When either path cannot be resolved, both are compared only lexically, so "a/./b" equals "a/b"
  // but a link is not followed.
  if (ea || eb) return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
  // "/x/" and "/x" are the same folder.
  auto strip = [](fs::path p) {
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return strip(pa) == strip(pb);
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  // Falls back to the path as given when the current folder cannot be read.
  const fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// --- create ---------------------------------------------------------------------------

std::string AttachAdvice(const Target& t) {
  // Printed when create refuses a database that exists: attach to it as it is, and upgrade it if
  // it is older.
  return "to use it, attach to it instead:\n  corvane-db attach-handheld --root <device root> " +
         TargetOptions(t) + "\n  corvane-db attach-desktop " + TargetOptions(t) +
         "\nand bring an older one to the current schema with: corvane-db upgrade " + TargetOptions(t);
}

std::string ConnectFix(const Target& t, const std::string& error, const std::string& database = "") {
  // The hint for a failed direct connection to t; database names another database on the same
  // server, as "postgres" does for create.
  return odbc::ConnectFailureHint(DirectFacts(t, database), error);
}

// create connects to the database and, when it does not exist, to the server's database
// postgres: a password line it proposes has * for the database, the one line that serves both.
std::string CreateConnectFix(const Target& t, const std::string& error, const std::string& database = "") {
  odbc::ConnectFacts facts = DirectFacts(t, database);
  facts.password_line_database = "*";
  return odbc::ConnectFailureHint(facts, error);
}

// Tables of any schema but the engine's own, in one text ("a, b, c"); -1 when the catalog
// cannot be read.
long UserTables(OdbcSession& s, bool postgres, std::string* names = nullptr) {
  // PostgreSQL counts tables, partitioned tables, views, materialized views and foreign tables
  // ('r', 'p', 'v', 'm', 'f') outside the system schemas and the TOAST schemas, whose underscore
  // the LIKE pattern escapes; SQLite counts tables and views.
  const char* count = postgres ? "SELECT COUNT(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                                 "ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                                 "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                                 "AND n.nspname NOT LIKE 'pg\\_toast%'"
                               : "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'view')";
  // The first few names, for a message.
  const char* list = postgres
                         ? "SELECT string_agg(name, ', ') FROM (SELECT n.nspname || '.' || c.relname AS name "
                           "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                           "ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                           "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                           "AND n.nspname NOT LIKE 'pg\\_toast%' ORDER BY 1 LIMIT 8) t"
                         : "SELECT group_concat(name, ', ') FROM (SELECT name FROM sqlite_master "
                           "WHERE type IN ('table', 'view') ORDER BY name LIMIT 8)";
  std::string value;
  // -1 only when the count cannot be read; a failed name list just leaves names empty and the
  // count stands.
  if (!s.Value(count, &value)) return -1;
  // A NULL count reads as "" and becomes 0.
  const long tables = std::atol(value.c_str());
  if (names && !s.Value(list, names)) names->clear();
  return tables;
}

// Whether names (as UserTables gives them) hold a table of this system's schema.
bool HoldsOurTables(const std::string& names) {
  std::string lower;
  // Both the names and each system table are compared in lower case.
  for (char c : names) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string upper : SystemTables()) {
    std::string table;
    for (char c : upper) table += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A table matches only as a whole name: it must start the text or follow a blank or a schema's
    // dot, and end the text or come before a comma. For a table t, "public.t, x" matches,
    // "public.tx" does not.
    for (size_t at = lower.find(table); at != std::string::npos; at = lower.find(table, at + 1)) {
      const bool starts = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == '.';
      const size_t end = at + table.size();
      if (starts && (end == lower.size() || lower[end] == ',')) return true;
    }
  }
  return false;
}

// A word of a printed command as a shell takes it: quoted when it holds anything but
// letters, digits and the few signs a shell leaves alone.
std::string ShellWord(const std::string& word) {
  // An empty word is never plain, so it prints as ''.
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_@%+=:,./-") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  // Inside single quotes nothing is special but the quote itself, which closes the quote, adds an
  // escaped quote and opens again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command that opens a PostgreSQL database as owner, printed for the statements that
// mend it: with the role given, it runs as printed whoever runs it (psql would take the
// name of the account that runs it).
std::string PsqlCommand(const std::string& server, const std::string& port, const std::string& owner,
                        const std::string& dbname) {
  // An unknown owner prints as <owner> for the reader to fill in; ShellWord quotes it, as < is not
  // plain.
  return "psql -h " + ShellWord(server) + " -p " + ShellWord(port.empty() ? "5432" : port) + " -U " +
         ShellWord(owner.empty() ? "<owner>" : owner) + " -d " + ShellWord(dbname);
}

// The command that opens the database of t for the owner of its tables (on s when it is
// known there; else the role of t), for the statements that mend it.
std::string ClientCommand(const Target& t, OdbcSession* s = nullptr) {
  if (t.sqlite()) return "sqlite3 " + ShellWord(t.sqlite_file);
  // The owner comes from the live connection when there is one; else the role the command connects
  // as.
  std::string owner = s ? TableOwner(s->handle()) : "";
  if (owner.empty()) owner = t.user;
  return PsqlCommand(t.server, t.port, owner, t.dbname);
}

// The database on s holds tables of this system: 0 when it lacks none of the schema, else
// the refusal (1) that names what is missing and the statements that add it.
int RefuseGaps(OdbcSession& s, const Command& o, const std::string& found, Report& report) {
  // Checks every table and column that the upload and the download use, not only what create would
  // make.
  const SchemaGaps gaps = FindSchemaGaps(s.handle(), o.target.postgres(), EveryUse());
  if (!gaps.read)
    return report.Fail("the tables of " + Describe(o.target) + " cannot be read: " + gaps.error);
  // 0 means nothing is missing; the caller then goes on to its own refusal.
  if (gaps.empty()) return 0;
  return report.Fail(
      Describe(o.target) + " " + found + ", but " + GapsProblem(gaps) + "\nNothing was changed.",
      GapsFix(gaps, ClientCommand(o.target, &s)));
}

// The same command for a database of another name, beside this one.
std::string ElsewhereCommand(const Command& o) {
  Target other = o.target;
  // --sqlite /d/CorvaneDB.sqlite becomes /d/CorvaneDB-inspections.sqlite; a PostgreSQL dbname
  // becomes corvane_inspections, or corvane_inspections_2 when it is that already.
  if (other.sqlite()) {
    const fs::path file(other.sqlite_file);
    other.sqlite_file = (file.parent_path() / (file.stem().string() + "-inspections.sqlite")).string();
  } else {
    other.dbname = other.dbname == "corvane_inspections" ? "corvane_inspections_2" : "corvane_inspections";
  }
  return "corvane-db create " + TargetOptions(other) + (o.demo ? " --demo" : "");
}

// The create of a UTF8 database beside the one of t, of the name the messages propose.
std::string Utf8CreateCommand(const Command& o) {
  Target other = o.target;
  other.dbname = Utf8DatabaseName(other.dbname);
  return "corvane-db create " + TargetOptions(other) + (o.demo ? " --demo" : "");
}

// A database that holds tables of something else: what was found and the way out.
int RefuseForeign(const Command& o, long tables, const std::string& names, Report& report) {
  // The name list holds at most eight names, so a count above eight adds ", ...".
  return report.Fail(Describe(o.target) + " holds " + std::to_string(tables) + " tables of something else (" +
                         names + (tables > 8 ? ", ..." : "") +
                         "), and no schema version of the inspection system. Nothing was changed.",
                     "give the inspection system a database of its own: " + ElsewhereCommand(o) +
                         " (then attach the handhelds and desktops to that one).");
}

// "" when the PostgreSQL database on s stores UTF-8; else its encoding.
std::string ForeignEncoding(OdbcSession& s) {
  std::string encoding;
  // A failed query gives "", the answer for UTF-8, so only an encoding that was read and differs
  // stops the create.
  if (!s.Value("SELECT pg_encoding_to_char(encoding) FROM pg_catalog.pg_database "
               "WHERE datname = current_database()",
               &encoding))
    return "";
  return encoding == "UTF8" ? "" : encoding;
}

// Runs the schema (and the demo lists) in one transaction on an empty database.
int Fill(OdbcSession& s, const Command& o, Report& report) {
  const bool postgres = o.target.postgres();
  // The engine's schema script comes first, the demo lists after it, all split into single
  // statements.
  std::vector<std::string> statements = SplitStatements(postgres ? kSchemaPostgresqlSql : kSchemaSqliteSql);
  if (o.demo)
    for (std::string& st : SplitStatements(kDemoListsSql)) statements.push_back(std::move(st));
  // The whole schema and the demo lists run in one transaction: a failure rolls all of them back,
  // and the database is left empty as it was found.
  if (!s.Begin()) return report.Fail("no transaction could be started: " + s.error());
  for (const std::string& statement : statements) {
    if (!s.Exec(statement)) {
      const std::string error = s.error();
      s.Rollback();
      std::string fix;
      // PostgreSQL's text for a role without the right to create in the schema; the fix then makes
      // the role owner of the database.
      if (error.find("permission denied for schema") != std::string::npos)
        fix = "make the role " + o.target.user + " the owner of the database (ALTER DATABASE " +
              o.target.dbname + " OWNER TO " + o.target.user + "), then run create again.";
      return report.Fail("the schema could not be created: \"" + FirstLine(statement) +
                             "\" failed: " + error + ". Nothing was created; the database is as it was.",
                         fix);
    }
  }
  // Commit rolls back by itself when it fails.
  if (!s.Commit()) return report.Fail("the schema could not be committed: " + s.error());
  report.Say("created " + Describe(o.target) + " with schema version " + std::to_string(kSchemaVersion) +
             (o.demo ? " and the demo lists." : "."));
  report.Say("next: attach each handheld (corvane-db attach-handheld --root <device root> " +
             TargetOptions(o.target) + ") and each desktop (corvane-db attach-desktop " +
             TargetOptions(o.target) +
             "), then check each handheld (corvane-db check) and each desktop "
             "(corvane-db check --desktop).");
  return 0;
}

// The database on s exists: fill it only when it holds no table at all.
int FillIfEmpty(OdbcSession& s, const Command& o, Report& report) {
  std::string names;
  // The names are read with the count, for the messages and for HoldsOurTables.
  const long tables = UserTables(s, o.target.postgres(), &names);
  if (tables < 0) {
    // For SQLite an unreadable catalog means the existing file there is no database.
    if (o.target.sqlite())
      return report.Fail(o.target.sqlite_file + " exists and is not an SQLite database (" + s.error() +
                             "). Nothing was changed.",
                         "give the new database a file name of its own.");
    return report.Fail("the tables of " + Describe(o.target) + " could not be counted: " + s.error());
  }
  if (tables > 0) {
    const SchemaVersion v = ReadSchemaVersion(s.handle());
    // Tables with no readable version and none of this system's names belong to something else.
    if (!v.known() && !HoldsOurTables(names)) return RefuseForeign(o, tables, names, report);
    const std::string what =
        v.known() ? "schema version " + std::to_string(v.version) : "no schema version that can be read";
    // An older version is upgrade's to complete.
    if (!v.known() || v.version >= kSchemaVersion)
      if (const int gaps = RefuseGaps(
              s, o, "exists already and holds " + std::to_string(tables) + " tables (" + what + ")", report);
          gaps != 0)
        return gaps;
    // Whatever the gaps check finds, an existing database with tables is refused; the gaps only
    // make the refusal name what is missing.
    return report.Fail(Describe(o.target) + " exists already and holds " + std::to_string(tables) +
                           " tables (" + what + "). Nothing was changed.",
                       AttachAdvice(o.target));
  }
  // A database of another encoding would change the lists' names on the way in and out.
  if (o.target.postgres())
    if (const std::string encoding = ForeignEncoding(s); !encoding.empty())
      return report.Fail(Describe(o.target) + " stores texts in the encoding " + encoding +
                             ", not UTF8, so names with letters beyond ASCII would not come back as "
                             "they were written. Nothing was changed.",
                         "create the database in UTF8 under a name of its own: " + Utf8CreateCommand(o) +
                             " (then attach the handhelds and desktops to that one); the empty " +
                             o.target.dbname + " stays as it is until you drop it.");
  // Only a database with no table at all, and on PostgreSQL one in UTF8, gets here.
  return Fill(s, o, report);
}

int CreateSqlite(const Command& o, Report& report) {
  const std::string& file = o.target.sqlite_file;
  const fs::path folder = fs::path(file).parent_path();
  // The folder of the file is made first, since the exclusive create below needs it.
  if (!base::MakeDirs(folder.string()))
    return report.Fail("the folder " + folder.string() + " cannot be created: " + std::strerror(errno));
  // Created here, exclusively: a file that exists (or appears meanwhile) is inspected, never
  // replaced.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  // The new file is closed at once and left with no bytes, which SQLite opens as an empty
  // database, so FillIfEmpty finds no tables.
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != EEXIST) {
    return report.Fail(file + " cannot be created: " + std::strerror(errno));
  }
  OdbcSession s;
  if (!s.Connect(DirectConnection(o.target)))
    return report.FailConnect(file + " cannot be opened: " + s.error(), ConnectFix(o.target, s.error()));
  return FillIfEmpty(s, o, report);
}

int CreatePostgres(const Command& o, Report& report) {
  const Target& t = o.target;
  OdbcSession s;
  // A database that already exists is filled only when empty, as with SQLite.
  if (s.Connect(DirectConnection(t))) return FillIfEmpty(s, o, report);
  // The driver's error text is searched for the server's own message; any other refusal gets the
  // connection hint.
  const bool missing = s.error().find("database \"" + t.dbname + "\" does not exist") != std::string::npos;
  if (!missing)
    return report.FailConnect("the server refused the connection: " + s.error(),
                              CreateConnectFix(t, s.error()));

  OdbcSession server;
  // CREATE DATABASE needs a connection to some database; the server's database postgres serves,
  // since the wanted one is not there yet.
  if (!server.Connect(DirectConnection(t, "postgres"))) {
    std::string hint = CreateConnectFix(t, server.error(), "postgres");
    // A password refusal here gets a note: the password file may hold a line for the new database
    // but none for postgres.
    if (server.error().find("password") != std::string::npos)
      hint += "\n(create connects to the server's database postgres to create " + t.dbname +
              ", so the password file needs a line for the database postgres too, or one with * as "
              "its database: " +
              t.server + ":" + t.port + ":*:" + t.user + ":<password>.)";
    return report.FailConnect("the database " + t.dbname +
                                  " does not exist, and the server's "
                                  "database postgres cannot be reached to create it: " +
                                  server.error(),
                              hint);
  }
  // The name is a checked identifier (CheckTarget); a name cannot be a bound parameter.
  if (!server.Exec("CREATE DATABASE \"" + t.dbname + "\" ENCODING 'UTF8' TEMPLATE template0")) {
    // 42501 is the SQLSTATE for insufficient privilege.
    if (server.state() == "42501" ||
        server.error().find("permission denied to create database") != std::string::npos)
      return report.Fail("the role " + t.user + " may not create databases (" + server.error() + ").",
                         "ask the server's administrator either to allow it (ALTER ROLE " + t.user +
                             " CREATEDB) or to create the empty database for it (CREATE DATABASE " +
                             t.dbname + " OWNER " + t.user +
                             " ENCODING 'UTF8' TEMPLATE template0); then run this create again: "
                             "it fills an empty database.");
    if (server.error().find("already exists") == std::string::npos)
      return report.Fail("the database " + t.dbname + " could not be created: " + server.error());
    // Created by someone else a moment ago: inspected like any existing one.
  }
  // Connect drops the earlier attempt first, so the failed session is used again, now for the new
  // database.
  if (!s.Connect(DirectConnection(t)))
    return report.FailConnect("the new database cannot be reached: " + s.error(), ConnectFix(t, s.error()));
  return FillIfEmpty(s, o, report);
}

// --- upgrade --------------------------------------------------------------------------

int Upgrade(const Command& o, Report& report) {
  OdbcSession s;
  if (!s.Connect(DirectConnection(o.target)))
    return report.FailConnect(Describe(o.target) + " cannot be reached: " + s.error(),
                              ConnectFix(o.target, s.error()));
  // The version decides everything below: unknown, newer, equal or older.
  const SchemaVersion v = ReadSchemaVersion(s.handle());
  if (!v.known()) {
    std::string names;
    const long tables = UserTables(s, o.target.postgres(), &names);
    // tables is -1 when the catalog cannot be read; that passes both refusals and falls to the
    // gaps check.
    if (tables > 0 && !HoldsOurTables(names)) return RefuseForeign(o, tables, names, report);
    if (tables == 0)
      return report.Fail(
          Describe(o.target) + " holds no tables: there is nothing to upgrade. Nothing was changed.",
          "fill it with the schema: corvane-db create " + TargetOptions(o.target));
    if (const int gaps =
            RefuseGaps(s, o, "holds " + std::to_string(tables) + " tables of the inspection system", report);
        gaps != 0)
      return gaps;
    // Nothing is missing, yet the version cannot be read: the refusal carries the version reader's
    // own message.
    return report.Fail(text::ToUtf8(v.error) + " Nothing was changed.");
  }
  if (v.version > kSchemaVersion)
    return report.Fail(Describe(o.target) + " has schema version " + std::to_string(v.version) +
                           ", newer than this command knows (" + std::to_string(kSchemaVersion) +
                           "). Nothing was changed.",
                       "use the corvane-db of the newer system.");
  if (v.version == kSchemaVersion) {
    report.Say(Describe(o.target) + " has schema version " + std::to_string(v.version) +
               " already; nothing to do.");
    return 0;
  }
  report.Say(Describe(o.target) + " has schema version " + std::to_string(v.version) + ".");
  std::string error;
  std::ostringstream steps;
  // The step lines are collected and then said through the Report, so they carry its prefix.
  const int reached = ApplyUpgradeSteps(s, o.target.postgres(), v.version, UpgradeSteps(), steps, &error);
  std::istringstream lines(steps.str());
  for (std::string line; std::getline(lines, line);) report.Say(line);
  // Steps committed before a failure were already said above; the database stays at the last of
  // them.
  if (!error.empty()) return report.Fail(error);
  report.Say("done: schema version " + std::to_string(reached) + ".");
  return 0;
}

// --- attach ---------------------------------------------------------------------------

// A SQLite file that does not exist would be created empty by the driver at the first
// connect, so attaching to it is refused.
int RefuseMissingSqlite(const Target& t, Report& report) {
  struct stat st {};
  // Anything stat can see counts, a folder too; only a path that cannot be stat'ed is refused.
  if (::stat(t.sqlite_file.c_str(), &st) == 0) return 0;
  return report.Fail(t.sqlite_file + " does not exist. Nothing was written.",
                     "create the database first: corvane-db create --sqlite " + t.sqlite_file);
}

void ServerNote(const Target& t, Report& report) {
  // The handheld takes its server from this setting, not from the data source file; this only
  // reports it and writes no setting.
  const std::string now = base::GetSetting(odbc::kServerSetting, "");
  if (now == t.server) {
    report.Say("the handheld's setting db_server is " + t.server + " already.");
  } else {
    report.Say(std::string(now.empty() ? "now" : "db_server is \"" + now + "\" now;") +
               " set db_server=" + t.server + " for this handheld: the line db_server=" + t.server + " in " +
               base::SettingsFilePath() + " (or CORVANE_DB_SERVER=" + t.server + " for one run).");
  }
}

// A device root is a folder that holds the handheld's folder Corvane.
bool IsDeviceRoot(const fs::path& folder) {
  struct stat st {};
  // lstat, so a symbolic link named Corvane counts too, whatever it points to.
  return ::lstat((folder / "Corvane").c_str(), &st) == 0;
}

// "" unless the device root root, with its SQLite file file (both real paths, the file below
// the root), is nested with another device root, whichever way: then two handhelds could
// open the one file, and SQLite lets only one of them write at a time.
std::string NestedRootProblem(const fs::path& root, const fs::path& file) {
  // First the folders between the file and the root: a device root among them would hold the file
  // as its own. The loop also stops at the filesystem root.
  for (fs::path d = file.parent_path(); d != root && d != d.parent_path(); d = d.parent_path())
    if (IsDeviceRoot(d))
      return "the file " + file.string() + " lies inside " + d.string() +
             ", another device root (it holds the folder Corvane)";
  // Then every folder above the root, up to the filesystem root.
  for (fs::path a = root; a != a.parent_path();) {
    a = a.parent_path();
    if (IsDeviceRoot(a))
      return root.string() + " lies inside " + a.string() +
             ", another device root (it holds the folder Corvane), which holds the file as well";
  }
  // The folders below the root, up to a bound: a device root is a small folder.
  constexpr int kMostEntries = 100000;
  int entries = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (++entries > kMostEntries) break;
    if (it->path().filename() != "Corvane") continue;
    const fs::path holder = it->path().parent_path();
    if (holder == root) {
      // The root's own Corvane folder is skipped with everything it holds.
      it.disable_recursion_pending();  // the handheld's own files
      continue;
    }
    return root.string() + " holds " + holder.string() +
           ", another device root (it holds the folder Corvane)";
  }
  return "";
}

int AttachHandheld(const Command& o, Report& report) {
  const std::string& root = *o.root;
  // Only an absolute root is taken; the fix shows its absolute form from the current folder.
  if (root.empty() || root[0] != '/')
    return report.Fail(
        "the device root \"" + root + "\" is a relative path. Nothing was written.",
        "give it as an absolute path, as the handheld's device_root must be: --root " + Absolute(root));
  if (o.target.sqlite() && RefuseMissingSqlite(o.target, report)) return 1;
  const HandheldRoot handheld = TheHandheldsRoot();  // before the root below overrides it
  // From here on MapDevicePath and the checks below go by root, not by the handheld's own setting.
  base::SetDeviceRoot(root);
  const std::string path = base::MapDevicePath(kHandheldDsn);
  if (path.empty()) return report.Fail("the device root \"" + root + "\" cannot be used.");
  // The handheld opens a database file only below its own device root.
  if (o.target.sqlite())
    if (const std::string problem = base::OwnFileBelowDeviceRootProblem(o.target.sqlite_file);
        !problem.empty())
      return report.Fail("the SQLite database file cannot be this handheld's own: " + problem +
                             ". The handheld opens only a file of its own below its device root. Nothing was "
                             "written.",
                         "create the database below the device root (corvane-db create --sqlite " + root +
                             "/CorvaneDB.sqlite), one file for each handheld; handhelds that share one "
                             "database use a server (--server HOST).");
  if (o.target.sqlite()) {
    std::error_code ec;
    const fs::path real_root = fs::weakly_canonical(root, ec);
    // Both are resolved with their links followed, so a root reached through a link and its real
    // folder compare as one.
    const fs::path real_file = fs::weakly_canonical(o.target.sqlite_file, ec);
    if (const std::string nested = NestedRootProblem(real_root, real_file); !nested.empty())
      return report.Fail(
          "the SQLite database file cannot be this handheld's own: " + nested + ". Nothing was written.",
          "give each handheld a device root that lies neither inside nor around another, "
          "with its own database file in it; handhelds that share one database use a "
          "server (--server HOST).");
  }
  const auto keys = HandheldDsnKeys(o.target);

  struct stat st {};
  // lstat, so a link at path is seen as a link, not as what it points to.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) {
      // Without --replace a link or a special file is refused; with it, the code goes on to write
      // a plain file.
      if (!o.replace)
        return report.Fail(path +
                               " is not a plain file (a symbolic link or another kind). Nothing "
                               "was written.",
                           "--replace puts a plain data source file in its place (whatever it "
                           "points to stays untouched).");
    } else {
      const auto existing = odbc::ReadDataSourceKeys(path);
      // Same keys: nothing to write, and the command succeeds.
      if (SameKeys(existing, keys)) {
        report.Say(path + " names " + Describe(o.target) + " already; nothing was written.");
        // Only a PostgreSQL target hears about db_server.
        if (o.target.postgres()) ServerNote(o.target, report);
        return 0;
      }
      if (!o.replace)
        return report.Fail(
            path + " names another database (" + DescribeKeys(existing) + "). Nothing was written.",
            "--replace replaces the file (no database is touched, the one it names "
            "stays as it is).");
    }
  }
  if (auto r = base::WriteFileAtomic(path, SectionText("ODBC", keys)); !r)
    return report.Fail(path + " could not be written: " + r.message);
  report.Say("wrote " + path + ": the handheld with device root " + root + " uses " + Describe(o.target) +
             ".");
  if (o.target.postgres()) ServerNote(o.target, report);
  // A handheld on this machine reads the device root from its settings, so a file below another
  // root stays unused until that root is set.
  if (!SamePath(handheld.path, root))
    report.Say("note: the handheld on this machine uses the device root " + handheld.path + " (" +
               handheld.from + "), not " + root +
               "; a handheld that is to use this file needs the line device_root=" + root +
               " in its settings file (" + base::SettingsFilePath() + " here).");
  report.Say(SamePath(handheld.path, root) ? std::string("check it with: corvane-db check")
                                           : "check it with the handheld's settings: CORVANE_DEVICE_ROOT=" +
                                                 root + " corvane-db check");
  return 0;
}

// --- install-handheld -------------------------------------------------------------------

// Copies from into a new file to, never over one that is there (or appears meanwhile): the
// bytes go to a temporary file beside it, which is then linked under its name. "" when done,
// "exists" when to was there, else what failed.
std::string CopyNew(const fs::path& from, const fs::path& to) {
  struct stat st {};
  // lstat: a link at to, even one that points nowhere, counts as existing.
  if (::lstat(to.c_str(), &st) == 0) return "exists";
  std::string data;
  if (auto r = base::ReadFile(from.string(), &data); !r) return r.message;
  // The process id keeps two runs at once apart; O_EXCL and O_NOFOLLOW refuse a temporary that is
  // there already, a link included.
  const std::string temp = to.string() + ".new-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return temp + ": " + std::strerror(errno);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A write that returns 0 or an error ends the loop; done then falls short, and the copy fails.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == data.size() && ::fsync(fd) == 0;
  // errno is kept before close, which may change it.
  const int write_errno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return temp + ": " + std::strerror(write_errno);
  }
  // link fails with EEXIST when to appeared meanwhile, so nothing is written over; the temporary
  // name is removed in every case, the linked file stays.
  const int linked = ::link(temp.c_str(), to.c_str());
  const int link_errno = errno;
  ::unlink(temp.c_str());
  if (linked == 0) return "";
  return link_errno == EEXIST ? "exists" : to.string() + ": " + std::strerror(link_errno);
}

int InstallHandheld(const Command& o, Report& report) {
  const std::string& root = *o.root;
  if (root.empty() || root[0] != '/')
    return report.Fail(
        "the device root \"" + root + "\" is a relative path. Nothing was written.",
        "give it as an absolute path, as the handheld's device_root must be: --root " + Absolute(root));
  // The installed data folder's handheld subfolder is the source; an empty data path fails like a
  // missing folder.
  const std::string data = base::InstalledDataDir();
  const fs::path from = fs::path(data) / "handheld";
  std::error_code ec;
  if (data.empty() || !fs::is_directory(from, ec))
    return report.Fail(
        "the files installed with the handheld are not in " + from.string() + ". Nothing was written.",
        "run the corvane-db of the installed system (cmake --install puts it into <prefix>/" +
            std::string("bin and the files into <prefix>/share/corvane)."));
  int copied = 0, kept = 0;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) files.push_back(it->path());
  if (ec) return report.Fail(from.string() + " cannot be read: " + ec.message() + ". Nothing was written.");
  // Sorted, so the report lists the files in the same order on every run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    // Each file keeps its place below the source: handheld/a/b goes to root/a/b.
    const fs::path to = fs::path(root) / file.lexically_relative(from);
    if (!base::MakeDirs(to.parent_path().string()))
      return report.Fail("the folder " + to.parent_path().string() +
                         " cannot be made: " + std::strerror(errno));
    const std::string result = CopyNew(file, to);
    if (result == "exists") {
      ++kept;
      report.Say("kept " + to.string() + " (there already).");
    } else if (result.empty()) {
      ++copied;
      report.Say("copied " + to.string() + ".");
    } else {
      // A failure ends the copy; the files copied before it stay.
      return report.Fail(to.string() + " could not be written: " + result);
    }
  }
  report.Say(std::to_string(copied) + " files copied, " + std::to_string(kept) + " kept, below " + root +
             ".");
  report.Say("next: attach it to the database (corvane-db attach-handheld --root " + root +
             " ...), check it (corvane-db check), then start the handheld and bring the lists with File, "
             "\"Download Device, Mfr and Owners\".");
  return 0;
}

// Where the desktop's data source file is, and why there: the driver manager takes the
// account's home folder, so $HOME/.odbc.ini is not read when HOME points elsewhere.
void SayOdbcIni(const std::string& ini, Report& report) {
  const char* odbcini = std::getenv("ODBCINI");
  // ODBCINI, when set and not empty, names the file outright, and no note about HOME follows.
  if (odbcini && *odbcini) {
    report.Say("the desktop's data sources: " + ini + " (ODBCINI).");
    return;
  }
  report.Say("the desktop's data sources: " + ini +
             " (.odbc.ini in this account's home folder, as the driver "
             "manager reads it).");
  const char* home = std::getenv("HOME");
  // The note comes only when HOME's .odbc.ini is not ini; it also says whether that other file
  // exists.
  if (home && *home && !SamePath(std::string(home) + "/.odbc.ini", ini)) {
    const std::string other = std::string(home) + "/.odbc.ini";
    report.Say("note: HOME is " + std::string(home) + ", but the driver manager reads " + ini + ", not " +
               other + (base::FileExists(other) ? ", which it never reads." : "."));
  }
}

int AttachDesktop(const Command& o, Report& report) {
  if (o.target.sqlite() && RefuseMissingSqlite(o.target, report)) return 1;
  const std::string ini = odbc::UserDataSourceFile();
  // A symbolic link (a file kept elsewhere) is followed: its target is rewritten.
  struct stat st {};
  std::error_code ec;
  // lstat sees the link itself; weakly_canonical then gives the file it points to, which is read
  // and written below.
  const bool link = ::lstat(ini.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  const fs::path real = link ? fs::weakly_canonical(ini, ec) : fs::path(ini);
  if (ec) return report.Fail(ini + " cannot be followed: " + ec.message());
  std::string text;
  // A missing file reads as empty text: the section is then added to a new file.
  if (auto r = base::ReadFile(real.string(), &text); !r && r.error != ENOENT)
    return report.Fail(ini + " cannot be read: " + r.message);
  const auto keys = DesktopDsnKeys(o.target);
  std::string error;
  const auto existing = SectionKeys(text, kDesktopDsn, &error);
  // An error here means the section is there more than once; nothing is written then.
  if (!error.empty()) return report.Fail(ini + ": " + error + ". Nothing was written.");
  if (existing) {
    if (SameKeys(*existing, keys)) {
      report.Say("the data source CorvaneDB in " + ini + " names " + Describe(o.target) +
                 " already; nothing was written.");
      return 0;
    }
    if (!o.replace)
      return report.Fail("the data source CorvaneDB in " + ini + " names another database (" +
                             DescribeKeys(*existing) + "). Nothing was written.",
                         "--replace replaces that data source (no database is touched; the rest "
                         "of the file stays as it is).");
  }
  std::string updated;
  if (!ReplaceSection(text, kDesktopDsn, SectionText(kDesktopDsn, keys), &updated, &error))
    return report.Fail(ini + ": " + error + ". Nothing was written.");
  // The link's target is written, so a link at ini stays a link.
  if (auto r = base::WriteFileAtomic(real.string(), updated); !r)
    return report.Fail(ini + " could not be written: " + r.message);
  report.Say("wrote the data source CorvaneDB into " + ini + ": the desktop uses " + Describe(o.target) +
             ".");
  SayOdbcIni(ini, report);
  report.Say("check it with: corvane-db check --desktop");
  return 0;
}

// --- check ----------------------------------------------------------------------------

// The options that name the database of a handheld's data source file.
std::string OptionsOf(const std::map<std::string, std::string>& keys, const std::string& server) {
  auto key = [&keys](const char* name) {
    auto it = keys.find(name);
    return it == keys.end() ? std::string() : it->second;
  };
  // Any driver that is not PostgreSQL's is taken for SQLite, whose file is the Database key.
  if (!odbc::IsPostgresDriver(key("driver"))) return "--sqlite " + key("database");
  // A non-empty server, the db_server setting in Check, stands in for the file's Servername.
  return "--server " + (server.empty() ? key("servername") : server) + " --port " + key("port") + " --user " +
         key("username") + " --dbname " + key("database");
}

// The command that opens the database of a data source's keys for the owner of its tables.
std::string ClientOf(const std::map<std::string, std::string>& keys, const std::string& server,
                     const std::string& owner) {
  auto key = [&keys](const char* name) {
    auto it = keys.find(name);
    return it == keys.end() ? std::string() : it->second;
  };
  if (!odbc::IsPostgresDriver(key("driver"))) return "sqlite3 " + ShellWord(key("database"));
  return PsqlCommand(server.empty() ? key("servername") : server, key("port"),
                     owner.empty() ? key("username") : owner, key("database"));
}

// The steps that bring the rows of a database of another encoding into a new one in UTF8
// while the old one stays as it is, then switch the devices to it.
std::string Utf8MoveSteps(const std::map<std::string, std::string>& keys, const std::string& server,
                          const std::string& owner, const std::string& root) {
  auto key = [&keys](const char* name) {
    auto it = keys.find(name);
    return it == keys.end() ? std::string() : it->second;
  };
  const std::string host = server.empty() ? key("servername") : server;
  // The port falls back to 5432 when the keys hold none; the owner connects for all three
  // commands.
  const std::string port = key("port").empty() ? std::string("5432") : key("port");
  const std::string old_name = key("database"), new_name = Utf8DatabaseName(old_name);
  const std::string as = "-h " + ShellWord(host) + " -p " + ShellWord(port) + " -U " + ShellWord(owner);
  // --replace lets the attach verbs write over the data sources that still name the old database.
  const std::string target = "--server " + host + " --port " + port + " --user " + key("username") +
                             " --dbname " + new_name + " --replace";
  // createdb makes the new database from template0 so that its encoding can be UTF8; pg_dump's
  // output goes through psql, which stops at the first error.
  return "make a new database in UTF8 beside this one, copy the rows into it (the server converts "
         "them) and switch every device to it; " +
         old_name + " stays as it is until you drop it. As the owner of the tables (" + owner +
         "), with no upload running:\n  createdb " + as + " -E UTF8 -T template0 " + new_name +
         "\n  pg_dump " + as + " -d " + ShellWord(old_name) + " | psql -q -v ON_ERROR_STOP=1 " + as + " -d " +
         new_name + "\nthen each handheld: corvane-db attach-handheld --root " + ShellWord(root) + " " +
         target + "\nand each desktop, as its user: corvane-db attach-desktop " + target;
}

// The schema check's message split into the problem and its fix, the statement of the fix
// given with the command that runs it for the owner of the tables.
std::pair<std::string, std::string> VersionProblem(const std::string& message, const std::string& client) {
  // The message is split at this mark: "P\n\nFix: as the owner of the tables, run: X" gives the
  // problem "P" and the fix "as the owner of the tables, run (client):\n  X".
  const std::string mark = "\n\nFix: as the owner of the tables, run: ";
  const size_t at = message.find(mark);
  // No mark: the whole message is the problem and the fix is empty.
  if (at == std::string::npos) return {message, ""};
  return {message.substr(0, at),
          "as the owner of the tables, run (" + client + "):\n  " + message.substr(at + mark.size())};
}

// The rows of each list, and a warning that names the empty ones: the programs show those
// lists empty, and nothing else would tell.
void SayRows(const std::vector<std::pair<std::string, long>>& rows, const std::string& client,
             Report& report) {
  std::string counts, empty;
  // Rows (DeviceNames, 3) and (DeviceOwners, 0) say "rows: 3 in DeviceNames, 0 in DeviceOwners."
  // and warn that the list DeviceOwners is empty.
  for (const auto& [table, n] : rows) {
    counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " in " + table;
    if (n == 0) empty += (empty.empty() ? "" : ", ") + table;
  }
  report.Say("rows: " + counts + ".");
  if (!empty.empty())
    report.Warn("the list" + std::string(empty.find(',') == std::string::npos ? " " : "s ") + empty +
                    (empty.find(',') == std::string::npos ? " is" : " are") +
                    " empty: the handhelds' Download and the desktop get no names from " +
                    (empty.find(',') == std::string::npos ? "it." : "them."),
                "fill each as the owner of the tables (" + client +
                    "), for example: INSERT INTO DeviceNames (Name) VALUES ('Ferris Wheel'); or a whole list "
                    "from a file (docs/database.md, \"The lists\").");
}

// The rights the upload and the download use, each checked on the handheld's connection;
// a missing one is named with its GRANT. 0 when all are there.
int CheckRights(OdbcSession& c, const std::map<std::string, std::string>& keys, const std::string& server,
                Report& report) {
  auto value = [&c](const std::string& sql, std::string* out) { return c.Value(sql, out); };
  const auto driver = keys.find("driver");
  // No driver key, or one that is not PostgreSQL's, means SQLite: the rights are then the file
  // system's.
  if (driver == keys.end() || !odbc::IsPostgresDriver(driver->second)) {
    // An SQLite file: the upload writes the file and its journal beside it.
    const auto database = keys.find("database");
    if (database == keys.end()) return 0;
    const std::string folder = fs::path(database->second).parent_path().string();
    // Both the file and its folder must be writable by this user; the first that is not ends the
    // check.
    for (const std::string& path : {database->second, folder})
      if (::access(path.c_str(), W_OK) != 0)
        return report.Fail(path + " may not be written by this user (" + std::strerror(errno) +
                               "): the upload writes the database file and its journal in its folder.",
                           "give this user the right to write " + path + ".");
    return 0;
  }
  std::string role;
  // An unreadable current_user leaves <role> in the printed GRANTs.
  if (!value("SELECT current_user", &role)) role = "<role>";
  // The names are constants of this program, never data: the reads first, each right once.
  std::vector<std::pair<std::string, std::string>> rights;
  // The SELECT rights first, then the INSERT rights, each pair of right and table once; uses with
  // rights of other kinds are not checked here.
  for (const char* kind : {"SELECT", "INSERT"})
    for (const TableUse& use : EveryUse()) {
      const std::pair<std::string, std::string> right(use.right, use.table);
      if (right.first == kind && std::find(rights.begin(), rights.end(), right) == rights.end())
        rights.push_back(right);
    }
  std::string grants;
  for (const auto& [right, table] : rights) {
    std::string has;
    // A table of a later schema version is not there yet: the version check names the upgrade.
    const std::string sql = std::string("SELECT CASE WHEN to_regclass('") + table +
                            "') IS NULL THEN 'yes' WHEN has_table_privilege('" + table + "', '" + right +
                            "') THEN 'yes' ELSE 'no' END";
    if (!value(sql, &has))
      return report.Fail(std::string("the rights on ") + table + " cannot be read: " + c.error());
    // Each missing right becomes one GRANT line of the fix, with the role named as current_user
    // gave it.
    if (has != "yes") grants += std::string("\n  GRANT ") + right + " ON " + table + " TO " + role + ";";
  }
  if (grants.empty()) {
    report.Say("the role " + role + " has the rights of the upload and the download.");
    return 0;
  }
  return report.Fail(
      "the role " + role + " lacks rights the upload or the download needs.",
      "as the owner of the tables, run (" + ClientOf(keys, server, TableOwner(c.handle())) + "):" + grants);
}

// Connects as the desktop does and tells what it sees or what to fix.
int CheckDesktop(Report& report) {
  const std::string ini = odbc::UserDataSourceFile();
  // Where the driver manager reads is said first, so a failure below shows which file was meant.
  SayOdbcIni(ini, report);
  const auto keys = odbc::ReadDataSourceSection(ini, kDesktopDsn);
  if (!keys)
    return report.Fail(
        ini + " holds no data source CorvaneDB" +
            (base::FileExists(ini) ? std::string(".") : std::string(" (the file does not exist).")),
        "attach this desktop: corvane-db attach-desktop --sqlite FILE (or --server HOST ...).");
  report.Say("data source CorvaneDB: " + DescribeKeys(*keys) + ".");
  auto key = [&keys](const char* name) {
    auto it = keys->find(name);
    return it == keys->end() ? std::string() : it->second;
  };
  const std::string in = " of [CorvaneDB] in " + ini;
  // Each value is given with the place it comes from, so the hint can point to the line of
  // odbc.ini to correct.
  odbc::ConnectFacts facts;
  facts.driver = key("driver");
  facts.server = key("servername");
  facts.server_from = "Servername=" + in;
  facts.port = key("port");
  facts.port_from = "Port=" + in;
  facts.database = key("database");
  facts.database_from = "Database=" + in;
  facts.user = key("username");
  facts.user_from = "Username=" + in;
  facts.server_fix =
      "add Servername=<server address> to [CorvaneDB] in " + ini +
      " (or write the data source again with corvane-db attach-desktop --server HOST ... --replace)";
  struct stat st {};
  // The SQLite driver would create a missing file, empty; the check writes nothing.
  if (!odbc::IsPostgresDriver(facts.driver) && !facts.database.empty() &&
      ::stat(facts.database.c_str(), &st) != 0)
    return report.Fail(
        "the SQLite database file " + facts.database + " (Database=" + in + ") does not exist.",
        "create it: corvane-db create --sqlite " + facts.database + ", or correct Database=" + in + ".");
  // ConnectAsDesktop opens the data source by name itself; the keys read here serve only the
  // messages and hints.
  const DesktopConnection d = ConnectAsDesktop();
  if (!d.connected)
    return report.FailConnect("the desktop cannot connect: " + d.error,
                              odbc::ConnectFailureHint(facts, d.error));
  report.Say("connected.");
  // The table owner when ConnectAsDesktop found one, else the Username of the data source.
  const std::string client = ClientOf(*keys, "", d.owner);
  // What stops the desktop fails the check: a list table or column it cannot read, or a
  // schema it refuses. What only the handhelds need is a warning.
  if (!d.gaps.read) return report.Fail("the tables cannot be read: " + d.gaps.error);
  if (!d.gaps.empty()) return report.Fail(GapsProblem(d.gaps), GapsFix(d.gaps, client));
  if (!d.grants.empty()) {
    std::string grants;
    for (const std::string& g : d.grants) grants += "\n  " + g;
    return report.Fail("the role " + key("username") + " may not read the lists the desktop shows.",
                       "as the owner of the tables, run (" + client + "):" + grants);
  }
  // The same order as ConnectAsDesktop's: gaps, then rights, then an older schema. d.error also
  // holds a failure to read the rights or a list table.
  if (!d.older.empty()) return report.Fail(d.older);
  if (!d.error.empty()) return report.Fail(d.error);
  // Only the text before "\n\nFix:" is kept; the mend proposed is the move to a new UTF8 database.
  if (!d.encoding.empty())
    report.Warn("the desktop reads the lists right, but the handhelds' upload refuses this database: " +
                    d.encoding.substr(0, d.encoding.find("\n\nFix:")),
                Utf8MoveSteps(*keys, "", d.owner.empty() ? key("username") : d.owner, "<device root>"));
  if (!d.version.empty()) {
    std::string mend;
    // The mend is the first that applies: the missing SELECT on SCHEMAVERSION, then the tables
    // that make the version readable, then the fix inside the version message.
    if (!d.version_grant.empty()) {
      mend = "as the owner of the tables, run (" + client + "):\n  " + d.version_grant[0];
    } else if (!d.version_gaps.empty()) {
      mend = GapsFix(d.version_gaps, client);
    } else {
      mend = VersionProblem(d.version, client).second;
    }
    report.Warn("the desktop uses the lists, but the handhelds' upload refuses this database: " +
                    d.version.substr(0, d.version.find("\n\n")) +
                    (d.version_gaps.empty() ? std::string() : "\n" + GapsProblem(d.version_gaps)),
                mend);
  }
  // The rows are said even after warnings; a failed list read has already ended the check above.
  SayRows(d.rows, client, report);
  report.Say("OK: this desktop can connect and read its lists.");
  return 0;
}

int Check(const Command& o, Report& report) {
  if (o.desktop) return CheckDesktop(report);
  const HandheldRoot handheld = TheHandheldsRoot();
  std::string root = handheld.path;
  if (o.root) {
    if (o.root->empty() || (*o.root)[0] != '/')
      return report.Fail("the device root \"" + *o.root + "\" is a relative path.",
                         "give it as an absolute path, as the handheld's device_root must be: "
                         "--root " +
                             Absolute(*o.root));
    // A given root must be the one the handheld itself uses, as the check reads files only where
    // the handheld reads them.
    if (!SamePath(*o.root, handheld.path))
      return report.Fail(*o.root + " is not the handheld's device root: the handheld uses " + handheld.path +
                             " (" + handheld.from + ") and reads its data source file there.",
                         "set device_root=" + *o.root + " in " + base::SettingsFilePath() +
                             " (or start the handheld with CORVANE_DEVICE_ROOT=" + *o.root +
                             "), then check again; or check the handheld's own root: corvane-db check");
    root = *o.root;
  } else if (root.empty() || root[0] != '/') {
    return report.Fail("the handheld's device root \"" + root + "\" (" + handheld.from +
                           ") is a relative path: the handheld would look for its files below "
                           "whatever folder it starts in.",
                       "set device_root to an absolute path, e.g. device_root=" + Absolute(root) + " in " +
                           base::SettingsFilePath() + " (or CORVANE_DEVICE_ROOT=" + Absolute(root) + ").");
  }
  // From here on the data source file and the settings are looked up below this root.
  base::SetDeviceRoot(root);
  report.Say("device root " + root + " (" + (o.root ? std::string("--root") : handheld.from) + ").");
  const std::string dsn = base::MapDevicePath(kHandheldDsn);
  struct stat st {};
  // stat follows links, so a link to a real file passes.
  if (dsn.empty() || ::stat(dsn.c_str(), &st) != 0)
    return report.Fail("there is no data source file " + dsn + ".",
                       "attach this device root: corvane-db attach-handheld --root " + root +
                           " --sqlite FILE (or --server HOST ...).");
  const auto keys = odbc::ReadDataSourceKeys(dsn);
  report.Say("data source file " + dsn + ": " + DescribeKeys(keys) + ".");
  // The SQLite driver would create a missing file, empty; the check writes nothing.
  auto key = [&keys](const char* name) {
    auto it = keys.find(name);
    return it == keys.end() ? std::string() : it->second;
  };
  const auto driver = keys.find("driver"), database = keys.find("database");
  // Only a SQLite data source whose Database names a missing file stops here; with no Database key
  // the check goes on to connect.
  if (driver != keys.end() && !odbc::IsPostgresDriver(driver->second) && database != keys.end() &&
      ::stat(database->second.c_str(), &st) != 0)
    return report.Fail(
        "the SQLite database file " + database->second + " (Database= in " + dsn + ") does not exist.",
        "create it: corvane-db create --sqlite " + database->second + ", or correct Database= in " + dsn +
            ".");
  const std::string server = base::GetSetting(odbc::kServerSetting, "");
  report.Say(server.empty() ? std::string("the setting db_server is empty.")
                            : "the setting db_server is " + server + ".");

  // As the handheld connects: the same string, mapping, driver and hint.
  const odbc::DriverConnectString mapped = odbc::MapConnectionString(odbc::HandheldConnectionString(server));
  if (!mapped.ok)
    return report.Fail("the handheld cannot connect (SQLSTATE 08001): " + text::ToUtf8(mapped.error));
  const odbc::ConnectFacts facts = odbc::HandheldConnectFacts(mapped.data_source_file, mapped.server);
  OdbcSession c;
  if (!c.Connect(mapped.connection_string, &facts))
    return report.Fail("the handheld cannot connect (SQLSTATE " + c.state() + "): " + c.error() +
                       (c.hint().empty() ? std::string() : "\n\n" + c.hint()));
  report.Say("connected.");
  // Before anything else: upgrades and new tables cannot mend the encoding.
  if (const std::string encoding = text::ToUtf8(CheckDatabaseEncoding(c.handle())); !encoding.empty()) {
    std::string owner = TableOwner(c.handle());
    // No owner found in the catalog: the Username of the data source file stands in.
    if (owner.empty()) owner = key("username");
    return report.Fail(encoding.substr(0, encoding.find("\n\nFix:")),
                       Utf8MoveSteps(keys, server, owner, root));
  }
  // The rights first: without them not even the schema version can be read.
  if (const int missing = CheckRights(c, keys, server, report); missing != 0) return missing;
  const SchemaVersion v = ReadSchemaVersion(c.handle());
  if (v.known())
    report.Say("schema version " + std::to_string(v.version) + " (the upload needs " +
               std::to_string(kUploadNeedsVersion) + ", the download " +
               std::to_string(kDownloadNeedsVersion) + ").");
  // An older version is the upgrade's to complete; any other schema must hold every table
  // and column that the upload and the download use.
  if (!v.known() || v.version >= kUploadNeedsVersion) {
    // The engine follows the driver named in the data source file.
    const SchemaGaps gaps = FindSchemaGaps(c.handle(), odbc::IsPostgresDriver(key("driver")), EveryUse());
    if (!gaps.read) return report.Fail("the tables cannot be read: " + gaps.error);
    if (!gaps.empty())
      return report.Fail(GapsProblem(gaps), GapsFix(gaps, ClientOf(keys, server, TableOwner(c.handle()))));
  }
  // A version that cannot be read, with no gaps, fails with the version reader's own problem and
  // fix.
  if (!v.known()) {
    const auto [problem, fix] =
        VersionProblem(text::ToUtf8(v.error), ClientOf(keys, server, TableOwner(c.handle())));
    return report.Fail(problem, fix);
  }
  std::vector<std::pair<std::string, long>> rows;
  // Only what the handheld reads: a role for the devices may not read INSPECTIONS.
  for (const char* table : {"DeviceNames", "DeviceManufacturers", "DeviceOwners"}) {
    std::string value;
    // COUNT(*) here, where the desktop walks its rows one by one.
    if (!c.Value(std::string("SELECT COUNT(*) FROM ") + table, &value))
      return report.Fail(std::string("the table ") + table + " cannot be read: " + c.error());
    rows.emplace_back(table, std::atol(value.c_str()));
  }
  SayRows(rows, ClientOf(keys, server, TableOwner(c.handle())), report);
  // The rows were said before this refusal, so an older database still reports its lists.
  if (v.version < kUploadNeedsVersion)
    return report.Fail("the upload refuses this database: it needs schema version " +
                           std::to_string(kUploadNeedsVersion) + ".",
                       "upgrade it: corvane-db upgrade " + OptionsOf(keys, server));
  report.Say("OK: this handheld can upload and download.");
  return 0;
}

}  // namespace

const std::vector<UpgradeStep>& UpgradeSteps() {
  // A single step, to version 2, whose one script serves both engines.
  static const std::vector<UpgradeStep> steps = {
      {2, kUpgrade2Sql, kUpgrade2Sql},
  };
  return steps;
}

// Applies the steps in the order given, each in a transaction of its own, and returns the last
// version committed. Steps at or below the current version are skipped; a step that is not exactly
// one above it stops the run, so the list must be sorted with no holes. At version 1 with steps to
// 2 and 3, it commits 2, then 3, and returns 3. error is set at the first step that fails, and
// nothing of that step stays.
int ApplyUpgradeSteps(OdbcSession& s, bool postgres, int version, const std::vector<UpgradeStep>& steps,
                      std::ostream& out, std::string* error) {
  for (const UpgradeStep& step : steps) {
    if (step.to_version <= version) continue;
    const std::string stays =
        " Nothing of this step was applied; the database stays at version " + std::to_string(version) + ".";
    if (step.to_version != version + 1) {
      *error = "there is no step from schema version " + std::to_string(version) + " to " +
               std::to_string(version + 1) + "." + stays;
      return version;
    }
    if (!s.Begin()) {
      *error = "no transaction could be started: " + s.error() + stays;
      return version;
    }
    // From version 2 on, the version row is claimed first: of two upgrades at the same
    // time, the second finds the row changed and applies nothing. (The step to 2 creates
    // the table, which only one of them can.)
    if (version >= 2) {
      const std::string claim = "UPDATE SCHEMAVERSION SET Version = " + std::to_string(step.to_version) +
                                " WHERE OneRow = 1 AND Version = " + std::to_string(version);
      // Exactly one row must change: 0 means the version moved since it was read.
      if (!s.Exec(claim) || s.rows() != 1) {
        // rows() is 0 only when the UPDATE ran and matched nothing; a failed UPDATE leaves -1 and
        // its error.
        const std::string why =
            s.rows() == 0 ? "its version changed meanwhile (another upgrade?)" : s.error();
        s.Rollback();
        *error = "the step to schema version " + std::to_string(step.to_version) + " cannot start: " + why +
                 "." + stays;
        return version;
      }
    }
    // Each engine gets its own form of the step's script.
    for (const std::string& statement : SplitStatements(postgres ? step.postgresql : step.sqlite)) {
      if (!s.Exec(statement)) {
        const std::string why = s.error();
        s.Rollback();
        *error = "the step to schema version " + std::to_string(step.to_version) + " failed at \"" +
                 FirstLine(statement) + "\": " + why + "." + stays;
        return version;
      }
    }
    std::string now;
    // After the statements SCHEMAVERSION must hold the step's version: for the step to 2 the
    // script's own row sets it, for later steps the claim above did.
    if (!s.Value("SELECT Version FROM SCHEMAVERSION", &now) || now != std::to_string(step.to_version)) {
      s.Rollback();
      *error = "the step to schema version " + std::to_string(step.to_version) +
               " did not leave that version in SCHEMAVERSION." + stays;
      return version;
    }
    if (!s.Commit()) {
      *error = "the step to schema version " + std::to_string(step.to_version) +
               " could not be committed: " + s.error() + stays;
      return version;
    }
    // version moves only after a commit, so the value returned is always one that was committed.
    version = step.to_version;
    out << "upgraded to schema version " << version << ".\n";
  }
  return version;
}

int RunSetupCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help is taken only as the first argument.
  if (!args.empty() && (args[0] == "-h" || args[0] == "--help" || args[0] == "help")) {
    out << kUsage;
    return 0;
  }
  Command o;
  if (const std::string usage = Parse(args, &o); !usage.empty()) {
    err << "corvane-db: " << usage << "\n\n" << kUsage;
    // Status 2 marks a usage error, as against 1 for a failed verb and 0 for success.
    return 2;
  }
  Report report(o.verb, out, err);
  // install-handheld touches no database, so its target is not checked.
  if (o.verb == "install-handheld") return InstallHandheld(o, report);
  // check takes no target: it reads the database from the handheld's or the desktop's own data
  // source.
  if (o.verb != "check")
    if (const std::string bad = CheckTarget(&o.target); !bad.empty())
      return report.Fail(bad + ". Nothing was done.");
  if (o.verb == "create") return o.target.sqlite() ? CreateSqlite(o, report) : CreatePostgres(o, report);
  if (o.verb == "upgrade") return Upgrade(o, report);
  if (o.verb == "attach-handheld") return AttachHandheld(o, report);
  if (o.verb == "attach-desktop") return AttachDesktop(o, report);
  return Check(o, report);
}

}  // namespace corvane::db

/*
 * Tests SplitParameters against a table of command-line texts, and ShellExecuteA inside a
 * temporary folder with PATH narrowed to a private bin folder. Most tests install a spawner that
 * only records each SpawnRequest and returns a chosen errno, so nothing runs and the chosen
 * failure can be checked. The last test restores the default spawner and checks, through a file
 * the started script writes, that the real start keeps the folder and arguments.
 */
#include "platform/win32/shellexec/shell_execute.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/base/files.h"
#include "platform/testmain/test_env.h"

using corvane::win32::ShellResult;
using corvane::win32::SpawnRequest;
using corvane::win32::SplitParameters;

namespace {

TEST(ShellParameters, SplitAsTheWindowsCommandLine) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V args;
  } cases[] = {
      {"", V{}},
      {"   ", V{}},
      {"-q /s", V{"-q", "/s"}},
      {"  a\t b  ", V{"a", "b"}},
      {"\"E:\\My Data\\x.txt\" -v", V{"E:\\My Data\\x.txt", "-v"}},
      {"a\"b c\"d", V{"ab cd"}},
      {"\"\"", V{""}},
      {"a \"\" b", V{"a", "", "b"}},
      {"\"say \"\"hi\"\"\"", V{"say \"hi\""}},
      {"C:\\dir\\ x", V{"C:\\dir\\", "x"}},
      {"\"C:\\dir\\\\\" x", V{"C:\\dir\\", "x"}},
      {"a\\\"b", V{"a\"b"}},
      {"a\\\\\\\"b", V{"a\\\"b"}},
      {"; rm -rf / && $(reboot) `x` | y > z",
       V{";", "rm", "-rf", "/", "&&", "$(reboot)", "`x`", "|", "y", ">", "z"}},
      {"\"unclosed quote", V{"unclosed quote"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitParameters(c.text), c.args) << c.text;
}

// A medium folder with a program, a document and a PATH of our own; the spawner records.
class ShellExecuteDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = corvane::testing::TestTempDir() + "/desktop-shell";
    bin_ = dir_ + "/bin";
    ASSERT_TRUE(corvane::base::MakeDirs(bin_));
    Make(dir_ + "/setup/go.sh", "#!/bin/sh\n", 0755);
    Make(dir_ + "/docs/readme.txt", "read me\n", 0644);
    Make(bin_ + "/tool", "#!/bin/sh\n", 0755);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    ::setenv("PATH", bin_.c_str(), 1);
    // The hook records the request and returns spawn_result_ as if it were the start's errno.
    corvane::win32::SetSpawner([this](const SpawnRequest& r) {
      requests_.push_back(r);
      return spawn_result_;
    });
  }
  void TearDown() override {
    // An empty function restores the default spawner.
    corvane::win32::SetSpawner({});
    ::setenv("PATH", saved_path_.c_str(), 1);
  }
  static void Make(const std::string& path, const std::string& text, mode_t mode) {
    ASSERT_TRUE(corvane::base::WriteFileAtomic(path, text));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  // An opener and a MIME database that knows text files only.
  void InstallOpener() {
    Make(bin_ + "/xdg-open", "#!/bin/sh\nexit 0\n", 0755);
    // The xdg-mime stub gives text files a type with a default program and gives every other file
    // a type without one.
    Make(
        bin_ + "/xdg-mime",
        "#!/bin/sh\n"
        "case \"$2\" in\n"
        "  filetype) case \"$3\" in *.txt) echo 'text/plain; charset=utf-8' ;; *) echo application/x-xyz ;; esac ;;\n"
        "  default) [ \"$3\" = 'text/plain; charset=utf-8' ] && echo editor.desktop ;;\n"
        "esac\nexit 0\n",
        0755);
  }
  // The verb is null, so the call counts as "open".
  int Run(const char* file, const char* params = nullptr, const char* directory = nullptr) {
    return ShellResult(ShellExecuteA(nullptr, nullptr, file, params, directory, 1));
  }

  std::string dir_, bin_, saved_path_;
  std::vector<SpawnRequest> requests_;
  int spawn_result_ = 0;
};

TEST_F(ShellExecuteDesktop, StartsProgramsWithArgumentsAndWorkingFolder) {
  const std::string go = dir_ + "/setup/go.sh";
  // The trailing slash of the folder is kept in working_dir; "; rm" arrives as two plain
  // arguments.
  EXPECT_EQ(Run(go.c_str(), "-q \"E:\\My Data\" ; rm", (dir_ + "/setup/").c_str()), SE_RESULT_STARTED);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].argv, (std::vector<std::string>{go, "-q", "E:\\My Data", ";", "rm"}));
  EXPECT_FALSE(requests_[0].search_path);
  EXPECT_EQ(requests_[0].working_dir, dir_ + "/setup/");
  // A bare name is a program of PATH; the current folder is not searched.
  requests_.clear();
  // tool is not in the current folder, so it is found through PATH in bin_.
  EXPECT_EQ(Run("tool", "x"), SE_RESULT_STARTED);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].argv, (std::vector<std::string>{bin_ + "/tool", "x"}));
  EXPECT_EQ(requests_[0].working_dir, "");
}

TEST_F(ShellExecuteDesktop, ErrorsAreTheShellsNumbers) {
  const std::string go = dir_ + "/setup/go.sh", doc = dir_ + "/docs/readme.txt";
  struct Case {
    std::string file;
    const char* directory;
    int spawn_result;
    int result;
    bool spawned;
  } cases[] = {
      {"", nullptr, 0, SE_ERR_FNF, false},
      {dir_ + "/setup/missing.sh", nullptr, 0, SE_ERR_FNF, false},
      {"no-such-tool", nullptr, 0, SE_ERR_FNF, false},
      {go + "/x", nullptr, 0, SE_ERR_PNF, false},
      {go, "/no/such/folder", 0, SE_ERR_PNF, false},
      {go, nullptr, EACCES, SE_ERR_ACCESSDENIED, true},
      {go, nullptr, ENOMEM, SE_ERR_OOM, true},
      {go, nullptr, ENOEXEC, SE_ERR_NOASSOC, true},  // not runnable, and no opener
      {doc, nullptr, 0, SE_ERR_NOASSOC, false},      // no opener installed
  };
  for (const Case& c : cases) {
    requests_.clear();
    spawn_result_ = c.spawn_result;
    EXPECT_EQ(Run(c.file.c_str(), nullptr, c.directory), c.result) << c.file;
    EXPECT_EQ(!requests_.empty(), c.spawned) << c.file;
  }
  // A verb other than "open" is refused before the file is looked at.
  EXPECT_EQ(ShellResult(ShellExecuteA(nullptr, "print", go.c_str(), nullptr, nullptr, 1)), SE_ERR_NOASSOC);
}

TEST_F(ShellExecuteDesktop, DocumentsGoToTheOpenerWhenItKnowsTheirType) {
  InstallOpener();
  Make(dir_ + "/docs/data.xyz", "?", 0644);
  const std::string doc = dir_ + "/docs/readme.txt";
  // --ignored is not passed on: the opener gets only the document's path.
  EXPECT_EQ(Run(doc.c_str(), "--ignored"), SE_RESULT_STARTED);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].argv, (std::vector<std::string>{bin_ + "/xdg-open", doc}));
  requests_.clear();
  // Its type has no default program, so the opener is never started.
  EXPECT_EQ(Run((dir_ + "/docs/data.xyz").c_str()), SE_ERR_NOASSOC);
  EXPECT_TRUE(requests_.empty());
}

// The real spawner: the program runs in its working folder with exactly its arguments.
TEST_F(ShellExecuteDesktop, RealStartKeepsArgumentsAndFolder) {
  corvane::win32::SetSpawner({});
  const std::string mark = dir_ + "/mark.txt";
  // The script writes a .part file and then renames it, so the test never reads a half-written
  // mark.
  Make(dir_ + "/setup/mark.sh",
       "#!/bin/sh\nprintf '%s|%s|%s|%s' \"$PWD\" \"$#\" \"$1\" \"$2\" > '" + mark + ".part'\nmv '" + mark +
           ".part' '" + mark + "'\n",
       0755);
  ::setenv("PATH", ("/usr/bin:/bin:" + bin_).c_str(), 1);
  ASSERT_EQ(Run((dir_ + "/setup/mark.sh").c_str(), "\"two words\" $(x);y", (dir_ + "/docs").c_str()),
            SE_RESULT_STARTED);
  std::string text;
  // The program runs detached, so the test polls for up to 1000 × 10 ms = 10 s.
  for (int i = 0; i < 1000 && !corvane::base::FileExists(mark); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(corvane::base::ReadFile(mark, &text));
  // Two arguments arrive, and $(x);y arrives unexpanded.
  EXPECT_EQ(text, dir_ + "/docs|2|two words|$(x);y");
}

}  // namespace

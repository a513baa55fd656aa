#include "platform/base/files.h"
#include "platform/base/testing/file_faults.h"
#include "platform/testmain/test_env.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace corvane::base {
namespace {

std::string TempDir() {
  static int n = 0;
  std::string d = corvane::testing::TestTempDir() + "/files" + std::to_string(n++);
  MakeDirs(d);
  return d;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

int OpenDescriptors() { return static_cast<int>(Entries("/proc/self/fd").size()); }

std::string Contents(const std::string& path) {
  std::string got;
  FileResult r = ReadFile(path, &got);
  return r ? got : "<" + std::string(std::strerror(r.error)) + ">";
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Fails every use of one step with err.
void FailStep(FileStep step, int err) {
  SetFileFaultHook([step, err](FileStep s, const std::string&) { return s == step ? err : 0; });
}

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override { SetFileFaultHook({}); }
};

TEST_F(FilesTest, AtomicWriteCreatesFoldersAndReplacesWithTheLayersMode) {
  std::string dir = TempDir();
  std::string path = dir + "/a/b/list.csv";
  const int descriptors = OpenDescriptors();
  const mode_t old_mask = umask(077);
  ASSERT_TRUE(WriteFileAtomic(path, "one\r\n").ok);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomic(path, std::string("two\0x", 5)).ok);
  umask(old_mask);
  EXPECT_EQ(Contents(path), std::string("two\0x", 5));
  EXPECT_EQ(Mode(path), kFileMode);
  EXPECT_EQ(Entries(dir + "/a/b"), std::vector<std::string>{"list.csv"});
  ASSERT_TRUE(AppendFile(path, "more").ok);
  EXPECT_EQ(Contents(path), std::string("two\0xmore", 9));
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor stays open after success";
}

// Every step of a replacement, failed in turn (a write also half-way): the old file stays
// whole, nothing is left beside it, no descriptor stays open, and the message names the
// file with the system's reason.
TEST_F(FilesTest, AFailingStepKeepsTheOldFileWhole) {
  for (FileStep step : {FileStep::kOpen, FileStep::kWrite, FileStep::kPartWrite, FileStep::kSync,
                        FileStep::kClose, FileStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    std::string dir = TempDir();
    std::string path = dir + "/q.csv";
    ASSERT_TRUE(WriteFileAtomic(path, "old").ok);
    const int descriptors = OpenDescriptors();
    FailStep(step, ENOSPC);
    FileResult r = WriteFileAtomic(path, "new contents");
    SetFileFaultHook({});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(std::strerror(ENOSPC)), std::string::npos) << r.message;
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"q.csv"}) << "temporary file left behind";
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

// An append that fails at any step, also after half of its bytes, leaves the file as it
// was: cut back to its old length, or gone again when the append made it.
TEST_F(FilesTest, AFailedAppendLeavesNoPartOfItsLine) {
  for (bool existed : {true, false}) {
    for (FileStep step :
         {FileStep::kOpen, FileStep::kWrite, FileStep::kPartWrite, FileStep::kSync, FileStep::kClose}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(step)) + (existed ? " existing" : " new"));
      std::string dir = TempDir();
      std::string path = dir + "/TagDatabase.csv";
      if (existed) {
        ASSERT_TRUE(AppendFile(path, "<TAG>|1|A\r\n").ok);
      }
      const int descriptors = OpenDescriptors();
      FailStep(step, EIO);
      FileResult r = AppendFile(path, "<TAG>|2|BBBBBBBBBBBBBBBB\r\n");
      SetFileFaultHook({});
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, EIO);
      EXPECT_NE(r.message.find(std::strerror(EIO)), std::string::npos) << r.message;
      EXPECT_EQ(Contents(path), existed ? "<TAG>|1|A\r\n" : "<No such file or directory>");
      EXPECT_EQ(OpenDescriptors(), descriptors);
    }
  }
  std::string path = TempDir() + "/log.txt";
  ASSERT_TRUE(AppendFile(path, "a").ok);
  ASSERT_TRUE(AppendFile(path, "bc").ok);
  EXPECT_EQ(Contents(path), "abc");
}

// Runs fn in a child process whose files may not grow beyond limit bytes: write() then
// really fails part-way with EFBIG. Returns the child's FileResult error (0 = success).
int UnderFileSizeLimit(rlim_t limit, const std::function<FileResult()>& fn) {
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the error, not the signal
    rlimit l{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &l) != 0) _exit(100);
    FileResult r = fn();
    _exit(r.ok ? 0 : r.error == EFBIG ? 1 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return -1;
  switch (WEXITSTATUS(status)) {
    case 0: return 0;
    case 1: return EFBIG;
    default: return -WEXITSTATUS(status);
  }
}

TEST_F(FilesTest, ARealWriteErrorFailsTheWriteAndKeepsTheOldFile) {
  std::string dir = TempDir();
  std::string path = dir + "/TagReport.csv";
  const std::string old(1000, 'o');
  ASSERT_TRUE(WriteFileAtomic(path, old).ok);
  const std::string big(64 * 1024, 'n');
  EXPECT_EQ(UnderFileSizeLimit(16 * 1024, [&] { return WriteFileAtomic(path, big); }), EFBIG);
  EXPECT_EQ(Contents(path), old);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"TagReport.csv"});

  // The append gets 15 KB onto the file before write() refuses the rest.
  EXPECT_EQ(UnderFileSizeLimit(16 * 1024, [&] { return AppendFile(path, big); }), EFBIG);
  EXPECT_EQ(Contents(path), old);

  // Within the limit both succeed.
  EXPECT_EQ(UnderFileSizeLimit(16 * 1024, [&] { return AppendFile(path, "x"); }), 0);
  EXPECT_EQ(Contents(path), old + "x");
}

TEST_F(FilesTest, TemporaryFilesLeftByACrashGoAtTheNextWrite) {
  using Write = std::function<FileResult(const std::string&)>;
  const Write writes[] = {[](const std::string& p) { return WriteFileAtomic(p, "new"); },
                          [](const std::string& p) { return AppendFile(p, "new"); }};
  for (const Write& write : writes) {
    std::string dir = TempDir();
    std::string outside = TempDir() + "/precious.txt";
    ASSERT_TRUE(WriteFileAtomic(outside, "precious").ok);
    for (const char* left :
         {"q.csv.tmpA1b2C3", "q.csv.tmp", "q.csv.part", "other.csv.tmpA1b2C3", "q.csv.old"})
      ASSERT_TRUE(WriteFileAtomic(dir + "/" + left, "half").ok);
    ASSERT_EQ(symlink(outside.c_str(), (dir + "/q.csv.tmpLink00").c_str()), 0);
    // A writer still at work: its file is open and locked.
    const std::string live = dir + "/q.csv.tmpLive00";
    int fd = open(live.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);

    ASSERT_TRUE(write(dir + "/q.csv").ok);
    EXPECT_EQ(Entries(dir),
              (std::vector<std::string>{"other.csv.tmpA1b2C3", "q.csv", "q.csv.old", "q.csv.tmpLive00"}));
    EXPECT_EQ(Contents(outside), "precious");
    close(fd);
  }
}

TEST_F(FilesTest, SymbolicLinksAreNeverWrittenThrough) {
  std::string dir = TempDir();
  std::string outside = TempDir() + "/elsewhere.csv";
  ASSERT_TRUE(WriteFileAtomic(outside, "outside").ok);
  const std::string link = dir + "/TagDatabase.csv";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);

  EXPECT_EQ(Contents(link), "outside");  // reads follow the link
  EXPECT_TRUE(FileExists(link));
  FileResult r = AppendFile(link, "line\r\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ELOOP);
  EXPECT_EQ(Contents(outside), "outside");

  ASSERT_TRUE(WriteFileAtomic(link, "replaced").ok);  // the link itself is replaced
  EXPECT_EQ(Contents(outside), "outside");
  EXPECT_EQ(Contents(link), "replaced");
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(FilesTest, OnlyRegularFilesOfBoundedSizeAreRead) {
  std::string dir = TempDir();
  const std::string fifo = dir + "/TagReport.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero_link = dir + "/DeviceNames.csv";
  ASSERT_EQ(symlink("/dev/zero", zero_link.c_str()), 0);
  const std::string huge = dir + "/huge.csv";
  int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxReadBytes) + 1), 0);  // sparse: costs no disk
  close(fd);
  MakeDirs(dir + "/folder.csv");

  struct Case {
    std::string path;
    int error;
    const char* reason;
  } cases[] = {
      {fifo, EINVAL, "not a regular file"},       // a pipe with no writer: refused, not waited on
      {zero_link, EINVAL, "not a regular file"},  // an endless device
      {"/dev/null", EINVAL, "not a regular file"},
      {huge, EFBIG, std::strerror(EFBIG)},
      {dir + "/folder.csv", EISDIR, std::strerror(EISDIR)},
      {dir + "/missing.csv", ENOENT, std::strerror(ENOENT)},
  };
  const int descriptors = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string data = "stale";
    FileResult r = ReadFile(c.path, &data);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
    EXPECT_TRUE(data.empty());
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);

  // Appends refuse what is no regular file too, and never wait for a reader of a pipe;
  // with a reader there, nothing reaches it.
  FileResult r = AppendFile(fifo, "x");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  r = AppendFile(fifo, "<TAG>|1\r\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, EINVAL);
  EXPECT_NE(r.message.find("not a regular file"), std::string::npos) << r.message;
  char got[16];
  EXPECT_EQ(read(reader, got, sizeof got), 0) << "bytes went into the pipe";
  close(reader);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Reads that fail after the file is open: a real read error and the fault hook's read
// failure. No data comes back and the file is closed again.
TEST_F(FilesTest, FailedReadsGiveNothingAndCloseTheFile) {
  std::string dir = TempDir();
  const std::string list = dir + "/DeviceNames.csv";
  ASSERT_TRUE(WriteFileAtomic(list, "Carousel\r\n").ok);
  struct Case {
    std::string path;
    bool hook_fails_read;
    int error;
  } cases[] = {
      {"/proc/self/mem", false, EIO},  // offset 0 is never mapped: read() fails
      {list, true, EIO},
  };
  const int descriptors = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.hook_fails_read) FailStep(FileStep::kRead, c.error);
    std::string data = "stale";
    FileResult r = ReadFile(c.path, &data);
    SetFileFaultHook({});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_NE(r.message.find(std::strerror(c.error)), std::string::npos) << r.message;
    EXPECT_TRUE(data.empty()) << data.size() << " bytes";
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
  EXPECT_EQ(Contents(list), "Carousel\r\n");
}

// A folder where a file should be, and a file where a folder should be, each with its
// own reason; nothing is changed.
TEST_F(FilesTest, FolderAndFileMixUpsAreRefusedWithTheirReasons) {
  std::string dir = TempDir();
  const std::string folder = dir + "/TagDatabase.csv";
  ASSERT_TRUE(MakeDirs(folder));
  ASSERT_TRUE(WriteFileAtomic(folder + "/inside", "x").ok);
  const std::string file = dir + "/Corvane";
  ASSERT_TRUE(WriteFileAtomic(file, "a file").ok);
  EXPECT_FALSE(FileExists(folder));
  EXPECT_TRUE(FileExists(file));
  const std::string nowhere = dir + "/Pictures", target = TempDir() + "/made";
  ASSERT_EQ(symlink(target.c_str(), nowhere.c_str()), 0);

  // clang-format off
  struct Case {
    const char* what;
    std::function<FileResult()> call;
    int error;
  } cases[] = {
      {"replace a folder", [&] { return WriteFileAtomic(folder, "x"); }, EISDIR},
      {"append to a folder", [&] { return AppendFile(folder, "x"); }, EISDIR},
      {"read a folder", [&] { std::string d; return ReadFile(folder, &d); }, EISDIR},
      {"write below a file", [&] { return WriteFileAtomic(file + "/TagDatabase.csv", "x"); }, ENOTDIR},
      {"append below a file", [&] { return AppendFile(file + "/sub/TagDatabase.csv", "x"); }, ENOTDIR},
      {"write below a link to nowhere", [&] { return WriteFileAtomic(nowhere + "/TagReport.csv", "x"); }, ENOTDIR},
  };
  // clang-format on
  const int descriptors = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    FileResult r = c.call();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_NE(r.message.find(std::strerror(c.error)), std::string::npos) << r.message;
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"inside"});
  EXPECT_EQ(Contents(file), "a file");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"Corvane", "Pictures", "TagDatabase.csv"}));
  struct stat st {};
  EXPECT_NE(lstat(target.c_str(), &st), 0) << "a folder was made through the link";
  errno = EACCES;  // a stale errno is no reason
  EXPECT_FALSE(MakeDirs(file));
  EXPECT_EQ(errno, ENOTDIR);
}

// The temporary file of a writer that needs its own descriptor: private while written,
// unique, beside its file; committed it takes the file's place, discarded it is gone.
TEST_F(FilesTest, TemporaryFilesForOwnWriters) {
  std::string dir = TempDir();
  const std::string path = dir + "/7.jpg";
  const int descriptors = OpenDescriptors();
  TempFile a, b;
  ASSERT_TRUE(CreateTempFile(path, &a).ok);
  ASSERT_TRUE(CreateTempFile(path, &b).ok);
  EXPECT_NE(a.path, b.path);
  EXPECT_EQ(a.path.rfind(path + ".tmp", 0), 0u) << a.path;
  EXPECT_EQ(Mode(a.path), 0600u);
  ASSERT_EQ(write(a.fd, "jpeg", 4), 4);
  DiscardTempFile(&b);
  ASSERT_TRUE(CommitTempFile(&a, path).ok);
  EXPECT_EQ(Contents(path), "jpeg");
  EXPECT_EQ(Mode(path), kFileMode);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"7.jpg"});

  ASSERT_TRUE(CreateTempFile(path, &a).ok);
  ASSERT_EQ(write(a.fd, "half", 4), 4);
  FailStep(FileStep::kRename, EIO);
  EXPECT_FALSE(CommitTempFile(&a, path).ok);
  EXPECT_EQ(Contents(path), "jpeg");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"7.jpg"});
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// At the layer's close step, closes the descriptor that the layer holds on dir/name or on
// its temporary file, so that the layer's own close() really fails (EBADF).
void CloseBehindTheLayersBack(const std::string& dir, const std::string& name) {
  char real[PATH_MAX];
  ASSERT_NE(realpath(dir.c_str(), real), nullptr);
  const std::string target = std::string(real) + "/" + name;
  SetFileFaultHook([target](FileStep step, const std::string&) {
    if (step != FileStep::kClose) return 0;
    for (const std::string& fd : Entries("/proc/self/fd")) {
      char link[PATH_MAX];
      const ssize_t n = readlink(("/proc/self/fd/" + fd).c_str(), link, sizeof link);
      if (n > 0 && std::string(link, static_cast<std::size_t>(n)).rfind(target, 0) == 0) close(std::stoi(fd));
    }
    return 0;
  });
}

// A close() that fails after the bytes went out (the data may not be on the disk): the
// caller is told, and the file is left as it was.
TEST_F(FilesTest, AFailedCloseIsAnErrorTheCallerSees) {
  struct Case {
    const char* what;
    bool rewrite;
    bool existed;
  } cases[] = {
      {"rewrite", true, true},
      {"append to a file", false, true},
      {"append that makes the file", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = TempDir();
    std::string path = dir + "/TagDatabase.csv";
    if (c.existed) {
      ASSERT_TRUE(WriteFileAtomic(path, "<TAG>|1|A\r\n").ok);
    }
    const int descriptors = OpenDescriptors();
    CloseBehindTheLayersBack(dir, "TagDatabase.csv");
    FileResult r = c.rewrite ? WriteFileAtomic(path, "<TAG>|2|B\r\n") : AppendFile(path, "<TAG>|2|B\r\n");
    SetFileFaultHook({});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, EBADF);
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    EXPECT_EQ(Contents(path), c.existed ? "<TAG>|1|A\r\n" : "<No such file or directory>");
    EXPECT_EQ(Entries(dir),
              c.existed ? std::vector<std::string>{"TagDatabase.csv"} : std::vector<std::string>{});
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

// Runs the tests' cases from a folder of their own as the working folder.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) {
    if (getcwd(old_, sizeof old_) == nullptr) old_[0] = 0;
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InFolder() {
    if (old_[0]) {
      EXPECT_EQ(chdir(old_), 0);
    }
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  char old_[PATH_MAX];
};

struct Step {
  FileStep step;
  std::string path;
  bool operator==(const Step& o) const { return step == o.step && path == o.path; }
};

// Records every step the layer takes; fails the folder flush with fail_folder_sync.
std::vector<Step>* RecordSteps(int fail_folder_sync = 0) {
  static std::vector<Step> steps;
  steps.clear();
  SetFileFaultHook([fail_folder_sync](FileStep step, const std::string& path) {
    steps.push_back({step, path});
    return step == FileStep::kSyncFolder ? fail_folder_sync : 0;
  });
  return &steps;
}

// A replacement is made durable by flushing the folder that holds the file, after the
// rename: for an absolute path, a relative one and a bare name in the working folder, and
// for a writer's own temporary file. A folder that cannot be flushed leaves the file
// replaced.
TEST_F(FilesTest, AReplacementFlushesItsFolderAfterTheRename) {
  std::string dir = TempDir();
  InFolder in(dir);
  using Write = std::function<FileResult(const std::string&, const std::string&)>;
  const Write atomic = [](const std::string& p, const std::string& d) { return WriteFileAtomic(p, d); };
  const Write own = [](const std::string& p, const std::string& d) {
    TempFile temp;
    if (FileResult r = MakeParentDirs(p); !r) return r;
    if (FileResult r = CreateTempFile(p, &temp); !r) return r;
    if (FileResult r = WriteTempFile(&temp, d, p); !r) return r;
    return CommitTempFile(&temp, p);
  };
  struct Case {
    std::string path;
    std::string folder;
    const Write* write;
    int fail_folder_sync;
  } cases[] = {
      {dir + "/a/list.csv", dir + "/a", &atomic, 0},
      {"sub/dir/list.csv", "sub/dir", &atomic, 0},
      {"list.csv", ".", &atomic, 0},
      {"7.jpg", ".", &own, 0},
      {dir + "/b/7.jpg", dir + "/b", &own, 0},
      {"list.csv", ".", &atomic, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.write == &own ? " (own writer)" : "") +
                 (c.fail_folder_sync ? " (folder flush fails)" : ""));
    std::vector<Step>* steps = RecordSteps(c.fail_folder_sync);
    const std::string data = "contents of " + c.path;
    FileResult r = (*c.write)(c.path, data);
    SetFileFaultHook({});
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(Contents(c.path), data);
    ASSERT_GE(steps->size(), 2u);
    EXPECT_EQ((*steps)[steps->size() - 2], (Step{FileStep::kRename, c.path}));
    EXPECT_EQ(steps->back(), (Step{FileStep::kSyncFolder, c.folder}));
    EXPECT_EQ(std::count_if(steps->begin(), steps->end(),
                            [](const Step& s) { return s.step == FileStep::kSyncFolder; }),
              1);
  }
}

// A file directly in the working folder or in the root: its folder is "." or "/", which
// exist, so the write goes ahead (and clears what a crash left beside the file there).
TEST_F(FilesTest, FilesDirectlyInTheWorkingFolderOrTheRoot) {
  std::string dir = TempDir();
  InFolder in(dir);
  ASSERT_TRUE(WriteFileAtomic("left.csv.tmpA1b2C3", "half").ok);
  ASSERT_TRUE(WriteFileAtomic("left.csv", "one").ok);
  ASSERT_TRUE(AppendFile("log.txt", "a").ok);
  ASSERT_TRUE(AppendFile("log.txt", "b").ok);
  EXPECT_EQ(Contents("left.csv"), "one");
  EXPECT_EQ(Contents("log.txt"), "ab");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"left.csv", "log.txt"}));

  // In the root the folder step passes and the file's own opening is what fails (the
  // hook keeps the test from writing there).
  const std::string rooted = "/corvane-files-test-" + std::to_string(getpid()) + ".csv";
  FailStep(FileStep::kOpen, EROFS);
  const FileResult results[] = {WriteFileAtomic(rooted, "x"), AppendFile(rooted, "x"),
                                MakeParentDirs(rooted)};
  SetFileFaultHook({});
  EXPECT_EQ(results[0].error, EROFS) << results[0].message;
  EXPECT_EQ(results[1].error, EROFS) << results[1].message;
  EXPECT_TRUE(results[2].ok) << results[2].message;
  struct stat st {};
  EXPECT_NE(lstat(rooted.c_str(), &st), 0) << rooted << " was made";
  if (lstat(rooted.c_str(), &st) == 0) rmdir(rooted.c_str());
}

TEST_F(FilesTest, ALockFileLocksAcrossProcessesAndRefusesWhatIsPlantedAtItsName) {
  const std::string dir = TempDir();
  const std::string path = dir + "/TagDatabase.lock";
  // Created with a mode other users can open, whatever the umask.
  const mode_t old_mask = umask(077);
  FileLock lock;
  FileResult r = TakeFileLock(path, false, &lock);
  umask(old_mask);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(Mode(path), 0644u);

  // Another process sees it held, at once without waiting, and takes it once it is free;
  // a second lock of this process is refused as well (each open has its own lock).
  auto other = [&](bool wait) {
    const pid_t child = fork();
    if (child == 0) {
      FileLock theirs;
      const FileResult t = TakeFileLock(path, wait, &theirs);
      _exit(t.ok ? 0 : t.error == EWOULDBLOCK ? 1 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(other(false), 1);
  FileLock second;
  r = TakeFileLock(path, false, &second);
  EXPECT_EQ(r.error, EWOULDBLOCK);
  EXPECT_NE(r.message.find("another program holds its lock"), std::string::npos) << r.message;
  lock.Release();
  EXPECT_EQ(other(false), 0);
  EXPECT_EQ(other(true), 0);

  // What someone planted at the name is refused, never followed nor waited on.
  const std::string target = TempDir() + "/victim";
  ASSERT_TRUE(WriteFileAtomic(target, "keep").ok);
  struct Case {
    const char* label;
    std::function<void(const std::string&)> plant;
    int error;
  };
  const Case cases[] = {
      {"a symbolic link to a file", [&](const std::string& p) { symlink(target.c_str(), p.c_str()); }, ELOOP},
      {"a dangling symbolic link",
       [&](const std::string& p) { symlink((dir + "/made-by-the-link").c_str(), p.c_str()); }, ELOOP},
      {"a pipe", [](const std::string& p) { mkfifo(p.c_str(), 0666); }, EINVAL},
      {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0755); }, EINVAL},
      {"a missing folder", [](const std::string&) {}, ENOENT},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string planted =
        c.error == ENOENT ? dir + "/missing/x.lock" : dir + "/planted" + std::to_string(n++) + ".lock";
    c.plant(planted);
    FileLock refused;
    r = TakeFileLock(planted, true, &refused);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error) << r.message;
    EXPECT_FALSE(refused.held());
  }
  EXPECT_EQ(Contents(target), "keep");
  EXPECT_EQ(Mode(target), 0644u);
  EXPECT_FALSE(FileExists(dir + "/made-by-the-link"));
}

// A test that leaves its scope early, as a failed ASSERT does, leaves no fault behind.
TEST(ScopedFileFaultHook, RemovesTheHookHoweverItsScopeIsLeft) {
  const std::string path = corvane::testing::TestTempDir() + "/scoped-fault.txt";
  const auto failing_write = [&] {
    const corvane::testing::ScopedFileFaultHook faults([](FileStep, const std::string&) { return EIO; });
    if (!WriteFileAtomic(path, "x")) return;
    ADD_FAILURE() << "the hook did not fail the write";
  };
  failing_write();
  EXPECT_TRUE(WriteFileAtomic(path, "y"));
}

}  // namespace
}  // namespace corvane::base

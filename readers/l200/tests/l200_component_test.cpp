// The component: construction, activation, palette, the port index and its file.
#include <cerrno>
#include <cstdlib>

#include "platform/base/files.h"
#include "platform/base/testing/file_faults.h"
#include "platform/testmain/test_env.h"
#include "platform/win32/kernel/kernel.h"
#include "readers/l200/tests/l200_fixture.h"

namespace corvane::readers::testing {
namespace {

// Builds the directory path with a trailing slash, so callers can append a file name directly (for
// example dir + "reader.cfg"). It creates the directory before returning, and the result of
// MakeDirs is not checked.
std::string TempDir() {
  std::string dir = corvane::testing::TestTempDir() + "/l200-cfg/";
  base::MakeDirs(dir);
  return dir;
}

// Checks the property values of a fresh, inactive reader. It then checks that registration places
// the class on its palette page, and that a component constructed with an owner appears in that
// owner's component list.
TEST_F(L200Test, NewInstanceAndPalette) {
  EXPECT_EQ(reader_.BaudRate, 19200);
  EXPECT_EQ(reader_.COMPort(), GEML200Com1);
  EXPECT_FALSE(reader_.Active());
  EXPECT_FALSE(reader_.AutoScanning);
  EXPECT_EQ(reader_.TagType(), 0);
  EXPECT_FALSE(reader_.TagPresent());
  EXPECT_EQ(reader_.CouplerVersion(), "");
  EXPECT_EQ(reader_.Error(), 0);
  RegisterGemplusL200();
  EXPECT_EQ(vcl::RegisteredPage("TGemplusL200"), "VovIve");

  // An owner frees the components it owns.
  vcl::TComponent owner;
  auto* owned = new TGemplusL200(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), owned);
}

// Activation opens the line with the reader's own BaudRate and no parity, then reads the coupler
// version from the simulator. While the reader is active, a port change and a repeated activation
// both leave the open line alone.
TEST_F(L200Test, ActivationOpensReadsTheVersionAndDeactivationCloses) {
  reader_.BaudRate = 38400;
  reader_.SetActive(true);
  ASSERT_TRUE(reader_.Active());
  EXPECT_EQ(sim_->Settings().baud, 38400);
  EXPECT_EQ(sim_->Settings().parity, 'N');
  EXPECT_EQ(reader_.CouplerVersion(), "1.2");
  reader_.SetCOMPort(GEML200Com3);  // ignored while active
  EXPECT_EQ(reader_.COMPort(), GEML200Com1);
  reader_.SetActive(true);  // nothing happens
  EXPECT_EQ(sim_->Opens(), 1);
  reader_.SetActive(false);
  EXPECT_FALSE(reader_.Active());
  sim_->ClearRequests();
  // An inactive reader answers a register read with 0 and puts nothing on the line.
  EXPECT_EQ(reader_.GetTimeout(), 0);
  EXPECT_TRUE(sim_->Requests().empty());
  // The device is free again: a second activation opens it anew.
  reader_.SetActive(true);
  EXPECT_TRUE(reader_.Active());
  EXPECT_EQ(sim_->Opens(), 2);
}

// Covers four activation failures: a silent device, a reply with a bad CRC, a port mapped to no
// registered device, and a port index out of range. Each failure leaves the reader inactive with
// its own Error value.
TEST_F(L200Test, ActivationFailsWhenNothingAnswersOrNoPortOpens) {
  sim_->QueueFault({Fault::kSilence});
  const std::uint64_t t0 = Now();
  reader_.SetActive(true);
  EXPECT_FALSE(reader_.Active());
  EXPECT_EQ(reader_.Error(), -8);
  EXPECT_EQ(reader_.CouplerVersion(), "");
  // The wait for an answer that never comes is measured on the virtual clock, so at least 2500 ms
  // pass there before activation gives up.
  EXPECT_GE(Now() - t0, 2500u);
  // The port was closed: the device can be opened again.
  reader_.SetActive(true);
  EXPECT_TRUE(reader_.Active());
  reader_.SetActive(false);

  sim_->QueueFault({Fault::kBadCrc});
  reader_.SetActive(true);
  EXPECT_FALSE(reader_.Active());
  EXPECT_EQ(reader_.Error(), 101);

  reader_.SetCOMPort(GEML200Com2);
  base::SetSettingOverride("com2", "inproc:nothing-there");
  reader_.SetActive(true);
  EXPECT_FALSE(reader_.Active());
  EXPECT_EQ(reader_.Error(), serial::kErrNoDevice);
  EXPECT_EQ(reader_.ErrorMsg(), serial::ComResultText(serial::kErrNoDevice));

  // As a signed byte, 200 becomes -56; for that value the test expects kErrBadPort from the serial
  // layer.
  reader_.SetCOMPort(static_cast<TGEML200COMPorts>(200));  // passed on as a signed byte
  reader_.SetActive(true);
  EXPECT_FALSE(reader_.Active());
  EXPECT_EQ(reader_.Error(), serial::kErrBadPort);
}

// The settings file holds one byte, the zero-based port index: GEML200Com3 is stored as 0x02, and
// reading it back restores Com3.
TEST_F(L200Test, SettingsFileHoldsThePortIndex) {
  const std::string dir = TempDir();
  reader_.SetCOMPort(GEML200Com3);
  EXPECT_EQ(reader_.StoreConfiguration(dir, "reader"), 0);
  std::string data;
  ASSERT_TRUE(base::ReadFile(dir + "reader.cfg", &data));
  EXPECT_EQ(data, std::string(1, '\x02'));

  TGemplusL200 other;
  EXPECT_EQ(other.RecallConfiguration(dir, "reader"), 0);
  EXPECT_EQ(other.COMPort(), GEML200Com3);

  // A longer file keeps its other bytes; only the first is read.
  ASSERT_TRUE(base::WriteFileAtomic(dir + "long.cfg", std::string("\x05xyz", 4)));
  // Only the first byte is read and written: 0x05 recalls as Com6, and storing Com8 replaces that
  // byte with 0x07 while "xyz" stays.
  EXPECT_EQ(other.RecallConfiguration(dir, "long"), 0);
  EXPECT_EQ(other.COMPort(), GEML200Com6);
  reader_.SetCOMPort(GEML200Com8);
  EXPECT_EQ(reader_.StoreConfiguration(dir, "long"), 0);
  ASSERT_TRUE(base::ReadFile(dir + "long.cfg", &data));
  EXPECT_EQ(data, std::string("\x07xyz", 4));

  ASSERT_TRUE(base::WriteFileAtomic(dir + "empty.cfg", ""));
  // A file with no bytes still recalls successfully, and the reader takes Com1.
  EXPECT_EQ(other.RecallConfiguration(dir, "empty"), 0);
  EXPECT_EQ(other.COMPort(), GEML200Com1);

  // Failures give the system's error codes, as the coupler components' files do.
  ASSERT_TRUE(base::WriteFileAtomic(dir + "a-file", "x"));
  ASSERT_TRUE(base::MakeDirs(dir + "folder/missing.cfg"));
  // Each case names a path that cannot give a usable "missing.cfg" file, and gives the code the
  // reader must return.
  struct Case {
    const char* label;
    bool store;
    std::string path;
    int code;
  };
  // Code 2 is expected for a missing file, 3 for a path that passes through a regular file, and 5
  // where a folder stands in the file's place, for both recall and store.
  for (const Case& c : {Case{"missing file", false, dir, 2}, Case{"below a file", false, dir + "a-file/", 3},
                        Case{"store below a file", true, dir + "a-file/", 3},
                        Case{"a folder in the file's place", false, dir + "folder/", 5},
                        Case{"store over a folder", true, dir + "folder/", 5}}) {
    SCOPED_TRACE(c.label);
    // Setting Com4 first shows that a failed recall or store leaves the port index unchanged.
    other.SetCOMPort(GEML200Com4);
    const int r =
        c.store ? other.StoreConfiguration(c.path, "missing") : other.RecallConfiguration(c.path, "missing");
    EXPECT_EQ(r, c.code);
    EXPECT_EQ(other.Error(), c.code);
    // The same code must also remain as the thread's last error, while ErrorMsg stays empty.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.code));
    EXPECT_EQ(other.ErrorMsg(), "");
    EXPECT_EQ(other.COMPort(), GEML200Com4);
  }
}

TEST_F(L200Test, SettingsFileWriteFailuresAreReported) {
  const std::string dir = TempDir();
  reader_.SetCOMPort(GEML200Com2);
  ASSERT_EQ(reader_.StoreConfiguration(dir, "kept"), 0);
  for (base::FileStep step :
       {base::FileStep::kOpen, base::FileStep::kWrite, base::FileStep::kSync, base::FileStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    {
      // The hook is scoped to this block, so the ReadFile check after the block runs without
      // injected faults.
      const corvane::testing::ScopedFileFaultHook faults(
          [step](base::FileStep s, const std::string&) { return s == step ? ENOSPC : 0; });
      reader_.SetCOMPort(GEML200Com5);
      EXPECT_EQ(reader_.StoreConfiguration(dir, "kept"), 112);  // disk full
      EXPECT_EQ(reader_.Error(), 112);
    }
    std::string data;
    ASSERT_TRUE(base::ReadFile(dir + "kept.cfg", &data));
    EXPECT_EQ(data, std::string(1, '\x01'));  // the earlier file is whole
  }
  // Activated readers keep their port index on recall.
  reader_.SetCOMPort(GEML200Com1);
  // While the reader is active, the recalled index (Com2) is not applied, just as SetCOMPort is
  // ignored while active.
  Activate();
  EXPECT_EQ(reader_.RecallConfiguration(dir, "kept"), 0);
  EXPECT_EQ(reader_.COMPort(), GEML200Com1);
}

// Checks that bit lookups answer for plain bit numbers, for numbers outside 0 to 31, for a
// negative bit number, and for the sign bit of -1.
TEST(L200Bits, BitTest) {
  TGemplusL200 r;
  EXPECT_EQ(r.BITTest(5, 0), 1);
  EXPECT_EQ(r.BITTest(5, 1), 0);
  EXPECT_EQ(r.BITTest(5, 40), 1);
  EXPECT_EQ(r.BITTest(-1, 31), 1);
  EXPECT_EQ(r.BITTest(4, -30), 1);  // -30 AND 31 = 2
}

}  // namespace
}  // namespace corvane::readers::testing

/*
 * Drives a TGemplusS001 against the simulated S001 coupler of S001Fixture and checks what reaches
 * the line and what the component reports. Each test acts through the reader, then inspects the
 * device's raw host writes, the firmware's decoded requests or the simulated tag, and steers the
 * coupler by injected faults, per-command handlers or tag state. Activation is covered first (line
 * setup, the version request, turning the RF on and the port being closed after every failure),
 * then port selection, the presence check and its one-shot latch, C240 user-area and access-rights
 * transfers, the status text table, the one-byte configuration file and component ownership.
 */
#include <unistd.h>

#include <cstdlib>
#include <numeric>
#include <optional>
#include <vector>

#include "platform/base/files.h"
#include "platform/testmain/test_env.h"
#include "readers/s001/gemplus_s001_testing.h"
#include "readers/s001/tests/s001_fixture.h"

namespace corvane::readers::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Defaults before activation: no version yet, 19200 baud and a 150 ms scan delay; Activate then
// switches to 38400.
TEST_F(S001Fixture, ActivationSetsUpTheLineAndAsksForTheVersion) {
  EXPECT_EQ(reader->CouplerVersion(), "");
  EXPECT_EQ(reader->BaudRate, 19200);
  EXPECT_EQ(reader->AutoScanDelay(), 150);
  const std::uint64_t t0 = Now();
  Activate();
  EXPECT_EQ(reader->CouplerVersion(), "3.2");
  EXPECT_EQ(reader->ErrorMsg(), "No error");
  EXPECT_EQ(device->baud(), 38400);
  EXPECT_TRUE(device->dtr());
  // The version request is the first thing on the line, after the 50 ms pause and the
  // 1 ms pause that follows the mutex; then the RF goes on.
  ASSERT_EQ(device->host_writes().size(), 2u);
  // Frame layout: STX 0x02, then the body 0x00, the command 0x0B and the length 0, then a CRC16 of
  // the body, high byte first.
  EXPECT_EQ(device->host_writes()[0], (Bytes{0x02, 0x00, 0x0B, 0x00, 0xE4, 0xA8}));
  const std::uint8_t rf_on[] = {0x00, 0x0C, 0x00};
  // Same CRC as the frame builder: start value 0 over the three body bytes, sent high byte then
  // low byte.
  const std::uint16_t crc = TGemplusS001::CalculateCRC16(0, 3, rf_on);
  EXPECT_EQ(device->host_writes()[1], (Bytes{0x02, 0x00, 0x0C, 0x00, static_cast<std::uint8_t>(crc >> 8),
                                             static_cast<std::uint8_t>(crc)}));
  // At least 52 ms: the 50 ms pause, plus the 1 ms pause after the mutex for each of the two
  // transactions.
  EXPECT_GE(Now() - t0, 52u);

  // opens() counts port openings, so a second SetActive(true) while active must leave it at 1.
  reader->SetActive(true);  // already active: nothing happens
  EXPECT_EQ(device->opens(), 1);
  reader->SetActive(false);
  EXPECT_FALSE(reader->Active());
  // GetVersion on an inactive reader returns an empty string and does not overwrite the version
  // stored at activation.
  EXPECT_EQ(reader->GetVersion(), "");
  EXPECT_EQ(reader->CouplerVersion(), "3.2") << "an inactive request leaves the version";
  reader->SetActive(true);  // the port was closed: it opens again
  EXPECT_EQ(device->opens(), 2);
  EXPECT_TRUE(reader->Active());
}

TEST_F(S001Fixture, SilentCouplerFailsActivationAfterFiveSeconds) {
  firmware().InjectFault({sim::FaultKind::kSilence}, -1);
  reader->BaudRate = 38400;
  const std::uint64_t t0 = Now();
  reader->SetActive(true);
  const std::uint64_t took = Now() - t0;
  EXPECT_EQ(reader->Error(), -8);
  EXPECT_EQ(reader->ErrorMsg(), serial::ComResultText(-8));
  EXPECT_FALSE(reader->Active());
  EXPECT_EQ(reader->CouplerVersion(), "0.0");
  // 5051 = 50 ms pause + 1 ms after the mutex + the 5000 ms reply window; the upper bound allows 2
  // ms of slack.
  EXPECT_GE(took, 5051u);
  EXPECT_LE(took, 5053u);
  // The port was closed: the next attempt can open it.
  firmware().ClearFaults();
  Activate();
  EXPECT_EQ(device->opens(), 2);
  EXPECT_EQ(reader->CouplerVersion(), "3.2");
}

// Each refusal of the version request becomes Error() with the status number; codes missing from
// the table get the fallback text that ends with the number, as 254 shows.
TEST_F(S001Fixture, StatusReplyToTheVersionRequestFailsActivation) {
  struct Case {
    std::uint8_t status;
    const char* text;
  } cases[] = {
      {160, "Unknown or Incorrect Command"}, {136, "No RF"}, {254, "Unknown GemplusS001 Error Code: 254"}};
  for (const Case& c : cases) {
    sim::Fault f;
    f.kind = sim::FaultKind::kStatus;
    f.status = c.status;
    firmware().InjectFault(f);
    reader->SetActive(true);
    EXPECT_EQ(reader->Error(), c.status);
    EXPECT_EQ(reader->ErrorMsg(), c.text);
    EXPECT_FALSE(reader->Active());
    EXPECT_EQ(reader->CouplerVersion(), "0.0");
  }
}

// The field starts off, and only the 0x0C command sent during activation turns it on, so the id
// read and the page-4 struct read succeed only if activation sent it.
TEST_F(S001Fixture, ActivationTurnsOnTheFieldOfACouplerThatStartsWithItOff) {
  firmware().rf_on = false;
  tag().SetIds(7, 4242);
  Activate();
  EXPECT_TRUE(firmware().rf_on);
  std::int32_t first = 0, second = 0;
  reader->C210_C240_ReadTagIDs(first, second);
  EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  EXPECT_EQ(second, 4242);
  std::uint8_t record[224] = {};
  reader->C240_ReadTagStruct(record, sizeof record, 4);
  EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
}

TEST_F(S001Fixture, AnRfOnThatFailsFailsActivationAsTheVersionRequestDoes) {
  struct Case {
    const char* label;
    std::optional<sim::CouplerReply> reply;
    int error;
    std::string text;
    std::uint64_t took;  // at least
  };
  // Refused: 50 + 1 + 1 = 52 ms, with no wait on the answered 0x0C. Silent: the extra 5000 ms
  // reply window gives 5052.
  const Case cases[] = {
      {"refused", sim::CouplerReply{136, {}}, 136, "No RF", 52},
      {"silent", std::nullopt, -8, serial::ComResultText(-8), 5052},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The case is captured by value; a nullopt reply makes the coupler stay silent for 0x0C.
    firmware().SetHandler(0x0C, [c](sim::CouplerFirmware&, const sim::CouplerRequest&) { return c.reply; });
    const int opens = device->opens();
    const std::uint64_t t0 = Now();
    reader->BaudRate = 38400;
    reader->SetActive(true);
    EXPECT_GE(Now() - t0, c.took);
    EXPECT_EQ(reader->Error(), c.error);
    EXPECT_EQ(reader->ErrorMsg(), c.text);
    EXPECT_FALSE(reader->Active());
    // The version request came before the RF command, so its answer is kept even though activation
    // failed.
    EXPECT_EQ(reader->CouplerVersion(), "3.2") << "the version request was answered";
    // Each failed attempt opens the port once and closes it again.
    EXPECT_EQ(device->opens(), opens + 1);
  }
  // The port was closed each time: the next attempt opens it and the field goes on.
  firmware().SetHandler(0x0C, [](sim::CouplerFirmware& fw, const sim::CouplerRequest&) {
    fw.rf_on = true;
    return std::optional<sim::CouplerReply>(sim::CouplerReply{});
  });
  Activate();
  // Three openings: the two failed cases plus this successful one.
  EXPECT_EQ(device->opens(), 3);
}

TEST_F(S001Fixture, PortFailuresAndThePortIndex) {
  // 255 (the desktop's "no port") reaches the library as -1.
  reader->SetCOMPort(static_cast<TGEMS001COMPorts>(255));
  EXPECT_EQ(reader->COMPort(), 255);
  reader->SetActive(true);
  EXPECT_EQ(reader->Error(), serial::kErrBadPort);
  EXPECT_EQ(reader->ErrorMsg(), serial::ComResultText(serial::kErrBadPort));
  EXPECT_FALSE(reader->Active());
  EXPECT_EQ(device->opens(), 0);

  // com2 maps to an in-process name with no registered device, so opening fails with some negative
  // code.
  base::SetSettingOverride("com2", "inproc:nothing-there");
  reader->SetCOMPort(GEMS001Com2);
  reader->SetActive(true);
  EXPECT_LT(reader->Error(), 0);
  EXPECT_FALSE(reader->Active());

  Activate();
  reader->SetCOMPort(GEMS001Com3);
  EXPECT_EQ(reader->COMPort(), GEMS001Com1) << "the port cannot change while active";
}

// The injected EAGAIN becomes Error() as it stands, and the message names the worker thread; the
// port opened for this attempt is closed again, so the later Activate counts as the second
// opening.
TEST_F(S001Fixture, WorkerThatCannotStartLeavesTheReaderInactive) {
  TGemplusS001TestAccess::FailNextWorkerStart(EAGAIN);
  reader->SetActive(true);
  EXPECT_FALSE(reader->Active());
  EXPECT_EQ(reader->Error(), EAGAIN);
  EXPECT_NE(reader->ErrorMsg().find("worker thread"), std::string::npos) << reader->ErrorMsg();
  Activate();  // the port was closed again
  EXPECT_EQ(device->opens(), 2);
}

// While inactive, every operation sends nothing: the ids are zeroed, the rights read gives 0, and
// SetTagType leaves Error 0 with an empty message.
TEST_F(S001Fixture, OperationsWhileInactiveDoNothing) {
  tag().SetAccessRights(5);
  std::int32_t a = 1, b = 2;
  reader->C210_C240_ReadTagIDs(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(reader->C240_ReadAccessRights(), 0);
  EXPECT_FALSE(reader->CheckTagPresent());
  reader->SetTagType(8);
  EXPECT_EQ(reader->Error(), 0);
  EXPECT_EQ(reader->ErrorMsg(), "");
  EXPECT_EQ(reader->TagData(), "");
  EXPECT_TRUE(device->host_writes().empty());
}

TEST_F(S001Fixture, PresenceCheckAndItsLatch) {
  Activate();
  tag().SetIds(1, 2);

  // The reply of an unpaced coupler is there at once: the check takes the 1 ms pause.
  device->SetPacing(false);
  std::uint64_t t0 = Now();
  EXPECT_TRUE(reader->CheckTagPresent());
  EXPECT_EQ(Now() - t0, 1u);
  // 8 is the presence type the simulated firmware reports unless presence_type is changed.
  EXPECT_EQ(reader->TagType(), 8);
  EXPECT_EQ(reader->Error(), 0);
  EXPECT_TRUE(reader->TagPresentOneShot());
  EXPECT_FALSE(reader->TagPresentOneShot()) << "true once per positive check";
  device->SetPacing(true);

  // clang-format off
  struct Case {
    const char* what;
    bool in_field;
    std::uint8_t type;
    bool present;
  } cases[] = {{"type 7", true, 7, true},   {"type 32", true, 32, true}, {"type 128", true, 128, true},
               {"type 16", true, 16, false}, {"no tag", false, 8, false}};
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_TRUE(reader->CheckTagPresent());  // a positive check first: sets the latch
    tag().SetInField(c.in_field);
    firmware().presence_type = c.type;
    EXPECT_EQ(reader->CheckTagPresent(), c.present) << c.what;
    EXPECT_EQ(reader->TagPresent(), c.present) << c.what;
    EXPECT_EQ(reader->TagType(), c.present ? c.type : 0) << c.what;
    EXPECT_EQ(reader->Error(), 0) << c.what << ": 196 is no tag, not an error";
    EXPECT_EQ(reader->ErrorMsg(), "No error") << c.what;
    EXPECT_EQ(reader->TagPresentOneShot(), c.present) << c.what << ": the latch follows every check";
    // Restore a tag in the field and presence type 8 for the next case's first check.
    tag().SetInField(true);
    firmware().presence_type = 8;
  }

  // A silent coupler makes the check fail with -8 and clears the latch.
  firmware().InjectFault({sim::FaultKind::kSilence});
  EXPECT_FALSE(reader->CheckTagPresent());
  EXPECT_EQ(reader->Error(), -8);
  EXPECT_EQ(reader->ErrorMsg(), serial::ComResultText(-8));
  EXPECT_FALSE(reader->TagPresentOneShot());

  // Status 193 is reported as an error; only 196 is read as an empty field.
  sim::Fault status;
  status.kind = sim::FaultKind::kStatus;
  status.status = 193;
  firmware().InjectFault(status);
  EXPECT_FALSE(reader->CheckTagPresent());
  EXPECT_EQ(reader->Error(), 193) << "only 196 means no tag";
  EXPECT_EQ(reader->ErrorMsg(), "No Tag Detected");

  EXPECT_TRUE(reader->CheckTagPresent());
  reader->SetActive(false);
  EXPECT_FALSE(reader->CheckTagPresent());
  EXPECT_FALSE(reader->TagPresentOneShot()) << "an inactive check clears the latch";
}

TEST_F(S001Fixture, TagTypeClearsTagPresent) {
  Activate();
  EXPECT_TRUE(reader->CheckTagPresent());
  firmware().ClearRequests();
  // SetTagType sends command 0x00 with the type as its single data byte, and it clears TagPresent.
  reader->SetTagType(8);
  EXPECT_FALSE(reader->TagPresent());
  EXPECT_EQ(reader->Error(), 0);
  ASSERT_EQ(firmware().requests().size(), 1u);
  EXPECT_EQ(firmware().requests()[0].command, 0x00);
  EXPECT_EQ(firmware().requests()[0].data, Bytes{8});
  EXPECT_TRUE(reader->TagPresentOneShot()) << "the tag-type command leaves the latch";
}

TEST_F(S001Fixture, DesktopReadAndWriteOfTheUserArea) {
  Activate();
  tag().SetIds(0x01020304, 0xCAFEF00D);
  std::int32_t first = 0, second = 0;
  reader->C210_C240_ReadTagIDs(first, second);
  EXPECT_EQ(reader->Error(), 0);
  EXPECT_EQ(first, 0x01020304);
  EXPECT_EQ(second, static_cast<std::int32_t>(0xCAFEF00D));

  // The desktop writes a 225-byte record image from page 4; the tag takes 224 bytes.
  std::vector<std::uint8_t> record(225);
  std::iota(record.begin(), record.end(), std::uint8_t{1});
  reader->C240_WriteTagStruct(record.data(), 225, 4);
  ASSERT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  EXPECT_TRUE(std::equal(record.begin(), record.begin() + 224, tag().memory().begin() + 32));
  EXPECT_EQ(tag().FirstId(), 0x01020304u) << "pages 0 to 3 are not written";

  std::vector<std::uint8_t> back(224, 0xEE);
  reader->C240_ReadTagStruct(back.data(), 224, 4);
  ASSERT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  EXPECT_TRUE(std::equal(back.begin(), back.end(), record.begin()));

  // A write that fails half way stops with that step's outcome.
  tag().LeaveFieldAfter(3);
  reader->C240_WriteTagStruct(record.data(), 225, 4);
  EXPECT_EQ(reader->Error(), 193);
  EXPECT_EQ(reader->ErrorMsg(), "No Tag Detected");
}

// A rights reply cut short fails with 197 and gives no rights; the id read of the same
// length stays a quiet "no ids".
TEST_F(S001Fixture, ACutAccessRightsReplyIsAFailure) {
  Activate();
  // The handler cuts the 8-byte page to 0, 4 or 8 bytes; only the full page yields rights 0x22
  // from its last four bytes and first id 0x11 from its first four.
  for (int length : {0, 4, 8}) {
    SCOPED_TRACE(length);
    firmware().SetHandler(0x01, [length](sim::CouplerFirmware&, const sim::CouplerRequest&) {
      std::vector<std::uint8_t> page = {0, 0, 0, 0x11, 0, 0, 0, 0x22};
      page.resize(static_cast<std::size_t>(length));
      return std::optional<sim::CouplerReply>(sim::CouplerReply{0, page});
    });
    EXPECT_EQ(reader->C240_ReadAccessRights(), length == 8 ? 0x22 : 0);
    EXPECT_EQ(reader->Error(), length == 8 ? 0 : 197);
    if (length < 8) {
      EXPECT_EQ(reader->ErrorMsg(), "Failure When Reading The Chip");
    }
    std::int32_t first = -1, second = -1;
    reader->C210_C240_ReadTagIDs(first, second);
    EXPECT_EQ(reader->Error(), 0);
    EXPECT_EQ(first, length == 8 ? 0x11 : 0);
  }
}

TEST_F(S001Fixture, AccessRightsReadAndCleared) {
  Activate();
  tag().SetAccessRights(0x80000001u);
  // Rights are returned as the int with the same 32-bit pattern, so the top bit makes it negative.
  EXPECT_EQ(reader->C240_ReadAccessRights(), static_cast<int>(0x80000001u));
  reader->C240_ClearAccessRights();
  EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  EXPECT_EQ(tag().AccessRights(), 0u);
  EXPECT_EQ(reader->C240_ReadAccessRights(), 0);

  tag().SetAccessRights(7);
  // Clearing needs a login; a wrong password byte fails with 250 and leaves the rights at 7.
  tag().SetPasswordByte(0x5A);  // not the readers' password
  reader->C240_ClearAccessRights();
  EXPECT_EQ(reader->Error(), 250);
  EXPECT_EQ(reader->ErrorMsg(), "Login Failed");
  EXPECT_EQ(tag().AccessRights(), 7u);

  // With no tag in the field, the rights read returns 0 with status 193.
  tag().SetInField(false);
  EXPECT_EQ(reader->C240_ReadAccessRights(), 0);
  EXPECT_EQ(reader->Error(), 193);
}

TEST(TGemplusS001Texts, StatusTable) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {128, "Unknown Type Of Tag"},
      {134, "Wrong Chip Configuration With This Command"},
      {135, "Synchronization Time Out: RF Is Not Turned On"},
      {192, "Non Valid Tag ATR: Memory Size Bits ms[2..0] Not Supported"},
      {196, "No Chip Found In The Field"},
      {197, "Failure When Reading The Chip"},
      {201, "(C240) This Word Cannot Be Written Into B7P3"},
      {202, "(C240) Locked Access Or Temporary Inhibition Chip"},
      {206, "(C270) Wrong Number Of Locations"},
      {224, "Several Chips Are In The Field"},
      {251, "Clear Access Rights Failed"},
      {300, "Block Size Is Outside The Range For This Chip"},
      {132, "Unknown GemplusS001 Error Code: 132"},
      {-5, "Unknown GemplusS001 Error Code: -5"},
  };
  // GemErrorName is static and needs no reader; codes outside the table, negative ones included,
  // get the "Unknown" text with the number.
  for (const Case& c : cases) EXPECT_EQ(TGemplusS001::GemErrorName(c.code), c.text) << c.code;
}

TEST_F(S001Fixture, ConfigurationFileHoldsThePortByte) {
  const std::string dir = corvane::testing::TestTempDir() + "/";
  reader->SetCOMPort(static_cast<TGEMS001COMPorts>(255));
  EXPECT_EQ(reader->StoreConfiguration(dir, "reader"), 0);
  std::string content;
  ASSERT_TRUE(base::ReadFile(dir + "reader.cfg", &content));
  // The file holds only the port index as one byte, so 255 is stored as 0xFF.
  EXPECT_EQ(content, std::string(1, '\xFF'));

  TGemplusS001 other;
  EXPECT_EQ(other.RecallConfiguration(dir, "reader"), 0);
  EXPECT_EQ(other.COMPort(), 255);

  // A missing file: the system's code, COMPort kept, no file made.
  reader->SetCOMPort(GEMS001Com4);
  // A missing file returns the system's error number (2, ENOENT) as both result and Error(), with
  // an empty message, and leaves COMPort unchanged.
  EXPECT_EQ(reader->RecallConfiguration(dir, "missing"), 2);
  EXPECT_EQ(reader->Error(), 2);
  EXPECT_EQ(reader->ErrorMsg(), "");
  EXPECT_EQ(reader->COMPort(), GEMS001Com4);
  EXPECT_FALSE(base::FileExists(dir + "missing.cfg"));
  EXPECT_EQ(reader->StoreConfiguration(dir + "no-such-folder/", "reader"), 2);

  // An empty file reads as COM1; while active the port stays.
  ASSERT_TRUE(base::WriteFileAtomic(dir + "empty.cfg", ""));
  // An empty file yields port index 0, which is COM1.
  EXPECT_EQ(reader->RecallConfiguration(dir, "empty"), 0);
  EXPECT_EQ(reader->COMPort(), GEMS001Com1);
  Activate();
  // While active, a recall succeeds but leaves the port unchanged, as SetCOMPort does.
  EXPECT_EQ(reader->RecallConfiguration(dir, "reader"), 0);
  EXPECT_EQ(reader->COMPort(), GEMS001Com1);
}

TEST(TGemplusS001Component, OwnedRegisteredAndNamedMutex) {
  vcl::TComponent form;
  // The owner form registers both components; their mutex names differ and read as decimal numbers
  // below 1000000.
  auto* a = new TGemplusS001(&form);
  auto* b = new TGemplusS001(&form);
  EXPECT_EQ(form.ComponentCount(), 2);
  EXPECT_NE(a->MutexName(), b->MutexName());
  EXPECT_LT(std::stoul(a->MutexName()), 1000000u);
  // Registration places the component on the page named "VovIve".
  RegisterGemplusS001();
  EXPECT_EQ(vcl::RegisteredPage("TGemplusS001"), "VovIve");
}

}  // namespace
}  // namespace corvane::readers::testing

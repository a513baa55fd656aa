/*
 * Runs CouplerCore's C240 operations against the simulated coupler for each reader variant. The
 * tests check the exact request frames sent, the bytes copied out, and Error and ErrorMsg.
 * SimCoupler supplies the core, the simulated firmware and tag, and the record of requests.
 * Handlers and faults set on the firmware drive the failure paths. Each test runs on a virtual
 * clock, so waits and pauses can be measured to the millisecond.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>

#include "readers/coupler/tests/sim_fixture.h"

namespace corvane::readers::testing {
namespace {

using sim::CouplerReply;
using sim::CouplerRequest;

class C240Test : public ::testing::Test {
 protected:
  // Every test starts at the same virtual time, which the elapsed-time checks of the last test
  // rely on.
  base::ScopedVirtualClock vc{SimCoupler::kStart};
};

// Bytes from index 32 on get the low 8 bits of i * 7 + 1, so neighbouring bytes differ and a copy
// from the wrong offset shows. The first 32 bytes are left as they are.
void FillTag(sim::C240Tag& tag) {
  for (std::size_t i = 32; i < tag.memory().size(); ++i)
    tag.memory()[i] = static_cast<std::uint8_t>(i * 7 + 1);
}

// The address byte is block * 16 + page, and the last byte is 4 for a whole block and 1 for a
// single page. Example: block 3 gives 0x30, 0x04.
Bytes ReadBlockRequest(int block) { return {0x01, 0x02, static_cast<std::uint8_t>(block * 16), 0x04}; }
Bytes ReadPageRequest(int block, int page) {
  return {0x01, 0x02, static_cast<std::uint8_t>(block * 16 + page), 0x01};
}

// Linear page 4 is block 1 page 0, and 224 bytes are pages 4..31, that is blocks 1..7. Asking for
// 225 bytes sends the same seven requests and writes no 225th byte.
TEST_F(C240Test, ReadTagStructFromPage4ReadsSevenBlocks) {
  SimCoupler sim(Reader::kS001);
  FillTag(sim.tag());
  for (int len : {224, 225}) {
    SCOPED_TRACE(len);
    sim.firmware().ClearRequests();
    std::uint8_t buffer[256];
    std::memset(buffer, 0xEE, sizeof buffer);
    sim.core->ReadTagStruct(buffer, len, 4);
    EXPECT_EQ(sim.core->Error(), 0);
    EXPECT_EQ(sim.core->ErrorMsg(), "");
    std::vector<Bytes> expected;
    for (int b = 1; b <= 7; ++b) expected.push_back(ReadBlockRequest(b));
    EXPECT_EQ(sim.Requests(), expected);
    EXPECT_EQ(0, std::memcmp(buffer, sim.tag().memory().data() + 32, 224));
    EXPECT_EQ(buffer[224], 0xEE);
  }
}

// Page 6 is block 1 page 2. Twenty bytes take pages 6 and 7 (16 bytes) one page at a time, then a
// whole read of block 2 of which only 4 bytes are copied.
TEST_F(C240Test, ReadTagStructFromTheMiddleOfABlock) {
  SimCoupler sim(Reader::kS011);
  FillTag(sim.tag());
  std::uint8_t buffer[32];
  std::memset(buffer, 0xEE, sizeof buffer);
  sim.core->ReadTagStruct(buffer, 20, 6);
  EXPECT_EQ(sim.core->Error(), 0);
  EXPECT_EQ(sim.Requests(),
            (std::vector<Bytes>{ReadPageRequest(1, 2), ReadPageRequest(1, 3), ReadBlockRequest(2)}));
  EXPECT_EQ(0, std::memcmp(buffer, sim.tag().memory().data() + 48, 20));
  EXPECT_EQ(buffer[20], 0xEE);
}

// 225 bytes from page 4 give 28 page writes (pages 4..31). Each write is 0x03, LEN 9, an address
// (page / 4) * 16 + page % 4 + 8, and 8 data bytes. Example: page 4 gives 0x18 and page 31 gives 7
// * 16 + 3 + 8 = 0x7B.
TEST_F(C240Test, WriteTagStructWritesPagesUpToTheEndOfTheTag) {
  SimCoupler sim(Reader::kS001);
  std::uint8_t record[225];
  std::iota(record, record + 225, 1);
  sim.core->WriteTagStruct(record, 225, 4);
  EXPECT_EQ(sim.core->Error(), 0);
  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 28u);
  for (std::size_t i = 0; i < 28; ++i) {
    const std::size_t page = 4 + i;
    Bytes expected = {0x03, 0x09, static_cast<std::uint8_t>((page / 4) * 16 + page % 4 + 8)};
    expected.insert(expected.end(), record + 8 * i, record + 8 * i + 8);
    EXPECT_EQ(requests[i], expected) << "page " << page;
  }
  EXPECT_EQ(requests.front()[2], 0x18);
  EXPECT_EQ(requests.back()[2], 0x7B);
  EXPECT_EQ(0, std::memcmp(sim.tag().memory().data() + 32, record, 224));

  // 12 bytes from page 5: page 5 whole, page 6 with four zeros after the last bytes.
  sim.firmware().ClearRequests();
  // 0x19 is 1 * 16 + 1 + 8. The last page is padded with zeros after the 12th byte.
  sim.core->WriteTagStruct(record, 12, 5);
  EXPECT_EQ(sim.Requests(), (std::vector<Bytes>{{0x03, 0x09, 0x19, 1, 2, 3, 4, 5, 6, 7, 8},
                                                {0x03, 0x09, 0x1A, 9, 10, 11, 12, 0, 0, 0, 0}}));
}

// Every case must fail in its argument check before any frame leaves: -4 for a short buffer, -7
// for a block, page or start out of range. "ReadBlock of block 8 into 16 bytes" expects -4, so the
// buffer check comes before the range check. A WriteTagStruct length of 0 or below gives Error 0
// and sends nothing.
TEST_F(C240Test, RejectedArgumentsSendNothing) {
  SimCoupler sim(Reader::kS011);
  std::uint8_t buffer[256] = {};
  struct Case {
    const char* name;
    std::function<void()> call;
    int expected;
  } cases[] = {
      {"ReadBlock into 16 bytes", [&] { sim.core->ReadBlock(3, buffer, 16); }, -4},
      {"ReadBlock of block 0", [&] { sim.core->ReadBlock(0, buffer, 32); }, -7},
      {"ReadBlock of block 8 into 16 bytes", [&] { sim.core->ReadBlock(8, buffer, 16); }, -4},
      {"ReadBlockPage page 4", [&] { sim.core->ReadBlockPage(1, 4, buffer, 8); }, -7},
      {"WriteBlockPage into 7 bytes", [&] { sim.core->WriteBlockPage(1, 1, buffer, 7); }, -4},
      {"WriteBlockPage block -1", [&] { sim.core->WriteBlockPage(-1, 0, buffer, 8); }, -7},
      {"ReadTagStruct from page 32", [&] { sim.core->ReadTagStruct(buffer, 8, 32); }, -7},
      {"WriteTagStruct from page -1", [&] { sim.core->WriteTagStruct(buffer, 8, -1); }, -7},
      {"WriteTagStruct of 0 bytes", [&] { sim.core->WriteTagStruct(buffer, 0, 4); }, 0},
      {"WriteTagStruct of -5 bytes", [&] { sim.core->WriteTagStruct(buffer, -5, 4); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call();
    EXPECT_EQ(sim.core->Error(), c.expected);
    // On the S011 variant, negative codes show the serial library's text.
    EXPECT_EQ(sim.core->ErrorMsg(), c.expected == 0 ? "" : serial::ComResultText(c.expected));
  }
  // One check for all cases: not a single byte reached the simulated device.
  EXPECT_TRUE(sim.device->host_writes().empty());
}

TEST_F(C240Test, SingleTransfersAndIds) {
  SimCoupler sim(Reader::kS011);
  FillTag(sim.tag());
  // The first id has its top bit set, so it must come back as a negative int32.
  sim.tag().SetIds(0x80000001u, 0x12345678u);
  std::int32_t first = -1, second = -1;
  sim.core->ReadTagIDs(first, second);
  EXPECT_EQ(sim.core->Error(), 0);
  EXPECT_EQ(first, static_cast<std::int32_t>(0x80000001u));
  EXPECT_EQ(second, 0x12345678);

  std::uint8_t block[32];
  sim.core->ReadBlock(5, block, 32);
  EXPECT_EQ(0, std::memcmp(block, sim.tag().Page(5, 0), 32));
  std::uint8_t page[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  sim.core->WriteBlockPage(2, 3, page, 8);
  // 0x2B is 2 * 16 + 3 + 8, the write address of block 2 page 3.
  EXPECT_EQ(sim.Requests().back(), (Bytes{0x03, 0x09, 0x2B, 9, 8, 7, 6, 5, 4, 3, 2}));
  std::uint8_t back[8] = {};
  sim.core->ReadBlockPage(2, 3, back, 8);
  EXPECT_EQ(Bytes(back, back + 8), Bytes(page, page + 8));

  // An id reply of 4 bytes leaves both ids 0 with no error.
  sim.firmware().SetHandler(0x01, [](sim::CouplerFirmware&, const CouplerRequest&) {
    return std::optional<CouplerReply>(CouplerReply{0, {1, 2, 3, 4}});
  });
  sim.core->ReadTagIDs(first, second);
  EXPECT_EQ(sim.core->Error(), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
}

// With one attempt for each request (S011), the short second block ends the walk with 197. Only
// the first block's 32 bytes are copied, and no third read is sent.
TEST_F(C240Test, WalkStepWithTooFewBytesFails) {
  SimCoupler sim(Reader::kS011);
  FillTag(sim.tag());
  int reads = 0;
  sim.firmware().SetHandler(0x01, [&reads](sim::CouplerFirmware& fw, const CouplerRequest& r) {
    // The second block comes back with one page only.
    const std::uint8_t* p = fw.tag().Page(r.data[0] >> 4, 0);
    return std::optional<CouplerReply>(CouplerReply{0, Bytes(p, p + (++reads == 2 ? 8 : 32))});
  });
  std::uint8_t buffer[224];
  std::memset(buffer, 0xEE, sizeof buffer);
  sim.core->ReadTagStruct(buffer, 224, 4);
  EXPECT_EQ(sim.core->Error(), 197);
  EXPECT_EQ(sim.core->ErrorMsg(), "Read Ok - Failed CRC-16 Check");
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(0, std::memcmp(buffer, sim.tag().memory().data() + 32, 32));
  EXPECT_EQ(buffer[32], 0xEE);
}

TEST_F(C240Test, AccessRightsAndTheirClearing) {
  SimCoupler sim(Reader::kS011);
  // The setting is read as hex. The login frame repeats the password byte eight times, and the
  // clearing frame writes eight zero bytes to address 0x01.
  base::SetSettingOverride("tag_password", "0x5A");
  sim.tag().SetPasswordByte(0x5A);
  sim.tag().SetAccessRights(0x00C0FFEE);
  EXPECT_EQ(sim.core->ReadAccessRights(), 0x00C0FFEE);

  sim.firmware().ClearRequests();
  sim.core->ClearAccessRights();  // the coupler answers the login with 05 0B
  EXPECT_EQ(sim.core->Error(), 0);
  EXPECT_EQ(sim.Requests(),
            (std::vector<Bytes>{{0x02, 0x09, 0x08, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A},
                                {0x03, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(sim.tag().AccessRights(), 0u);
  EXPECT_EQ(sim.core->ReadAccessRights(), 0);

  // A wrong password: the login is answered 05 0A, and no clearing frame follows.
  sim.tag().SetAccessRights(7);
  sim.tag().SetPasswordByte(0x11);
  sim.firmware().ClearRequests();
  sim.core->ClearAccessRights();
  EXPECT_EQ(sim.core->Error(), 250);
  EXPECT_EQ(sim.core->ErrorMsg(), "Login Failed!");
  EXPECT_EQ(sim.Requests().size(), 1u);
  EXPECT_EQ(sim.tag().AccessRights(), 7u);
  // The overrides are cleared at the end. EXPECT failures do not stop the test, and this test has
  // no ASSERT, so this line always runs.
  base::ClearSettingOverrides();
}

// S011 treats both silence (-8) and 196 as no tag with Error 0. S001 excuses only 196. The
// handheld reports both.
TEST_F(C240Test, PresenceCheckPerReader) {
  struct Case {
    Reader reader;
    bool silent;  // else: no tag in the field (196)
    int expected;
  } cases[] = {
      {Reader::kS011, false, 0}, {Reader::kS011, true, 0},        {Reader::kS001, false, 0},
      {Reader::kS001, true, -8}, {Reader::kHandheld, false, 196}, {Reader::kHandheld, true, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ReaderName(c.reader)) + (c.silent ? " silent" : " no tag"));
    SimCoupler sim(c.reader);
    EXPECT_TRUE(sim.core->CheckTagPresent());
    EXPECT_EQ(sim.core->TagType(), 8);
    if (c.silent) sim.firmware().InjectFault(sim::Fault{sim::FaultKind::kSilence}, -1);
    else sim.tag().SetInField(false);
    EXPECT_FALSE(sim.core->CheckTagPresent());
    EXPECT_EQ(sim.core->Error(), c.expected);
    // Each variant's own result_text is used, so the handheld case checks its own texts for 196
    // and -8.
    EXPECT_EQ(sim.core->ErrorMsg(), sim.core->variant().result_text(c.expected));
    EXPECT_EQ(sim.core->TagType(), 0);
  }
  // Inactive: no traffic, not present, no error; type 16 is no tag of ours.
  SimCoupler sim(Reader::kS011);
  // While inactive, CheckTagPresent returns false with no traffic.
  sim.active = false;
  EXPECT_FALSE(sim.core->CheckTagPresent());
  EXPECT_EQ(sim.core->Error(), 0);
  EXPECT_TRUE(sim.device->host_writes().empty());
  sim.active = true;
  sim.firmware().presence_type = 16;
  EXPECT_FALSE(sim.core->CheckTagPresent());
  EXPECT_EQ(sim.core->Error(), 0);
}

TEST_F(C240Test, VersionTypeRfAndInputs) {
  for (Reader r : {Reader::kS011, Reader::kHandheld}) {
    SCOPED_TRACE(ReaderName(r));
    SimCoupler sim(r);
    // Expected frames in order: input read 0x09, set tag type 0x00 with type 8, RF off 0x0D, RF on
    // 0x0C, each with its LEN byte.
    sim.firmware().inputs = 0x5C;
    EXPECT_EQ(sim.core->ReadInputs(), 0x5C);
    sim.core->SetTagType(8);
    sim.core->TurnRFOff();
    EXPECT_FALSE(sim.firmware().rf_on);
    sim.core->TurnRFOn();
    EXPECT_TRUE(sim.firmware().rf_on);
    EXPECT_EQ(sim.Requests(),
              (std::vector<Bytes>{{0x09, 0x00}, {0x00, 0x01, 0x08}, {0x0D, 0x00}, {0x0C, 0x00}}));
    // A failed input read reports 0, never the byte the good one before it gave.
    for (const sim::Fault& fault :
         {sim::Fault{sim::FaultKind::kStatus, 0, {}, 0xC1}, sim::Fault{sim::FaultKind::kBadCrc},
          sim::Fault{sim::FaultKind::kSilence}}) {
      sim.firmware().InjectFault(fault);
      EXPECT_EQ(sim.core->ReadInputs(), 0);
      EXPECT_NE(sim.core->Error(), 0);
    }
    sim.firmware().InjectFault(sim::Fault{sim::FaultKind::kSilence}, -1);
    // A failed version request: "0.0" on the desktop, an empty text on the handheld.
    EXPECT_EQ(sim.core->GetVersion(), r == Reader::kHandheld ? "" : "0.0");
    EXPECT_EQ(sim.core->Error(), -8);
  }
}

// A tag that leaves the field after three blocks of a 224-byte read.
TEST_F(C240Test, TagLeavesTheFieldMidWalk) {
  // Blocks 1..3 succeed and block 4 fails with 193. The handheld variant sends block 4 ten times
  // and S001 once, and only the first 96 bytes are copied.
  for (Reader r : {Reader::kS001, Reader::kHandheld}) {
    SCOPED_TRACE(ReaderName(r));
    SimCoupler sim(r);
    FillTag(sim.tag());
    sim.tag().LeaveFieldAfter(3);
    std::uint8_t buffer[224];
    std::memset(buffer, 0xEE, sizeof buffer);
    sim.core->ReadTagStruct(buffer, 224, 4);
    EXPECT_EQ(sim.core->Error(), 193);
    EXPECT_EQ(sim.core->ErrorMsg(), sim.core->variant().result_text(193));
    std::vector<Bytes> expected = {ReadBlockRequest(1), ReadBlockRequest(2), ReadBlockRequest(3)};
    // The handheld tries block 4 ten times; the desktop once.
    for (int i = 0; i < (r == Reader::kHandheld ? 10 : 1); ++i) expected.push_back(ReadBlockRequest(4));
    EXPECT_EQ(sim.Requests(), expected);
    EXPECT_EQ(0, std::memcmp(buffer, sim.tag().memory().data() + 32, 96));
    EXPECT_EQ(buffer[96], 0xEE);
  }
}

// 16 bytes from page 4 are two page writes. The four requests include the retried attempts after
// the injected CRC failures, yet the walk ends with Error 0 and the record stored in block 1.
TEST_F(C240Test, HandheldWalkRecoversFromAFailedAttempt) {
  SimCoupler sim(Reader::kHandheld);
  sim.firmware().InjectFault(sim::Fault{sim::FaultKind::kBadCrc}, 2);
  std::uint8_t record[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  sim.core->WriteTagStruct(record, 16, 4);
  EXPECT_EQ(sim.core->Error(), 0);
  EXPECT_EQ(sim.core->ErrorMsg(), "");
  EXPECT_EQ(sim.Requests().size(), 4u);
  EXPECT_EQ(0, std::memcmp(sim.tag().Page(1, 0), record, 16));
}

// Two readers keep their own reply-length variables: one reader's 8-byte id reply does
// not make the other wait for 8 bytes.
TEST_F(C240Test, ReadersKeepTheirOwnBuffers) {
  // Two simulated couplers with their own names, each driving its own CouplerCore.
  SimCoupler a(Reader::kS011, "coupler-a");
  SimCoupler b(Reader::kS011, "coupler-b");
  std::int32_t x, y;
  a.core->ReadTagIDs(x, y);
  ASSERT_EQ(a.core->Error(), 0);
  b.firmware().InjectFault(sim::Fault{sim::FaultKind::kSilence}, -1);
  const std::uint64_t t0 = base::NowMs();
  b.core->ReadTagIDs(x, y);
  EXPECT_EQ(b.core->Error(), -8);
  // b's reply-length variable is still 0 and the S011 reply window is 250 ms. The test expects a
  // single window, with no further attempt or pause.
  EXPECT_EQ(base::NowMs() - t0, 250u);  // one window: its own minimum is still 0
  a.firmware().InjectFault(sim::Fault{sim::FaultKind::kSilence}, -1);
  const std::uint64_t t1 = base::NowMs();
  a.core->ReadTagIDs(x, y);
  // a's variable holds 8 from its id reply. The test expects two 250 ms windows, each followed by
  // a 100 ms pause: 2 * (250 + 100) = 700.
  EXPECT_EQ(base::NowMs() - t1, 700u);  // two windows: a's minimum is 8
}

}  // namespace
}  // namespace corvane::readers::testing

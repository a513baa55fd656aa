#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "readers/coupler/frame.h"
#include "readers/s001/gemplus_s001_testing.h"
#include "readers/s001/tests/s001_fixture.h"
#include "sim/s001/s001_extras.h"

namespace corvane::readers::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class S001ExtraTest : public S001Fixture {
 protected:
  S001ExtraTest() {
    TGemplusS001TestAccess::ForgetTagITChips();
    extras = sim::InstallS001Extras(firmware());
  }
  // Command, LEN and data of the last request.
  Bytes LastRequest() { return firmware().requests().back().Bytes(); }
  std::shared_ptr<sim::S001Extras> extras;

 public:
  // For the checks of the operation table.
  sim::S001Extras& x() { return *extras; }
  sim::CouplerFirmware& fw() { return firmware(); }
  sim::C240Tag& c240() { return tag(); }
};

// Each operation: the frame it sends and how it uses the reply.
struct OperationCase {
  const char* name;
  std::function<void(TGemplusS001&)> call;
  Bytes request;  // command, LEN, data of the last frame
  std::function<void(TGemplusS001&, S001ExtraTest&)> check;
};

TEST_F(S001ExtraTest, EachOperationSendsItsFrameAndUsesItsReply) {
  Activate();
  static std::uint8_t buffer[40];
  static int length, status;
  static bool answer;
  static const Bytes protection{1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0};
  // clang-format off
  const std::vector<OperationCase> cases = {
      {"GoToSleep", [](TGemplusS001& r) { r.GoToSleep(); }, {0x0A, 0},
       [](TGemplusS001&, S001ExtraTest& t) { EXPECT_TRUE(t.x().asleep); }},
      {"C240_ReadProtection",
       [](TGemplusS001& r) {
         // clang-format on
         std::fill(std::begin(buffer), std::end(buffer), 0xEE);
         r.C240_ReadProtection(buffer);
       },
       {0x01, 2, 0x01, 0x01},
       [](TGemplusS001&, S001ExtraTest& t) {
         EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(t.c240().Page(0, 1), t.c240().Page(0, 1) + 8));
         EXPECT_EQ(buffer[8], 0xEE) << "eight bytes only";
         // clang-format off
       }},
      {"C240_WriteProtection", [](TGemplusS001& r) { r.C240_WriteProtection(protection.data()); },
       {0x03, 9, 0x09, 1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0},
       [](TGemplusS001&, S001ExtraTest& t) { EXPECT_EQ(t.c240().AccessRights(), 0xA0B0C0D0u); }},
      {"ReadInputs", [](TGemplusS001& r) { length = r.ReadInputs(); }, {0x09, 0},
       [](TGemplusS001&, S001ExtraTest&) { EXPECT_EQ(length, 0x5A); }},
      {"TurnRFOff", [](TGemplusS001& r) { r.TurnRFOff(); }, {0x0D, 0},
       [](TGemplusS001&, S001ExtraTest& t) { EXPECT_FALSE(t.fw().rf_on); }},
      {"TurnRFOn", [](TGemplusS001& r) { r.TurnRFOn(); }, {0x0C, 0},
       [](TGemplusS001&, S001ExtraTest& t) { EXPECT_TRUE(t.fw().rf_on); }},
      {"C220_ConfigChipRead", [](TGemplusS001& r) { r.C220_ConfigChipRead(0x33); }, {0x1C, 1, 0x33},
       [](TGemplusS001& r, S001ExtraTest& t) {
         // clang-format on
         EXPECT_EQ(t.x().c220_config, 0x33);
         EXPECT_EQ(r.ErrorMsg(), "") << "success leaves the text empty";
       }},
      {"C220_ReadBlock",
       [](TGemplusS001& r) {
         std::fill(std::begin(buffer), std::end(buffer), 0xEE);
         length = -1;
         r.C220_ReadBlock(buffer, length, sizeof buffer);
       },
       {0x1C, 1, 0x0A},
       [](TGemplusS001&, S001ExtraTest&) {
         EXPECT_EQ(length, 20);
         EXPECT_EQ(Bytes(buffer, buffer + 21),
                   (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', ' ',  //
                          'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', ' ', 0xEE}));
       }},
      {"C220_WriteBlock",
       [](TGemplusS001& r) { r.C220_WriteBlock(reinterpret_cast<const std::uint8_t*>("ABCxxxxxxx"), 3); },
       {0x1D, 12, 0x80, 'A', 'B', 'C', 0x20, 0x20, 0x00, 0x00, 0x20, 0x20, 0x20, 0x20},
       [](TGemplusS001&, S001ExtraTest& t) {
         EXPECT_EQ(t.x().c220_records, (Bytes{'A', 'B', 'C', ' ', ' ', 0, ' ', ' ', ' ', ' '}));
         // clang-format off
       }},
      {"C220_WriteBlock nine bytes", [](TGemplusS001& r) { r.C220_WriteBlock(reinterpret_cast<const std::uint8_t*>("123456789XYZ"), 12); },
       {0x1D, 12, 0x80, '1', '2', '3', '4', '5', 0x00, 0x00, '6', '7', '8', '9'}, nullptr},
      {"C220_WriteBlock empty", [](TGemplusS001& r) { r.C220_WriteBlock(nullptr, 0); },
       {0x1D, 12, 0x80, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x20, 0x20, 0x20, 0x20}, nullptr},
      {"C220_WriteSecurity", [](TGemplusS001& r) { r.C220_WriteSecurity(0x55); }, {0x1D, 2, 0x82, 0x55},
       [](TGemplusS001&, S001ExtraTest& t) { EXPECT_EQ(t.x().c220_security, 0x55); }},
      {"TagIT_SIDPoll", [](TGemplusS001& r) { answer = r.TagIT_SIDPoll(); }, {0x1B, 5, 0, 0, 0, 0, 0},
       [](TGemplusS001& r, S001ExtraTest&) {
         // clang-format on
         EXPECT_TRUE(answer);
         EXPECT_EQ(r.TagITChipAddress, 0x12345678);
       }},
      {"TagIT_ReadTagVersion",
       [](TGemplusS001& r) { answer = r.TagIT_ReadTagVersion(0x12345678); },
       {0x19, 4, 0x12, 0x34, 0x56, 0x78},
       [](TGemplusS001& r, S001ExtraTest&) {
         EXPECT_TRUE(answer);
         EXPECT_EQ(r.TagITManufatorCode(), 7);
         EXPECT_EQ(r.TagITManufatorCodeVersion(), 1);
         EXPECT_EQ(r.TagITBlockSize, 4);
         EXPECT_EQ(r.TagITTotalBlocks, 7);
       }},
      {"TagIT_ReadBlock",
       [](TGemplusS001& r) {
         std::fill(std::begin(buffer), std::end(buffer), 0xEE);
         r.TagIT_ReadBlock(7, status, buffer);
       },
       {0x18, 5, 0x12, 0x34, 0x56, 0x78, 7},
       [](TGemplusS001&, S001ExtraTest&) {
         EXPECT_EQ(status, 0x01);
         EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{0x71, 0x72, 0x73, 0x74, 0xEE}));
       }},
      {"TagIT_WriteBlock",
       [](TGemplusS001& r) { r.TagIT_WriteBlock(2, 0x103, protection.data()); },
       {0x1A, 10, 0x12, 0x34, 0x56, 0x78, 2, 1, 2, 3, 4, 0x03},
       [](TGemplusS001&, S001ExtraTest& t) {
         EXPECT_EQ(t.x().tagit.blocks[2], (std::array<std::uint8_t, 5>{0, 1, 2, 3, 4}));
       }},
  };
  firmware().inputs = 0x5A;
  extras->c220_records = {'a', 'b', 'c', 'd', 'e', '|', 'f', 'g', 'h', 'i',  //
                          'k', 'l', 'm', 'n', 'o', '|', 'p', 'q', 'r', 's'};
  extras->tagit.blocks[7] = {0x01, 0x71, 0x72, 0x73, 0x74};
  reader->TagITChipAddress = 0x12345678;
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.call(*reader);
    EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
    EXPECT_EQ(LastRequest(), c.request);
    if (c.check) c.check(*reader, *this);
  }
}

// Failures and the codes they leave.
TEST_F(S001ExtraTest, ErrorCodesOfTheOperations) {
  Activate();
  std::uint8_t buffer[8] = {};
  int status = 0;

  // A refusal: the status text, except for the C220 configuration, which keeps its text
  // for negative results only.
  firmware().InjectFault({sim::FaultKind::kStatus, 4, {}, 0xA0});
  reader->GoToSleep();
  EXPECT_EQ(reader->Error(), 160);
  EXPECT_EQ(reader->ErrorMsg(), "Unknown or Incorrect Command");
  firmware().InjectFault({sim::FaultKind::kStatus, 4, {}, 0xA0});
  reader->C220_ConfigChipRead(1);
  EXPECT_EQ(reader->Error(), 160);
  EXPECT_EQ(reader->ErrorMsg(), "");
  firmware().InjectFault({sim::FaultKind::kSilence});
  const std::uint64_t t0 = Now();
  reader->C220_ConfigChipRead(1);
  EXPECT_EQ(reader->Error(), -8);
  EXPECT_EQ(reader->ErrorMsg(), serial::ComResultText(-8));
  EXPECT_EQ(Now() - t0, 1u + 5000u) << "the 1 ms after the mutex and one 5 s reply window";

  // A C220 read that fails leaves the length and the buffer.
  firmware().InjectFault({sim::FaultKind::kBadCrc});
  int length = 77;
  reader->C220_ReadBlock(buffer, length, sizeof buffer);
  EXPECT_EQ(reader->Error(), 197);
  EXPECT_EQ(length, 77);
  EXPECT_EQ(buffer[0], 0);
  // Records are copied only as far as the buffer holds.
  extras->c220_records = Bytes(20, 'x');
  reader->C220_ReadBlock(buffer, length, sizeof buffer);
  EXPECT_EQ(length, 20);
  EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(8, 'x'));

  // No chip in the field: the poll is no error and keeps the last chip's address.
  ASSERT_TRUE(reader->TagIT_SIDPoll());
  extras->tagit.in_field = false;
  EXPECT_FALSE(reader->TagIT_SIDPoll());
  EXPECT_EQ(reader->Error(), 0);
  EXPECT_EQ(reader->ErrorMsg(), serial::ComResultText(0));
  EXPECT_EQ(reader->TagITChipAddress, 0x12345678);

  // The version request fails: its code with the block operation's own message, and no
  // block transaction.
  firmware().ClearRequests();
  reader->TagIT_ReadBlock(0, status, buffer);
  EXPECT_EQ(reader->Error(), 196);
  EXPECT_EQ(reader->ErrorMsg(), "TagIT Get Chip Version Command Failed");
  ASSERT_EQ(firmware().requests().size(), 1u);
  EXPECT_EQ(firmware().requests()[0].command, 0x19);
  // A version reply of the wrong length is a failure too.
  extras->tagit.in_field = true;
  firmware().SetHandler(
      0x19, [](sim::CouplerFirmware&, const sim::CouplerRequest&) -> std::optional<sim::CouplerReply> {
        return sim::CouplerReply{0, {1, 2, 3}};
      });
  reader->TagIT_WriteBlock(0, 0, buffer);
  EXPECT_EQ(reader->Error(), 197);
  EXPECT_EQ(reader->ErrorMsg(), "TagIT Get Chip Version Command Failed");

  // Block numbers: TagITTotalBlocks is sent, one more gives 300 without a frame.
  extras = sim::InstallS001Extras(firmware());  // the chip's own version handler again
  reader->TagIT_ReadBlock(7, status, buffer);
  EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  EXPECT_EQ(reader->TagITTotalBlocks, 7);
  firmware().ClearRequests();
  reader->TagIT_ReadBlock(8, status, buffer);
  EXPECT_EQ(reader->Error(), 300);
  EXPECT_EQ(reader->ErrorMsg(), "Block Size Is Outside The Range For This Chip");
  EXPECT_TRUE(firmware().requests().empty());
  reader->TagIT_WriteBlock(-1, 0, buffer);  // the write side asks for the version first
  EXPECT_EQ(reader->Error(), 300);
  ASSERT_EQ(firmware().requests().size(), 1u);
  EXPECT_EQ(firmware().requests()[0].command, 0x19);
  firmware().ClearRequests();

  // Chip address 0 or an inactive reader: Error 0, nothing sent.
  reader->TagITChipAddress = 0;
  reader->TagIT_ReadBlock(1, status, buffer);
  EXPECT_EQ(reader->Error(), 0);
  reader->SetActive(false);
  reader->C220_RecoverTag();
  EXPECT_FALSE(reader->TagIT_SIDPoll());
  EXPECT_EQ(reader->ReadInputs(), 0);
  reader->TagIT_ReadTagStruct(buffer, 8, 0);
  EXPECT_EQ(reader->Error(), 0);
  EXPECT_TRUE(firmware().requests().empty());
}

TEST_F(S001ExtraTest, RecoverySendsTwoWholeFramesAndEndsWith196WhenAStepIsNotEchoed) {
  Activate();
  // Both steps: the command, the length byte 12 and twelve zero bytes; each is echoed.
  device->ClearHostWrites();
  reader->C220_RecoverTag();
  EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  ASSERT_EQ(device->host_writes().size(), 2u);
  for (std::uint8_t command : {std::uint8_t{0x1D}, std::uint8_t{0x1C}}) {
    Bytes body{0x00, command, 0x0C};
    body.resize(body.size() + 12, 0x00);
    const std::uint16_t crc = CalculateCRC16(0, static_cast<int>(body.size()), body.data());
    Bytes frame{0x02};
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc));
    EXPECT_EQ(device->host_writes()[command == 0x1D ? 0 : 1], frame) << int{command};
  }

  // Silent coupler: 196, not -8, and no second step.
  device->ClearHostWrites();
  firmware().InjectFault({sim::FaultKind::kSilence});
  reader->C220_RecoverTag();
  EXPECT_EQ(reader->Error(), 196);
  EXPECT_EQ(reader->ErrorMsg(), "No Chip Found In The Field");
  EXPECT_EQ(device->host_writes().size(), 1u);

  // The reset is echoed, the wake-up is not.
  firmware().SetHandler(0x1C, [](sim::CouplerFirmware&, const sim::CouplerRequest&) {
    return std::optional<sim::CouplerReply>(sim::CouplerReply{0, {0x00}});
  });
  reader->C220_RecoverTag();
  EXPECT_EQ(reader->Error(), 196);
  EXPECT_EQ(reader->ErrorMsg(), "No Chip Found In The Field");
}

TEST_F(S001ExtraTest, StructWalksAndTheBlockCache) {
  Activate();
  reader->TagITChipAddress = 0x12345678;
  for (std::size_t b = 0; b < 8; ++b)
    extras->tagit.blocks[b] = {0, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b + 0x10),
                               static_cast<std::uint8_t>(b + 0x20), static_cast<std::uint8_t>(b + 0x30)};
  extras->tagit.blocks[3][0] = 0x01;  // protected

  // Directly after construction every block of the range is written (here 2..4; the
  // protected block 3 refuses and ends the walk).
  const Bytes data{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};
  reader->TagIT_WriteTagStruct(data.data(), 5, 1, 0);  // 2 blocks: 1 and 2
  EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  EXPECT_EQ(extras->tagit.blocks[1], (std::array<std::uint8_t, 5>{0, 'A', 'B', 'C', 'D'}));
  EXPECT_EQ(extras->tagit.blocks[2], (std::array<std::uint8_t, 5>{0, 'E', 0, 0, 0}))
      << "bytes past the length go out as zeros";
  reader->TagIT_WriteTagStruct(data.data(), 9, 3, 0);
  EXPECT_EQ(reader->Error(), 210);
  EXPECT_EQ(extras->tagit.blocks[4][1], 4) << "the walk ended at block 3";
  EXPECT_EQ(extras->tagit.version_requests, 1) << "the write side asked once";

  // Read of length 5: two blocks into the cache, five bytes into the buffer.
  std::uint8_t buffer[12];
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  reader->TagIT_ReadTagStruct(buffer, 5, 2);
  EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  EXPECT_EQ(Bytes(buffer, buffer + 6), (Bytes{'E', 0, 0, 0, 3, 0xEE}));
  const std::uint8_t* entry = TGemplusS001TestAccess::TagITCacheEntry(*reader, 3);
  EXPECT_EQ(Bytes(entry, entry + 5), (Bytes{1, 3, 0x13, 0x23, 0x33}));
  EXPECT_EQ(extras->tagit.version_requests, 2) << "the read side asked once of its own";

  // After the read the protected block is skipped; the others of the range are written.
  firmware().ClearRequests();
  reader->TagIT_WriteTagStruct(data.data(), 12, 2, 0);
  EXPECT_EQ(reader->Error(), 0) << reader->ErrorMsg();
  std::vector<int> written;
  for (const auto& r : firmware().requests()) written.push_back(r.data.at(4));
  EXPECT_EQ(written, (std::vector<int>{2, 4})) << "block 3 read with status 1 is skipped";
  EXPECT_EQ(extras->tagit.blocks[4], (std::array<std::uint8_t, 5>{0, 'I', 'J', 'K', 'L'}));

  // A read stops at the first failing block and keeps what came before.
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  reader->TagIT_ReadTagStruct(buffer, 12, 6);  // blocks 6, 7, 8 (8 is out of range)
  EXPECT_EQ(reader->Error(), 300);
  EXPECT_EQ(Bytes(buffer, buffer + 9), (Bytes{6, 0x16, 0x26, 0x36, 7, 0x17, 0x27, 0x37, 0xEE}));
  EXPECT_EQ(TGemplusS001TestAccess::TagITCacheEntry(*reader, 3)[0], 0) << "the cache was cleared";

  // All bits set equals the remembered starting value: no version request at all.
  TGemplusS001TestAccess::ForgetTagITChips();
  reader->TagITChipAddress = -1;
  firmware().ClearRequests();
  int status = 0;
  reader->TagIT_ReadBlock(0, status, buffer);
  ASSERT_EQ(firmware().requests().size(), 1u);
  EXPECT_EQ(firmware().requests()[0].command, 0x18);
  EXPECT_EQ(reader->Error(), 196) << "no chip of that address";
}

}  // namespace
}  // namespace corvane::readers::testing

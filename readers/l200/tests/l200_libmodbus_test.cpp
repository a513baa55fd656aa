// The component against libmodbus as the Modbus RTU server, on pseudo-terminals and the
// real clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/settings.h"
#include "readers/l200/gemplus_l200.h"
#include "readers/l200/tests/libmodbus_server.h"

namespace corvane::readers::testing {
namespace {

class L200LibmodbusTest : public ::testing::Test {
 protected:
  void Start(int start, int count) {
    server_ = std::make_unique<LibmodbusServer>(start, count);
    ASSERT_TRUE(server_->ok());
    base::SetSettingOverride("com4", server_->client_path());
    reader_.SetCOMPort(GEML200Com4);
  }
  void TearDown() override {
    reader_.SetActive(false);
    server_.reset();
    base::ClearSettingOverrides();
  }
  std::unique_ptr<LibmodbusServer> server_;
  TGemplusL200 reader_;
};

TEST_F(L200LibmodbusTest, ReadsSingleAndMultipleWrites) {
  Start(0, 0x104E);
  server_->reg(0x1001) = 0x0304;
  server_->reg(0x1014) = 0xBEEF;
  reader_.SetActive(true);
  ASSERT_TRUE(reader_.Active()) << reader_.Error() << " " << reader_.ErrorMsg();
  EXPECT_EQ(reader_.CouplerVersion(), "3.4");
  EXPECT_EQ(reader_.GetTimeout(), 0xBEEF);
  EXPECT_EQ(reader_.Error(), 0);

  reader_.SetPowerLevel(0x1234);
  EXPECT_EQ(reader_.Error(), 0) << reader_.ErrorMsg();
  EXPECT_EQ(server_->reg(0x1013), 0x1234);
  EXPECT_EQ(reader_.GetPowerLevel(), 0x1234);

  reader_.SetMultiplexingConfig(10, 20, 30, 40, 0xFFFF);
  EXPECT_EQ(reader_.Error(), 0) << reader_.ErrorMsg();
  int a, b, c, d, e;
  reader_.GetMultiplexingConfig(a, b, c, d, e);
  EXPECT_EQ((std::vector<int>{a, b, c, d, e}), (std::vector<int>{10, 20, 30, 40, 0xFFFF}));

  std::vector<std::uint8_t> record(225), back(224);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 13);
  reader_.C240_WriteTagStruct(record.data(), 225, 16);
  EXPECT_EQ(reader_.Error(), 0) << reader_.ErrorMsg();
  EXPECT_EQ(server_->reg(127), record[222] * 256 + record[223]);
  reader_.C240_ReadTagStruct(back.data(), 224, 16);
  EXPECT_EQ(reader_.Error(), 0) << reader_.ErrorMsg();
  EXPECT_EQ(back, std::vector<std::uint8_t>(record.begin(), record.begin() + 224));
}

// The reader decides where its registers end and what a frame may ask: block requests past
// register 127 are sent and answered, and a caller's own frame gets the whole reply.
TEST_F(L200LibmodbusTest, TheServersAnswerIsTheResult) {
  Start(0, 0x104E);  // this server's registers go on past 127
  for (int r = 112; r < 136; ++r) server_->reg(r) = static_cast<std::uint16_t>(0x0100 * r + 1);
  reader_.SetActive(true);
  ASSERT_TRUE(reader_.Active()) << reader_.Error() << " " << reader_.ErrorMsg();
  std::uint8_t buf[512] = {};
  reader_.C240_ReadBlock(112, buf, 17);
  EXPECT_EQ(reader_.Error(), 0) << reader_.ErrorMsg();
  EXPECT_EQ(buf[32] << 8 | buf[33], 0x8001);  // register 128
  std::uint8_t src[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  reader_.C240_WriteBlock(124, src, 8);
  EXPECT_EQ(reader_.Error(), 0) << reader_.ErrorMsg();
  EXPECT_EQ(server_->reg(131), 0x0F10);
  // libmodbus reads at most 125 registers in one request.
  reader_.C240_ReadBlock(16, buf, 126);
  EXPECT_EQ(reader_.Error(), 3);

  // Five registers asked in a frame of the caller's own.
  for (int i = 0; i < 5; ++i) server_->reg(0x1025 + i) = static_cast<std::uint16_t>(i + 1);
  std::vector<std::uint8_t> frame = {0x00, 0x03, 0x10, 0x25, 0x00, 0x05};
  const std::uint16_t crc = TGemplusL200::CalculateCRC16(frame.data(), static_cast<int>(frame.size()));
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  std::uint8_t reply[512] = {};
  int count = 0;
  EXPECT_EQ(reader_.WriteCMDReadResponse(frame.data(), static_cast<int>(frame.size()), reply, count), 0);
  ASSERT_EQ(count, 15);
  EXPECT_EQ(reply[2], 10);
  EXPECT_EQ(reply[11] << 8 | reply[12], 5);
}

TEST_F(L200LibmodbusTest, IllegalAddressExceptionForReadsAndWrites) {
  Start(0x1000, 0x4E);  // no tag memory
  reader_.SetActive(true);
  ASSERT_TRUE(reader_.Active()) << reader_.Error() << " " << reader_.ErrorMsg();
  std::uint8_t buf[64] = {};
  reader_.C240_ReadBlock(16, buf, 16);
  EXPECT_EQ(reader_.Error(), 2);
  EXPECT_EQ(reader_.ErrorMsg(),
            "The Modbus Address passed by the host is not recognized by the Modbus Application");
  reader_.C240_WriteBlock(16, buf, 4);
  EXPECT_EQ(reader_.Error(), 2);
  reader_.ResetTag();  // 0x1041 is there
  EXPECT_EQ(reader_.Error(), 0);
  int status, count;
  reader_.GetGemcoreBufferStatus(status, count);  // 0x0500 is not
  EXPECT_EQ(reader_.Error(), 2);
}

}  // namespace
}  // namespace corvane::readers::testing

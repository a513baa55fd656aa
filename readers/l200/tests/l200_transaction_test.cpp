// Frames, CRC, spacing, the reader lock and how replies become Error and ErrorMsg.
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/base/random.h"
#include "platform/text/cp1252.h"
#include "platform/win32/kernel/kernel.h"
#include "readers/l200/tests/l200_fixture.h"

namespace corvane::readers::testing {
namespace {

const char kCrcText[] = "CRC Mismatch on received data";

TEST(L200Crc, ModbusCheckValueEmptyBufferAndVersionFrame) {
  const char* digits = "123456789";
  EXPECT_EQ(TGemplusL200::CalculateCRC16(reinterpret_cast<const std::uint8_t*>(digits), 9), 0x4B37);
  EXPECT_EQ(TGemplusL200::CalculateCRC16(nullptr, 0), 0xFFFF);
  EXPECT_EQ(TGemplusL200::CalculateCRC16(nullptr, -3), 0xFFFF);
}

TEST(L200Texts, StatusTextsAndTheEnDash) {
  EXPECT_EQ(TGemplusL200::GemErrorName(80), "Logging into tag failed");
  EXPECT_EQ(
      TGemplusL200::GemErrorName(35),
      "A command meant for the DSP could not be passed to the DSP as the DSP is not ready yet to recieve the "
      "command");
  // Kept as the system's 8-bit text; UTF-8 where a caller needs it.
  const std::string dash = TGemplusL200::GemErrorName(32);
  EXPECT_NE(dash.find('\x96'), std::string::npos);
  EXPECT_EQ(text::ToUtf8(dash), "The Parameter length exceeds ( Command Area Length \u2013 4 )");
  EXPECT_EQ(TGemplusL200::GemErrorName(100), "Unknown GemplusL200 Error Code: 100");
  EXPECT_EQ(TGemplusL200::GemErrorName(-5), "Unknown GemplusL200 Error Code: -5");
}

TEST_F(L200Test, ActivationSendsTheVersionFrame) {
  reader_.SetActive(true);
  ASSERT_TRUE(reader_.Active());
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], (Bytes{0x00, 0x03, 0x10, 0x01, 0x00, 0x01, 0xD0, 0xDB}));
  EXPECT_EQ(reader_.CouplerVersion(), "1.2");
}

TEST_F(L200Test, CommandsStartAtLeast100msApart) {
  Activate();
  sim_->SetReplyTiming(3, 0.5);
  reader_.GetTimeout();
  reader_.SetTimeout(7);
  vc_->Advance(250);
  const std::uint64_t t2 = Now();
  reader_.GetPowerLevel();
  auto req = sim_->Requests();
  ASSERT_EQ(req.size(), 3u);
  EXPECT_EQ(req[1].at - req[0].at, 100u);
  EXPECT_EQ(req[2].at, t2);  // no wait once the spacing has passed
}

TEST_F(L200Test, SpacingSurvivesTheWrapOfThe32BitProgramClock) {
  Activate();
  const std::uint64_t wrap = std::uint64_t{1} << 32;
  vc_->AdvanceTo(vc_->Origin() + wrap - 150);
  reader_.GetTimeout();
  vc_->Advance(160);  // the 32-bit program clock now reads 10
  reader_.GetTimeout();
  auto req = sim_->Requests();
  ASSERT_EQ(req.size(), 2u);
  EXPECT_LT(req[1].at - req[0].at, 200u);
  EXPECT_EQ(reader_.Error(), 0);
}

TEST_F(L200Test, LockHeldElsewhereGives100AfterItsWaitAndNoTraffic) {
  base::ResetRandomForTests();
  const std::string name = std::to_string(base::NextRandom() % 1000000);
  base::ResetRandomForTests();
  TGemplusL200 reader;
  EXPECT_EQ(TGemplusL200TestAccess::MutexName(reader), name);
  reader.SetActive(true);
  ASSERT_TRUE(reader.Active());
  sim_->ClearRequests();

  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
    WaitForSingleObject(m, INFINITE);
    held = true;
    while (!done) std::this_thread::yield();
    ReleaseMutex(m);
    CloseHandle(m);
  });
  while (!held) std::this_thread::yield();
  const std::uint64_t t0 = Now();
  EXPECT_EQ(reader.GetTimeout(), 0);
  EXPECT_EQ(reader.Error(), 100);
  EXPECT_EQ(reader.ErrorMsg(), "TIMEOUT - Cannot gain access to Mutex...");
  EXPECT_EQ(reader.ReadInitRegister(), "");
  EXPECT_EQ(reader.Error(), 100);
  EXPECT_GE(Now() - t0, 3000u);
  EXPECT_TRUE(sim_->Requests().empty());
  done = true;
  holder.join();
  EXPECT_EQ(reader.GetTimeout(), 0);
  EXPECT_EQ(reader.Error(), 0);
  reader.SetActive(false);
}

// Exception replies, for reads (read transaction) and writes (write exchange).
TEST_F(L200Test, ExceptionRepliesOfReadsAndWrites) {
  Activate();
  struct Case {
    const char* what;
    std::function<int()> op;  // returns what the operation returns (0 when void)
    int code;
    int result;  // expected return value
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"read", [&] { return reader_.GetTimeout(); }, 2, 0x1000},
      {"read, reader code", [&] { return reader_.GetSerialPortConfig(); }, 80, 0x1000},
      {"single write", [&] { reader_.SetTimeout(1); return 0; }, 3, 0},
      {"multiple write", [&] { reader_.SetMultiplexingConfig(1, 2, 3, 4, 5); return 0; }, 17, 0},
      {"short reply", [&] { return reader_.DefaultRead(); }, 37, 0x1000},
      {"block write", [&] { std::uint8_t b[8] = {}; reader_.C240_WriteBlock(16, b, 4); return 0; }, 27, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_->QueueFault({Fault::kException, c.code});
    EXPECT_EQ(c.op(), c.result);
    EXPECT_EQ(reader_.Error(), c.code);
    EXPECT_EQ(reader_.ErrorMsg(), TGemplusL200::GemErrorName(c.code));
    // The same exception with a broken CRC is a CRC mismatch.
    Bytes bad = WithCrc({0x00, 0x83, static_cast<std::uint8_t>(c.code)});
    bad[4] ^= 0xFF;
    sim_->QueueFault({Fault::kRaw, 0, bad});
    c.op();
    EXPECT_EQ(reader_.Error(), 101);
    EXPECT_EQ(reader_.ErrorMsg(), kCrcText);
  }
}

TEST_F(L200Test, ReadTransactionResultsByFunctionByte) {
  Activate();
  struct Case {
    Bytes reply;
    int result, error;
  };
  const std::vector<Case> cases = {
      {WithCrc({0x00, 0x90, 80}), 0x1001, 80},
      {WithCrc({0x00, 0x86, 2}), 0x1001, 2},
      {WithCrc({0x00, 0x84, 3}), 0x1000, 3},
      {WithCrc({0x00, 0x84, 5}), -8, -8},     // not an exception, and too short to carry a value
      {WithCrc({0x00, 0x03, 0x00}), -8, -8},  // byte count 0: five bytes
      {WithCrc({0x7F, 0x03, 0x02, 0x12, 0x34}), 0x1234, 0},  // any slave address
      // Neither the function byte nor the byte count is compared with the request: the
      // value is read where every reply to function 03 has it.
      {WithCrc({0x00, 0x03, 0x04, 0, 1, 0, 2}), 0x0001, 0},        // two registers for one asked
      {WithCrc({0x00, 0x06, 0x10, 0x14, 0x00, 0x01}), 0x1400, 0},  // a write echo to a read
      {WithCrc({0x00, 0x10, 0x10, 0x25, 0x00, 0x05}), 0x2500, 0},  // a multiple-write echo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.reply));
    sim_->QueueFault({Fault::kRaw, 0, c.reply});
    EXPECT_EQ(reader_.GetTimeout(), c.result);
    EXPECT_EQ(reader_.Error(), c.error);
    if (c.error > 0) {
      EXPECT_EQ(reader_.ErrorMsg(), TGemplusL200::GemErrorName(c.error));
    } else if (c.error < 0) {
      EXPECT_EQ(reader_.ErrorMsg(), serial::ComResultText(c.error));
    }
  }
}

// The transaction tests a reply's completeness, exception and CRC, nothing more: a
// caller's own frames of several registers, and a single write, get the reader's whole
// reply.
TEST_F(L200Test, TheTransactionGivesEveryWholeReplyWithAGoodCrc) {
  Activate();
  for (int i = 0; i < 5; ++i) sim_->SetRegister(0x1025 + i, static_cast<std::uint16_t>(0x0101 * (i + 1)));
  struct Case {
    const char* what;
    Bytes frame, reply;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"five registers", WithCrc({0x00, 0x03, 0x10, 0x25, 0x00, 0x05}),
       WithCrc({0x00, 0x03, 0x0A, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5})},
      {"two registers", WithCrc({0x00, 0x03, 0x10, 0x27, 0x00, 0x02}), WithCrc({0x00, 0x03, 0x04, 3, 3, 4, 4})},
      {"a single write", WithCrc({0x00, 0x06, 0x10, 0x14, 0x00, 0x07}),
       WithCrc({0x00, 0x06, 0x10, 0x14, 0x00, 0x07})},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t reply[512];
    std::memset(reply, 0xEE, sizeof reply);
    int count = -1;
    EXPECT_EQ(reader_.WriteCMDReadResponse(c.frame.data(), static_cast<int>(c.frame.size()), reply, count),
              0);
    EXPECT_EQ(reader_.Error(), 0);
    EXPECT_EQ(reader_.ErrorMsg(), "");
    ASSERT_EQ(count, static_cast<int>(c.reply.size()));
    EXPECT_EQ(Bytes(reply, reply + count), c.reply);
    EXPECT_EQ(Frames().back(), c.frame);
  }
  EXPECT_EQ(sim_->Register(0x1014), 7);
}

// An operation that reads values at fixed offsets refuses a good reply too short for them
// with -8 and gives nothing of it: the cleared buffer's zeros are no register values.
TEST_F(L200Test, OperationsRefuseAReplyTooShortForTheValuesTheyRead) {
  Activate();
  sim_->SetBuffer(Bytes(40, 0x5A));
  // clang-format off
  struct Case {
    const char* what;
    Bytes reply;
    std::function<bool()> op;  // true when the operation gave nothing
  };
  const std::vector<Case> cases = {
      {"multiplexing words, two of five", WithCrc({0x00, 0x03, 0x04, 0, 1, 0, 2}), [&] {
         int a = 9, b = 9, c = 9, d = 9, e = 9;
         reader_.GetMultiplexingConfig(a, b, c, d, e);
         return a == 0 && b == 0 && c == 0 && d == 0 && e == 0;
       }},
      {"buffer status without the count", WithCrc({0x00, 0x03, 0x02, 0x00, 0x12}), [&] {
         int status = 9, count = 9;
         reader_.GetGemcoreBufferStatus(status, count);
         return status == 0 && count == 0;
       }},
      {"block, 15 of 16 registers", {}, [&] {
         std::uint8_t buf[64];
         std::memset(buf, 0xEE, sizeof buf);
         reader_.C240_ReadBlock(16, buf, 16);
         return buf[0] == 0xEE && buf[31] == 0xEE;
       }},
      {"buffered data past a write echo's end", WithCrc({0x00, 0x06, 0x05, 0x02, 0x00, 0x04}), [&] {
         std::uint8_t dest[255] = {};
         int length = -1;
         reader_.GetGemcoreBufferedTagData(0, 4, dest, length);
         return length == -1;
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.reply.empty()) sim_->QueueFault({Fault::kShortCount});
    else sim_->QueueFault({Fault::kRaw, 0, c.reply});
    EXPECT_TRUE(c.op());
    EXPECT_EQ(reader_.Error(), -8);
    EXPECT_EQ(reader_.ErrorMsg(), serial::ComResultText(-8));
  }
}

TEST_F(L200Test, BadCrcSilenceAndCutReplies) {
  Activate();
  sim_->QueueFault({Fault::kBadCrc});
  EXPECT_EQ(reader_.GetTimeout(), 4097);
  EXPECT_EQ(reader_.Error(), 101);
  EXPECT_EQ(reader_.ErrorMsg(), kCrcText);

  sim_->QueueFault({Fault::kBadCrc});
  reader_.SetTimeout(9);
  EXPECT_EQ(reader_.Error(), 101);

  sim_->QueueFault({Fault::kSilence});
  EXPECT_EQ(reader_.GetTimeout(), -8);
  EXPECT_EQ(reader_.Error(), -8);
  EXPECT_EQ(reader_.ErrorMsg(), serial::ComResultText(-8));
  EXPECT_EQ(Now() - sim_->Requests().back().at, 2500u);

  sim_->QueueFault({Fault::kSilence});
  reader_.SetTimeout(9);  // a silent reader fails the write's CRC test
  EXPECT_EQ(reader_.Error(), 101);
  EXPECT_EQ(Now() - sim_->Requests().back().at, 2500u);

  sim_->QueueFault({Fault::kCut, 6});
  EXPECT_EQ(reader_.GetTimeout(), -8);
  sim_->QueueFault({Fault::kCut, 6});
  reader_.SetTimeout(9);
  EXPECT_EQ(reader_.Error(), 101);
  sim_->QueueFault({Fault::kCut, 3});
  EXPECT_EQ(reader_.DefaultRead(), -8);  // the fixed-count read's result
  EXPECT_EQ(reader_.Error(), 101);
}

TEST_F(L200Test, LateReplyToAnEarlierCommandIsNotTakenAsThisOne) {
  Activate();
  sim_->SetRegister(0x1014, 0x1111);
  sim_->SetRegister(0x1013, 0x2222);
  sim_->QueueFault({Fault::kLate, 3000});
  EXPECT_EQ(reader_.GetTimeout(), -8);
  vc_->Advance(1000);  // the late reply has arrived and waits in the port
  EXPECT_EQ(reader_.GetPowerLevel(), 0x2222);
  EXPECT_EQ(reader_.Error(), 0);

  // A write whose reply comes late, then a read: the read gets its own reply.
  sim_->QueueFault({Fault::kLate, 3000});
  reader_.SetTimeout(5);
  EXPECT_EQ(reader_.Error(), 101);
  vc_->Advance(1000);
  EXPECT_EQ(reader_.GetPowerLevel(), 0x2222);
  // A read whose reply comes late, then a write.
  sim_->QueueFault({Fault::kLate, 3000});
  EXPECT_EQ(reader_.GetPowerLevel(), 0);
  vc_->Advance(1000);
  sim_->QueueFault({Fault::kException, 3});
  reader_.SetTimeout(5);
  EXPECT_EQ(reader_.Error(), 3);
}

TEST_F(L200Test, InactiveReaderSendsNothingAndReportsNothing) {
  EXPECT_EQ(reader_.GetTimeout(), 0);
  EXPECT_EQ(reader_.Error(), 0);
  EXPECT_EQ(reader_.ErrorMsg(), "");
  reader_.SetTimeout(3);
  EXPECT_EQ(reader_.DefaultRead(), 0);
  EXPECT_EQ(reader_.GetVersion(), "");
  EXPECT_EQ(reader_.GetIOPort(7), 0);
  EXPECT_EQ(reader_.Error(), 0);
  EXPECT_TRUE(sim_->Requests().empty());
}

}  // namespace
}  // namespace corvane::readers::testing

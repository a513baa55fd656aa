// Every register of the L200 through the component, and the Gemcore buffer.
#include <cstring>
#include <functional>

#include "readers/l200/tests/l200_fixture.h"

namespace corvane::readers::testing {
namespace {

// Builds the expected function 6 (write single register) frame: device address 0, then register
// and value, each big-endian. For example, SingleWrite(0x1014, 1500) gives 00 06 10 14 05 DC
// followed by the CRC.
Bytes SingleWrite(int reg, int value) {
  return WithCrc({0x00, 0x06, static_cast<std::uint8_t>(reg >> 8), static_cast<std::uint8_t>(reg),
                  static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}
// Builds the expected function 3 (read registers) frame. For example, Read(0x1025, 5) gives 00 03
// 10 25 00 05 followed by the CRC.
Bytes Read(int reg, int count) {
  return WithCrc({0x00, 0x03, static_cast<std::uint8_t>(reg >> 8), static_cast<std::uint8_t>(reg),
                  static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)});
}

// For each register, the setter must send exactly one single-register write, and the getter must
// read that same register back with a one-register read.
TEST_F(L200Test, EveryRegisterIsSetAndReadBack) {
  Activate();
  struct Case {
    const char* name;
    int reg;
    std::function<void(int)> set;
    std::function<int()> get;
    int value;  // written, and what the get returns
  };
  TGemplusL200& r = reader_;
  // clang-format off
  const std::vector<Case> cases = {
      {"ContinuousRead", 0x1010, [&](int v) { r.SetContinuousRead(v); }, [&] { return int{r.GetContinuousRead()}; }, 1},
      {"SortingMode", 0x1011, [&](int v) { r.SetSortingMode(v); }, [&] { return int{r.GetSortingMode()}; }, 1},
      {"PowerLevel", 0x1013, [&](int v) { r.SetPowerLevel(v); }, [&] { return r.GetPowerLevel(); }, 0xFFFE},
      {"Timeout", 0x1014, [&](int v) { r.SetTimeout(v); }, [&] { return r.GetTimeout(); }, 1500},
      {"SerialPortConfig", 0x1015, [&](int v) { r.SetSerialPortConfig(v); }, [&] { return r.GetSerialPortConfig(); }, 0x0203},
      {"GemcoreReadPeriod", 0x1016, [&](int v) { r.SetGemcoreReadPeriod(v); }, [&] { return r.GetGemcoreReadPeriod(); }, 250},
      {"ReaderAddress", 0x1017, [&](int v) { r.SetReaderAddress(v); }, [&] { return r.GetReaderAddress(); }, 0},
      {"OutputConfig", 0x1018, [&](int v) { r.SetOutputConfig(v); }, [&] { return r.GetOutputConfig(); }, 0x8001},
      {"TagType", 0x1035, [&](int v) { r.SetTagType(v); }, [&] { return r.GetTagType(); }, 220},
      {"IOPort1", 0x101A, [&](int v) { r.SetIOPort(1, v); }, [&] { return r.GetIOPort(1); }, 11},
      {"IOPort2", 0x101B, [&](int v) { r.SetIOPort(2, v); }, [&] { return r.GetIOPort(2); }, 12},
      {"IOPort3", 0x101C, [&](int v) { r.SetIOPort(3, v); }, [&] { return r.GetIOPort(3); }, 13},
      {"IOPort4", 0x101D, [&](int v) { r.SetIOPort(4, v); }, [&] { return r.GetIOPort(4); }, 14},
      {"ModulationDepth", 0x1012, [&](int v) { r.SetModulationDepth(v & 0xFF, v >> 8); },
       [&] { int lo, hi; r.GetModulationDepth(lo, hi); return hi * 256 + lo; }, 0x0105},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->ClearRequests();
    c.set(c.value);
    EXPECT_EQ(r.Error(), 0) << r.ErrorMsg();
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0], SingleWrite(c.reg, c.value));
    // The value must have reached the simulator's register, not only the reader's cache.
    EXPECT_EQ(sim_->Register(c.reg), c.value);
    EXPECT_EQ(c.get(), c.value);
    EXPECT_EQ(r.Error(), 0);
    // The getter's read is the last frame sent, since the setter's write was the first.
    EXPECT_EQ(Frames().back(), Read(c.reg, 1));
  }
  // The last SetTagType value, 220, is also kept by the reader as its TagType property.
  EXPECT_EQ(r.TagType(), 220);

  sim_->ClearRequests();
  r.SetTimeout(0x12345);  // the low 16 bits go out
  // 0x12345 does not fit in one register, so only its low 16 bits, 0x2345, go on the line.
  EXPECT_EQ(Frames()[0], SingleWrite(0x1014, 0x2345));

  sim_->ClearRequests();
  r.SetMultiplexingConfig(1, 2, 3, 4, 5);
  // A function 16 frame from register 0x1025: a register count of 5, a byte count of 0x0A (5
  // registers times 2 bytes), then each value big-endian.
  EXPECT_EQ(Frames()[0], WithCrc({0x00, 0x10, 0x10, 0x25, 0x00, 0x05, 0x0A, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5}));
  int a, b, c, d, e;
  r.GetMultiplexingConfig(a, b, c, d, e);
  EXPECT_EQ((std::vector<int>{a, b, c, d, e}), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Frames().back(), Read(0x1025, 5));
}

// Each command must succeed and return the simulator's result. Only the first frame is compared,
// so a command may send further requests after it.
TEST_F(L200Test, CommandsVersionAndInitRegister) {
  Activate();
  struct Case {
    const char* name;
    std::function<int()> op;
    Bytes frame;
    int result;
  };
  sim_->SetDefaultReadResult(0x21);
  sim_->SetEasResult(0x07);
  TGemplusL200& r = reader_;
  // clang-format off
  const std::vector<Case> cases = {
      {"DefaultRead", [&] { return r.DefaultRead(); }, Read(0x1032, 1), 0x21},
      {"EASRead", [&] { return r.EASRead(); }, SingleWrite(0x104A, 1), 0x07},
      {"Abort", [&] { r.Abort(); return 0; }, SingleWrite(0x1040, 0), 0},
      {"ResetTag", [&] { r.ResetTag(); return 0; }, SingleWrite(0x1041, 0), 0},
      {"TurnRFOff", [&] { r.TurnRFOff(); return 0; }, SingleWrite(0x104D, 0), 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->ClearRequests();
    EXPECT_EQ(c.op(), c.result);
    EXPECT_EQ(r.Error(), 0) << r.ErrorMsg();
    ASSERT_FALSE(Frames().empty());
    EXPECT_EQ(Frames()[0], c.frame);
  }

  // Register value 0x0A03 is shown as high byte "." low byte, giving "10.3". The text is also
  // cached in CouplerVersion, and a failed read empties both.
  sim_->SetRegister(0x1001, 0x0A03);
  EXPECT_EQ(r.GetVersion(), "10.3");
  EXPECT_EQ(r.CouplerVersion(), "10.3");
  sim_->QueueFault({Fault::kBadCrc});
  EXPECT_EQ(r.GetVersion(), "");
  EXPECT_EQ(r.CouplerVersion(), "");

  sim_->SetRegister(0x1002, 0x0001);
  // Every one of the seven status lines is printed, each ending in CRLF, and the wording of each
  // depends on the register's bits. InitRegisterStatus keeps the raw word.
  EXPECT_EQ(
      r.ReadInitRegister(),
      "DSP not detected\r\nHPI Interface detected\r\nNo checksum error\r\nThe Magic word in Backup RAM is "
      "valid\r\nRF Channel successfully sent to DSP flash\r\nNo problems with Command State Register in HPI "
      "command area\r\nCONT and SORT bits sent to DSP\r\n");
  EXPECT_EQ(r.InitRegisterStatus(), 1);
  sim_->SetRegister(0x1002, 0x01DB);
  EXPECT_EQ(
      r.ReadInitRegister(),
      "DSP not detected\r\nHPI communication error\r\nChecksum mismatch in HPI config area\r\nThe Magic word in "
      "Backup RAM is invalid\r\nDSP reported error while Modbus tried to send the RF Channel to DSP\r\nCommand "
      "State Register in HPI command area did NOT change to CMD_WAITING\r\nDSP reported error while Modbus "
      "tried to write CONT and SORT bits to DSP\r\n");
  sim_->QueueFault({Fault::kSilence});
  EXPECT_EQ(r.ReadInitRegister(), "");
  EXPECT_EQ(r.InitRegisterStatus(), 0x01DB);  // kept after a failed read
}

// When the reply has a bad CRC, each getter returns its empty value, and GetModulationDepth
// overwrites both outputs with 0.
TEST_F(L200Test, FailedReadsReturnTheirEmptyValues) {
  Activate();
  sim_->SetRegister(0x1013, 40);
  sim_->SetRegister(0x101A, 9);
  sim_->SetRegister(0x1010, 1);
  sim_->QueueFault({Fault::kBadCrc});
  EXPECT_EQ(reader_.GetPowerLevel(), 0);
  sim_->QueueFault({Fault::kBadCrc});
  EXPECT_EQ(reader_.GetIOPort(1), 0);
  sim_->QueueFault({Fault::kBadCrc});
  EXPECT_FALSE(reader_.GetContinuousRead());
  sim_->QueueFault({Fault::kBadCrc});
  int lo = 7, hi = 7;
  reader_.GetModulationDepth(lo, hi);
  EXPECT_EQ(lo + hi, 0);
  reader_.SetTagType(240);
  sim_->QueueFault({Fault::kBadCrc});
  // A failed tag-type read returns 4097 rather than 0, and the cached TagType drops from 240 to 0.
  EXPECT_EQ(reader_.GetTagType(), 4097);
  EXPECT_EQ(reader_.TagType(), 0);
}

// Port numbers outside 1 to 4 are refused with Error 105 before any frame is built.
TEST_F(L200Test, IOPortNumberOutsideOneToFour) {
  Activate();
  for (int port : {0, 5, -1}) {
    EXPECT_EQ(reader_.GetIOPort(port), 0);
    EXPECT_EQ(reader_.Error(), 105);
    EXPECT_EQ(reader_.ErrorMsg(), "Port value less than 1 or greater than 4...");
    reader_.SetIOPort(port, 1);
    EXPECT_EQ(reader_.Error(), 105);
  }
  EXPECT_TRUE(sim_->Requests().empty());
  reader_.SetActive(false);
  reader_.SetTagType(240);  // held at once, nothing sent
  EXPECT_EQ(reader_.TagType(), 240);
  // While the reader is inactive, port 0 gives Error 0, not 105: the inactive check comes before
  // the range check.
  EXPECT_EQ(reader_.GetIOPort(0), 0);
  EXPECT_EQ(reader_.Error(), 0);
}

// A 30-byte buffer is reported as 15 words. With the top bit clear, the status keeps only its low
// 13 bits, so 0x7FFF becomes 0x1FFF. With the top bit set, the whole word is kept. When both
// over-run bits are set (0xE001), the Gemcore over-run, 256, is the one reported.
TEST_F(L200Test, BufferStatusWordAndOverRuns) {
  Activate();
  struct Case {
    std::uint16_t word;
    int status, error;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0x0012, 0x12, 0, ""},
      {0x7FFF, 0x1FFF, 0, ""},
      {0xC000, 0xC000, 256, "Gemcore Buffer Over-run"},
      {0xA000, 0xA000, 257, "DSP Buffer Over-run"},
      {0xE001, 0xE001, 256, "Gemcore Buffer Over-run"},
      {0x8005, 0x8005, 0, ""},
  };
  sim_->SetBuffer(Bytes(30, 0xAB));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    sim_->SetStatusWord(c.word);
    int status = -1, count = -1;
    reader_.GetGemcoreBufferStatus(status, count);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(count, 15);
    EXPECT_EQ(reader_.Error(), c.error);
    EXPECT_EQ(reader_.ErrorMsg(), c.text);
  }
  // An over-run stops the clearing before any data is read.
  sim_->SetStatusWord(0xC000);
  // ClearGemcoreBuffers checks the status first, so an over-run returns Error 256 before any
  // buffer read is sent.
  reader_.ClearGemcoreBuffers();
  EXPECT_EQ(reader_.Error(), 256);
  EXPECT_EQ(sim_->Buffer().size(), 30u);
}

TEST_F(L200Test, BufferedDataClearingAndAbort) {
  Activate();
  Bytes data(40);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
  sim_->SetBuffer(data);
  std::uint8_t dest[255] = {};
  int length = -1;
  // Reads 5 registers from 0x0502, and length counts bytes: 5 registers give 10 bytes.
  reader_.GetGemcoreBufferedTagData(0, 5, dest, length);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(Bytes(dest, dest + 10), Bytes(data.begin(), data.begin() + 10));
  EXPECT_EQ(Frames().back(), Read(0x0502, 5));

  // A reply that carries fewer registers than asked gives what it carries: length is its
  // byte count.
  sim_->QueueFault({Fault::kShortCount});
  length = -1;
  std::memset(dest, 0, sizeof dest);
  // Reading continues where the first read stopped, with bytes 11 to 16. The short reply carries 3
  // registers, so length is 6 and the rest of dest stays zero.
  reader_.GetGemcoreBufferedTagData(0, 4, dest, length);
  EXPECT_EQ(reader_.Error(), 0);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(Bytes(dest, dest + 8), (Bytes{11, 12, 13, 14, 15, 16, 0, 0}));
  EXPECT_EQ(Frames().back(), Read(0x0502, 4));

  // The count given is the count asked, none too small or too large to be sent; the
  // reader's answer is the result (this one refuses counts outside 1 to 127), and a
  // refused read leaves both outputs alone.
  sim_->SetBuffer(Bytes(300, 1));
  for (int n : {0, -1, 128, 150}) {
    SCOPED_TRACE(n);
    length = -1;
    dest[0] = 0xEE;
    reader_.GetGemcoreBufferedTagData(0, n, dest, length);
    // The count goes out in 16 bits as given, so -1 is sent as 0xFFFF. The simulator refuses each
    // of these counts with exception 3.
    EXPECT_EQ(Frames().back(), Read(0x0502, n & 0xFFFF));
    EXPECT_EQ(reader_.Error(), 3);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(dest[0], 0xEE);
  }
  // 127 registers, the largest count the simulator accepts, fill 254 bytes, which fits within
  // dest's 255.
  reader_.GetGemcoreBufferedTagData(0, 127, dest, length);
  EXPECT_EQ(reader_.Error(), 0);
  EXPECT_EQ(length, 254);
  EXPECT_EQ(Frames().back(), Read(0x0502, 127));

  // Abort clears the buffer when its own reply is good, and only then.
  sim_->SetBuffer(Bytes(44, 2));
  sim_->QueueFault({Fault::kBadCrc});
  reader_.Abort();
  EXPECT_EQ(reader_.Error(), 101);
  EXPECT_EQ(sim_->Buffer().size(), 44u);
  reader_.Abort();
  EXPECT_EQ(reader_.Error(), 0);
  EXPECT_TRUE(sim_->Buffer().empty());

  // Eight words or fewer are left in the buffer.
  sim_->SetBuffer(Bytes(16, 3));
  reader_.ClearGemcoreBuffers();
  EXPECT_EQ(sim_->Buffer().size(), 16u);
}

}  // namespace
}  // namespace corvane::readers::testing
